-- The match lobby's rooms: a list of three (room 2 listed, room 3 not, room 250 past the table),
-- the same list again, a room added for a pair (listed) and one for a team mode (not), room 2
-- gone; params.case "refused" then refuses a join as full and one with a reason that has no
-- text (-5).

-- The screen asks for the local player's grade while it is built.
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "") m:done() end)

local case = params.case or ""

local function block(w, number, listed, name, team, most)
  w:byte(number):byte(listed):string(name):byte(0):int(0)
  w:byte(0):byte(1):byte(0):byte(team):byte(0):byte(1):byte(0):byte(most):int(4):byte(0)
end

send(MSG.ROOM_LIST, function(w)
  w:int(3):byte(0)
  block(w, 2, 1, gbk("比赛一"), 0, 6)
  block(w, 3, 0, gbk("比赛二"), 0, 6)
  block(w, 250, 1, "far", 0, 6)
end)
send(MSG.ROOM_LIST, function(w)
  w:int(1):byte(0)
  block(w, 2, 1, gbk("比赛一"), 0, 6)
end)
send(MSG.ROOM_ADDED, function(w) block(w, 5, 1, "pair", 0, 2) w:byte(0) end)
send(MSG.ROOM_ADDED, function(w) block(w, 6, 1, "teams", 1, 6) w:byte(1):byte(0):byte(0) end)
send(MSG.ROOM_GONE, {"byte", 2})
if case == "refused" then
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -2})
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -5})
end
