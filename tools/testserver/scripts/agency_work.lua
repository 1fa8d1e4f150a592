-- The agency's production dialog against the server. The player has a security password. The
-- client sets its idle star 7 to make records for four hours (63051 {7, 1, 240}); the server
-- refuses with each code 1 to 7 in turn, sends a short reply, then starts it: 120 records for
-- 2400 star coins, 240 minutes, 60 seconds of job. The client hurries it with the first tier:
-- the request waits for the password (2155, answered 2156), then 63088 {7, 0} goes out and is
-- answered with 400 M coins left and the production done.

local PASSWORD = params.password or "secret"
local STAR = 7

expect(MSG.AGENCY_PRODUCE, function(m)
  m:int("star", STAR) m:int("kind", 1) m:int("minutes", 240)
  m:done()
end)
for code = 1, 7 do
  send(MSG.AGENCY_PRODUCE_RESULT, {"int", code})
end
send(MSG.AGENCY_PRODUCE_RESULT, {"int", 0, "int", STAR})  -- short: nothing changes
send(MSG.AGENCY_PRODUCE_RESULT, {"int", 0, "int", STAR, "int", 1, "int", 120, "int", 2400,
  "int", 240, "int", 60})

expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account", "acct")
  m:string("digest", md5_hex(PASSWORD))
  m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(MSG.AGENCY_PRODUCTION_SPEEDUP, function(m)
  m:int("star", STAR) m:int("row", 0)
  m:done()
end)
send(MSG.AGENCY_PRODUCTION_SPEEDUP_RESULT, {"int", 0, "int", STAR, "int", 0, "int", 400})
