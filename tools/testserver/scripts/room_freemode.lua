-- Free mode in the waiting room: the entry reply seats the player (seat 1, a guest) beside
-- Ann, the master, and Bob in a room of team mode 11; Bob then leaves (3007), which the client
-- follows with its ask for the intimacies (58003).

take_room_periodic_asks()

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}, [2] = {"Bob", 1}}, nil, 11)
expect_room_entry()
sleep(500)
send(MSG.ROOM_PLAYER_LEFT, {"byte", 2, "byte", 0, "byte", 0})
expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
sleep(300)

release_room_periodic_asks()
