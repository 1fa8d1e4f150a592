-- The agency's stars in the sandbox: the scouts report four candidates every 120 seconds (a
-- report at once costs 200 M), signing one answers with the star, the scout office's upgrade
-- runs the table's 90 seconds at level 2 and finishes when it runs out or is sped up, and the
-- record card levels a star up or releases it. The two rankings list 25 agencies, the player's
-- own 31st. Other facilities' upgrades are refused, as before.

local REPORT_S = 120
local CANDIDATES = {
  {gbk("星辰"), 1, 950001, 950002, 950006, 950007},
  {gbk("月华"), 0, 950003, 950008, 950004, 950009},
  {gbk("阿杰"), 1, 950001, 950005, 950006, 950007},
  {gbk("小雨"), 0, 950003, 950008, 950004, 950009},
}
local RANKED = 25
local next_star_id = 100
local money = 5000

local function candidate(w, c, round)
  w:string(c[1] .. (round > 0 and tostring(round) or "")):int(c[2])
  for _, v in ipairs({3.5, 0.6, 2.5, 0.4, 4.0, 0.5}) do w:float(v) end
  for i = 3, 6 do w:int(c[i]) end
end

local round = 0
local function four(w)
  for _, c in ipairs(CANDIDATES) do candidate(w, c, round) end
end

on(MSG.AGENCY_SCOUT_REPORT_REQUEST, function(m)
  m:done()
  send(MSG.AGENCY_SCOUT_REPORT, function(w) w:int(0):int(0):int(REPORT_S) four(w) end)
end)
on(MSG.AGENCY_NEW_REPORT, function(m)
  local paid = m:int("paid")
  m:done()
  round = round + 1
  if paid == 1 then money = money - 200 end
  send(MSG.AGENCY_NEW_REPORT_RESULT, function(w) w:int(0) four(w) end)
end)
on(MSG.AGENCY_SIGN_STAR, function(m)
  local name = m:string("name")
  m:done()
  next_star_id = next_star_id + 1
  send(MSG.AGENCY_SIGN_STAR_RESULT, function(w)
    w:int(0)
    for _, c in ipairs(CANDIDATES) do
      if name:sub(1, #c[1]) == c[1] then
        candidate(w, c, 0)
        w:int(next_star_id)
        return
      end
    end
    candidate(w, CANDIDATES[1], 0)
    w:int(next_star_id)
  end)
end)
on(MSG.AGENCY_UPGRADE, function(m)
  local kind = m:int("kind")
  m:done()
  if kind ~= 0 and agency_facility_upgrade then
    agency_facility_upgrade(kind)  -- the academy's and the research room's: agency_work.lua
    return
  end
  send(MSG.AGENCY_UPGRADE_RESULT, kind == 0 and {"int", 0, "int", 2000} or {"int", -1})
end)
on(MSG.AGENCY_UPGRADE_SPEEDUP, function(m)
  local kind = m:int("kind")
  m:int("tier")
  m:done()
  if kind ~= 0 and agency_facility_speedup then
    agency_facility_speedup(kind)
    return
  end
  money = money - 10
  send(MSG.AGENCY_UPGRADE_SPEEDUP_RESULT, {"int", 0, "int", money, "int", 0})
end)
on(MSG.AGENCY_STAR_LEVEL_UP, function(m)
  local name = m:string("name")
  m:done()
  send(MSG.AGENCY_STAR_LEVEL_UP_RESULT, function(w)
    w:int(0):string(name):int(4):float(66.0):float(50.0):float(75.0)
  end)
end)
on(MSG.AGENCY_RELEASE_STAR, function(m)
  m:string("name")
  m:done()
  send(MSG.AGENCY_RELEASE_STAR_RESULT, {"int", 0})
end)

local function ranking(reply, value)
  return function(m)
    local page = m:int("page")
    m:done()
    send(reply, function(w)
      w:int(0):int(RANKED):string(gbk("我的经纪")):int(31):byte(0):int(value(31))
      for p = page * 10, math.min(RANKED, page * 10 + 10) - 1 do
        w:string(gbk("经纪公司") .. tostring(p + 1)):int(p):byte(0):int(value(p))
      end
    end)
  end
end
on(MSG.AGENCY_LEVEL_RANK_REQUEST, ranking(MSG.AGENCY_LEVEL_RANK, function(p) return 40 - p end))
on(MSG.AGENCY_MONEY_RANK_REQUEST,
   ranking(MSG.AGENCY_MONEY_RANK, function(p) return 900000 - p * 30000 end))
