-- The agency's stars: the scouts (a report 63007/63008, a refused and an accepted signing
-- 63009/63010, the paid report 63011 {1} held until the password's 2156, answered "M币不足！",
-- the due report 63011 {0} sent plainly and answered with four new candidates, the upgrade
-- 63062 {0} refused with 1 and then accepted with 500 spent, the speed-up 63068 {0, 1} held
-- until 2156 and answered with the upgrade done); the record card (a level-up 63082/63083, a
-- release refused with 2 and one accepted, each 63081 followed by 63035); the rankings (level
-- pages 1..3 of 25, the money ranking of 0, the level ranking of 20 with the player 57th of 50).

local PASSWORD = params.password or "secret"

local function candidate(w, name, gender)
  w:string(name):int(gender)
  for _, v in ipairs({4.0, 0.5, 3.0, 0.25, 2.0, 1.0}) do w:float(v) end
  w:int(950001):int(950002):int(950006):int(950007)
end
local function four(w, first)
  for i, name in ipairs({"A", "B", "C", "D"}) do candidate(w, first .. name, i % 2) end
end
local function password()
  expect(MSG.SECURITY_PASSWORD, function(m)
    m:string("account", "acct")
    m:string("digest", md5_hex(PASSWORD))
    m:done()
  end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
end

-- The scouts.
expect(MSG.AGENCY_SCOUT_REPORT_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_SCOUT_REPORT, function(w) w:int(0):int(9):int(60) four(w, "S") end)
expect(MSG.AGENCY_SIGN_STAR, function(m) m:string("name", "SB") m:done() end)
send(MSG.AGENCY_SIGN_STAR_RESULT, {"int", 2})
expect(MSG.AGENCY_SIGN_STAR, function(m) m:string("name", "SB") m:done() end)
send(MSG.AGENCY_SIGN_STAR_RESULT, function(w) w:int(0) candidate(w, "SB", 0) w:int(41) end)
password()
expect(MSG.AGENCY_NEW_REPORT, function(m) m:int("paid", 1) m:done() end)
send(MSG.AGENCY_NEW_REPORT_RESULT, {"int", 1})
expect(MSG.AGENCY_NEW_REPORT, function(m) m:int("due", 0) m:done() end)
send(MSG.AGENCY_NEW_REPORT_RESULT, function(w) w:int(0) four(w, "N") end)
expect(MSG.AGENCY_UPGRADE, function(m) m:int("kind", 0) m:done() end)
send(MSG.AGENCY_UPGRADE_RESULT, {"int", 1})
expect(MSG.AGENCY_UPGRADE, function(m) m:int("kind", 0) m:done() end)
send(MSG.AGENCY_UPGRADE_RESULT, {"int", 0, "int", 500})
password()
expect(MSG.AGENCY_UPGRADE_SPEEDUP, function(m) m:int("kind", 0) m:int("tier", 1) m:done() end)
send(MSG.AGENCY_UPGRADE_SPEEDUP_RESULT, {"int", 0, "int", 90, "int", 0})

-- The record card.
expect(MSG.AGENCY_STAR_LEVEL_UP, function(m) m:string("name", "Ann") m:done() end)
send(MSG.AGENCY_STAR_LEVEL_UP_RESULT, function(w)
  w:int(0):string("Ann"):int(2):float(10.0):float(11.0):float(12.0)
end)
expect(MSG.AGENCY_RELEASE_STAR, function(m) m:string("name", "Ann") m:done() end)
send(MSG.AGENCY_RELEASE_STAR_RESULT, {"int", 2})
expect(MSG.AGENCY_STOCK_REQUEST, function(m) m:done() end)
expect(MSG.AGENCY_RELEASE_STAR, function(m) m:string("name", "Ann") m:done() end)
send(MSG.AGENCY_RELEASE_STAR_RESULT, {"int", 0})
expect(MSG.AGENCY_STOCK_REQUEST, function(m) m:done() end)

-- The rankings.
local function ranking(reply, total, page, own)
  send(reply, function(w)
    w:int(0):int(total):string("Me"):int(own):byte(0):int(7)
    for p = page * 10, math.min(total, page * 10 + 10) - 1 do
      w:string("R" .. p):int(p):byte(1):int(100 + p)
    end
  end)
end
for page = 0, 2 do
  expect(MSG.AGENCY_LEVEL_RANK_REQUEST, function(m) m:int("page", page) m:done() end)
  ranking(MSG.AGENCY_LEVEL_RANK, 25, page, 3)
end
expect(MSG.AGENCY_MONEY_RANK_REQUEST, function(m) m:int("page", 0) m:done() end)
ranking(MSG.AGENCY_MONEY_RANK, 0, 0, 1)
expect(MSG.AGENCY_LEVEL_RANK_REQUEST, function(m) m:int("page", 0) m:done() end)
ranking(MSG.AGENCY_LEVEL_RANK, 20, 0, 57)
expect(MSG.AGENCY_LEVEL_RANK_REQUEST, function(m) m:int("page", 0) m:done() end)
ranking(MSG.AGENCY_LEVEL_RANK, 50, 0, 57)
