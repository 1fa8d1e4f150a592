-- The item depart dialog in the waiting room: the player (seat 1, beside Ann) asks to split an
-- item (2143 with item 17379's code) and the answer (2144) gives velvet 2 and two lots of angel
-- wings; params.case "refused" answers -1 without materials.

take_room_periodic_asks()
local result = params.case == "refused" and -1 or 0
local code = 17379

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()
expect(MSG.ITEM_DEPART_REQUEST, {timeout = 10000}, function(m)
  m:dword("item code", code)
  m:done()
end)
if result == 0 then
  send(MSG.ITEM_DEPART_ACK, {"int", 0, "byte", 13, "byte", 2, "byte", 26, "byte", 1,
                             "byte", 26, "byte", 4})
else
  send(MSG.ITEM_DEPART_ACK, {"int", result})
end
sleep(300)

release_room_periodic_asks()
