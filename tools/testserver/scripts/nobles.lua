-- The nobles game's dialog, every request checked byte by byte and every reply it reads, in the
-- order the side games' script test makes them:
--   opening (63401) a noble's role and counts (63402), the details (63403/63404) with a servant
--   whose term already ran out: reported (63435) and gone (63436), and the whole state again
--   a torment of the first row (63417/63418), a refused one (-2), a release (63419/63420)
--   a confuse count bought behind the password (2155/2156, then 63411/63412), a rescue count
--   refused (63413/63414 -1), a servant slot over the limit (63415/63416 -2)
--   the rescue page (63423/63424) with ten friends, a rescue (63425/63426) and a refused one (-3)
--   a shield bought (5002/5003), the points exchange (63440: 63439 and 63441), a refused one (1)
--   a pushed log line (63431) and news line (63432)
--   the player's own term ended (63434), the state again as a servant whose freedom is due
--   (63433), a curse (63421/63422) and a refused one (-1)

local function role(r, confuse_today)
  return {"int", 0, "int", r, "int", 2, "int", confuse_today, "int", 1, "int", 0, "int", 1,
          "int", 3, "int", 0, "int", 0}
end
local function interaction(first)
  return function(m)
    local t = m:int("kind")
    if t < first or t > first + 9 then
      fail("interaction kind " .. t)
    end
  end
end

expect(MSG.NOBLES_STATE_REQUEST, function(m) m:done() end)
send(MSG.NOBLES_STATE, role(2, 0))
expect(MSG.NOBLES_USERS_REQUEST, function(m) m:done() end)
send(MSG.NOBLES_USERS, function(w)
  w:int(0):int(0):int(3):int(2)
  w:string("Ann"):int(172000):string("Bob"):int(0)
  w:int(300):int(760):int(1)
  w:int(2):int(4):string("Cat"):string("Eve"):int(33):string("Dan")
end)
expect(MSG.NOBLES_ATTENDANT_DUE, function(m) m:string("servant", "Bob") m:done() end)
send(MSG.NOBLES_ATTENDANT_FLED, {"int", 0, "string", "Bob"})
expect(MSG.NOBLES_STATE_REQUEST, function(m) m:done() end)
send(MSG.NOBLES_STATE, role(2, 0))
expect(MSG.NOBLES_USERS_REQUEST, function(m) m:done() end)
send(MSG.NOBLES_USERS, function(w)
  w:int(0):int(4):int(3):int(1):string("Ann"):int(172000)
  w:int(0):int(760):int(1):int(0)
end)

expect(MSG.NOBLES_TORMENT, function(m)
  m:string("servant", "Ann")
  interaction(11)(m)
  m:done()
end)
send(MSG.NOBLES_TORMENTED, {"int", 0})
expect(MSG.NOBLES_TORMENT, function(m) m:string("servant", "Ann") m:int("kind") m:done() end)
send(MSG.NOBLES_TORMENTED, {"int", -2})
expect(MSG.NOBLES_RELEASE, function(m) m:string("servant", "Ann") m:done() end)
send(MSG.NOBLES_RELEASED, {"int", 0})

expect(MSG.SECURITY_PASSWORD, function(m) m:string("account") m:string("digest") m:done() end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(MSG.NOBLES_BUY_CONFUSE, function(m) m:done() end)
send(MSG.NOBLES_CONFUSE_BOUGHT, {"int", 0})
expect(MSG.NOBLES_BUY_RESCUE, function(m) m:done() end)
send(MSG.NOBLES_RESCUE_BOUGHT, {"int", -1})
expect(MSG.NOBLES_BUY_SLOT, function(m) m:done() end)
send(MSG.NOBLES_SLOT_BOUGHT, {"int", -2})

expect(MSG.NOBLES_RESCUE_TAB, function(m) m:done() end)
send(MSG.NOBLES_FRIEND_INTERACTIONS, function(w)
  w:int(0):int(10)
  for i = 0, 9 do
    w:string("F" .. i):string(i % 2 == 0 and "Lord" or "")
  end
  w:int(2)
  w:int(1):string("F0"):string("Lord")
  w:int(9):string("F2"):string("Kim")
end)
expect(MSG.NOBLES_USE_PROPS, function(m) m:string("friend", "F0") m:done() end)
send(MSG.NOBLES_RESCUED, {"int", 0})
expect(MSG.NOBLES_USE_PROPS, function(m) m:string("friend", "F1") m:done() end)
send(MSG.NOBLES_RESCUED, {"int", -3})

expect(MSG.SHOP_BUY, function(m)
  m:int("item", 101246) m:byte("a", 0) m:byte("b", 0) m:int("c", 0) m:done()
end)
send(MSG.SHOP_BOUGHT, {"int", 0, "int", 0, "int", 101246})

expect(MSG.VOUCHER_EXCHANGE, function(m) m:done() end)
send(MSG.NOBLES_SCORE, {"int", 0, "int", 10})
send(MSG.VOUCHER_EXCHANGED, {"int", 0})
expect(MSG.VOUCHER_EXCHANGE, function(m) m:done() end)
send(MSG.VOUCHER_EXCHANGED, {"int", 1})

send(MSG.NOBLES_EVENT, {"int", 0, "int", 2, "string", "Zed"})
send(MSG.NOBLES_FRIEND_EVENT, {"int", 0, "int", 10, "string", gbk("好友上线")})

send(MSG.NOBLES_FLED, {"int", 0})
expect(MSG.NOBLES_STATE_REQUEST, function(m) m:done() end)
send(MSG.NOBLES_STATE, role(3, 0))
expect(MSG.NOBLES_USERS_REQUEST, function(m) m:done() end)
-- The details come late, as on a loaded machine: the client must wait for them.
sleep(300)
send(MSG.NOBLES_USERS, function(w)
  w:int(0):int(0):int(3):int(0):string("Lord"):int(0)
  w:int(0):int(10):int(2):int(0)
end)
expect(MSG.NOBLES_FREE_DUE, function(m) m:done() end)

expect(MSG.NOBLES_CURSE, function(m) interaction(21)(m) m:done() end)
send(MSG.NOBLES_INTERACTION, {"int", 0})
expect(MSG.NOBLES_CURSE, function(m) m:int("kind") m:done() end)
send(MSG.NOBLES_INTERACTION, {"int", -1})
