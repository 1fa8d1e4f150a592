-- The agency's friends. The own company (level 12) asks for the friend list (2031): a refusal
-- and a short list change nothing, an empty one says so, and on the second asking ten friends
-- come. Their first page (63066 {7, f0..f6}) is refused, cut short, then answered, f3 without
-- a company; the second page holds f7..f9, f8 wearing one item more. The client visits f8 and
-- asks for its stars (63072): a refusal, then 阿花 and 阿月 studying and 石头 with records
-- made. The client takes 石头's records (63047 without a shop status), answered with each code
-- of a take, then helps the studying stars (63025), answered with each code in turn. Back
-- from f8 says so: 63091.

local FRIENDS = 10
local STUDYING, STUDYING_TOO, MAKING = gbk("阿花"), gbk("阿月"), gbk("石头")

local function ints(w, values)
  for _, v in ipairs(values) do w:int(v) end
end

local function friend(i) return "f" .. i end

local function company(w, owner, level, items)
  w:string(owner):int(level):int(2):int(0):int(0):byte(0):byte(0)
  ints(w, {101, 102, 103, 105, 100})
  w:int(#items)
  ints(w, items)
end

expect(MSG.AGENCY_COMPANY_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_SHOP_STATUS_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_COMPANY, function(w) ints(w, {0, 900, 12, 10, 5, 80}) end)
expect(MSG.AGENCY_FACILITY_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_CUSTOMER_KINDS_REQUEST, function(m) m:done() end)

expect(MSG.FRIEND_LIST_REQUEST, function(m) m:done() end)
send(MSG.FRIEND_LIST, {"int", 1})
send(MSG.FRIEND_LIST, function(w) w:int(0):int(3):string("x"):byte(0):byte(0):int(0) end)
send(MSG.FRIEND_LIST, {"int", 0, "int", 0})
expect(MSG.FRIEND_LIST_REQUEST, function(m) m:done() end)
send(MSG.FRIEND_LIST, function(w)
  w:int(0):int(FRIENDS)
  for i = 0, FRIENDS - 1 do w:string(friend(i)):byte(1):byte(0):int(i) end
end)

expect(MSG.AGENCY_FRIEND_COMPANIES_REQUEST, function(m)
  m:int("n", 7)
  for i = 0, 6 do m:string("friend", friend(i)) end
  m:done()
end)
send(MSG.AGENCY_FRIEND_COMPANIES, {"int", 2})
send(MSG.AGENCY_FRIEND_COMPANIES, function(w) w:int(0):int(7):string(friend(0)):int(3) end)
send(MSG.AGENCY_FRIEND_COMPANIES, function(w)
  w:int(0):int(7)
  for i = 0, 6 do company(w, friend(i), i == 3 and 0 or 5, {}) end
end)
expect(MSG.AGENCY_FRIEND_COMPANIES_REQUEST, function(m)
  m:int("n", 3)
  for i = 7, 9 do m:string("friend", friend(i)) end
  m:done()
end)
send(MSG.AGENCY_FRIEND_COMPANIES, function(w)
  w:int(0):int(3)
  for i = 7, 9 do company(w, friend(i), 8, i == 8 and {950001} or {}) end
end)

expect(MSG.AGENCY_COMPANY_STARS_REQUEST, function(m)
  m:string("owner", friend(8))
  m:done()
end)
send(MSG.AGENCY_COMPANY_STARS, {"int", 1})
send(MSG.AGENCY_COMPANY_STARS, function(w)
  w:int(0):int(3)
  w:int(81):string(STUDYING)
  ints(w, {2, 0, 1, 0, 0, 0, 101, 102, 103, 105, 100, 0})
  w:int(83):string(STUDYING_TOO)
  ints(w, {2, 0, 1, 0, 0, 0, 101, 102, 103, 105, 100, 0})
  w:int(82):string(MAKING)
  ints(w, {3, 1, 2, 1, 20, 0, 101, 102, 103, 105, 100, 2, 101, 950002, 6, 950009})
end)

local TAKE_ANSWERS = {
  {"int", 3}, {"int", 4}, {"int", 5},
  {"int", 0, "string", friend(8), "int", 82, "int", 5},
}
for _, answer in ipairs(TAKE_ANSWERS) do
  expect(MSG.AGENCY_HARVEST, function(m)
    m:string("owner", friend(8))
    m:int("star", 82)
    m:done()
  end)
  send(MSG.AGENCY_HARVEST_RESULT, answer)
end

-- Helping: each answer waits for the client to ask again after it has shown the last one.
-- Finishing 阿花's study moves the window on to 阿月.
local HELP_ANSWERS = {
  {STUDYING, function(w) w:int(3) end},
  {STUDYING, function(w) w:int(6) end},
  {STUDYING, function(w) w:int(0):byte(0):string(STUDYING) end},
  {STUDYING, function(w) w:int(0):byte(1):string(STUDYING) end},
  {STUDYING_TOO, function(w) w:int(1):string(STUDYING_TOO) end},
}
for _, answer in ipairs(HELP_ANSWERS) do
  expect(MSG.AGENCY_HELP_STUDY, function(m)
    m:string("owner", friend(8))
    m:string("star", answer[1])
    m:done()
  end)
  send(MSG.AGENCY_HELP_STUDY_RESULT, answer[2])
end

expect(MSG.AGENCY_LEAVE, function(m) m:done() end)
