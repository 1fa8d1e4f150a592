-- The bangle workshop and the show box against the server, request by request, each checked
-- field by field and answered. A player without bangles opens the workshop:
--   counts (15022/15023) all 0, the bangle catalogue (15026/15027) of three designs
--   the star unicorn bought (15000 102005, 15001 0) and the counts again, one in the workshop
--   the box catalogue (15028/15029) and a box already owned (15002 103001, 15003 3)
--   the letter page: the bangle (15008 0, 15009 at progress 0) engraved "天生一对" (15014, 15015)
--   the forging page: one step in M (15016 0 2, 15017 outcome 0), then the bangle again at 100
--   its first reward (15024 0 0, 15025 0)
--   the present page: counts, the finished bangle (15012 1 0, 15013) given to "小红" (15006, 15007)
--   the show page: counts, the worn box (15030/15031), the received list's first bangle
--   (15012 0 0, 15013), the gifts (15004/15005) and the bangle taken off (15018 0 0 0, 15019 0)
--   the box page (15010 0, 15011) and the second box worn (15020 1 1, 15021 0)
-- Then the show box opens on "小明": counts (15032/15033), then the box (15036/15037), the
-- received list's first bangle (15034/15035) and the gifts (15004/15005).

local FRIEND = gbk("小红")
local TARGET = gbk("小明")

local function counts(id, c0, c1, c2, c3)
  send(id, {"int", 0, "int", c0, "int", c1, "int", c2, "int", c3})
end
local function ask_counts(c0, c1, c2, c3)
  expect(MSG.BANGLE_COUNTS, function(m) m:done() end)
  counts(MSG.BANGLE_COUNTS_ACK, c0, c1, c2, c3)
end
local function workshop_bangle(text, progress)
  send(MSG.BANGLE_WORKSHOP_ACK, function(w)
    w:int(0):int(102005):string(text):int(progress):int(0):int(0):int(1)
  end)
end
local function gifts()
  send(MSG.BANGLE_GIFTS_ACK, function(w)
    w:int(2)
    w:string(gbk("小明")):string(gbk("小美")):int(102027)
    w:string(gbk("阿强")):string(gbk("小红")):int(102005)
  end)
end

-- the first page
ask_counts(0, 0, 0, 0)
expect(MSG.BANGLE_CATALOGUE, function(m) m:done() end)
send(MSG.BANGLE_CATALOGUE_ACK, {"int", 0, "int", 3, "int", 102005, "int", 2, "int", 1000,
                                "int", 102006, "int", 2, "int", 2000,
                                "int", 102027, "int", 1, "int", 500000})
expect(MSG.BANGLE_BUY, function(m) m:int("bangle", 102005) m:done() end)
send(MSG.BANGLE_BUY_ACK, {"int", 0})
ask_counts(0, 0, 0, 1)
expect(MSG.BANGLE_CATALOGUE, function(m) m:done() end)
send(MSG.BANGLE_CATALOGUE_ACK, {"int", 0, "int", 0})

-- boxes
expect(MSG.BANGLE_BOX_CATALOGUE, function(m) m:done() end)
send(MSG.BANGLE_BOX_CATALOGUE_ACK, {"int", 0, "int", 2, "int", 103001, "int", 2, "int", 800,
                                    "int", 103002, "int", 1, "int", 90000})
expect(MSG.BANGLE_BOX_BUY, function(m) m:int("box", 103001) m:done() end)
send(MSG.BANGLE_BOX_BUY_ACK, {"int", 3})
ask_counts(2, 0, 0, 1)

-- the letter page
expect(MSG.BANGLE_WORKSHOP, function(m) m:int("index", 0) m:done() end)
workshop_bangle("", 0)
expect(MSG.BANGLE_ENGRAVE, function(m) m:int("index", 0) m:string("text", gbk("天生一对")) m:done() end)
send(MSG.BANGLE_ENGRAVE_ACK, {"int", 0})

-- the forging page
expect(MSG.BANGLE_WORKSHOP, function(m) m:int("index", 0) m:done() end)
workshop_bangle(gbk("天生一对"), 80)
expect(MSG.BANGLE_FORGE, function(m) m:int("index", 0) m:int("currency", 2) m:done() end)
send(MSG.BANGLE_FORGE_ACK, {"int", 0, "int", 0})
expect(MSG.BANGLE_WORKSHOP, function(m) m:int("index", 0) m:done() end)
workshop_bangle(gbk("天生一对"), 100)
expect(MSG.BANGLE_REWARD, function(m) m:int("index", 0) m:int("reward", 0) m:done() end)
send(MSG.BANGLE_REWARD_ACK, {"int", 0})

-- the present page
ask_counts(2, 1, 0, 0)
expect(MSG.BANGLE_SHOW, function(m) m:int("kind", 1) m:int("index", 0) m:done() end)
send(MSG.BANGLE_SHOW_ACK, function(w)
  w:int(0):int(1):int(102005):int(0):string(gbk("天生一对")):string("")
end)
expect(MSG.BANGLE_GIVE, function(m) m:int("index", 0) m:string("friend", FRIEND) m:done() end)
send(MSG.BANGLE_GIVE_ACK, {"int", 0})

-- the show page
ask_counts(2, 1, 1, 0)
expect(MSG.BANGLE_WORN_BOX, function(m) m:done() end)
expect(MSG.BANGLE_SHOW, function(m) m:int("kind", 0) m:int("index", 0) m:done() end)
expect(MSG.BANGLE_GIFTS, function(m) m:done() end)
send(MSG.BANGLE_WORN_BOX_ACK, {"int", 103001})
send(MSG.BANGLE_SHOW_ACK, function(w)
  w:int(0):int(0):int(102027):int(0):string(gbk("永远")):string(gbk("阿强"))
end)
gifts()
expect(MSG.BANGLE_WEAR, function(m) m:int("kind", 0) m:int("index", 0) m:int("wear", 0) m:done() end)
send(MSG.BANGLE_WEAR_ACK, {"int", 0})

-- the box page
expect(MSG.BANGLE_BOXES, function(m) m:int("first", 0) m:done() end)
send(MSG.BANGLE_BOXES_ACK, {"int", 0, "int", 2, "int", 103001, "int", 0, "int", 103002, "int", 0})
expect(MSG.BANGLE_BOX_WEAR, function(m) m:int("box", 1) m:int("wear", 1) m:done() end)
send(MSG.BANGLE_BOX_WEAR_ACK, {"int", 0})

-- the show box
expect(MSG.BANGLE_OTHER_COUNTS, function(m) m:string("name", TARGET) m:done() end)
counts(MSG.BANGLE_OTHER_COUNTS_ACK, 1, 0, 1, 0)
expect(MSG.BANGLE_OTHER_BOX, function(m) m:string("name", TARGET) m:done() end)
expect(MSG.BANGLE_OTHER_SHOW, function(m)
  m:string("name", TARGET) m:int("kind", 0) m:int("index", 0) m:done()
end)
expect(MSG.BANGLE_GIFTS, function(m) m:done() end)
send(MSG.BANGLE_OTHER_BOX_ACK, {"int", 103002})
send(MSG.BANGLE_OTHER_SHOW_ACK, function(w)
  w:int(0):int(0):int(102005):int(0):string(gbk("天生一对")):string("")
end)
gifts()
