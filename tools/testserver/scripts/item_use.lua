-- Using the inventory's items: the bag (7018) holds, in this order, the event gift 101115, the
-- snowflake exchange card 101256, the badge 350000 and the tool 100729. The client uses each in
-- turn. The event gift asks 2126 first and is then used (7002); the snowflake card asks for its
-- exchange (63502); the badge sends nothing; the tool is used (7002). Each use is answered
-- (7003), which frees the dialogs again.

local function item(w, slot, code, name)
  w:word(slot):int(code):word(1):byte(0):string(gbk("永久")):byte(1)
  w:string(gbk(name)):word(1):byte(0)
end

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(4)
  item(w, 101, 101115, "活动礼包")
  item(w, 102, 101256, "雪花兑换卡")
  item(w, 103, 350000, "纪念徽章")
  item(w, 104, 100729, "信纸")
end)

expect(MSG.ITEM_EVENT_GIFT, function(m) m:done() end)
expect(MSG.ITEM_USE, function(m) m:int("code", 101115) m:done() end)
send(MSG.ITEM_USED, {"int", 0, "int", 0})
expect(MSG.SNOWFLAKE_EXCHANGE, function(m) m:done() end)
expect(MSG.ITEM_USE, function(m) m:int("code", 100729) m:done() end)
send(MSG.ITEM_USED, {"int", 0, "int", 0})
