-- The promoter page played through on the local player's own panel ("Me"): an application to a
-- promoter refused (6), the player made a promoter, his two students listed, a recruitment, a
-- student dismissed (the list comes again, one row shorter), learning points looked up and
-- exchanged, the promoter's resignation, then as a student his promoter looked up and left.
-- The panel's opening requests are taken as they come.

local function skip(m) m:bytes(m:left()) m:done() end
local opening = {MSG.PANEL_BACKGROUND_REQUEST, MSG.BAG_BULLETIN_REQUEST, MSG.ACHIEVEMENT_REQUEST,
                 MSG.EVENT_REQUEST, MSG.PARTNER_RECORD_REQUEST}
for _, id in ipairs(opening) do on(id, skip) end

expect(MSG.STUDENT_APPLY, function(m) m:string("promoter", "Boss") m:done() end)
send(MSG.STUDENT_APPLIED, {"int", 6})

expect(MSG.PROMOTER_APPLY, function(m) m:done() end)
send(MSG.PROMOTER_APPLIED, {"int", 0})

local function students(rows)
  send(MSG.STUDENT_LIST, function(w)
    w:int(0):int(5):int(#rows)
    for _, row in ipairs(rows) do w:string(row[1]):string(row[2]) end
  end)
end
expect(MSG.STUDENT_NOTICE, function(m) m:done() end)
students({{gbk("阿星"), "1200"}, {gbk("路人甲"), "80"}})

expect(MSG.STUDENT_ENLIST, function(m) m:string("nickname", "Kid") m:done() end)
send(MSG.STUDENT_ENLISTED, {"int", 0})

expect(MSG.STUDENT_FIRE, function(m) m:string("nickname", gbk("阿星")) m:done() end)
send(MSG.STUDENT_FIRED, {"int", 0})
expect(MSG.STUDENT_NOTICE, function(m) m:done() end)
students({{gbk("路人甲"), "80"}})

expect(MSG.POINT_QUERY, function(m) m:done() end)
send(MSG.POINT_COUNT, {"int", 0, "int", 3000})
expect(MSG.POINT_EXCHANGE, function(m) m:byte("kind", 1) m:byte("step", 1) m:done() end)
send(MSG.POINT_EXCHANGED, {"int", 0, "int", 2500})

expect(MSG.PROMOTER_QUIT, function(m) m:done() end)
send(MSG.PROMOTER_QUITTED, {"int", 0})

expect(MSG.PROMOTER_INFO_REQUEST, function(m) m:done() end)
send(MSG.PROMOTER_INFO, {"int", 0, "int", 35, "int", 3, "int", 1200, "string", "Boss", "int", 77})
expect(MSG.STUDENT_QUIT, function(m) m:done() end)
send(MSG.STUDENT_QUITTED, {"int", 0})

close()
