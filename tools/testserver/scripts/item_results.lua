-- The answers that follow the use of an item: the bag (7018) holds the wardrobe card 100866 and
-- the level title card 100935. The client uses the wardrobe card (7002); its result (7003)
-- carries one record and the new capacity, and the client asks for its background (2169), its
-- record (2000) and the item lists (7017). Then every reward notice arrives in turn, each
-- answered by the requests it makes: the treasure box (7016: 2000, 7017), an attribute card
-- (2163), the snowflake exchange (63503), a rice ball (2138), an alchemy material (2142), the
-- weekly spirit-limit card (56012: 7000 {0}, 7017), the all-purpose spirit card (56005: the
-- same) and an event gift (2127). Last the client picks the third title of the level card
-- (4092), and the stored title (4093) brings 2000 and 7017.

local function item(w, slot, code, name)
  w:word(slot):int(code):word(1):byte(0):string(gbk("永久")):byte(0)
  w:string(gbk(name)):word(1):byte(0)
end

local function lists()
  expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
end

local function record_and_lists()
  expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
  lists()
end

local function reload_and_lists()
  expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
  lists()
end

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(2)
  item(w, 101, 100866, "衣柜扩充卡")
  item(w, 102, 100935, "等级称号卡")
end)

expect(MSG.ITEM_USE, function(m) m:int("code", 100866) m:done() end)
send(MSG.ITEM_USED, function(w)
  w:int(0):int(1)
  w:word(101):int(100866):word(0):string(""):string(""):word(1):byte(0)
  w:word(120)
end)
expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
record_and_lists()

send(MSG.TREASURE_BOX_OPENED, function(w)
  w:byte(0):byte(0):int(2147483647):string(gbk("G币")):word(0):word(0):word(0):word(500)
end)
record_and_lists()
send(MSG.ATTRIBUTE_CARD_USED, {"int", 0, "byte", 4, "int", 5})
lists()
send(MSG.SNOWFLAKE_EXCHANGED, {"int", 0})
lists()
send(MSG.RICE_BALL_EATEN, {"int", 101148})
lists()
send(MSG.ALCHEMY_MATERIAL_GAINED, {"int", 101162})
lists()
send(MSG.SPIRIT_LIMIT_CARD_USED, {"int", 0})
reload_and_lists()
send(MSG.STAR_SPIRIT_GAIN, {"int", 0, "byte", 203, "int", 3})
reload_and_lists()
send(MSG.EVENT_GIFT_GAINED, {"int", 0, "int", 5130})
lists()

expect(MSG.TITLE_CHOOSE, function(m) m:int("card", 100935) m:byte("title", 2) m:done() end)
send(MSG.OWN_TITLE, {"byte", 0, "byte", 2})
record_and_lists()
