-- The waiting room's periodic asks: the entry reply puts the player (seat 1) beside Ann. The
-- item show is asked at the room's first frame and, unanswered, again a second later; its
-- answer (14006) ends the asking. Then, once the test has given the player a pet and a baby
-- and moved the room's clock on by five minutes, the pet's state (11018), the baby's (11506)
-- and the mail list (6000 {0}) are asked in that order.

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()
expect(MSG.ITEM_SHOW_REQUEST, function(m) m:done() end)
expect(MSG.ITEM_SHOW_REQUEST, {timeout = 10000}, function(m) m:done() end)
send(MSG.ITEM_SHOW, {"byte", 1, "byte", 0, "int", 0})
expect(MSG.PET_STATE_REQUEST, {timeout = 10000}, function(m) m:done() end)
expect(MSG.BABY_STATE_REQUEST, function(m) m:done() end)
expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("kind", 0) m:done() end)
