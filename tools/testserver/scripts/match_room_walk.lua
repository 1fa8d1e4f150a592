-- Walking in a match room, after the entry: the player walks up (4033 stop where the figure
-- stands, facing as it stood, then start up), turns right
-- (4033 stop up, start right) and stops (4033 stop right), each with the figure's place and
-- the send flag 0; the room passes Ann's walk on (4034 start, then stop), a walk to a place
-- that is not a number (NaN) and a short walk, which change nothing.

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)

local function walk(direction, state)
  expect(MSG.ROOM_WALK_REQUEST, function(m)
    m:byte("direction", direction) m:byte("state", state)
    m:float("x") m:float("y") m:float("z")
    m:done()
  end)
end
walk(nil, 1)
walk(0, 0)
walk(0, 1)
walk(3, 0)
walk(3, 1)

send(MSG.ROOM_WALK, {"byte", 0, "byte", 3, "byte", 0, "float", 1, "float", 0, "float", 2})
send(MSG.ROOM_WALK, {"byte", 0, "byte", 3, "byte", 1, "float", 30, "float", 0, "float", 2})
send(MSG.ROOM_WALK, {"byte", 0, "byte", 1, "byte", 0, "float", 0 / 0, "float", 0, "float", 2})
send(MSG.ROOM_WALK, {"byte", 0, "byte", 1})
sleep(300)
