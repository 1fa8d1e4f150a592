-- The player panel's promoter page and constellation trials. The player may apply to be a
-- promoter (the flags 4528 then make him one) and promotes his two students, 阿星 and 路人甲;
-- a recruit joins the list, a dismissal leaves it, learning points trade at 500 a step. His
-- constellation has 白羊 all lit and its trial passed and 金牛 half lit; a trial accepted is
-- complete at once, so it can be claimed; guardians and angels are summoned and hidden.

local promoter_students = {{gbk("阿星"), "1200"}, {gbk("路人甲"), "80"}}
local learning_points = 3000

local function send_flags(student, promoter)
  send(MSG.PROMOTER_FLAGS, {"string", PROFILE_NICKNAME, "byte", student, "byte", promoter})
end

on(MSG.PROMOTER_APPLY, function(m)
  m:done()
  send_flags(0, 1)
  send(MSG.PROMOTER_APPLIED, {"int", 0})
end)
on(MSG.PROMOTER_QUIT, function(m)
  m:done()
  send_flags(0, 0)
  send(MSG.PROMOTER_QUITTED, {"int", 0})
end)
on(MSG.STUDENT_APPLY, function(m) m:string("promoter") m:done() send(MSG.STUDENT_APPLIED, {"int", 0}) end)
on(MSG.STUDENT_QUIT, function(m) m:done() send(MSG.STUDENT_QUITTED, {"int", 0}) end)
on(MSG.STUDENT_NOTICE, function(m)
  m:done()
  send(MSG.STUDENT_LIST, function(w)
    w:int(0):int(5):int(#promoter_students)
    for _, row in ipairs(promoter_students) do w:string(row[1]):string(row[2]) end
  end)
end)
on(MSG.STUDENT_ENLIST, function(m)
  local name = m:string("nickname")
  m:done()
  for _, row in ipairs(promoter_students) do
    if row[1] == name then
      send(MSG.STUDENT_ENLISTED, {"int", 7})  -- already his
      return
    end
  end
  if #promoter_students >= 5 then
    send(MSG.STUDENT_ENLISTED, {"int", 1})
    return
  end
  promoter_students[#promoter_students + 1] = {name, "0"}
  send(MSG.STUDENT_ENLISTED, {"int", 0})
end)
on(MSG.STUDENT_FIRE, function(m)
  local name = m:string("nickname")
  m:done()
  for i, row in ipairs(promoter_students) do
    if row[1] == name then
      table.remove(promoter_students, i)
      send(MSG.STUDENT_FIRED, {"int", 0})
      return
    end
  end
  send(MSG.STUDENT_FIRED, {"int", 1})
end)
on(MSG.PROMOTER_INFO_REQUEST, function(m)
  m:done()
  send(MSG.PROMOTER_INFO, {"int", 0, "int", 35, "int", 3, "int", learning_points,
                           "string", gbk("小林"), "int", 77})
end)
on(MSG.POINT_QUERY, function(m) m:done() send(MSG.POINT_COUNT, {"int", 0, "int", learning_points}) end)
on(MSG.POINT_EXCHANGE, function(m)
  m:byte("kind")
  local step = m:byte("step")
  m:done()
  local cost = 500 * step
  if step < 1 or step > 4 or cost > learning_points then
    send(MSG.POINT_EXCHANGED, {"int", 1})
    return
  end
  learning_points = learning_points - cost
  send(MSG.POINT_EXCHANGED, {"int", 0, "int", learning_points})
end)

-- The constellation: the highest lit star by sign (255 none), the passed trials, the summon.
local STAR_COUNTS = {[0] = 8, 10, 10, 8, 10, 10, 8, 9, 10, 9, 10, 9}
local WIRE_SIGNS = {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}
local zodiac = {stars = {[0] = 7, [1] = 4}, trials = {[0] = 1}, summoned = 255, elves = 120,
                accepted = -1}

local function passed_trials()
  local n = 0
  for sign = 0, 11 do n = n + (zodiac.trials[sign] == 1 and 1 or 0) end
  return n
end

on(MSG.CONSTELLATION_REQUEST, function(m)
  local name = m:string("nickname")
  m:done()
  local own = name == PROFILE_NICKNAME
  send(MSG.CONSTELLATION_INFO, function(w)
    w:int(0):string(name)
    for _, sign in ipairs(WIRE_SIGNS) do
      if own then
        w:byte(zodiac.stars[sign] or 255)
      else
        w:byte(sign < 3 and 5 or 255)  -- anyone else: three signs half lit
      end
    end
    for sign = 0, 11 do w:byte(own and (zodiac.trials[sign] or 0) or (sign == 2 and 1 or 0)) end
    w:byte(own and zodiac.summoned or 255):int(own and zodiac.elves or 0)
  end)
end)
on(MSG.STAR_LIGHT, function(m)
  local sign = m:byte("sign")
  local star = m:byte("star")
  m:done()
  local count = STAR_COUNTS[sign]
  local level = zodiac.stars[sign] or 255
  local next_star = level == 255 and 0 or level + 1
  local cost = count and math.floor(220 / count) or 0
  if not count or star ~= next_star or star >= count or zodiac.elves < cost then
    send(MSG.STAR_LIT, {"int", 1, "byte", sign, "byte", star})
    return
  end
  zodiac.stars[sign] = star
  zodiac.elves = zodiac.elves - cost
  send(MSG.STAR_LIT, {"int", 0, "byte", sign, "byte", star})
end)
local function all_lit(sign)
  return STAR_COUNTS[sign] ~= nil and zodiac.stars[sign] == STAR_COUNTS[sign] - 1
end
on(MSG.TRIAL_QUERY, function(m)
  local sign = m:byte("sign")
  m:done()
  local state = zodiac.trials[sign] == 1 and 3 or (zodiac.accepted == sign and 2 or 0)
  send(MSG.TRIAL_INFO, function(w)
    w:int(0):byte(sign):byte(state)
    if sign == 7 or sign == 8 then
      w:byte(0):byte(1):byte(2):byte(3)
    else
      w:int(state >= 2 and 30 or 12)
    end
  end)
end)
on(MSG.TRIAL_ACCEPT, function(m)
  local sign = m:byte("sign")
  m:done()
  if not all_lit(sign) then
    send(MSG.TRIAL_ACCEPTED, {"int", 2})
    return
  end
  zodiac.accepted = sign
  send(MSG.TRIAL_ACCEPTED, {"int", 0})
end)
on(MSG.TRIAL_CLAIM, function(m)
  local sign = m:byte("sign")
  m:done()
  if zodiac.accepted ~= sign or zodiac.trials[sign] == 1 then
    send(MSG.TRIAL_PASSED, {"int", 1})
    return
  end
  zodiac.trials[sign] = 1
  zodiac.accepted = -1
  zodiac.elves = zodiac.elves + 10
  send(MSG.TRIAL_PASSED, {"int", 0, "byte", passed_trials()})
end)
-- A guardian's sign or 255 comes as a byte, an angel (12, 13) as a 32-bit value.
on(MSG.SUMMON, function(m)
  local value = m:left() == 4 and m:int("angel") or m:byte("sign")
  m:done()
  local passed = passed_trials()
  local allowed = value == 255 or (value <= 11 and zodiac.trials[value] == 1) or
                  (value == 12 and passed >= 6) or (value == 13 and passed == 12)
  if not allowed then
    send(MSG.CONSTELLATION_MARK, {"int", 1})
    return
  end
  zodiac.summoned = value
  send(MSG.CONSTELLATION_MARK, {"int", 0, "byte", value})
end)
