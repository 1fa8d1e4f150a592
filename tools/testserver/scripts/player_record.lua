-- The player information panel opened on "Xiao", whose couple is "Bai": its opening requests
-- byte by byte, then Xiao's record (2038) with a pet, which makes the panel ask for Bai's record
-- (2037) and the constellation of Xiao (56000); Bai's record, after which the filled profile
-- asks for Xiao's family emblems (7597) and the panel for Bai's constellation; the achievement list (54121) with a slot, an equip (54123) and a refused
-- take-off (54125); a record for a third name, which is ignored; and a refused record, after
-- which the panel closes.

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.BAG_BULLETIN_REQUEST, function(m) m:done() end)
expect(MSG.ACHIEVEMENT_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)

send(MSG.PLAYER_RECORD, function(w)
  player_record(w, {name = "Xiao", couple = "Bai", title = 11, experience = 2500, age = 20,
             city = "Shanghai", sends = 7,
             pets = {{id = 3, name = "Dog", kind = 1000005, shown = 1, level = 0}}})
end)
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Bai") m:done() end)
expect(MSG.CONSTELLATION_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)

send(MSG.PLAYER_RECORD, function(w)
  player_record(w, {name = "Bai", male = 1, couple = "Xiao", experience = 900000}, true)
end)
expect(MSG.EMBLEM_LIST_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.CONSTELLATION_REQUEST, function(m) m:string("nickname", "Bai") m:done() end)

send(MSG.ACHIEVEMENT_LIST, function(w)
  w:int(0):int(2)
  w:int(0):string("2026-12-31"):byte(1)
  w:int(20):string(""):byte(0)
end)
send(MSG.ACHIEVEMENT_EQUIPPED, {"int", 0, "int", 20, "byte", 2})
send(MSG.ACHIEVEMENT_UNEQUIPPED, {"int", 1})
send(MSG.PLAYER_RECORD, function(w) player_record(w, {name = "Nobody", couple = "Xiao"}, true) end)
send(MSG.PLAYER_RECORD, function(w) player_record(w, {result = 1, name = "Bai"}) end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
