-- Pair motions in room 3: Ann (a woman) at seat 0, the player (a man) at seat 1. params.case:
--   invite    the player invites Ann to the friendly hug (2128, card 101182 variant 2); she
--             accepts (2129) and the room starts it for both (2132)
--   asked     Ann invites the player to the cheek dance (2131, echo 9); his Yes (2130) starts it
--   snowball  the room starts the player's snowball fight against Ann (2132); the thrower's
--             client tells the server (63504)

take_room_periodic_asks()

local case = params.case or "invite"
enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()

if case == "invite" then
  expect(MSG.INTER_MOTION_INVITE, function(m)
    m:byte("seat", 0) m:string("nickname", "Ann") m:int("card", 101182) m:byte("variant", 2) m:done()
  end)
  send(MSG.INTER_MOTION_INVITED, {"int", 0, "string", "Ann", "byte", 1, "int", 101182, "byte", 2, "byte", 0})
  send(MSG.INTER_MOTION_START, {"string", "player", "string", "Ann", "int", 101182, "byte", 2})
elseif case == "asked" then
  send(MSG.INTER_MOTION_ASK, {"string", "Ann", "byte", 9, "int", 101181, "byte", 1})
  expect(MSG.INTER_MOTION_ANSWER, function(m)
    m:byte("accepted", 1) m:byte("echo", 9) m:int("card", 101181) m:byte("variant", 1) m:byte("seat", 1) m:done()
  end)
  send(MSG.INTER_MOTION_START, {"string", "Ann", "string", "player", "int", 101181, "byte", 1})
elseif case == "snowball" then
  send(MSG.INTER_MOTION_START, {"string", "player", "string", "Ann", "int", 101255, "byte", 1})
  expect(MSG.SNOWBALL_THROWN, function(m) m:done() end)
end
release_room_periodic_asks()
