-- The player panel's own settings and buttons. The settings (2043) are taken. The angel
-- certification asks for more TP than the player has (12203 1, "认证需要的TP不足"). A visit
-- to a shared house (13090) is taken.
on(MSG.PRIVACY_SAVE, function(m)
  m:byte("bill") m:byte("invite") m:byte("info") m:byte("age")
  m:string("city") m:string("IM") m:string("constellation") m:done()
end)
on(MSG.ANGEL_CERTIFY, function(m)
  m:byte("level")
  m:done()
  send(MSG.ANGEL_CERTIFIED, {"int", 1})
end)
on(MSG.SHARED_HOUSE_INFO_REQUEST, function(m) m:int("house") m:done() end)
