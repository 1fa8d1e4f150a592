-- The partner-pet dialog's requests, field by field, and its replies with what the client asks
-- next. The dialog opens with two pets: 小白 (id 11, kind 1000122, level 25, grown once) carried,
-- 阿黄 (id 12) resting; the items are two cakes, a rename card and a dress. The client then, on
-- 小白: carries, rests, sends out (a 4-byte state), recalls, abandons, renews, evolves, learns
-- move 2, feeds a cake, renames to 小黑, dresses, and renews a garment by its price option 901.
-- Every reply follows in turn.

local PET, OTHER = 11, 12
local EMPTY = 0x7FFFFFFF

local function pet(w, id, name, kind, state, level, stage)
  w:int(id):string(gbk(name)):int(kind):string(gbk("2027年5月1日"))
  w:byte(state):byte(level):int(100):short(60):short(50):short(80):byte(stage)
  for _ = 1, 13 do w:int(EMPTY) end
  w:byte(0):dword(1):dword(0)
end

local function item(w, code, count, name)
  w:int(code):word(count):byte(0):string(gbk("30天")):byte(1):string(gbk(name)):word(3):byte(0)
end

local function pet_list()
  send(MSG.OWN_PET_CHANGED, function(w)
    w:byte(2)
    pet(w, PET, "小白", 1000122, 1, 25, 1)
    pet(w, OTHER, "阿黄", 1000124, 0, 8, 0)
  end)
end

local function item_list()
  send(MSG.PET_ITEM_LIST, function(w)
    w:int(3)
    item(w, 1090007, 2, "蛋糕")
    item(w, 1090011, 1, "改名卡")
    item(w, 1052001, 1, "裙子")
  end)
end

local function pet_id(id, f)
  return expect(id, function(m) m:int("pet", PET) if f then f(m) end m:done() end)
end
local function empty(id)
  expect(id, function(m) m:done() end)
end

-- Opening: the list, then the items.
empty(MSG.PET_LIST_REQUEST)
pet_list()
empty(MSG.PET_ITEM_LIST_REQUEST)
item_list()

-- The requests, in the order the client acts.
pet_id(MSG.PET_STATE_CHANGE, function(m) m:byte("carry", 1) end)
pet_id(MSG.PET_STATE_CHANGE, function(m) m:byte("rest", 0) end)
pet_id(MSG.PET_STATE_CHANGE, function(m) m:int("outing", 3) end)
empty(MSG.PET_RECALL)
pet_id(MSG.PET_ABANDON)
pet_id(MSG.PET_RENEW)
pet_id(MSG.PET_EVOLVE)
pet_id(MSG.PET_LEARN_MOTION, function(m) m:byte("move", 2) end)
expect(MSG.PET_USE_ITEM, function(m) m:int("cake", 1090007) m:int("pet", PET) m:done() end)
expect(MSG.PET_USE_ITEM, function(m)
  m:int("card", 1090011) m:int("pet", PET) m:string("name", gbk("小黑")) m:done()
end)
expect(MSG.PET_USE_ITEM, function(m) m:int("dress", 1052001) m:int("pet", PET) m:done() end)
expect(MSG.ITEM_RENEW, function(m) m:dword("option", 901) m:done() end)

-- The replies, each with what the client asks after it.
send(MSG.PET_CHARGE_ACK, {"int", 0, "int", 0, "int", 50})
empty(MSG.PET_LIST_REQUEST)
send(MSG.PET_ABANDONED, {"int", -1, "int", 0})                 -- refused: asks nothing
send(MSG.PET_ABANDONED, {"int", 0, "int", 0})
empty(MSG.PET_LIST_REQUEST)
send(MSG.PET_ITEM_USED, {"int", -11, "int", 30})               -- too soon: asks nothing
send(MSG.PET_ITEM_USED, function(w)
  w:int(0):int(1)
  w:int(1090007):word(1):string(gbk("30天")):byte(1):string(gbk("蛋糕")):word(3):int(40)
end)
empty(MSG.PET_LIST_REQUEST)
send(MSG.PET_STATE_CHANGED, {"int", -8, "int", 0})             -- refused: asks nothing
send(MSG.PET_STATE_CHANGED, {"int", 0, "int", 0})
empty(MSG.PET_LIST_REQUEST)
send(MSG.PET_STORAGE_EXPANDED, {"int", 1100, "int", 0, "int", 100, "int", 24})
send(MSG.PET_ADVENTURE, {"int", 0, "int", 0, "int", 3})
empty(MSG.PET_LIST_REQUEST)
send(MSG.PET_ITEM_SOLD, {"word", 0, "int", 0})
empty(MSG.PET_ITEM_LIST_REQUEST)
send(MSG.PET_STATE, {"byte", 26, "int", 10, "short", 70, "short", 80, "short", 90})
send(MSG.PET_RENEWED, {"int", 0, "int", 0, "int", 15})
empty(MSG.PET_LIST_REQUEST)
empty(MSG.PLAYER_INFO_REQUEST)
send(MSG.PET_RECALLED, {"int", 0})
empty(MSG.PET_LIST_REQUEST)
send(MSG.PET_LEVEL, {"int", 0, "int", 0, "byte", 2})
empty(MSG.PURCHASE_REFRESH)
send(MSG.PET_MOTION_LEARNED, {"int", 0, "int", PET, "byte", 2})
empty(MSG.PET_LIST_REQUEST)
empty(MSG.PURCHASE_REFRESH)
send(MSG.ITEM_RENEWED, {"int", 0, "int", 0})
empty(MSG.PET_ITEM_LIST_REQUEST)
empty(MSG.PURCHASE_REFRESH)
send(MSG.ITEM_SALE_PRICE, function(w)                          -- an offer: nothing to sell
  w:int(0):string(gbk("蛋糕")):int(40):short(0):byte(0):int(0)
end)
send(MSG.OWN_PET_CHANGED, {"byte", 0})                         -- every pet gone
empty(MSG.PLAYER_INFO_REQUEST)
empty(MSG.PET_ITEM_LIST_REQUEST)
