-- The monster hunt during a song: the monster's lives (alive, defeated, then a late hit), its
-- strikes at the local player (50 %, then 60 % with the strike mark), the catching balls
-- (caught with 2 left, missed with no limit, missed without a count, refused) and the seats'
-- hits (seat 2, and a seat past the six the client must ignore). The client says it has them
-- all with its ready message.

send(MSG.MONSTER_LIFE, {"int", 400})
send(MSG.MONSTER_STRIKE, {"byte", 50})
send(MSG.MONSTER_STRIKE, {"byte", 60})
send(MSG.HUNT_CATCH, {"int", 0, "int", 2})
send(MSG.HUNT_CATCH, {"int", 1, "int", -1})
send(MSG.HUNT_CATCH, {"int", -1, "int", 5})
send(MSG.HUNT_CATCH, {"int", -2})
send(MSG.HUNT_SEAT_HIT, {"byte", 2, "byte", 7})
send(MSG.HUNT_SEAT_HIT, {"byte", 9, "byte", 7})
send(MSG.MONSTER_LIFE, {"int", 0})
send(MSG.MONSTER_LIFE, {"int", 30})
expect(MSG.PLAY_READY, function(m) m:done() end)
