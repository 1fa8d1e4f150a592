-- The treasure house against the server: the state (refused once, then whole, with the gold jar
-- third and the obtained row 0, 100082, 0, -5, 100140), a smash that wins an item and every
-- refusal of a smash, refreshes refused for money and for a devil and then granted, the turn
-- over, purchases refused for money and for the day's limit and then granted, an exchange
-- refused and granted, the devil kept and driven away, the balances, and the two requests of
-- closing. The requests that spend (63205, 63209, 63217) wait for the password: each comes
-- only after the right password's 2156.

local function password()
  expect(MSG.SECURITY_PASSWORD, function(m)
    m:string("account", "acct")
    m:string("digest", md5_hex("secret"))
    m:done()
  end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
end

local function list(values)
  return function(w)
    for _, v in ipairs(values) do
      w:int(v)
    end
  end
end

local function ints(...)
  return list({...})
end

expect(MSG.TREASURE_STATE_REQUEST, function(m) m:done() end)
send(MSG.TREASURE_STATE, {"int", 3})
send(MSG.TREASURE_STATE, ints(0, 1, 2, 3, 4, 5, 6, 7,    -- badges
                              5, 1, 4,                  -- hammers, used, total
                              0, 0, 2, 0, 0, 0, 0, 0, 0, -- jars
                              7,                        -- login days
                              0, 100082, 0, -5, 100140, 0, 0, 0, 0, 0,
                              20, 0, 0))                -- coupons, refreshes, bought

expect(MSG.TREASURE_SMASH, function(m) m:int("jar", 0) m:done() end)
send(MSG.TREASURE_SMASH_ACK, ints(0, 100082))
for _, code in ipairs({-1, -2, -3, -4, -5, -6}) do
  expect(MSG.TREASURE_SMASH, function(m) m:int("jar", 1) m:done() end)
  send(MSG.TREASURE_SMASH_ACK, {"int", code})
end

for _, reply in ipairs({{1}, {-1}, {0, 0, 0, 0, 0, 2, 0, 0, 0, 0}}) do
  password()
  expect(MSG.TREASURE_REFRESH, function(m) m:done() end)
  send(MSG.TREASURE_REFRESH_ACK, list(reply))
end

expect(MSG.TREASURE_FLIP, function(m) m:done() end)
send(MSG.TREASURE_FLIP_ACK, ints(0, -1, -2, -3, -4, -5, -6, 100082, 100140, 555))

for _, reply in ipairs({{1}, {-2}, {0, 3}}) do
  password()
  expect(MSG.TREASURE_BUY_CHANCES, function(m) m:int("chances", 3) m:done() end)
  send(MSG.TREASURE_BUY_CHANCES_ACK, list(reply))
end

for _, result in ipairs({1, 0}) do
  expect(MSG.TREASURE_EXCHANGE, function(m) m:int("prize", 2) m:done() end)
  send(MSG.TREASURE_EXCHANGE_ACK, {"int", result})
end

for _, result in ipairs({-1, 0}) do
  password()
  expect(MSG.TREASURE_DEVIL_AWAY, function(m) m:done() end)
  send(MSG.TREASURE_DEVIL_AWAY_ACK, {"int", result})
end
send(MSG.MONEY, ints(1, 900, 80000, 4))

expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
