-- The hall's lobby page about the player, against the hall's panel test: the moneys (2087) and
-- the partner's money (12003), the own item list (7018) with a worn small loudspeaker, a page of
-- the owned items (7001) that asks for the next (7000 with its last code), and the world boss
-- (2167 from the boss button, answered by 2168; 2164, 2166 and 2165 change its values). The
-- test's keep-alive answer says it has seen them.

send(MSG.MONEY, {"int", 3, "int", 120, "int", 8800, "int", 35, "int", 9})
send(MSG.PARTNER_MONEY)
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(3)
  for _, item in ipairs({{4, 100000, 2, 1}, {4, 100000, 5, 0}, {2, 500010, 1, 1}}) do
    w:word(item[1]):int(item[2]):word(item[3]):byte(0):string(""):byte(0):string("")
    w:word(1):byte(item[4])
  end
end)
send(MSG.ITEM_LIST, function(w)
  w:int(1):byte(1)
  w:word(0):int(500123):word(1):byte(0):string(""):byte(0):string(""):word(1):byte(0)
  w:byte(1)
end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("last", 500123) m:done() end)

expect(MSG.BOSS_NOTICE_REQUEST, function(m) m:done() end)
send(MSG.BOSS_VALUES, {"int", 4, "int", 5})
send(MSG.BOSS_VALUE2, {"int", 6})
send(MSG.BOSS_STATE, {"int", 7, "int", 8, "int", 5000})
send(MSG.BOSS_TIME_CLEAR)
send(MSG.BOSS_STATE, {"int", 7, "int", 8, "int", 3600})
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
