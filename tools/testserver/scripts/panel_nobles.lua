-- The player panel's nobles game page, every message of it: the panel's own opening requests
-- are taken as they come; then a noble's state and details (a servant due to go free is
-- reported), a torment and a release of the first row, the three purchases, the rescue list and
-- a rescue, an item bought through the shop request, the points exchange, the pushed log and
-- news, a combined refresh, the player's own freedom (a servant now, due at once), a curse and
-- a servant's escape.

local opening = {MSG.PANEL_BACKGROUND_REQUEST, MSG.BAG_BULLETIN_REQUEST, MSG.ACHIEVEMENT_REQUEST,
                 MSG.EVENT_REQUEST, MSG.PARTNER_RECORD_REQUEST}
for _, id in ipairs(opening) do
  on(id, function(m) m:bytes(m:left()) m:done() end)
end

local function state(role)
  return {"int", 0, "int", role, "int", 2, "int", 0, "int", 1, "int", 0, "int", 1, "int", 3,
          "int", 0, "int", 0}
end
local function interaction(first)
  return function(m)
    local t = m:int("type")
    if t < first or t > first + 9 then
      fail("interaction type " .. t)
    end
  end
end

send(MSG.NOBLES_STATE, state(2))
expect(MSG.NOBLES_USERS_REQUEST, function(m) m:done() end)
send(MSG.NOBLES_USERS, function(w)
  w:int(0):int(0):int(3):int(2)
  w:string("Ann"):int(3600):string("Bob"):int(0)
  w:dword(0):int(760):int(1)
  w:int(2):int(2):string("Ann"):int(4):string("Cat"):string("Eve")
end)
expect(MSG.NOBLES_ATTENDANT_DUE, function(m) m:string("servant", "Bob") m:done() end)

expect(MSG.NOBLES_TORMENT, function(m)
  m:string("servant", "Ann")
  interaction(11)(m)
  m:done()
end)
send(MSG.NOBLES_TORMENTED, {"int", 0})
expect(MSG.NOBLES_RELEASE, function(m) m:string("servant", "Ann") m:done() end)
send(MSG.NOBLES_RELEASED, {"int", 0})

expect(MSG.NOBLES_BUY_CONFUSE, function(m) m:done() end)
send(MSG.NOBLES_CONFUSE_BOUGHT, {"int", 0})
expect(MSG.NOBLES_BUY_RESCUE, function(m) m:done() end)
send(MSG.NOBLES_RESCUE_BOUGHT, {"int", -1})
expect(MSG.NOBLES_BUY_SLOT, function(m) m:done() end)
send(MSG.NOBLES_SLOT_BOUGHT, {"int", 0})

expect(MSG.NOBLES_RESCUE_TAB, function(m) m:done() end)
send(MSG.NOBLES_FRIEND_INTERACTIONS, function(w)
  w:int(0):int(2):string("Cat"):string("Lord"):string("Dan"):string("Lord")
  w:int(1):int(9):string("Cat"):string("Eve")
end)
expect(MSG.NOBLES_USE_PROPS, function(m) m:string("friend", "Cat") m:done() end)
send(MSG.NOBLES_RESCUED, {"int", 0})

expect(MSG.SHOP_BUY, function(m)
  m:int("item", 101246) m:byte("a", 0) m:byte("b", 0) m:int("c", 0) m:done()
end)
send(MSG.SHOP_BOUGHT, {"int", 0, "int", 0, "int", 101246})

expect(MSG.VOUCHER_EXCHANGE, function(m) m:done() end)
send(MSG.NOBLES_SCORE, {"int", 0, "int", 10})
send(MSG.VOUCHER_EXCHANGED, {"int", 0})

send(MSG.NOBLES_EVENT, {"int", 0, "int", 4, "string", "Dan", "string", "Eve"})
send(MSG.NOBLES_FRIEND_EVENT, {"int", 0, "int", 10, "string", gbk("好友上线")})
send(MSG.NOBLES_USER_INFO, function(w)
  w:int(0):int(2):int(2):int(0):int(0):int(0):int(1):int(3):int(0):int(0)
  w:int(1):int(4):int(1):string("Bob"):int(50):dword(0)
end)

send(MSG.NOBLES_FLED, {"int", 0})
expect(MSG.NOBLES_STATE_REQUEST, function(m) m:done() end)
send(MSG.NOBLES_STATE, state(3))
expect(MSG.NOBLES_USERS_REQUEST, function(m) m:done() end)
send(MSG.NOBLES_USERS, function(w)
  w:int(0):int(0):int(4):int(0):string("Lord"):dword(0)
  w:dword(0):int(10):int(1):int(0)
end)
expect(MSG.NOBLES_FREE_DUE, function(m) m:done() end)

expect(MSG.NOBLES_CURSE, function(m) interaction(21)(m) m:done() end)
send(MSG.NOBLES_INTERACTION, {"int", 0})

send(MSG.NOBLES_ATTENDANT_FLED, {"int", 0, "string", "Bob"})
expect(MSG.NOBLES_STATE_REQUEST, function(m) m:done() end)

for _, id in ipairs(opening) do
  on(id, nil)
end
