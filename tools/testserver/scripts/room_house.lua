-- A shared house's room: house room 3 (set 2, scene 40) with Ann at seat 0 and the player at
-- seat 1. params.case:
--   sofa   the player clicks the sofa: 4123 asks for it (1), the server seats the player at
--          place 3 (4124)
--   bed    the same with the bed (0), refused: no place left (4124, -2)
--   news   the babies come (3062 for both seats), the player's baby is tired (11507, stamina
--          150), Ann's baby's stamina follows (3061), Ann's fairy turns angel (56017, 12), the
--          day's tasks come (13032) and one of them is done (13034); last the gift-pack flag
--          (3064), after which the client has applied them all
--   done   one task under way (13032, 13034), then done (13061); last the gift-pack flag

take_room_periodic_asks()
local case = params.case or "sofa"
enter_house_room_3({})
expect_room_entry()

if case == "sofa" then
  expect(MSG.ROOM_FURNITURE_SIT, function(m) m:int("kind", 1) m:done() end)
  send(MSG.ROOM_FURNITURE_ACK, {"int", 0, "byte", 3})
elseif case == "bed" then
  expect(MSG.ROOM_FURNITURE_SIT, function(m) m:int("kind", 0) m:done() end)
  send(MSG.ROOM_FURNITURE_ACK, {"int", -2})
elseif case == "news" then
  for seat = 0, 1 do
    send(MSG.SEAT_BABY, {"byte", seat, "int", 40 + seat, "string", gbk("小宝"), "int", 1100000,
                         "byte", 1, "short", 10, "byte", 50, "byte", 50})
  end
  send(MSG.BABY_STATUS, {"short", 1234, "byte", 150, "byte", 60, "byte", 1})
  send(MSG.SEAT_BABY_STATUS, {"byte", 0, "byte", 150, "byte", 7})
  send(MSG.SEAT_FAIRY_STATE, {"byte", 0, "byte", 12})
  send(MSG.HOUSE_TASKS, {"int", 501, "int", 601, "int", 701})
  send(MSG.HOUSE_TASK_STATES, {"byte", 2, "int", 501, "byte", 1, "int", 601, "byte", 0})
  send(MSG.ROOM_GIFT_PACK_FLAG, {"int", 1})
elseif case == "done" then
  send(MSG.HOUSE_TASKS, {"int", 501})
  send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", 501, "byte", 0})
  send(MSG.HOUSE_TASK_DONE_B, {"int", 501})
  send(MSG.ROOM_GIFT_PACK_FLAG, {"int", 1})
end
release_room_periodic_asks()
