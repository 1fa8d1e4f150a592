-- The tutorial's progress reports. Lesson 1 passed at furthest lesson 1 is a first pass: the
-- client reports the new furthest lesson (1013 with 2) and the server records it (1014). Then
-- lesson 1 passed again and a failed lesson 2 report nothing, so the next report is lesson 3's
-- first pass (1013 with 4), which the server leaves unanswered; the player leaves with "left"
-- and the client says nothing more before it answers the keep-alive.

expect(MSG.TUTORIAL_PASSED, function(m) m:byte("furthest", 2) m:done() end)
send(MSG.TUTORIAL_RECORDED)

expect(MSG.TUTORIAL_PASSED, function(m) m:byte("furthest", 4) m:done() end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
