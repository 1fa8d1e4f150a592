-- The family centre. A first entry without a family asks for the top family and both rankings
-- (7539, 7535, 7537; 20 families by popularity, 3 by honour), searches in two parts (7527:
-- 7528 twice) and asks for one family's details (7545: 7546). A second entry with a family asks
-- for the top family again but no ranking, then for its own family, members and applicants
-- (7545, 7549, 7547: 7546, 7550 in two parts, 7548) and saves its information (7551). Then the
-- shared-house requests the centre answers: an invitation accepted and one refused (13002:
-- 13003), the consent to the player's own (13001: 13005), a refusal (13001 -7), the move's
-- answer (13056: 13005, then -1), a house that is not ready (13006 -1) and the one that is
-- (13006 0), for which the centre leaves.

local function family_row(w, id, name, level, score, rank, open, slogan)
  w:int(id):string(name):byte(level):int(score):byte(rank):byte(open):string(slogan)
end

-- The first entry: no family.
expect(MSG.FAMILY_TOP_REQUEST, function(m) m:done() end)
expect(MSG.FAMILY_POPULARITY_RANKING_REQUEST, function(m) m:done() end)
expect(MSG.FAMILY_HONOUR_RANKING_REQUEST, function(m) m:done() end)
send(MSG.FAMILY_TOP, {"int", 0, "int", 101, "string", gbk("星光家族"), "string", gbk("阿星"),
                      "short", 980})
send(MSG.FAMILY_POPULARITY_RANKING, function(w)
  w:int(0):byte(20)
  for i = 1, 20 do
    family_row(w, 100 + i, gbk("家族") .. i, 1 + i % 5, 1000 - i * 10, i - 1, i % 2,
               gbk("口号") .. i)
  end
end)
send(MSG.FAMILY_HONOUR_RANKING, function(w)
  w:int(0):byte(3)
  for i = 1, 3 do
    family_row(w, 200 + i, gbk("荣誉") .. i, 3, 500 - i, i - 1, 1, gbk("荣誉口号"))
  end
end)

expect(MSG.FAMILY_SEARCH, function(m)
  m:string("name", gbk("星光")) m:done()
  send(MSG.FAMILY_SEARCH_RESULT, {"int", 1, "int", 101, "string", gbk("星光家族"), "int", 40,
                                  "int", 980, "string", gbk("一起跳舞"), "byte", 1, "byte", 1})
  send(MSG.FAMILY_SEARCH_RESULT, {"int", 1, "int", 102, "string", gbk("星光二队"), "int", 30,
                                  "int", 700, "string", gbk("第二"), "byte", 0, "byte", 0})
end)

local function details(w, id, name, open)
  w:int(0):int(id):string(name):string(gbk("阿星")):short(3):int(40):int(980):byte(4)
  w:short(30):short(12):int(5000):string(gbk("我们一起跳舞")):byte(0):byte(open)
  w:string(gbk("一起跳舞"))
end
expect(MSG.FAMILY_BY_NAME, function(m)
  m:string("name", gbk("星光二队")) m:done()
  send(MSG.FAMILY_DETAILS, function(w) details(w, 102, gbk("星光二队"), 0) end)
end)

-- The second entry: the player leads 星光家族.
expect(MSG.FAMILY_TOP_REQUEST, function(m) m:done() end)
expect(MSG.FAMILY_BY_NAME, function(m) m:string("name", gbk("星光家族")) m:done() end)
expect(MSG.FAMILY_MEMBERS, function(m) m:int("family", 101) m:done() end)
expect(MSG.FAMILY_APPLICANTS_REQUEST, function(m) m:int("family", 101) m:done() end)
send(MSG.FAMILY_TOP, {"int", 0, "int", 101, "string", gbk("星光家族"), "string", gbk("阿星"),
                      "short", 980})
send(MSG.FAMILY_DETAILS, function(w) details(w, 101, gbk("星光家族"), 1) end)
send(MSG.FAMILY_REFRESH, {"int", 0, "int", 2, "string", gbk("阿星"), "int", 30, "int", 12,
                          "byte", 1, "byte", 255, "string", gbk("家族长"), "string", gbk("小月"),
                          "int", 196, "int", 8, "byte", 0, "byte", 1, "string", "", "byte", 1})
send(MSG.FAMILY_REFRESH, {"int", 0, "int", 1, "string", gbk("小林"), "int", -1, "int", 3,
                          "byte", 1, "byte", 0, "string", "", "byte", 0})
send(MSG.FAMILY_APPLICANTS, {"int", 0, "int", 1, "string", gbk("新人"), "int", 12, "byte", 0,
                             "byte", 0})
expect(MSG.FAMILY_INFO_SAVE, function(m)
  m:byte("open", 1) m:string("introduction", gbk("欢迎加入")) m:string("slogan", gbk("跳起来"))
  m:done()
end)

-- The shared house.
send(MSG.COHABIT_INVITE, {"string", gbk("小白"), "byte", 2})
expect(MSG.COHABIT_INVITE_ANSWER, function(m)
  m:byte("accept", 1) m:string("inviter", gbk("小白")) m:byte(2) m:done()
end)
send(MSG.COHABIT_INVITE, {"string", "%s%n", "byte", 5})
expect(MSG.COHABIT_INVITE_ANSWER, function(m)
  m:byte("accept", 0) m:string("inviter", "%s%n") m:byte(5) m:done()
end)
send(MSG.COHABIT_INVITE_RESULT, {"int", 0, "string", gbk("小白")})
expect(MSG.COHABIT_ENTER, function(m) m:done() end)
send(MSG.COHABIT_INVITE_RESULT, {"int", -7})
send(MSG.COHABIT_JOINED, {"int", 0})
expect(MSG.COHABIT_ENTER, function(m) m:done() end)
send(MSG.COHABIT_JOINED, {"int", -1})
send(MSG.COHABIT_HOUSE_READY, {"int", -1})
send(MSG.COHABIT_HOUSE_READY, {"int", 0})
