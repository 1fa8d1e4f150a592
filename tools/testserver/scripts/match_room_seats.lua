-- Players coming and going in a match room, after the entry of match_room_enter.lua: Bob takes
-- play seat 2 and Dee watch seat 11 (3004), Bob leaves (3007), Ann gets ready (4009), the
-- seats are synchronised again (3014), watch seat 11 is put out and play seat 4 closed (3009:
-- states 3 and 2, then seat 4 open again: 0), and the player moves from seat 1 to seat 3
-- (3022). A 3004 for seat 16 and a short 3007 change nothing.

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)

local function enters(seat, name, male)
  send(MSG.ROOM_PLAYER_ENTERED, function(w)
    w:byte(0):byte(seat)
    seat_record(w, name, 0, male)
  end)
  expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", name) m:done() end)
end

enters(2, "Bob", 1)
enters(11, "Dee", 0)
send(MSG.ROOM_PLAYER_ENTERED, {"byte", 0, "byte", 16})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 2, "byte", 0, "byte", 0})
send(MSG.ROOM_PLAYER_LEFT, {})
send(MSG.ROOM_READY, {"byte", 0, "byte", 1})
send(MSG.ROOM_SNAPSHOT, function(w)
  room_block(w, 3, 1, gbk("星光舞台"), 0, 3, 1, 0, 0)
  w:byte(0):byte(0)
  for seat = 0, 15 do
    w:byte(seat)
    if seat <= 1 or seat == 11 then
      w:int(1)
      seat_record(w, ({[0] = "Ann", [1] = "player", [11] = "Dee"})[seat], 0, seat % 2, true)
    else
      w:int(0)
    end
  end
  w:byte(1):byte(0)
end)
send(MSG.ROOM_SEAT_STATE, {"byte", 11, "byte", 3})
send(MSG.ROOM_SEAT_STATE, {"byte", 4, "byte", 2})
send(MSG.ROOM_SEAT_STATE, {"byte", 4, "byte", 0})
send(MSG.ROOM_SEAT_MOVE, function(w)
  w:byte(1):byte(3):byte(0):byte(0)
  room_position(w, 5)
end)
sleep(300)
