-- The partner-pet dialog. Beside the profile's carried 小白 the player has a resting monster pet
-- (石头蟹, its carrying countdown at 30 minutes) and an expired 小狗; the pets' items are two
-- dresses (one expired, which the catalogue's hidden offer renews), cakes, candy and a rename
-- card. Every request succeeds: carrying swaps the carried pet, an outing ends 20 s later
-- (params.pet_outing_ms) with 150 in money and two biscuits, and renaming, renewing, evolving
-- and learning change the pet as asked.

local PET_OUTING_MS = tonumber(params.pet_outing_ms) or 20000
local PET_EMPTY = 0x7FFFFFFF

local sandbox_pets = {
  {id = 1, name = gbk("小白"), kind = 1000006, state = 1, level = 1, stage = 0, expired = 0,
   learned = 0},
  {id = 2, name = gbk("石头蟹"), kind = 1000146, state = 0, level = 6, stage = 0, expired = 0,
   learned = 0},
  {id = 3, name = gbk("小狗"), kind = 1000003, state = 0, level = 3, stage = 0, expired = 1,
   learned = 0},
}
-- The voiced mount of params.mount (sandbox.lua) is the carried pet; 小白 rests beside it.
if MOUNT_PET then
  sandbox_pets[1].state = 0
  table.insert(sandbox_pets, {id = MOUNT_PET.id, name = MOUNT_PET.name, kind = MOUNT_PET.kind,
                              state = 1, level = MOUNT_PET.level, stage = MOUNT_PET.stage,
                              expired = 0, learned = 0})
end

local function sandbox_pet(id)
  for _, p in ipairs(sandbox_pets) do
    if p.id == id then return p end
  end
  return nil
end

local function send_pet_list()
  send(MSG.OWN_PET_CHANGED, function(w)
    w:byte(#sandbox_pets)
    local outing, monster = false, false
    for _, p in ipairs(sandbox_pets) do
      w:int(p.id):string(p.name):int(p.kind):string(gbk("2027年1月1日"))
      w:byte(p.state):byte(p.level):int(20):short(55):short(75):short(100):byte(p.stage)
      for _ = 1, 13 do w:int(PET_EMPTY) end
      w:byte(p.expired):dword(p.learned):dword(0)
      outing = outing or p.state == 3
      monster = monster or (p.kind >= 1000145 and p.kind <= 1000167)
    end
    if outing then w:dword(20) end
    if monster then w:dword(30) end
  end)
end

local sandbox_pet_items = {
  {code = 1030001, count = 1, expired = 0, name = "小红帽"},
  {code = 1052001, count = 1, expired = 1, name = "公主裙"},
  {code = 1090000, count = 5, expired = 0, name = "普通饼干"},
  {code = 1090005, count = 3, expired = 0, name = "糖果"},
  {code = 1090007, count = 2, expired = 0, name = "蛋糕"},
  {code = 1090011, count = 1, expired = 0, name = "改名卡"},
}

-- The wardrobe's renewal (sandbox/items.lua) of an expired pet garment, by its catalogue code:
-- the code renewed, 0 for none.
function renew_pet_item(code)
  for _, it in ipairs(sandbox_pet_items) do
    if it.expired == 1 and it.code == code then
      it.expired = 0
      return code
    end
  end
  return 0
end

on(MSG.PET_LIST_REQUEST, function(m)
  m:done()
  send_pet_list()
end)
on(MSG.PET_ITEM_LIST_REQUEST, function(m)
  m:done()
  send(MSG.PET_ITEM_LIST, function(w)
    w:int(#sandbox_pet_items)
    for _, it in ipairs(sandbox_pet_items) do
      w:int(it.code):word(it.count):byte(it.expired)
      w:string(gbk(it.expired == 1 and "已过期" or "30天"))
      w:byte(1):string(gbk(it.name)):word(1):byte(0)
    end
  end)
end)

on(MSG.PET_STATE_CHANGE, function(m)
  local pet = sandbox_pet(m:int("pet"))
  local state = m:left() == 4 and m:int("state") or m:byte("state")
  m:done()
  if pet ~= nil then
    if state == 1 then
      for _, p in ipairs(sandbox_pets) do
        if p.state == 1 then p.state = 0 end
      end
    end
    pet.state = state
    if state == 3 then
      after(PET_OUTING_MS, function()
        if pet.state == 3 then
          pet.state = 1
          unasked(function()
            send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 2, "int", 1090000,
                                      "int", 1090001, "int", 150})
          end)
        end
      end)
    end
  end
  send(MSG.PET_STATE_CHANGED, {"int", 0, "int", 0})
end)
on(MSG.PET_RECALL, function(m)
  m:done()
  for _, p in ipairs(sandbox_pets) do
    if p.state == 3 then p.state = 1 end
  end
  send(MSG.PET_RECALLED, {"int", 0})
end)
on(MSG.PET_ABANDON, function(m)
  local id = m:int("pet")
  m:done()
  for k, p in ipairs(sandbox_pets) do
    if p.id == id then table.remove(sandbox_pets, k) break end
  end
  send(MSG.PET_ABANDONED, {"int", 0, "int", 0})
end)
on(MSG.PET_USE_ITEM, function(m)
  local code = m:int("item")
  local pet = sandbox_pet(m:int("pet"))
  local name = m:left() > 0 and m:string("name") or nil
  m:done()
  if pet ~= nil and name ~= nil then pet.name = name end
  send(MSG.PET_ITEM_USED, function(w)
    w:int(0):int(1):int(code):word(1):string(gbk("30天")):byte(1):string(gbk("道具")):word(1)
    if code == 1090000 then w:byte(0) end
    if code == 1090007 or code == 1090008 or code == 1090010 then w:int(30) end
  end)
end)
on(MSG.PET_ITEM_SELL, function(m)
  m:int("item")
  m:done()
  send(MSG.PET_ITEM_SOLD, {"word", 0, "int", 0})
end)
on(MSG.PET_RENEW, function(m)
  local pet = sandbox_pet(m:int("pet"))
  m:done()
  if pet ~= nil then pet.expired = 0 end
  send(MSG.PET_RENEWED, {"int", 0, "int", 0, "int", 10})
end)
on(MSG.PET_EVOLVE, function(m)
  local pet = sandbox_pet(m:int("pet"))
  m:done()
  local stage = 1
  if pet ~= nil then
    pet.stage = math.min(pet.stage + 1, 3)
    stage = pet.stage
  end
  send(MSG.PET_LEVEL, {"int", 0, "int", 0, "byte", stage})
end)
on(MSG.PET_LEARN_MOTION, function(m)
  local id = m:int("pet")
  local move = m:byte("move")
  m:done()
  local pet = sandbox_pet(id)
  if pet ~= nil and math.floor(pet.learned / 2 ^ move) % 2 == 0 then
    pet.learned = pet.learned + 2 ^ move
  end
  send(MSG.PET_MOTION_LEARNED, {"int", 0, "int", id, "byte", move})
end)
