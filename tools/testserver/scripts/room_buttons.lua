-- The waiting room's buttons and notices: the entry reply seats the player (seat 1) beside
-- Ann in a monster hunt, then one flow. params.case picks it:
--   buttons  the boss button asks for the boss notice (2167); a catch-ball arrow without a
--            ball reports none (3057)
--   notices  Ann's status items hide her level (2141), the rainbow task's state comes (63301)
--            and the chart byte (58005)

take_room_periodic_asks()

local case = params.case or "buttons"

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()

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
