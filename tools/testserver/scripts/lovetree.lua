-- The love tree's dialog, every request checked byte by byte and every reply it reads, in the
-- order the side games' script test makes them:
--   opening (16000) the tree with 30 hearts and a glowing candidate (16001), a candidate lit
--   (16004/16005), the day's lights used up (16004/16005: 2)
--   a free refresh (16002/16003), a paid one behind the password (2155/2156, then 16002: 2)
--   the prizes (16006/16007), a prize drawn (16008/16009) and the list again, a refused draw
--   the exchange list of four records (16010/16011), record 4 exchanged (16012/16013), a refused
--   one (2), the tree's glow (16014), and the player's record asked for on closing (2000)

local function tree(hearts, candidates, free)
  return function(w)
    w:int(0):int(hearts):int(3):int(free)
    w:int(1):int(1):int(2):int(0):int(3):int(0):int(4):int(1)
    for _, c in ipairs(candidates) do w:int(c) end
  end
end

expect(MSG.LOVETREE_STATE_REQUEST, function(m) m:done() end)
send(MSG.LOVETREE_STATE, tree(30, {5, 2, 6, 7, 8}, 1))
expect(MSG.LOVETREE_LIGHT, function(m) m:int("candidate", 1) m:done() end)
send(MSG.LOVETREE_LIT, tree(45, {5, 6, 7, 8, 1}, 1))
send(MSG.LOVETREE_GLOW, {})
expect(MSG.LOVETREE_LIGHT, function(m) m:int("candidate", 0) m:done() end)
send(MSG.LOVETREE_LIT, {"int", 2})

expect(MSG.LOVETREE_REFRESH, function(m) m:done() end)
send(MSG.LOVETREE_REFRESHED, {"int", 0, "int", 0, "int", 3, "int", 5, "int", 6, "int", 7,
                              "int", 8})
expect(MSG.SECURITY_PASSWORD, function(m) m:string("account") m:string("digest") m:done() end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(MSG.LOVETREE_REFRESH, function(m) m:done() end)
send(MSG.LOVETREE_REFRESHED, {"int", 2})

expect(MSG.LOVETREE_PRIZES_REQUEST, function(m) m:done() end)
local function prizes(claimed)
  return function(w)
    w:int(0)
    for i = 1, 10 do
      w:int(i):int(i <= claimed and 1 or 0):int(0):int(101270 + i):int(0):int(0)
    end
  end
end
send(MSG.LOVETREE_PRIZES, prizes(1))
expect(MSG.LOVETREE_PRIZE_DRAW, function(m) m:int("prize", 1) m:done() end)
send(MSG.LOVETREE_PRIZE_DRAWN, {"int", 0, "int", 1, "int", 5000})
expect(MSG.LOVETREE_PRIZES_REQUEST, function(m) m:done() end)
send(MSG.LOVETREE_PRIZES, prizes(2))
expect(MSG.LOVETREE_PRIZE_DRAW, function(m) m:int("prize", 2) m:done() end)
send(MSG.LOVETREE_PRIZE_DRAWN, {"int", 2})

expect(MSG.LOVETREE_EXCHANGE_LIST_REQUEST, function(m) m:done() end)
send(MSG.LOVETREE_EXCHANGE_LIST, function(w)
  w:int(0):int(25):int(4)
  local names = {gbk("爱心发夹"), gbk("玫瑰手环"), gbk("甜蜜抱枕"), gbk("爱情戒指")}
  for i = 1, 4 do
    w:int(0):int(5 * i):int(101300 + i):string(names[i]):int(0):int(i == 4 and -1 or 7)
  end
end)
expect(MSG.LOVETREE_EXCHANGE, function(m) m:int("record", 3) m:done() end)
send(MSG.LOVETREE_EXCHANGED, {"int", 0, "int", 5})
expect(MSG.LOVETREE_EXCHANGE, function(m) m:int("record", 3) m:done() end)
send(MSG.LOVETREE_EXCHANGED, {"int", 2})

expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
