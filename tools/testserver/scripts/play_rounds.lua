-- A PK in rounds, four players, the client in seat 0 (the left contestant of round 0) and the
-- room master. Round 0: ends for a waiting seat, a seat past the six and a short one count for
-- no side; the client's knock-out is reported once (the report, then 4019); both sides finish,
-- both result motions end and the client says so once (4021); the next round starts. Round 1:
-- the client waits aside, strikes a pose and walks (a contestant's walk, a walk to a point off
-- any stage and a short one change nothing), and stops its walk (4033); both sides finish, a
-- late next round comes after the end, and the master's punishment draw (4025) gets the turn
-- plate (4026). The client says it has it all with its ready message.

send(MSG.PLAY_ROUND_FINISHED, {"byte", 1})
send(MSG.PLAY_ROUND_FINISHED, {"byte", 9})
send(MSG.PLAY_ROUND_FINISHED, {})
expect(MSG.PLAY_REPORT, function(m)
  m:dword("group count", 6) m:float("next", 0)
  m:word("perfect", 0) m:word("cool", 0) m:word("bad", 0) m:word("miss", 0)
  m:dword("max combo", 0) m:int("life", -150) m:dword("last", 0)
  m:done()
end)
expect(MSG.PLAY_KNOCKED_OUT, function(m) m:done() end)

send(MSG.PLAY_ROUND_FINISHED, {"byte", 0})
send(MSG.PLAY_ROUND_FINISHED, {"byte", 2})
expect(MSG.PLAY_ROUND_DONE, function(m) m:done() end)
send(MSG.PLAY_NEXT_ROUND, {"dword", (clock() + 1000) % 4294967296})

send(MSG.PLAY_ROUND_POSE, {"byte", 0, "byte", 3})
send(MSG.ROOM_WALK, {"byte", 1, "byte", 1, "byte", 0, "float", 1, "float", 0, "float", 1})
send(MSG.ROOM_WALK, {"byte", 0, "byte", 1, "byte", 0, "float", 0 / 0, "float", 0, "float", 1})
send(MSG.ROOM_WALK, {"byte", 0, "byte", 1, "byte", 0})
send(MSG.ROOM_WALK, {"byte", 0, "byte", 1, "byte", 0, "float", -60, "float", 0, "float", 40})
expect(MSG.ROOM_WALK_REQUEST, function(m)
  m:byte("facing", 1) m:byte("stop", 1)
  m:float("x", -60) m:float("y", 0) m:float("z", 40)
  m:done()
end)

send(MSG.PLAY_ROUND_FINISHED, {"byte", 1})
send(MSG.PLAY_ROUND_FINISHED, {"byte", 3})
send(MSG.PLAY_NEXT_ROUND, {"dword", 99})
-- The right side won: the left seats get the drawn punishment, the others none.
expect(MSG.PLAY_PUNISHMENT, function(m)
  m:byte("seat 0", 2) m:byte("seat 1", 2)
  for seat = 2, 5 do m:byte("seat " .. seat, 255) end
  m:done()
end)
send(MSG.PLAY_TURN_PLATE, {"byte", 2, "byte", 2, "byte", 255, "byte", 255})
expect(MSG.PLAY_READY, function(m) m:done() end)
