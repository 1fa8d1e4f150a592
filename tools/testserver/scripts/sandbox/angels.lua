-- The angel carnival and the baby panel of the sandbox. The light angel stands at level 2 with
-- 180 devotion, the dark one at level 0 with 40, and the player holds 5 bouquets: a wish (57007)
-- costs one and brings in turn an item, G coins or fame, raising the chosen angel's devotion by
-- one (and taking five from the other); without bouquets it is refused (-2). The gift showcase
-- lists eleven catalogue items (57020); the wish list holds 40 wishes a side and the gift list
-- 100 gifts, served a page at a time (57012, 57014). The babies: a born boy (level 12, stamina
-- 35) and one in nurture (60 + 30 points), with nurture items, three baby items and two pieces
-- of baby clothing; nurturing (11502), naming (11504), carrying (11508, 11510) and using an item
-- (11514) are answered.

local angels = {light = {level = 2, devotion = 180}, dark = {level = 0, devotion = 40},
                bouquets = 5, rule = 0, wishes = 0}
local THRESHOLDS = {[0] = 0, 100, 300, 600, 1000, 1500}

local function angel_info()
  send(MSG.ANGEL_INFO, function(w)
    w:int(0):byte(angels.light.level):int(angels.light.devotion)
    w:byte(angels.dark.level):int(angels.dark.devotion):int(angels.bouquets):byte(angels.rule)
  end)
end

local function devote(a, by)
  a.devotion = math.max(0, a.devotion + by)
  while a.level < 5 and a.devotion >= THRESHOLDS[a.level] and THRESHOLDS[a.level] > 0 do
    a.level = a.level + 1
  end
end

on(MSG.ANGEL_INFO_REQUEST, function(m) m:done() angel_info() end)

on(MSG.ANGEL_WISH, function(m)
  local angel = m:byte("angel")
  m:byte("price") m:byte("quick") m:byte("anonymous") m:byte("with lover") m:string("wish")
  m:done()
  if angels.bouquets <= 0 then
    send(MSG.ANGEL_WISH_ACK, {"int", -2})
    return
  end
  angels.bouquets = angels.bouquets - 1
  angels.wishes = angels.wishes + 1
  local chosen, other = angels.light, angels.dark
  if angel == 1 then chosen, other = angels.dark, angels.light end
  devote(chosen, 1)
  devote(other, -5)
  local turn = angels.wishes % 3
  send(MSG.ANGEL_WISH_ACK, function(w)
    w:int(0):byte(0)
    if turn == 1 then
      w:int(17380):string(gbk("羽毛翅膀"))
    elseif turn == 2 then
      w:int(-300000):int(2000)
    else
      w:int(-500000):int(15)
    end
  end)
end)

local GIFTS = {{2101, 1101}, {2201, 1201}, {2301, 1301}, {1301, 1301}, {15100, 15100},
               {17380, 17380}, {100895, 100895}, {100002, 100002}, {101182, 101182},
               {100892, 100892}, {100893, 100893}}
on(MSG.ANGEL_GIFTS_REQUEST, function(m)
  m:done()
  send(MSG.ANGEL_GIFTS, function(w)
    for _, g in ipairs(GIFTS) do w:int(g[1]):int(g[2]) end
  end)
end)

-- The page of a list request: one byte in the first request, a word after it.
local function page_of(m)
  if m:left() == 1 then return m:byte("first page") end
  return m:dword("page")
end

local WISHERS = {gbk("小白"), gbk("小美"), gbk("阿强"), gbk("丁丁")}
local WISHES = {gbk("希望天天开心"), gbk("想和TA一起跳舞"), gbk("考试顺利"), gbk("早日升级")}
local function rows(w, total, size, page, row)
  local first = page * size
  local n = math.max(0, math.min(size, total - first))
  w:int(n)
  for i = 1, n do row(w, first + i) end
end

on(MSG.WISH_LIST_REQUEST, function(m)
  local side = m:byte("side")
  local page = page_of(m)
  m:done()
  send(MSG.WISH_LIST, function(w)
    w:int(0):byte(side):int(40):byte(0)
    rows(w, 40, 7, page, function(w, k)
      w:string(WISHERS[k % 4 + 1] .. k):string(WISHES[k % 4 + 1]):string("2026-12-" .. (k % 28 + 1))
    end)
  end)
end)

on(MSG.WISH_GIFT_LIST_REQUEST, function(m)
  local page = page_of(m)
  m:done()
  send(MSG.WISH_GIFT_LIST, function(w)
    w:int(0):int(100):byte(0)
    rows(w, 100, 10, page, function(w, k)
      w:string(WISHERS[k % 4 + 1] .. k):string(gbk("羽毛翅膀")):string("2026-12-" .. (k % 28 + 1))
    end)
  end)
end)

-- The babies: the born one first, the one in nurture after it.
local babies = {
  {id = 701, kind = 1100000, state = 2, male = 0, female = 0, name = gbk("豆豆"), carried = 0,
   level = 12, experience = 120, stamina = 35, charm = 60},
  {id = 702, kind = 1100001, state = 1, male = 60, female = 30, name = "", carried = 0,
   level = 0, experience = 0, stamina = 100, charm = 0},
}
local feed = {[1120001] = 3, [1120002] = 2}
local ITEMS = {{1120003, 2, gbk("宝宝饼干")}, {1120004, 1, gbk("宝宝奶瓶")},
               {1120005, 4, gbk("宝宝糖果")}, {1110001, 1, gbk("宝宝帽子")},
               {1110002, 1, gbk("宝宝外套")}}

local function baby_list()
  send(MSG.BABY_LIST, function(w)
    w:int(0):byte(#babies)
    for _, b in ipairs(babies) do
      w:int(b.id):int(b.kind):byte(b.state):byte(b.male):byte(b.female):string(b.name)
      w:byte(b.carried):byte(b.level):short(b.experience):byte(b.stamina):byte(b.charm)
    end
  end)
end

local function item(w, code, count, name)
  w:int(code):short(count):byte(0):string(gbk("永久")):byte(0):string(name):short(1):byte(0)
end

local function baby_items()
  send(MSG.BABY_ITEMS, function(w)
    w:int(#ITEMS + 2)
    item(w, 1120001, feed[1120001], gbk("男宝营养"))
    item(w, 1120002, feed[1120002], gbk("女宝营养"))
    for _, i in ipairs(ITEMS) do item(w, i[1], i[2], i[3]) end
  end)
end

on(MSG.BABY_LIST_REQUEST, function(m) m:done() baby_list() end)        -- 11500
on(MSG.BABY_ITEMS_REQUEST, function(m) m:done() baby_items() end)  -- 11512

local function find_baby(id)
  for _, b in ipairs(babies) do if b.id == id then return b end end
end

on(MSG.BABY_NURTURE, function(m)
  local code = m:int("item")
  m:done()
  local b = babies[2]
  if feed[code] == nil or feed[code] <= 0 then
    send(MSG.BABY_NURTURE_ACK, {"int", 3})
  elseif b == nil or b.state == 2 or b.male + b.female >= 100 then
    send(MSG.BABY_NURTURE_ACK, {"int", 1})
  else
    feed[code] = feed[code] - 1
    if code == 1120001 then b.male = b.male + 10 else b.female = b.female + 10 end
    send(MSG.BABY_NURTURE_ACK, {"int", 0})
  end
end)

on(MSG.BABY_NAME, function(m)
  local id = m:int("id")
  local name = m:string("name")
  m:done()
  local b = find_baby(id)
  if b == nil or b.state == 2 then
    send(MSG.BABY_NAME_ACK, {"int", 1})
  elseif #name == 0 then
    send(MSG.BABY_NAME_ACK, {"int", 4})
  else
    b.state, b.name, b.level = 2, name, 1
    send(MSG.BABY_NAME_ACK, {"int", 0})
  end
end)

for _, ids in ipairs({{MSG.BABY_CARRY, MSG.BABY_CARRY_ACK, 1},
                      {MSG.BABY_UNCARRY, MSG.BABY_UNCARRY_ACK, 0}}) do
  on(ids[1], function(m)
    local b = find_baby(m:int("id"))
    m:done()
    if b == nil then
      send(ids[2], {"int", ids[1] == MSG.BABY_CARRY and 2 or 1})
      return
    end
    b.carried = ids[3]
    send(ids[2], {"int", 0})
  end)
end

on(MSG.BABY_USE_ITEM, function(m)
  local code = m:int("item")
  local b = find_baby(m:int("id"))
  m:done()
  if b == nil then
    send(MSG.BABY_USE_ITEM_ACK, {"int", 1})
  elseif b.stamina >= 100 and code ~= 1120005 then
    send(MSG.BABY_USE_ITEM_ACK, {"int", 2})
  else
    b.stamina = math.min(100, b.stamina + 20)
    send(MSG.BABY_USE_ITEM_ACK, {"int", 0, "byte", 0})
  end
end)
