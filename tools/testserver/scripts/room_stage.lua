-- Players taking and leaving the waiting room's seats: the entry reply puts the player (seat 1)
-- beside Ann, the master; each entry and leave is followed by the client's ask for the room's
-- intimacies (58003): Bob (fame 312) takes play seat 2 and Cid (fame 46107) watch seat 8
-- (3004), Bob leaves (3007), Ann gets ready (4009), then the room's snapshot (3014) seats
-- everyone anew without a further request.

take_room_periodic_asks()

local master = 0

enter_room_3(1, master, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()

local function enters(seat, name, fame)
  send(MSG.ROOM_PLAYER_ENTERED, function(w)
    w:byte(master):byte(seat)
    seat_record(w, name, 0, 1, false, fame)
  end)
  expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", name) m:done() end)
  expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
end

enters(2, "Bob", 312)
enters(8, "Cid", 46107)
send(MSG.ROOM_PLAYER_LEFT, {"byte", 2, "byte", 0, "byte", 0})
expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
send(MSG.ROOM_READY, {"byte", 0, "byte", 1})
send(MSG.ROOM_SNAPSHOT, function(w)
  room_block(w, 3, 1, gbk("星光舞台"), master, 3, 1, 0, 0)
  w:byte(0):byte(0)
  for seat = 0, 15 do
    w:byte(seat)
    if seat <= 1 then
      w:int(1)
      seat_record(w, seat == 0 and "Ann" or "player", 0, seat, true)
    else
      w:int(0)
    end
  end
  w:byte(1):byte(0)
end)
sleep(300)

release_room_periodic_asks()
