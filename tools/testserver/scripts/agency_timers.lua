-- The agency's countdowns against a driven clock. The entry's replies start them: the scout
-- office's upgrade (group 0, 1 s), the running research (group 6, 1 s), the studies of 小星
-- (group 4, 1 s) and 阿月 (an hour), the production of star 42 (group 5, 1 s) and the next
-- shop status (group 7, 300 s). When they run out the client asks in group order (63070 {0},
-- 63043, 63045, 63064); the answers refuse or cut short first, then leave time on each: the
-- upgrade 5 s, the study and the production 2 s, the research 3 s. Those ask again and are
-- finished: the scout office rises a level, 小星 is idle with 50 experience, the production is
-- done, the research ends and asks for the stock. After 300 s the shop status is asked for
-- again (63058): refused, then with an upgrade. The study pushes follow (63028), and the
-- client leaves through Close: 63091.

local STAR, LONG, MAKER = gbk("小星"), gbk("阿月"), gbk("大伟")

local function ints(w, values)
  for _, v in ipairs(values) do w:int(v) end
end

expect(MSG.AGENCY_COMPANY_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_SHOP_STATUS_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_COMPANY, function(w) ints(w, {0, 900, 12, 10, 5, 80}) end)
expect(MSG.AGENCY_FACILITY_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_CUSTOMER_KINDS_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_FACILITY_LEVELS, function(w) ints(w, {0, 2, 1, 3, 0, 1, 0}) end)
expect(MSG.AGENCY_RESEARCH_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_RESEARCH_LIST, function(w)
  ints(w, {0, 1})
  ints(w, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0})
  ints(w, {2, 1})  -- group 2 in research, one second left
end)
expect(MSG.AGENCY_ACADEMY_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_PRODUCTION_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_STOCK_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_ACADEMY_LIST, function(w)
  w:int(0):int(2):int(2):string(STAR):int(2):int(1):int(1):string(LONG):int(4):int(3600):int(2)
end)
send(MSG.AGENCY_PRODUCTION_LIST, function(w)
  w:int(0):int(1):int(42):string("")
  ints(w, {1, 20, 60, 1})
end)
send(MSG.AGENCY_SHOP_STATUS, function(w)
  w:int(0):byte(0)
  ints(w, {100, 900, 10, 0})
end)

-- Each round of expiries asks the four checks, in group order.
local function expect_checks()
  expect(MSG.AGENCY_FACILITY_CHECK, function(m) m:int("kind", 0) m:done() end)
  expect(MSG.AGENCY_STUDY_CHECK, function(m) m:string("star", STAR) m:done() end)
  expect(MSG.AGENCY_PRODUCTION_CHECK, function(m)
    m:string("owner", "p1") m:int("star", 42)
    m:done()
  end)
  expect(MSG.AGENCY_RESEARCH_CHECK, function(m) m:done() end)
end

-- The first expiries.
expect_checks()
send(MSG.AGENCY_FACILITY_CHECK_RESULT, {"int", 1})
send(MSG.AGENCY_FACILITY_CHECK_RESULT, {"int", 0, "int", 0})  -- short: nothing changes
send(MSG.AGENCY_FACILITY_CHECK_RESULT, {"int", 0, "int", 0, "int", 5})
send(MSG.AGENCY_STUDY_RESULT, {"int", 1})
send(MSG.AGENCY_STUDY_RESULT, {"int", 0, "string", STAR, "int", 2})
send(MSG.AGENCY_PRODUCTION_RESULT, {"int", 1})
send(MSG.AGENCY_PRODUCTION_RESULT, {"int", 0, "string", "p1", "int", 42, "int", 2})
send(MSG.AGENCY_RESEARCH_RESULT, {"int", 1})
send(MSG.AGENCY_RESEARCH_RESULT, {"int", 0, "int", 3})

-- The second expiries finish what is left.
expect_checks()
send(MSG.AGENCY_FACILITY_CHECK_RESULT, {"int", 0, "int", 0, "int", 0})
send(MSG.AGENCY_STUDY_RESULT, {"int", 0, "string", STAR, "int", 0, "int", 50})
send(MSG.AGENCY_PRODUCTION_RESULT, {"int", 0, "string", "p1", "int", 42, "int", 0})
send(MSG.AGENCY_RESEARCH_RESULT, {"int", 0, "int", 0})
expect(MSG.AGENCY_STOCK_REQUEST, function(m) m:done() end)

expect(MSG.AGENCY_SHOP_STATUS_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_SHOP_STATUS, {"int", 1})  -- refused, and still the next one is timed
send(MSG.AGENCY_SHOP_STATUS, function(w)
  w:int(0):byte(1)
  ints(w, {100, 950, 20, 0})
end)
-- The study pushes: a helper's ten minutes off 阿月's study, and 大伟 done with 70 experience.
send(MSG.AGENCY_STUDY_NOTICE, {"int", 0, "string", LONG})
send(MSG.AGENCY_STUDY_NOTICE, {"int", 1, "string", MAKER, "int", 70})
expect(MSG.AGENCY_LEAVE, function(m) m:done() end)
