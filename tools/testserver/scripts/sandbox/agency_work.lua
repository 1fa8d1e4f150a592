-- The agency's timed work in the sandbox: a production runs 60 seconds and makes 10 goods a half
-- hour at 10 star coins each; studies start and stop; a research runs 120 seconds and the
-- academy and the research room upgrade in 90; a speed-up of any of them is answered first with
-- 20 seconds left, then with the work done. Anything the guard holds comes after the password,
-- as the login sandbox answers it.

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
-- The academy's and the research room's upgrades (facility kinds 1 and 2; the scouts' 0 is
-- agency_stars.lua's, which hands the others here): the company's 1200 star coins pay the
-- table's price of the next level, and the countdown is the client's, from the same tables
-- (90 seconds). A speed-up answers first with 20 seconds left, then with the upgrade done.
local coins = 1200
-- The levels the agency part's 63061 and 63030 tell, so that an upgrade outlives a new entry.
agency_facility_levels = {[1] = 2, [2] = 1}
local facilityLevels = agency_facility_levels
local FACILITY_COSTS = {
  [1] = {500, 800, 1000, 4000, 8000, 15000, 24000, 36000, 50000, 70000},  -- AcademyInfo.txt
  [2] = {500, 1000, 4000, 8000, 15000, 24000, 36000, 50000, 70000, 100000},  -- ResearchRoomInfo.txt
}
local facilityHurried = {}

function agency_facility_upgrade(kind)
  local costs = FACILITY_COSTS[kind]
  local cost = costs and costs[facilityLevels[kind] + 1]
  if not cost then
    send(MSG.AGENCY_UPGRADE_RESULT, {"int", -1})
  elseif cost > coins then
    send(MSG.AGENCY_UPGRADE_RESULT, {"int", 1})
  else
    coins = coins - cost
    facilityLevels[kind] = facilityLevels[kind] + 1
    facilityHurried[kind] = nil
    send(MSG.AGENCY_UPGRADE_RESULT, {"int", 0, "int", cost})
  end
end

function agency_facility_speedup(kind)
  local left = facilityHurried[kind] and 0 or 20
  facilityHurried[kind] = not facilityHurried[kind]
  send(MSG.AGENCY_UPGRADE_SPEEDUP_RESULT, {"int", 0, "int", 9000, "int", left})
end


-- Research: a technology researches for the table's 120 seconds (the countdown is the
-- client's; when it runs out the agency part's check finishes it). A speed-up answers first
-- with 20 seconds left, then with the research done; a cancel is granted.
-- The agency part's research list (63030) reads the groups' levels and the running research
-- from `agency_research`, and its check (63064) finishes the research once its time is up.
local RESEARCH_MS = 120000
local researchHurried = false
agency_research = {levels = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}

function agency_research_finish()
  local running = agency_research.running
  if running then
    agency_research.levels[running.group] = running.level
    agency_research.running = nil
  end
end

function agency_research_seconds_left()
  local running = agency_research.running
  if not running then return 0 end
  return math.max(0, math.ceil((running.ends - clock()) / 1000))
end

on(MSG.AGENCY_RESEARCH, function(m)
  local group = m:int("group")
  local level = m:int("level")
  m:done()
  researchHurried = false
  if agency_research.levels[group] then
    agency_research.running = {group = group, level = level, ends = clock() + RESEARCH_MS}
  end
  send(MSG.AGENCY_RESEARCH_STARTED, {"int", 0, "int", group, "int", 9000})
end)
on(MSG.AGENCY_RESEARCH_SPEEDUP, function(m)
  m:int("choice")
  m:done()
  local left = researchHurried and 0 or 20
  researchHurried = not researchHurried
  if left == 0 then
    agency_research_finish()
  elseif agency_research.running then
    agency_research.running.ends = clock() + left * 1000
  end
  send(MSG.AGENCY_RESEARCH_SPEEDUP_RESULT, {"int", 0, "int", 9000, "int", left})
end)
on(MSG.AGENCY_RESEARCH_CANCEL, function(m)
  m:done()
  agency_research.running = nil
  send(MSG.AGENCY_RESEARCH_CANCELLED, {"int", 0})
end)
