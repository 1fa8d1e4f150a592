-- The player information panel's records (2037/2038) and achievements (54120-54125) for the
-- hall's players. 小白 forms a couple with 小蓝 and has a puppy and a baby, so her panel shows
-- the couple in 3D; she wears the shop's dress and sneakers, which her bag sells
-- (sandbox/panel_outfit.lua). 阿星 is alone; anyone else gets a plain record of their own name.
-- Included after hall.lua, whose answers to 2037 and 54120 these replace.

local SAMPLE_PUPPY = 1000005
local SAMPLE_BABY = 1100000
local SAMPLE_WINGS = 21023

local RECORDS = {
  [gbk("小白")] = {male = 0, couple = gbk("小蓝"), title = 11, experience = 53000000, age = 22,
                   city = gbk("上海"), sends = 18, angel = 2,
                   worn = {SAMPLE_WINGS, PANEL_OUTFIT_WORN[1], PANEL_OUTFIT_WORN[2]},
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

-- Every record is written whole: a partner's reply is read only up to where it stops. The
-- filled profile then asks for the family emblems (7597) and the stars (56000) itself.
on(MSG.PARTNER_RECORD_REQUEST, function(m)
  local name = m:string("nickname")
  m:done()
  local r = {name = name, male = 1}
  if name == PROFILE_NICKNAME then
    local look = profile_look()
    r = {name = name, male = PROFILE_GENDER, experience = PROFILE_EXPERIENCE, parts = look.parts,
         worn = look.worn}
  end
  for k, v in pairs(RECORDS[name] or {}) do r[k] = v end
  send(MSG.PLAYER_RECORD, function(w) player_record(w, r) end)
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
