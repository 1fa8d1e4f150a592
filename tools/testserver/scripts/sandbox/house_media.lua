-- The house's information and decoration: the information dialog's house (2080) is the
-- sandbox couple's, 小白 and 小蓝's "爱的小屋", a villa in 天使国度 with three plants (an apple
-- tree growing in pot 1, a rose sprouting in pot 3, a ripe peach tree in pot 5) and 589 plants
-- harvested; the residents' records come from panel_record.lua's answers to 2037. A decoration
-- purchase (13052) always goes through: 13053 with the new look, and 13070 for the house.

local NO_ITEM = 2147483647

on(MSG.COHABIT_HOUSE_INFO_REQUEST, function(m)
  local name = m:string("nickname")
  m:done()
  local partner = name == gbk("小蓝") and gbk("小白") or gbk("小蓝")
  send(MSG.COHABIT_HOUSE_INFO, function(w)
    w:int(0):int(7)
    w:byte(2):string(gbk("爱的小屋")):string("2026-12-01"):byte(2):string(partner)
    w:byte(0):int(65535)
    w:int(3)
    w:byte(1):byte(3):byte(2):int(420):byte(0):byte(0):byte(0):byte(1)
    w:byte(3):byte(1):byte(1):int(60):byte(1):byte(0):byte(0):byte(0)
    w:byte(5):byte(8):byte(3):int(800):byte(0):byte(0):byte(0):byte(0)
    w:int(589)
  end)
end)

on(MSG.HOUSE_STYLE_BUY, function(m)
  m:dword("section 1")
  local wallpaper = m:dword("wallpaper")
  local effect = m:dword("effect")
  m:done()
  log("house style " .. wallpaper .. "/" .. effect)
  local w_id = wallpaper ~= 0 and wallpaper or NO_ITEM
  local e_id = effect ~= 0 and effect or NO_ITEM
  send(MSG.HOUSE_DECORATION_REPLY, {"int", 0, "byte", 2, "int", w_id, "int", e_id})
  send(MSG.HOUSE_DECORATION, {"byte", 2, "int", w_id, "int", e_id})
end)
