-- The player information panel's records (2037/2038) and achievements (54120-54125) for the
-- hall's players. 小白 forms a couple with 小蓝 and has a puppy and a baby, so her panel shows
-- the couple in 3D; 阿星 is alone; anyone else gets a plain record of their own name. Included
-- after hall.lua, whose answers to 2037 (the family emblems) and 54120 these replace; the
-- emblems still come with each record.

local SAMPLE_PUPPY = 1000005
local SAMPLE_BABY = 1100000
local SAMPLE_WINGS = 21023

local RECORDS = {
  [gbk("小白")] = {male = 0, couple = gbk("小蓝"), title = 11, experience = 53000000, age = 22,
                   city = gbk("上海"), sends = 18, angel = 2, worn = {SAMPLE_WINGS},
                   pets = {{id = 11, name = gbk("小狗"), kind = SAMPLE_PUPPY, shown = 1, level = 0}},
                   baby = {name = gbk("宝宝"), kind = SAMPLE_BABY}},
  [gbk("小蓝")] = {male = 1, couple = gbk("小白"), title = 101, experience = 44000000, age = 24,
                   city = gbk("北京"), sends = 5},
  [gbk("阿星")] = {male = 1, title = 21, experience = 90000, sends = 2},
}

local ACHIEVEMENTS = {
  [gbk("小白")] = {{0, "2027-02-14", 1}, {20, "", 0}, {21, "", 0}, {40, "", 2}, {60, "", 0},
                   {220, "", 3}},
}
local DEFAULT_ACHIEVEMENTS = {{0, "", 0}, {100, "", 1}}

-- The worn key of each slot of the player's own panel, as the equip requests leave them.
local own_slots = {}

local function record(w, r, name)
  w:int(0):string(name)
  w:byte(r.male or 1):string(r.couple or ""):byte(0):string(""):int(0):byte(0)
  w:string(r.partner2 or ""):int(0):byte(0):byte(r.title or 0):int(0)
  w:int(r.experience or 0):int(1000):int(200)
  w:int(0):byte(0):int(0):byte(0):byte(0)
  for _ = 1, 10 do w:int(3) end
  w:byte(0):byte(0):int(0):int(0):int(0):word(0)
  w:int(900002):int(900003):int(900004):int(900006)
  local worn = r.worn or {}
  w:int(#worn)
  for _, code in ipairs(worn) do w:int(code) end
  w:string("")
  w:byte(1):byte(1):byte(1)
  w:byte(r.age or 0):string(r.city or ""):string(""):string("")
  w:int(0)
  for _ = 1, 8 do w:word(0) end
  w:int(0):word(0):byte(0):byte(0)
  w:int(r.sends or 0):int(0):int(0):int(0)
  local pets = r.pets or {}
  w:byte(#pets)
  for _, p in ipairs(pets) do
    w:int(p.id):string(p.name):int(p.kind):string(""):byte(p.shown):byte(p.level)
    w:int(0):word(100):word(100):word(0):byte(0)
    for _ = 1, 13 do w:int(2147483647) end
    w:byte(0):int(0):int(0)
  end
  if r.baby then
    w:int(1):string(r.baby.name):int(r.baby.kind):byte(1):word(0):byte(0):byte(0)
  else
    w:int(-1)
  end
  w:byte(0):int(0):int(0):byte(r.angel or 0):int(0)
  w:int(0):int(0):int(0):int(0)
  w:int(0)
end

-- Every record is written whole: a partner's reply is read only up to where it stops.
on(MSG.PARTNER_RECORD_REQUEST, function(m)
  local name = m:string("nickname")
  m:done()
  send(MSG.PLAYER_RECORD, function(w) record(w, RECORDS[name] or {}, name) end)
  send(MSG.EMBLEM_LIST, function(w)
    w:word(3)
    w:byte(1):byte(0):word(2)
    w:byte(3):byte(0):word(1)
    w:byte(5):byte(0):word(4)
  end)
end)

on(MSG.ACHIEVEMENT_REQUEST, function(m)
  local name = m:string("nickname")
  m:done()
  local list = ACHIEVEMENTS[name] or DEFAULT_ACHIEVEMENTS
  if name == PROFILE_NICKNAME then
    for _, a in ipairs(list) do
      if a[3] ~= 0 then own_slots[a[3]] = a[1] end
    end
  end
  send(MSG.ACHIEVEMENT_LIST, function(w)
    w:int(0):int(#list)
    for _, a in ipairs(list) do w:int(a[1]):string(a[2]):byte(a[3]) end
  end)
end)
on(MSG.ACHIEVEMENT_EQUIP, function(m)
  local key = m:int("key")
  local slot = m:byte("slot")
  m:done()
  own_slots[slot] = key
  send(MSG.ACHIEVEMENT_EQUIPPED, {"int", 0, "int", key, "byte", slot})
end)
on(MSG.ACHIEVEMENT_UNEQUIP, function(m)
  local slot = m:byte("slot")
  m:done()
  local key = own_slots[slot]
  if key == nil then
    send(MSG.ACHIEVEMENT_UNEQUIPPED, {"int", 1})
    return
  end
  own_slots[slot] = nil
  send(MSG.ACHIEVEMENT_UNEQUIPPED, {"int", 0, "int", key, "byte", slot})
end)
