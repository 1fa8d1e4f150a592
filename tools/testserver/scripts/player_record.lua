-- The player information panel opened on "Xiao", whose couple is "Bai": its opening requests
-- byte by byte, then Xiao's record (2038) with a pet, which makes the panel ask for Bai's record
-- (2037) and the constellation of Xiao (56000); Bai's record, after which it asks for Bai's
-- constellation; the achievement list (54121) with a slot, an equip (54123) and a refused
-- take-off (54125); a record for a third name, which is ignored; and a refused record, after
-- which the panel closes.

-- One record: `r` names what differs from an empty one; `partner` stops where the partner's
-- reply stops.
local function record(w, r, partner)
  w:int(r.result or 0):string(r.name)
  if (r.result or 0) ~= 0 then return end
  w:byte(r.male or 0):string(r.couple or ""):byte(0):string(""):int(0):byte(0)
  w:string(r.partner2 or ""):int(0):byte(0):byte(r.title or 0):int(0)
  w:int(r.experience or 0):int(100):int(200)
  w:int(0):byte(0):int(0):byte(0):byte(0)
  for _ = 1, 10 do w:int(1) end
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
  if partner then return end
  w:int(0):int(0):int(0):int(0)
  w:int(0)  -- no counters
end

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.BAG_BULLETIN_REQUEST, function(m) m:done() end)
expect(MSG.ACHIEVEMENT_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.CONSTELLATION_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)

send(MSG.PLAYER_RECORD, function(w)
  record(w, {name = "Xiao", couple = "Bai", title = 11, experience = 2500, age = 20,
             city = "Shanghai", sends = 7,
             pets = {{id = 3, name = "Dog", kind = 1000005, shown = 1, level = 0}}})
end)
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Bai") m:done() end)
expect(MSG.CONSTELLATION_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)

send(MSG.PLAYER_RECORD, function(w)
  record(w, {name = "Bai", male = 1, couple = "Xiao", experience = 900000}, true)
end)
expect(MSG.CONSTELLATION_REQUEST, function(m) m:string("nickname", "Bai") m:done() end)

send(MSG.ACHIEVEMENT_LIST, function(w)
  w:int(0):int(2)
  w:int(0):string("2026-12-31"):byte(1)
  w:int(20):string(""):byte(0)
end)
send(MSG.ACHIEVEMENT_EQUIPPED, {"int", 0, "int", 20, "byte", 2})
send(MSG.ACHIEVEMENT_UNEQUIPPED, {"int", 1})
send(MSG.PLAYER_RECORD, function(w) record(w, {name = "Nobody", couple = "Xiao"}, true) end)
send(MSG.PLAYER_RECORD, function(w) record(w, {result = 1, name = "Bai"}) end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
