-- The star agency of the sandbox: a level-12 company (satisfaction 5, popularity 100), 阿星 producing
-- records for 60 seconds, 小月 studying, 大伟 idle with magazines on the shelf (the customers are
-- agency_shop.lua's), and
-- the companies of the two friends of the hall, 小白's with a star studying. A harvest, a take
-- and a help are answered; the countdowns' follow-ups finish what they ask about.

local AGENCY_LEVEL = 12
local PRODUCE_S = 60
local FRIEND_COMPANIES = {
  {owner = gbk("小白"), level = 8, stars = {{id = 41, name = gbk("阿花"), gender = 0, state = 1}}},
  {owner = gbk("远方"), level = 3, stars = {{id = 51, name = gbk("石头"), gender = 1, state = 0}}},
}
local producing = true

local function ints(w, values)
  for _, v in ipairs(values) do w:int(v) end
end

-- The shelves a level-12 company has open: 大伟's magazines on the first, the others empty.
local function shelves(w)
  w:int(4)
  ints(w, {0, 3, 3, 12})
  for row = 1, 3 do ints(w, {row, 0, 0, 0}) end
end

on(MSG.AGENCY_COMPANY_REQUEST, function(m)
  m:done()
  send(MSG.AGENCY_COMPANY, function(w) ints(w, {0, 1200, AGENCY_LEVEL, 300, 5, 85}) end)
end)
on(MSG.AGENCY_SHOP_STATUS_REQUEST, function(m)
  m:done()
  send(MSG.AGENCY_SHOP_STATUS, function(w)
    w:int(0):byte(0)
    ints(w, {100, 1200, 300})
    shelves(w)
  end)
end)
on(MSG.AGENCY_FACILITY_REQUEST, function(m)
  m:done()
  local levels = agency_facility_levels or {[1] = 2, [2] = 1}  -- sandbox/agency_work.lua
  send(MSG.AGENCY_FACILITY_LEVELS, function(w) ints(w, {0, 2, 0, levels[1], 0, levels[2], 0}) end)
end)
on(MSG.AGENCY_RESEARCH_REQUEST, function(m)
  m:done()
  -- The room's level, the groups' levels and the running research: sandbox/agency_work.lua's.
  local room = agency_facility_levels and agency_facility_levels[2] or 1
  local levels = agency_research and agency_research.levels or {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}
  local running = agency_research and agency_research.running
  local left = agency_research_seconds_left and agency_research_seconds_left() or 0
  send(MSG.AGENCY_RESEARCH_LIST, function(w)
    w:int(0):int(room)
    ints(w, levels)
    w:int(running and running.group or 0):int(left)
  end)
end)
on(MSG.AGENCY_ACADEMY_REQUEST, function(m)
  m:done()
  send(MSG.AGENCY_ACADEMY_LIST, function(w)
    w:int(0):int(2):int(1)
    w:string(gbk("小月")):int(2):int(3600):int(1)
  end)
end)
on(MSG.AGENCY_PRODUCTION_REQUEST, function(m)
  m:done()
  send(MSG.AGENCY_PRODUCTION_LIST, function(w)
    w:int(0):int(producing and 1 or 0)
    if producing then
      w:int(1):string("")
      ints(w, {1, 20, 1, PRODUCE_S})
    end
  end)
end)
on(MSG.AGENCY_STOCK_REQUEST, function(m)
  m:done()
  send(MSG.AGENCY_STOCK_LIST, function(w)
    w:int(0)
    shelves(w)
  end)
end)
on(MSG.AGENCY_PRODUCTION_CHECK, function(m)
  local owner = m:string("owner")
  local id = m:int("star")
  m:done()
  send(MSG.AGENCY_PRODUCTION_RESULT, function(w) w:int(0):string(owner):int(id):int(0) end)
end)
on(MSG.AGENCY_HARVEST, function(m)
  local owner = m:string("owner")
  local id = m:int("star")
  m:done()
  producing = false
  send(MSG.AGENCY_HARVEST_RESULT, function(w) w:int(0):string(owner):int(id):int(20) end)
end)
on(MSG.AGENCY_FORCED_HARVEST, function(m)
  local id = m:int("star")
  m:done()
  send(MSG.AGENCY_FORCED_HARVEST_RESULT, {"int", 0, "int", id})
end)
on(MSG.AGENCY_STUDY_CHECK, function(m)
  local name = m:string("star")
  m:done()
  send(MSG.AGENCY_STUDY_RESULT, function(w) w:int(0):string(name):int(0):int(50) end)
end)
on(MSG.AGENCY_FACILITY_CHECK, function(m)
  local kind = m:int("kind")
  m:done()
  send(MSG.AGENCY_FACILITY_CHECK_RESULT, {"int", 0, "int", kind, "int", 0})
end)
on(MSG.AGENCY_RESEARCH_CHECK, function(m)
  m:done()
  local left = agency_research_seconds_left and agency_research_seconds_left() or 0
  if left == 0 and agency_research_finish then agency_research_finish() end
  send(MSG.AGENCY_RESEARCH_RESULT, {"int", 0, "int", left})
end)
on(MSG.AGENCY_CUSTOMER_SERVED, function(m)
  m:int("key")
  m:int("action")
  m:done()
end)
on(MSG.AGENCY_FRIEND_COMPANIES_REQUEST, function(m)
  local n = m:int("n")
  local asked = {}
  for i = 1, n do asked[i] = m:string("friend") end
  m:done()
  send(MSG.AGENCY_FRIEND_COMPANIES, function(w)
    local rows = {}
    for _, name in ipairs(asked) do
      for _, c in ipairs(FRIEND_COMPANIES) do
        if c.owner == name then rows[#rows + 1] = c end
      end
    end
    w:int(0):int(#rows)
    for _, c in ipairs(rows) do
      w:string(c.owner):int(c.level):int(3):int(0):int(0):byte(0):byte(0)
      ints(w, {950001, 950002, 950004, 950009, 900001, 0})
    end
  end)
end)
on(MSG.AGENCY_COMPANY_STARS_REQUEST, function(m)
  local owner = m:string("owner")
  m:done()
  local stars = {}
  for _, c in ipairs(FRIEND_COMPANIES) do
    if c.owner == owner then stars = c.stars end
  end
  send(MSG.AGENCY_COMPANY_STARS, function(w)
    w:int(0):int(#stars)
    for _, s in ipairs(stars) do
      w:int(s.id):string(s.name)
      ints(w, {2, s.gender, s.state, 0, 0, 0, 950001, 950002, 950004, 950009, 900001, 0})
    end
  end)
end)
on(MSG.AGENCY_HELP_STUDY, function(m)
  m:string("owner")
  local name = m:string("star")
  m:done()
  send(MSG.AGENCY_HELP_STUDY_RESULT, function(w) w:int(0):byte(0):string(name) end)
end)
on(MSG.AGENCY_LEAVE, function(m) m:done() end)
