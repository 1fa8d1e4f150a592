-- The player information panel opened on "Xiao", whose bag buys what Xiao wears: the opening
-- requests (the bag's discount 5024 answers 5023: 80 % from 300 M), then two purchases byte by
-- byte: the hat at its second option (12) and the coat (13), bought with 15 fame and followed by
-- the purchase refresh 2086; then the hat alone at its first option (11), refused for money.

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
send(MSG.PANEL_BACKGROUND, {"int", 0})
expect(MSG.BAG_BULLETIN_REQUEST, function(m) m:done() end)
send(MSG.BAG_BULLETIN, {"byte", 80, "int", 300, "string", gbk("满300M八折")})
expect(MSG.ACHIEVEMENT_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)

expect(MSG.BAG_BUY, function(m)
  m:int("count", 2)
  m:int("hat", 12)
  m:int("coat", 13)
  m:done()
end)
send(MSG.BAG_BOUGHT, {"int", 0, "int", 15})
expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)

expect(MSG.BAG_BUY, function(m)
  m:int("count", 1)
  m:int("hat", 11)
  m:done()
end)
send(MSG.BAG_BOUGHT, {"int", -3})

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
