-- The pets and poses of a match room (the player on seat 1, Ann on seat 0): Ann's pet comes out
-- (3032) and its moods change (3033), Ann strikes a pose (3036), the play seats' pet bytes
-- (4099; the player's entry marked 0xFF), Ann's pet says a word (3048), the player's pet comes
-- back from an outing with 150 G (11013), after which the client asks for its record (2000),
-- and the own item list's end (7018) with a small loudspeaker worn and two stacks of them.

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)

send(MSG.ROOM_PET, function(w)
  w:byte(0):int(501):string("Bun"):int(1000121):string(""):byte(1):byte(0)  -- out, level 0
  w:int(0):short(5):short(6):short(7):byte(0)
  for _ = 1, 13 do w:int(2147483647) end
end)
send(MSG.SEAT_PET_MOOD, {"byte", 0, "short", 40, "short", 60})
send(MSG.SEAT_POSE, {"byte", 0, "byte", 2})
send(MSG.SEAT_SPECIAL_FLAGS, function(w)
  w:byte(1):byte(3):byte(4)  -- Ann
  w:byte(255):byte(9):byte(9)  -- the player: no data
  for _ = 3, 6 do w:byte(255):byte(0):byte(0) end
end)
send(MSG.PET_COMMAND_WORD, {"string", "Ann", "int", 0, "byte", 3})
send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 0, "int", 150})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)

local function item(w, kind, code, count, worn)
  w:short(kind):int(code):short(count):byte(0):string(""):byte(0):string("item"):short(1)
  w:byte(worn)
end
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(2)
  item(w, 4, 100000, 3, 1)
  item(w, 0, 100000, 2, 0)
end)
