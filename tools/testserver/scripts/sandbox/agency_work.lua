-- The agency's timed work in the sandbox: a production runs 60 seconds and makes 10 goods a half
-- hour at 10 star coins each; studies start and stop; a speed-up of a production or a facility
-- is answered first with 20 seconds left, then with the work done. Anything the guard holds
-- comes after the password, as the login sandbox answers it.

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

-- Studies: the classroom's stars study as asked (the countdown is the client's: an hour an
-- hour), a stopped star keeps 100 experience, and stopping all stops nobody else.
on(MSG.AGENCY_STUDY, function(m)
  local kind = m:int("classroom")
  local hours = m:int("hours")
  local n = m:int("n")
  for _ = 1, n do m:string("star") end
  m:done()
  send(MSG.AGENCY_STUDY_STARTED, {"int", 0, "int", kind, "int", hours * n * 10, "int", 9000})
end)
on(MSG.AGENCY_STUDY_STOP, function(m)
  local name = m:string("star")
  m:done()
  send(MSG.AGENCY_STUDY_STOPPED, function(w) w:int(0):string(name):int(100) end)
end)
on(MSG.AGENCY_STUDY_STOP_ALL, function(m)
  m:done()
  send(MSG.AGENCY_STUDY_STOPPED_ALL, {"int", 0, "int", 0})
end)
-- A facility's speed-up: first 20 seconds left, then done.
local facilityHurried = {}
on(MSG.AGENCY_UPGRADE_SPEEDUP, function(m)
  local kind = m:int("kind")
  m:int("choice")
  m:done()
  local left = facilityHurried[kind] and 0 or 20
  facilityHurried[kind] = not facilityHurried[kind]
  send(MSG.AGENCY_UPGRADE_SPEEDUP_RESULT, {"int", 0, "int", 9000, "int", left})
end)
