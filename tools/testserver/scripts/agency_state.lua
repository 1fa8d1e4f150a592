-- The star agency's entry: the client asks for its company (63001) and the shop's status at once
-- (63058); a short company changes nothing, the whole one (63002, level 12) asks for the
-- facilities (63060) and the customer kinds (63054); the facilities (63061) ask for the research
-- list (63029), which the client reads with its own ten technology groups (63030) and answers
-- with the academy, production and stock lists (63021, 63037, 63035). Then the lists, the
-- customer kinds, the shop status with an upgrade, and the pushes: a production of another
-- owner and of the player's own, the satisfaction, and a street result with no text of its own.
-- The client leaves through Close: 63091.

local function ints(w, values)
  for _, v in ipairs(values) do w:int(v) end
end

expect(MSG.AGENCY_COMPANY_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_SHOP_STATUS_REQUEST, function(m) m:done() end)

send(MSG.AGENCY_COMPANY, {"int", 0, "int", 900})  -- short: nothing changes
send(MSG.AGENCY_COMPANY, function(w) ints(w, {0, 900, 12, 10, 5, 80}) end)
expect(MSG.AGENCY_FACILITY_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_CUSTOMER_KINDS_REQUEST, function(m) m:done() end)

send(MSG.AGENCY_FACILITY_LEVELS, function(w) ints(w, {0, 2, 0, 3, 0, 1, 0}) end)
expect(MSG.AGENCY_RESEARCH_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_RESEARCH_LIST, function(w)
  ints(w, {0, 1})
  ints(w, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0})  -- one count for each of the ten groups
  ints(w, {0, 0})
end)
expect(MSG.AGENCY_ACADEMY_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_PRODUCTION_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_STOCK_REQUEST, function(m) m:done() end)

send(MSG.AGENCY_ACADEMY_LIST, function(w) ints(w, {0, 2, 0}) end)
send(MSG.AGENCY_PRODUCTION_LIST, function(w) ints(w, {0, 0}) end)
send(MSG.AGENCY_STOCK_LIST, function(w) ints(w, {0, 1000}) end)  -- over-counted: dropped
send(MSG.AGENCY_STOCK_LIST, function(w) ints(w, {0, 1, 0, 0, 0, 0}) end)
send(MSG.AGENCY_CUSTOMER_KINDS, function(w) ints(w, {0, 2, 10, 0, 1, 11, 0, 3}) end)
send(MSG.AGENCY_SHOP_STATUS, function(w)
  w:int(0):byte(1)
  ints(w, {60, 950, 40, 0})
end)
send(MSG.AGENCY_PRODUCTION_STARTED, function(w)
  w:string("other"):byte(0):int(5):string("X")
  ints(w, {1, 20, 60})
end)
send(MSG.AGENCY_SATISFACTION, {"int", 7})
send(MSG.AGENCY_STREET_RESULT, function(w) w:int(0):string("Ann"):int(2) end)
expect(MSG.AGENCY_LEAVE, function(m) m:done() end)
