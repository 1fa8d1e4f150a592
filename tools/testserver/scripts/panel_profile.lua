-- The player panel on the local player "Me": the angel certification refused for want of TP,
-- the angel love values, the rainbow task's three requests (accept, hand in, the payment), the
-- pet's state asked after its five minutes, a visit to the shared house 77 and the settings
-- saved with an age past a byte kept at 255. The panel's opening requests are taken as they come.

for _, id in ipairs({MSG.PANEL_BACKGROUND_REQUEST, MSG.BAG_BULLETIN_REQUEST,
                     MSG.ACHIEVEMENT_REQUEST, MSG.PARTNER_RECORD_REQUEST}) do
  on(id, function(m) end)
end
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "") m:done() end)
send(MSG.EVENT_VALUE, {"int", 0, "int", 88, "int", 3, "string", ""})

expect(MSG.ANGEL_CERTIFY, function(m) m:byte("level", 1) m:done() end)
send(MSG.ANGEL_CERTIFIED, {"int", 1})

expect(MSG.RAINBOW_ACCEPT, function(m) m:byte("mission", 2) m:done() end)
expect(MSG.RAINBOW_SUBMIT, function(m)
  m:byte("mission", 2) m:byte("quick", 0) m:byte("second", 5) m:done()
end)
expect(MSG.RAINBOW_PAY, function(m) m:int("cost kind", 1) m:done() end)

expect(MSG.PET_STATE_REQUEST, function(m) m:done() end)
send(MSG.PET_STATE, function(w) w:byte(7):int(500):word(60):word(70):word(80) end)

expect(MSG.SHARED_HOUSE_INFO_REQUEST, function(m) m:int("house", 77) m:done() end)

expect(MSG.PRIVACY_SAVE, function(m)
  m:byte("bill", 1) m:byte("invite", 0) m:byte("info", 0) m:byte("age", 255)
  m:string("city", gbk("北京")) m:string("IM", "") m:string("constellation", "") m:done()
end)

close()
