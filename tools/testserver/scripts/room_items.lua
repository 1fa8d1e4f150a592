-- The waiting room's items and battle panel: the entry reply seats the player (seat 1) beside
-- Ann, then one flow. params.case picks it:
--   items    the player's letter (F4, 3044) is taken (3045: none left); Ann reads a letter
--            (3046), starts an item show (14006), changes her title (3047) and shows an
--            achievement (3060); her magic mirror turns both back (3042); the anti-idle
--            reward (9102)
--   battle   a fierce-battle room: the player buys the smoke (3065 -> 3066), sells it (3069 ->
--            3070), asks for the defence role (3073 -> 3074), buys the first-aid pill (3067 ->
--            3068) and sells it (3071 -> 3072)
--   rings    the player, master, owning the first group's second ring, steps to it (3050); the
--            room takes it (3052)

take_room_periodic_asks()

local case = params.case or "items"
local fierce = case == "battle"

enter_room_3(1, case == "rings" and 1 or 0, {[0] = {"Ann", 0}, [1] = {"player", 1}}, nil,
             fierce and 5 or 0, 0)  -- own team 0
expect_room_entry()

if case == "items" then
  expect(MSG.ROOM_ITEM_USE, function(m) m:string("user", "player") m:int("code", 100956) m:done() end)
  send(MSG.ROOM_ITEM_USE_ACK, {"int", 0, "string", "player", "int", 100956, "int", 0})
  send(MSG.ROOM_ITEM_USED, {"string", "Ann", "int", 100956})
  send(MSG.ITEM_SHOW, {"byte", 0, "byte", 1, "int", 102002})
  send(MSG.ROOM_TITLE_CHANGED, {"string", "Ann", "byte", 5})
  send(MSG.ROOM_ACHIEVEMENTS, {"byte", 0, "int", 1, "int", 42, "string", "", "byte", 2})
  send(MSG.ROOM_ITEM_ACTION, function(w)
    w:byte(0):byte(19):int(3):byte(0)
    for _ = 1, 6 do w:byte(255) end
  end)
  send(MSG.IDLE_RESULT, {"byte", 1})
elseif case == "battle" then
  expect(MSG.BATTLE_ATTACK_BUY, function(m) m:byte("attack item", 1) m:done() end)
  send(MSG.BATTLE_ATTACK_BOUGHT, {"int", 0, "byte", 1, "int", 29900})
  expect(MSG.BATTLE_ATTACK_SELL, function(m) m:done() end)
  send(MSG.BATTLE_ATTACK_SOLD, {"int", 0, "byte", 0, "int", 29950})
  expect(MSG.BATTLE_ROLE_REQUEST, function(m) m:byte("role", 1) m:done() end)
  send(MSG.BATTLE_ROLE, {"byte", 1, "byte", 1})
  expect(MSG.BATTLE_DEFENCE_BUY, function(m) m:byte("defence item", 1) m:done() end)
  send(MSG.BATTLE_DEFENCE_BOUGHT, {"int", 0, "byte", 1, "int", 29850})
  expect(MSG.BATTLE_DEFENCE_SELL, function(m) m:done() end)
  send(MSG.BATTLE_DEFENCE_SOLD, {"int", 0, "byte", 0, "int", 29900})
elseif case == "rings" then
  expect(MSG.ROOM_RINGS_REQUEST, function(m) m:int("first", 100980) m:int("second", 0) m:done() end)
  send(MSG.ROOM_RINGS, {"int", 100980, "int", 0, "int", 7})
end
release_room_periodic_asks()
