-- The sandbox's bangle workshop and show box. The catalogue holds three designs and two show
-- boxes; the player starts with no bangle, a received one from 小美 and no box. A bought design
-- (15000) enters the workshop; it is engraved (15014), forged step by step (15016: in G or M
-- the steps alternate between success, 20 more, and failure; finishing at once goes to 100),
-- its rewards are claimed (15024: two offered), and once finished it can be given (15006),
-- which adds a gift. A second design is refused while one is in the workshop. Boxes are bought
-- once each (15002), listed two a page (15010) and worn (15020). The recent gifts start with
-- twelve entries. Any player's show box (15032-15036) shows 小美's two finished bangles, one
-- received, and her box.

local ME = gbk("我")
local NAMES = {gbk("小美"), gbk("阿强"), gbk("小红"), gbk("大伟")}
local CATALOGUE = {{102005, 2, 1000}, {102006, 2, 2000}, {102027, 1, 500000}}
local BOXES = {{103001, 2, 800}, {103002, 1, 90000}}

local bangle = {
  workshop = {},  -- {id, text, progress, claimed = {0, 0}, given}
  received = {{id = 102027, text = gbk("想你"), from = NAMES[1]}},
  boxes = {},
  worn_box = 0,
  next_outcome = 0,
  gifts = {},
}
for i = 1, 12 do
  table.insert(bangle.gifts, {NAMES[(i - 1) % 4 + 1], NAMES[i % 4 + 1],
                              CATALOGUE[(i - 1) % 3 + 1][1]})
end

local function finished()
  local list = {}
  for _, b in ipairs(bangle.workshop) do
    if b.progress == 100 and not b.given then table.insert(list, b) end
  end
  return list
end

local function in_workshop()
  local list = {}
  for _, b in ipairs(bangle.workshop) do
    if not b.given then table.insert(list, b) end
  end
  return list
end

local function code(id, value) send(id, {"int", value}) end

on(MSG.BANGLE_COUNTS, function(m)
  m:done()
  send(MSG.BANGLE_COUNTS_ACK, {"int", 0, "int", #bangle.boxes, "int", #finished(),
                               "int", #bangle.received, "int", #in_workshop()})
end)

local function catalogue(id, rows)
  send(id, function(w)
    w:int(0):int(#rows)
    for _, r in ipairs(rows) do w:int(r[1]):int(r[2]):int(r[3]) end
  end)
end
on(MSG.BANGLE_CATALOGUE, function(m) m:done() catalogue(MSG.BANGLE_CATALOGUE_ACK, CATALOGUE) end)
on(MSG.BANGLE_BOX_CATALOGUE, function(m) m:done() catalogue(MSG.BANGLE_BOX_CATALOGUE_ACK, BOXES) end)

on(MSG.BANGLE_BUY, function(m)
  local id = m:int("bangle")
  m:done()
  if #in_workshop() > 0 then return code(MSG.BANGLE_BUY_ACK, 3) end
  table.insert(bangle.workshop, {id = id, text = "", progress = 0, claimed = {0, 0}})
  code(MSG.BANGLE_BUY_ACK, 0)
end)

on(MSG.BANGLE_BOX_BUY, function(m)
  local id = m:int("box")
  m:done()
  for _, b in ipairs(bangle.boxes) do
    if b == id then return code(MSG.BANGLE_BOX_BUY_ACK, 3) end
  end
  table.insert(bangle.boxes, id)
  code(MSG.BANGLE_BOX_BUY_ACK, 0)
end)

local function workshop_at(index) return in_workshop()[index + 1] end

on(MSG.BANGLE_WORKSHOP, function(m)
  local b = workshop_at(m:int("index"))
  m:done()
  if b == nil then return code(MSG.BANGLE_WORKSHOP_ACK, 1) end
  send(MSG.BANGLE_WORKSHOP_ACK, function(w)
    w:int(0):int(b.id):string(b.text):int(b.progress):int(b.claimed[1]):int(b.claimed[2]):int(1)
  end)
end)

on(MSG.BANGLE_ENGRAVE, function(m)
  local b = workshop_at(m:int("index"))
  local text = m:string("text")
  m:done()
  if b == nil then return code(MSG.BANGLE_ENGRAVE_ACK, 1) end
  b.text = text
  code(MSG.BANGLE_ENGRAVE_ACK, 0)
end)

on(MSG.BANGLE_FORGE, function(m)
  local b = workshop_at(m:int("index"))
  local currency = m:int("currency")
  m:done()
  if b == nil then return code(MSG.BANGLE_FORGE_ACK, 1) end
  if b.text == "" then return code(MSG.BANGLE_FORGE_ACK, 5) end
  if b.progress >= 100 then return code(MSG.BANGLE_FORGE_ACK, 4) end
  local outcome = 0
  if currency == 0 then
    b.progress = 100
  else
    outcome = bangle.next_outcome
    bangle.next_outcome = 1 - outcome
    if outcome == 0 then b.progress = b.progress + 20 end
  end
  send(MSG.BANGLE_FORGE_ACK, {"int", 0, "int", outcome})
end)

on(MSG.BANGLE_REWARD, function(m)
  local b = workshop_at(m:int("index"))
  local reward = m:int("reward")
  m:done()
  if b == nil or (reward ~= 0 and reward ~= 1) then return code(MSG.BANGLE_REWARD_ACK, 1) end
  if b.progress < 100 then return code(MSG.BANGLE_REWARD_ACK, 3) end
  if b.claimed[reward + 1] == 1 then return code(MSG.BANGLE_REWARD_ACK, 2) end
  b.claimed[reward + 1] = 1
  code(MSG.BANGLE_REWARD_ACK, 0)
end)

-- One bangle of a list: 15013 for the player's own, 15035 for the show box.
local function shown(id, kind, b, second)
  send(id, function(w)
    w:int(0):int(kind)
    if b == nil then w:int(0) return end
    w:int(b.id):int(0):string(b.text):string(second or "")
  end)
end

on(MSG.BANGLE_SHOW, function(m)
  local kind = m:int("kind")
  local index = m:int("index")
  m:done()
  if kind == 1 then
    shown(MSG.BANGLE_SHOW_ACK, 1, finished()[index + 1])
  else
    local b = bangle.received[index + 1]
    shown(MSG.BANGLE_SHOW_ACK, 0, b, b and b.from)
  end
end)

on(MSG.BANGLE_GIVE, function(m)
  local b = finished()[m:int("index") + 1]
  local name = m:string("friend")
  m:done()
  if b == nil or name == "" then return code(MSG.BANGLE_GIVE_ACK, 1) end
  b.given = true
  table.insert(bangle.gifts, 1, {ME, name, b.id})
  code(MSG.BANGLE_GIVE_ACK, 0)
end)

on(MSG.BANGLE_WEAR, function(m)
  m:int("kind") m:int("index") m:int("wear")
  m:done()
  code(MSG.BANGLE_WEAR_ACK, 0)
end)

on(MSG.BANGLE_BOXES, function(m)
  local first = m:int("first")
  m:done()
  send(MSG.BANGLE_BOXES_ACK, function(w)
    local page = {}
    for i = first + 1, math.min(first + 2, #bangle.boxes) do table.insert(page, bangle.boxes[i]) end
    w:int(0):int(#page)
    for _, id in ipairs(page) do w:int(id):int(0) end
  end)
end)

on(MSG.BANGLE_BOX_WEAR, function(m)
  local index = m:int("box")
  local wear = m:int("wear")
  m:done()
  local id = bangle.boxes[index + 1]
  if id == nil then return code(MSG.BANGLE_BOX_WEAR_ACK, 3) end
  if wear == 1 then
    bangle.worn_box = id
  elseif bangle.worn_box ~= id then
    return code(MSG.BANGLE_BOX_WEAR_ACK, 4)
  else
    bangle.worn_box = 0
  end
  code(MSG.BANGLE_BOX_WEAR_ACK, 0)
end)

on(MSG.BANGLE_WORN_BOX, function(m) m:done() code(MSG.BANGLE_WORN_BOX_ACK, bangle.worn_box) end)

on(MSG.BANGLE_GIFTS, function(m)
  m:done()
  send(MSG.BANGLE_GIFTS_ACK, function(w)
    w:int(#bangle.gifts)
    for _, g in ipairs(bangle.gifts) do w:string(g[1]):string(g[2]):int(g[3]) end
  end)
end)

-- Another player's show box: 小美's.
local OTHER_FINISHED = {{id = 102005, text = gbk("天生一对")}, {id = 102006, text = gbk("相伴")}}
local OTHER_RECEIVED = {{id = 102027, text = gbk("永远")}}

on(MSG.BANGLE_OTHER_COUNTS, function(m)
  m:string("name")
  m:done()
  send(MSG.BANGLE_OTHER_COUNTS_ACK, {"int", 0, "int", 1, "int", #OTHER_FINISHED,
                                     "int", #OTHER_RECEIVED, "int", 0})
end)
on(MSG.BANGLE_OTHER_SHOW, function(m)
  m:string("name")
  local kind = m:int("kind")
  local index = m:int("index")
  m:done()
  local list = kind == 1 and OTHER_FINISHED or OTHER_RECEIVED
  shown(MSG.BANGLE_OTHER_SHOW_ACK, kind, list[index + 1], kind == 0 and ME or "")
end)
on(MSG.BANGLE_OTHER_BOX, function(m)
  m:string("name")
  m:done()
  code(MSG.BANGLE_OTHER_BOX_ACK, 103002)
end)
