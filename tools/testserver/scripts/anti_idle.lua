-- The anti-idle check's answers (9101): the row the player marked (the second), then, from the
-- next check left unanswered, 255 once its 100 seconds are out.
expect(MSG.IDLE_ANSWER, function(m) m:byte("row", 2) m:done() end)
expect(MSG.IDLE_ANSWER, function(m) m:byte("row", 255) m:done() end)
