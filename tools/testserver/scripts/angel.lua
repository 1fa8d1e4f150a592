-- The player panel's angel button on "Me" at rank 3, twice: the certification for rank 4 is
-- taken (0), then refused for want of TP (1). The panel's opening requests are taken as they come.

for _, id in ipairs({MSG.PANEL_BACKGROUND_REQUEST, MSG.BAG_BULLETIN_REQUEST,
                     MSG.ACHIEVEMENT_REQUEST, MSG.PARTNER_RECORD_REQUEST}) do
  on(id, function(m) end)
end
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "") m:done() end)
send(MSG.EVENT_VALUE, {"int", 0, "int", 88, "int", 3, "string", ""})

expect(MSG.ANGEL_CERTIFY, function(m) m:byte("next rank", 4) m:done() end)
send(MSG.ANGEL_CERTIFIED, {"int", 0})
expect(MSG.ANGEL_CERTIFY, function(m) m:byte("next rank", 4) m:done() end)
send(MSG.ANGEL_CERTIFIED, {"int", 1})

close()
