-- The carnival's and the baby panel's requests, replies and refusals, in the order the angel
-- script test makes them:
--   the angel dialog asks for the angels (57000) and gets the light angel at level 2, 180
--   devotion, 5 bouquets; a quick wish to it (57007) brings an item, and the dialog asks again;
--   a second wish is refused for want of bouquets (-2)
--   the wish list asks for its first page of the dark side as a byte (57011), then page 1 as a
--   word; the gift list its first page (57013); the showcase its gifts (57019)
--   the baby panel asks for the babies (11500) and their items (11512), a nurture item is
--   refused (11502: 3), the name is taken (11504) and the list asked again with flag 0

expect(MSG.ANGEL_INFO_REQUEST, function(m) m:done() end)
send(MSG.ANGEL_INFO, {"int", 0, "byte", 2, "int", 180, "byte", 0, "int", 40, "int", 5, "byte", 0})

local wish = expect(MSG.ANGEL_WISH)
wish:byte("angel", 0)
wish:byte("price", 3)
wish:byte("quick", 1)
wish:byte("anonymous", 0)
wish:byte("with lover", 0)
wish:string("wish", "")
wish:done()
send(MSG.ANGEL_WISH_ACK, {"int", 0, "byte", 0, "int", 17380, "string", gbk("羽毛翅膀")})
expect(MSG.ANGEL_INFO_REQUEST, function(m) m:done() end)
send(MSG.ANGEL_INFO, {"int", 0, "byte", 2, "int", 181, "byte", 0, "int", 35, "int", 0, "byte", 0})
expect(MSG.ANGEL_WISH, function(m) m:byte("angel", 0) m:byte("price", 3) m:byte("quick", 1) end)
send(MSG.ANGEL_WISH_ACK, {"int", -2})

expect(MSG.WISH_LIST_REQUEST, function(m) m:byte("side", 1) m:byte("first page", 0) m:done() end)
send(MSG.WISH_LIST, function(w)
  w:int(0):byte(1):int(40):byte(0):int(7)
  for i = 1, 7 do w:string(gbk("小白") .. i):string(gbk("希望天天开心")):string("2026-12-01") end
end)
expect(MSG.WISH_LIST_REQUEST, function(m) m:byte("side", 1) m:dword("page", 1) m:done() end)
send(MSG.WISH_LIST, {"int", 0, "byte", 1, "int", 40, "byte", 0, "int", 1,
                     "string", "p1", "string", "w", "string", "t"})
expect(MSG.WISH_GIFT_LIST_REQUEST, function(m) m:byte("first page", 0) m:done() end)
send(MSG.WISH_GIFT_LIST, {"int", 0, "int", 3, "byte", 0, "int", 3,
                          "string", "a", "string", "b", "string", "c",
                          "string", "d", "string", "e", "string", "f",
                          "string", "g", "string", "h", "string", "i"})
expect(MSG.ANGEL_GIFTS_REQUEST, function(m) m:done() end)
send(MSG.ANGEL_GIFTS, function(w)
  for i = 1, 11 do w:int(2100 + i):int(1100 + i) end
end)

expect(MSG.BABY_LIST_REQUEST, function(m) m:done() end)       -- the baby list, 11500
expect(MSG.BABY_ITEMS_REQUEST, function(m) m:done() end)  -- the baby items, 11512
send(MSG.BABY_LIST, function(w)
  w:int(0):byte(2)
  w:int(701):int(1100000):byte(2):byte(0):byte(0):string(gbk("豆豆")):byte(0):byte(12):short(120)
  w:byte(35):byte(60)
  w:int(702):int(1100001):byte(1):byte(60):byte(40):string(""):byte(0):byte(0):short(0)
  w:byte(100):byte(0)
end)
send(MSG.BABY_ITEMS, function(w)
  w:int(1)
  w:int(1120001):short(2):byte(0):string(gbk("永久")):byte(0):string(gbk("男宝营养")):short(1):byte(0)
end)
expect(MSG.BABY_NURTURE, function(m) m:int("item", 1120001) m:done() end)
send(MSG.BABY_NURTURE_ACK, {"int", 3})
expect(MSG.BABY_NAME, function(m) m:int("id", 702) m:string("name", gbk("乐乐")) m:done() end)
send(MSG.BABY_NAME_ACK, {"int", 0})
expect(MSG.BABY_LIST_REQUEST, function(m) m:done() end)
