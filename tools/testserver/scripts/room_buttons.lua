-- The waiting room's buttons and notices: the entry reply seats the player (seat 1) beside
-- Ann in a monster hunt, then one flow. params.case picks it:
--   buttons  the boss button asks for the boss notice (2167); a catch-ball arrow without a
--            ball reports none (3057)
--   notices  Ann's status items hide her level (2141), the rainbow task's state comes (63301)
--            and the chart byte (58005)

take_room_periodic_asks()

local case = params.case or "buttons"

send(MSG.ROOM_ENTER_REPLY, function(w)
  w:int(0)
  room_block(w, 3, 1, gbk("星光舞台"), 0)
  w:byte(0):int(0):int(0):int(0)  -- a fixed scene, no rings, ring seed
  w:byte(0)                       -- not a house room
  for seat = 0, 15 do
    w:byte(seat)
    if seat == 0 then
      w:int(1)
      seat_record(w, "Ann", 0, 0)
    elseif seat == 1 then
      w:int(1)
      seat_record(w, "player", 0, 1)
    else
      w:int(0)
    end
  end
end)
expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)

if case == "buttons" then
  expect(MSG.BOSS_NOTICE_REQUEST, function(m) m:done() end)
  expect(MSG.CATCH_BALL_CHOICE, function(m) m:int("ball", 2147483647) m:done() end)
elseif case == "notices" then
  send(MSG.SEAT_STATUS_ITEMS, {"string", "Ann", "int", 101000, "int", 2147483647, "int", 0})
  send(MSG.RAINBOW_TASK, function(w)
    w:int(0):byte(1):byte(2):byte(3):byte(4):int(5):int(6):int(7)
  end)
  send(MSG.ROOM_CHART_BYTE, {"byte", 9})
end
release_room_periodic_asks()
