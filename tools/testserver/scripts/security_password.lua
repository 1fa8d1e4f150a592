-- The security password: the client sends the account name and the MD5 of the typed password
-- (2155). The first try is wrong (2156 with 1), the second right (2156 with 0), after which the
-- held purchase arrives once; a duplicate answer sends nothing more. Then the on/off state
-- (2157).

local PASSWORD = params.password or "secret"

expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account", "acct")
  m:string("digest", md5_hex("wrong"))
  m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 1})

expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account", "acct")
  m:string("digest", md5_hex(PASSWORD))
  m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(15000, function(m) m:int("item", 42) m:done() end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})

expect(MSG.SECURITY_PASSWORD_ON_OFF, function(m) m:byte("enabled", 1) m:done() end)
send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
