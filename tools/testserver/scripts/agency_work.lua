-- The agency's timed work against the server, one dialog a session as params.part names it:
-- "production" (the default), "research" or "academy". The player has a security password, and
-- every request the guard holds comes only after its 2155 is answered with 2156.
--
-- Production: the client sets its idle star 7 to make records for four hours (63051
-- {7, 1, 240}); the server refuses with each code 1 to 7 in turn, sends a short reply, then
-- starts it: 120 records for 2400 star coins, 240 minutes, 60 seconds of job. The client hurries
-- it with the first tier: 63088 {7, 0} goes out after the password and is answered with 400 M
-- coins left and the production done.

local PASSWORD = params.password or "secret"
local PART = params.part or "production"
local STAR = 7

local function password()
  expect(MSG.SECURITY_PASSWORD, function(m)
    m:string("account", "acct")
    m:string("digest", md5_hex(PASSWORD))
    m:done()
  end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
end

local function production()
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

  password()
  expect(MSG.AGENCY_PRODUCTION_SPEEDUP, function(m)
    m:int("star", STAR) m:int("row", 0)
    m:done()
  end)
  send(MSG.AGENCY_PRODUCTION_SPEEDUP_RESULT, {"int", 0, "int", STAR, "int", 0, "int", 400})
end

-- Research: group 1's technology of level 1 (63031 {1, 1}) is refused with each code 1 to 5, a
-- short reply changes nothing, then it starts with 300 M coins left. Its speed-up with the
-- first tier is refused for want of M coins, then leaves 20 seconds. The research is cancelled
-- on the second asking. The room's upgrade (63062 {2}) is refused with each code 1 to 3, then
-- costs 400 star coins; its speed-up (63068 {2, 1}) is refused for want of M coins, then
-- finishes it with 200 M coins left.
local function research()
  password()
  expect(MSG.AGENCY_RESEARCH, function(m)
    m:int("group", 1) m:int("level", 1)
    m:done()
  end)
  for code = 1, 5 do
    send(MSG.AGENCY_RESEARCH_STARTED, {"int", code})
  end
  send(MSG.AGENCY_RESEARCH_STARTED, {"int", 0, "int", 1})  -- short: nothing changes
  send(MSG.AGENCY_RESEARCH_STARTED, {"int", 0, "int", 1, "int", 300})

  password()
  expect(MSG.AGENCY_RESEARCH_SPEEDUP, function(m) m:int("choice", 1) m:done() end)
  send(MSG.AGENCY_RESEARCH_SPEEDUP_RESULT, {"int", 2})
  password()
  expect(MSG.AGENCY_RESEARCH_SPEEDUP, function(m) m:int("choice", 1) m:done() end)
  send(MSG.AGENCY_RESEARCH_SPEEDUP_RESULT, {"int", 0, "int", 250, "int", 20})

  expect(MSG.AGENCY_RESEARCH_CANCEL, function(m) m:done() end)
  send(MSG.AGENCY_RESEARCH_CANCELLED, {"int", 1})
  expect(MSG.AGENCY_RESEARCH_CANCEL, function(m) m:done() end)
  send(MSG.AGENCY_RESEARCH_CANCELLED, {"int", 0})

  expect(MSG.AGENCY_UPGRADE, function(m) m:int("kind", 2) m:done() end)
  for code = 1, 3 do
    send(MSG.AGENCY_UPGRADE_RESULT, {"int", code})
  end
  send(MSG.AGENCY_UPGRADE_RESULT, {"int", 0, "int", 400})
  password()
  expect(MSG.AGENCY_UPGRADE_SPEEDUP, function(m)
    m:int("kind", 2) m:int("choice", 1)
    m:done()
  end)
  send(MSG.AGENCY_UPGRADE_SPEEDUP_RESULT, {"int", 2})
  password()
  expect(MSG.AGENCY_UPGRADE_SPEEDUP, function(m)
    m:int("kind", 2) m:int("choice", 1)
    m:done()
  end)
  send(MSG.AGENCY_UPGRADE_SPEEDUP_RESULT, {"int", 0, "int", 200, "int", 0})
end

-- Academy: the idle star "Low" studies two hours in the normal classroom (63023 {0, 2, 1,
-- "Low"}), refused with each code 1 and 2, a short reply changing nothing, then started for 200
-- star coins with 300 M coins left. Stopping it (63039 "Low") is refused once, then leaves it
-- 900 experience; stopping all (63041) is refused once, then stops "A" at 700.
local function academy()
  password()
  expect(MSG.AGENCY_STUDY, function(m)
    m:int("classroom", 0) m:int("hours", 2) m:int("n", 1) m:string("star", "Low")
    m:done()
  end)
  for code = 1, 2 do
    send(MSG.AGENCY_STUDY_STARTED, {"int", code})
  end
  send(MSG.AGENCY_STUDY_STARTED, {"int", 0, "int", 0})  -- short: nothing changes
  send(MSG.AGENCY_STUDY_STARTED, {"int", 0, "int", 0, "int", 200, "int", 300})

  expect(MSG.AGENCY_STUDY_STOP, function(m) m:string("star", "Low") m:done() end)
  send(MSG.AGENCY_STUDY_STOPPED, {"int", 1})
  send(MSG.AGENCY_STUDY_STOPPED, function(w) w:int(0):string("Low"):int(900) end)

  expect(MSG.AGENCY_STUDY_STOP_ALL, function(m) m:done() end)
  send(MSG.AGENCY_STUDY_STOPPED_ALL, {"int", 1})
  send(MSG.AGENCY_STUDY_STOPPED_ALL, function(w) w:int(0):int(1):string("A"):int(700) end)
end

if PART == "research" then
  research()
elseif PART == "academy" then
  academy()
else
  production()
end
