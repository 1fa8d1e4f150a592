-- The sandbox's room items and battle panel: the player's letter and magic mirror (owned in
-- the catalogue) are used with F4 (the mirror turns the seats back to their own looks with the
-- transformation's face for half a minute), a prop's chat word is granted, the fierce battle's
-- items are bought and sold for G money (once the security password let them through), the role
-- follows the request, the boss and catch-ball requests are logged, and in a joined room the
-- master starts an item show over her seat a few seconds after the player comes in.

local battle_money = 30000
local room_items_left = {[100956] = 3, [101198] = 1}
local ATTACK_PRICES = {100, 500, 300, 200, 200, 500, 100, 100, 300, 500, 500, [0] = 100}
local DEFENCE_PRICES = {100, 500, 1000}

on(MSG.ROOM_ITEM_USE, function(m)
  local user = m:string("user")
  local code = m:int("code")
  local mask = 0
  if code == 101198 then mask = m:int("mask") end
  m:done()
  local left = (room_items_left[code] or 1) - 1
  if left < 0 then
    send(MSG.ROOM_ITEM_USE_ACK, {"int", -1})
    return
  end
  room_items_left[code] = left
  log(string.format("room item %d used, %d left", code, left))
  send(MSG.ROOM_ITEM_USE_ACK, {"int", 0, "string", user, "int", code, "int", left})
end)

-- A prop's word in the room chat (3040): the server grants the action to the seats it names.
-- The magic mirror (19) turns them into one of the five preset forms, a new one each time; the
-- room shows the forms for half a minute, then the players' own looks.
local next_mirror_form = 0
on(MSG.PROP_ACTION, function(m)
  local action = m:byte("action")
  local mask = m:int("seats")
  m:done()
  local forms = {}
  for seat = 0, 5 do
    forms[#forms + 1] = (action == 19 and math.floor(mask / 2 ^ seat) % 2 == 1) and next_mirror_form or 255
  end
  if action == 19 then next_mirror_form = (next_mirror_form + 1) % 5 end
  log(string.format("prop action %d for seats %#x", action, mask))
  send(MSG.ROOM_ITEM_ACTION_ACK, function(w)
    w:int(0):byte(action):int(mask)
    for _, form in ipairs(forms) do w:byte(form) end
  end)
end)

on(MSG.BATTLE_ATTACK_BUY, function(m)
  local item = m:byte("attack item")
  m:done()
  battle_money = battle_money - (ATTACK_PRICES[item] or 100)
  send(MSG.BATTLE_ATTACK_BOUGHT, {"int", 0, "byte", item, "int", battle_money})
end)
on(MSG.BATTLE_DEFENCE_BUY, function(m)
  local item = m:byte("defence item")
  m:done()
  battle_money = battle_money - (DEFENCE_PRICES[item] or 100)
  send(MSG.BATTLE_DEFENCE_BOUGHT, {"int", 0, "byte", item, "int", battle_money})
end)
on(MSG.BATTLE_ATTACK_SELL, function(m)
  m:done()
  send(MSG.BATTLE_ATTACK_SOLD, {"int", 0, "byte", 0, "int", battle_money})
end)
on(MSG.BATTLE_DEFENCE_SELL, function(m)
  m:done()
  send(MSG.BATTLE_DEFENCE_SOLD, {"int", 0, "byte", 0, "int", battle_money})
end)
on(MSG.BATTLE_ROLE_REQUEST, function(m)
  local role = m:byte("role")
  m:done()
  send(MSG.BATTLE_ROLE, {"byte", play_seat, "byte", role})
end)

-- The boss's state (2168) answers the room's boss button as the hall's: a wait past the hour.
on(MSG.BOSS_NOTICE_REQUEST, function(m)
  m:done()
  log("boss notice asked")
  send(MSG.BOSS_STATE, {"int", 1, "int", 80, "int", 4000})
end)
on(MSG.CATCH_BALL_CHOICE, function(m)
  local ball = m:int("ball")
  m:done()
  log("catch ball " .. ball)
  send(MSG.HUNT_UPDATE, {"int", 0, "int", ball == 0x7FFFFFFF and 0 or 5})
end)

-- The master of a joined room shows her item (a heart of six frames) over her seat.
function start_sample_item_show()
  after(3000, function()
    send(MSG.ITEM_SHOW, {"byte", 0, "byte", 1, "int", 101314})
  end)
end
