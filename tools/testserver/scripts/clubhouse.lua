-- The clubhouse of family 101 (星光家族), entered by its chief. The four opening requests (7587,
-- 7585, 7593, 7545) are answered with the styles (a message board and a clock in use), two
-- players and a visitor in two parts, the announcement and the family. Then each flow in the
-- order the test drives it: the clock (2104: 2105); the decoration save refused (7591: 7592 1)
-- and accepted (7592 0), each followed by the styles again (7587: 7588); the board's list in two
-- parts (7579: 7580), a post refused (7571: 7572 1) and one accepted, after which the list comes
-- again; the check-in's list (7553: 7554) and a sign-in (7555: 7556 0), after which the family
-- and the list come again (7545, 7553); the bank's lists (7557, 7559: 7558, 7560), a donation
-- refused (7561: 7562 -2) and one accepted, after which the family and the donations come again;
-- the badges (7597: 7598), an exchange refused (7601: 7602 3); the announcement saved (7533:
-- 7534 0, then 7593: 7594); and the way out (7543).

local FAMILY, NAME = 101, gbk("星光家族")

local function styles(w, list)
  w:int(0):int(#list)
  for _, s in ipairs(list) do w:int(s[1]):byte(s[2]) end
end

expect(MSG.FAMILY_ROOM_STYLES_REQUEST, function(m) m:int("family", FAMILY) m:done() end)
expect(MSG.FAMILY_ROOM_PLAYERS_REQUEST, function(m) m:done() end)
expect(MSG.FAMILY_ANNOUNCEMENT_REQUEST, function(m) m:done() end)
expect(MSG.FAMILY_BY_NAME, function(m) m:string("name", NAME) m:done() end)
send(MSG.FAMILY_ROOM_STYLES, function(w) styles(w, {{202, 1}, {402, 1}, {401, 0}}) end)
send(MSG.FAMILY_ROOM_PLAYERS, function(w)
  w:int(2):byte(1)
  w:int(FAMILY):byte(255):string(gbk("阿星")):word(40):byte(1)
  w:int(FAMILY):byte(2):string(gbk("小月")):word(196):byte(0)
end)
send(MSG.FAMILY_ROOM_PLAYERS, function(w)
  w:int(1):byte(0)
  w:int(105):byte(0):string(gbk("路人甲")):word(0xFFFF):byte(1)
end)
send(MSG.FAMILY_ANNOUNCEMENT, {"int", 0, "string", gbk("今晚八点舞会")})
send(MSG.FAMILY_DETAILS, function(w)
  w:int(0):int(FAMILY):string(NAME):string(gbk("阿星")):short(3):int(40):int(980):byte(4)
  w:short(30):short(12):int(5000):string(gbk("我们一起跳舞")):byte(0):byte(1)
  w:string(gbk("一起跳舞"))
end)

expect(MSG.FAMILY_ROOM_CLOCK_REQUEST, function(m) m:done() end)
send(MSG.FAMILY_ROOM_CLOCK, {"string", gbk("现在是晚上八点")})

for _, result in ipairs({1, 0}) do
  expect(MSG.FAMILY_ROOM_STYLES_SAVE, function(m)
    m:int("announcement", 300) m:int("cash box", 500) m:int("clock", 401) m:int("board", 202)
    m:int("check-in", 0)
    m:done()
  end)
  send(MSG.FAMILY_ROOM_STYLES_SAVED, {"int", result})
  expect(MSG.FAMILY_ROOM_STYLES_REQUEST, function(m) m:int("family", FAMILY) m:done() end)
  send(MSG.FAMILY_ROOM_STYLES, function(w)
    styles(w, {{202, 1}, {402, result == 0 and 0 or 1}, {401, result == 0 and 1 or 0}})
  end)
end

local function board_list()
  expect(MSG.FAMILY_BOARD_LIST_REQUEST, function(m) m:done() end)
  for part = 1, 2 do
    send(MSG.FAMILY_BOARD_LIST, function(w)
      w:int(2):byte(part == 1 and 1 or 0)
      for i = part * 2 - 1, part * 2 do
        w:int(i):int(0):string(gbk("阿星")):string(gbk("留言") .. i):byte(i == 1 and 1 or 0)
        w:string("202612171200")
      end
    end)
  end
end
board_list()
expect(MSG.FAMILY_BOARD_POST, function(m) m:string("title", "hello") m:string("text", "world") m:done() end)
send(MSG.FAMILY_BOARD_POSTED, {"int", 1})
expect(MSG.FAMILY_BOARD_POST, function(m) m:string("title", "hello") m:string("text", "world") m:done() end)
send(MSG.FAMILY_BOARD_POSTED, {"int", 0})
board_list()

local function checkin_list(signed)
  expect(MSG.FAMILY_CHECKIN_LIST_REQUEST, function(m) m:int("family", FAMILY) m:done() end)
  send(MSG.FAMILY_CHECKIN_LIST, function(w)
    w:int(255):string("20261217200000"):int(0):int(2):byte(0)
    w:string("player"):int(40):string(signed and "20261217200500" or "20261216200000")
    w:string(gbk("小月")):int(196):string("20261217080000")
  end)
end
checkin_list(false)
expect(MSG.FAMILY_CHECKIN, function(m) m:done() end)
send(MSG.FAMILY_CHECKIN_ACK, {"int", 0, "string", "20261217200500"})
expect(MSG.FAMILY_BY_NAME, function(m) m:string("name", NAME) m:done() end)
checkin_list(true)

local function donations(count)
  expect(MSG.FAMILY_DONATIONS_REQUEST, function(m) m:int("family", FAMILY) m:done() end)
  send(MSG.FAMILY_DONATIONS, function(w)
    w:int(0):int(0):int(count)
    for i = 1, count do w:string(gbk("阿星")):int(100 * i):string("202612171930") end
  end)
end
donations(6)
expect(MSG.FAMILY_PURCHASES_REQUEST, function(m) m:int("family", FAMILY) m:done() end)
send(MSG.FAMILY_PURCHASES, {"int", 0, "int", 0, "int", 1, "string", gbk("阿星"), "int", 402,
                            "int", 1000, "string", "202612071400"})
expect(MSG.FAMILY_DONATE, function(m) m:int("family", FAMILY) m:int("amount", 99999) m:done() end)
send(MSG.FAMILY_DONATE_ACK, {"int", -2})
expect(MSG.FAMILY_DONATE, function(m) m:int("family", FAMILY) m:int("amount", 50) m:done() end)
send(MSG.FAMILY_DONATE_ACK, {"int", 0, "int", 250})
expect(MSG.FAMILY_BY_NAME, function(m) m:string("name", NAME) m:done() end)
donations(7)

expect(MSG.EMBLEM_LIST_REQUEST, function(m) m:string("nickname", "player") m:done() end)
send(MSG.EMBLEM_LIST, {"int", 0, "int", 1, "byte", 3, "word", 2})
expect(MSG.EMBLEM_EXCHANGE, function(m) m:int("kind", 3) m:done() end)
send(MSG.EMBLEM_EXCHANGED, {"int", 3})

expect(MSG.FAMILY_ANNOUNCEMENT_SAVE, function(m) m:string("text", "new") m:done() end)
send(MSG.FAMILY_ANNOUNCEMENT_SAVED, {"int", 0})
expect(MSG.FAMILY_ANNOUNCEMENT_REQUEST, function(m) m:done() end)
send(MSG.FAMILY_ANNOUNCEMENT, {"int", 0, "string", "new"})

expect(MSG.FAMILY_ROOM_LEAVE, function(m) m:int("family", FAMILY) m:done() end)
