-- The treasure house: the board holds the gold jar third; smashes yield, in turn, an item, a
-- chance, a coupon and the devil (driven away at once, free in the sandbox); chances are bought up to five
-- times a day; a refresh sets the gold jar elsewhere, and the refresh after it finds the devil
-- on the board; turning over shows every jar; an exchange is mailed while the coupons last.
-- Its prices come out of the player's purse (PLAYER_MONEY, sandbox/player.lua). The day's
-- refreshes cost 10000, 20000 and 40000 G, then 100 M each, as the dialog says; the sample
-- player has refreshed three times today, and one the purse cannot pay is refused (1).
local treasure = {hammers = 8, used = 0, total = 5, coupons = 12, refreshes = 3, bought = 0,
                  purchases = 0, smashes = 0, obtained = {}, devil = false}
local REFRESH_G = {[0] = 10000, [1] = 20000, [2] = 40000}
local REFRESH_M = 100
local TREASURE_JARS = {0, 0, 2, 0, 0, 0, 0, 0, 0}
local TREASURE_OUTCOMES = {100082, -3, -4, -2}
local TREASURE_FLIPPED = {100140, -1, -5, -3, -4, 100717, -6, 100807, -2}
local TREASURE_PRIZE_COSTS = {10, 10, 15, 20, 30}

on(MSG.TREASURE_STATE_REQUEST, function(m)
  m:done()
  send(MSG.TREASURE_STATE, function(w)
    w:int(0)
    for badge = 1, 7 do
      w:int(badge <= 3 and badge or 0)
    end
    w:int(treasure.hammers):int(treasure.used):int(treasure.total)
    for _, code in ipairs(TREASURE_JARS) do
      w:int(code)
    end
    w:int(12)
    for slot = 1, 10 do
      w:int(treasure.obtained[slot] or 0)
    end
    w:int(treasure.coupons):int(treasure.refreshes):int(treasure.bought)
  end)
end)

on(MSG.TREASURE_SMASH, function(m)
  local jar = m:int("jar")
  m:done()
  if treasure.hammers <= 0 then
    send(MSG.TREASURE_SMASH_ACK, {"int", -4})
    return
  end
  if treasure.used >= treasure.total then
    send(MSG.TREASURE_SMASH_ACK, {"int", -3})
    return
  end
  treasure.smashes = treasure.smashes % #TREASURE_OUTCOMES + 1
  local outcome = TREASURE_OUTCOMES[treasure.smashes]
  treasure.hammers, treasure.used = treasure.hammers - 1, treasure.used + 1
  if outcome == -3 then
    treasure.total = treasure.total + 1
  elseif outcome == -4 then
    treasure.coupons = treasure.coupons + 1
  end
  treasure.obtained[#treasure.obtained + 1] = outcome
  TREASURE_JARS[(jar or 0) % 9 + 1] = outcome
  send(MSG.TREASURE_SMASH_ACK, {"int", 0, "int", outcome})
end)

-- A refused refresh: the devil (-1) or not enough money (1), logged as "treasure refresh: 1".
local function refuse_refresh(result)
  log(string.format("treasure refresh: %d", result))
  send(MSG.TREASURE_REFRESH_ACK, {"int", result})
end

on(MSG.TREASURE_REFRESH, function(m)
  m:done()
  -- Every second refresh finds the devil; it counts as none.
  if treasure.devil then
    treasure.devil = false
    refuse_refresh(-1)
    return
  end
  local purse = REFRESH_G[treasure.refreshes] and "g" or "m"
  local price = REFRESH_G[treasure.refreshes] or REFRESH_M
  if PLAYER_MONEY[purse] < price then
    refuse_refresh(1)
    return
  end
  PLAYER_MONEY[purse] = PLAYER_MONEY[purse] - price
  treasure.refreshes, treasure.devil = treasure.refreshes + 1, true
  log(string.format("treasure refresh: 0, %d %s", price, purse == "g" and "G" or "M"))
  local gold = treasure.refreshes % 9 + 1
  for i = 1, 9 do
    TREASURE_JARS[i] = i == gold and 2 or 0
  end
  send(MSG.TREASURE_REFRESH_ACK, function(w)
    w:int(0)
    for _, code in ipairs(TREASURE_JARS) do
      w:int(code)
    end
  end)
  send_money()
end)

on(MSG.TREASURE_FLIP, function(m)
  m:done()
  send(MSG.TREASURE_FLIP_ACK, function(w)
    w:int(0)
    for _, code in ipairs(TREASURE_FLIPPED) do
      w:int(code)
    end
  end)
end)

on(MSG.TREASURE_BUY_CHANCES, function(m)
  local count = m:int("chances")
  m:done()
  if treasure.purchases >= 5 then
    send(MSG.TREASURE_BUY_CHANCES_ACK, {"int", -2})
    return
  end
  local price = 25 + 25 * count
  if PLAYER_MONEY.m < price then
    send(MSG.TREASURE_BUY_CHANCES_ACK, {"int", 1})
    return
  end
  treasure.purchases, treasure.bought = treasure.purchases + 1, 1
  PLAYER_MONEY.m, treasure.total = PLAYER_MONEY.m - price, treasure.total + count
  send(MSG.TREASURE_BUY_CHANCES_ACK, {"int", 0, "int", count})
  send_money()
end)

on(MSG.TREASURE_EXCHANGE, function(m)
  local prize = m:int("prize")
  m:done()
  local cost = TREASURE_PRIZE_COSTS[(prize or 0) % 5 + 1]
  if treasure.coupons < cost then
    send(MSG.TREASURE_EXCHANGE_ACK, {"int", 1})
    return
  end
  treasure.coupons = treasure.coupons - cost
  send(MSG.TREASURE_EXCHANGE_ACK, {"int", 0})
end)

on(MSG.TREASURE_DEVIL_AWAY, function(m)
  m:done()
  send(MSG.TREASURE_DEVIL_AWAY_ACK, {"int", 0})
  send_money()
end)
