-- The player information panel opened on "Xiao": its opening requests byte by byte (the
-- background 2169, the bag's notice 5023, the achievements 54120, the angel love 57009 and the
-- record 2037 once it shows, answered with two family
-- emblems), then the round trips the test clicks through: a friend added, the student list, a
-- puzzle merged after its question (then the mail list and the own record asked again), a star
-- lit (which asks for the stars again) and the monster book.

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
send(MSG.PANEL_BACKGROUND, {"int", 12})
expect(MSG.BAG_BULLETIN_REQUEST, function(m) m:done() end)
send(MSG.BAG_BULLETIN, {"byte", 90, "int", 1000, "string", gbk("本周九折")})
expect(MSG.ACHIEVEMENT_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
send(MSG.EVENT_VALUE, {"int", 0, "int", 35, "int", 120, "string", ""})
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)
send(MSG.EMBLEM_LIST, function(w)
  w:int(0):int(2)
  w:byte(3):word(4)
  w:byte(7):word(1)
end)

expect(MSG.FRIEND_ADD, function(m) m:string("nickname", "Xiao") m:done() end)
send(MSG.FRIEND_ADDED, {"string", "Xiao", "int", 0})

expect(MSG.STUDENT_NOTICE, function(m) m:done() end)
send(MSG.STUDENT_LIST, function(w)
  w:int(0):int(5):int(2)
  w:string("Kid"):string("300")
  w:string("Tot"):string("20")
end)

expect(MSG.PUZZLE_MERGE, function(m) m:byte("puzzle", 2) m:done() end)
send(MSG.PUZZLE_MERGED, {"int", 0})
expect(MSG.MAIL_LIST_REQUEST, function(m) m:int("start", 0) m:done() end)
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Me") m:done() end)

expect(MSG.STAR_LIGHT, function(m) m:byte("constellation", 0) m:byte("star", 3) m:done() end)
send(MSG.STAR_LIT, {"int", 0})
expect(MSG.CONSTELLATION_REQUEST, function(m) m:string("nickname", "Xiao") m:done() end)

expect(MSG.MONSTER_BOOK_REQUEST, function(m) m:done() end)
send(MSG.MONSTER_BOOK, {"int", 0})

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
