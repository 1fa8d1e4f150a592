-- The boss notice in the waiting room: the entry reply puts the player (seat 1) beside Ann; the
-- room's boss button asks (2167) and the boss's state comes back (2168: values 1 and 80, 5000
-- seconds to wait), then a second state with a negative wait.

take_room_periodic_asks()

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()
expect(MSG.BOSS_NOTICE_REQUEST, {timeout = 10000}, function(m) m:done() end)
send(MSG.BOSS_STATE, {"int", 1, "int", 80, "int", 5000})
sleep(500)
send(MSG.BOSS_STATE, {"int", 1, "int", 80, "int", -5})
sleep(300)

release_room_periodic_asks()
