-- The agency's timed work in the sandbox: a production runs 60 seconds and makes 10 goods a half
-- hour at 10 star coins each; a speed-up is answered first with 20 seconds left, then with the
-- production done. Anything the guard holds comes after the password, as the login sandbox
-- answers it.

local WORK_S = 60
local hurried = {}

on(MSG.AGENCY_PRODUCE, function(m)
  local star = m:int("star")
  local kind = m:int("kind")
  local minutes = m:int("minutes")
  m:done()
  local quantity = math.max(math.floor(minutes / 30), 1) * 10
  hurried[star] = nil
  send(MSG.AGENCY_PRODUCE_RESULT, {"int", 0, "int", star, "int", kind, "int", quantity,
    "int", quantity * 10, "int", minutes, "int", WORK_S})
end)
on(MSG.AGENCY_PRODUCTION_SPEEDUP, function(m)
  local star = m:int("star")
  m:int("row")
  m:done()
  local left = hurried[star] and 0 or 20
  hurried[star] = true
  send(MSG.AGENCY_PRODUCTION_SPEEDUP_RESULT, {"int", 0, "int", star, "int", left, "int", 9000})
end)
