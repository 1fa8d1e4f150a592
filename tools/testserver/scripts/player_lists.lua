-- The player lists and side tables: the certificate requests the client sends (6518, 6520),
-- then channel users (2011, a new one asked about with 14000), friends and blacklist (2032 to
-- 2064), missions (12103, 12110), house tasks (13032 to 13061) and the constellation mark
-- (56016), which the client answers with nothing.

expect(MSG.CERTIFICATE_REQUEST, function(m) m:string("target", "Her") m:done() end)
expect(MSG.CERTIFICATE_NAMES, function(m) m:string("a", "Me") m:string("b", "Her") m:done() end)

send(MSG.CHANNEL_USERS, function(w)
  w:int(2):byte(0)
  w:string("Dancer"):short(12):byte(1):byte(1):byte(7):int(100000):byte(3):byte(1):int(55):int(40)
  w:string("Newbie"):short(3):byte(0):byte(1):byte(255):int(0):byte(0):byte(0):int(1):int(20)
end)
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Newbie") m:done() end)

send(MSG.FRIEND_LIST, {"int", 0, "int", 2, "string", "Pal", "byte", 1, "byte", 0, "int", 70,
                       "string", "Newbie", "byte", 0, "byte", 0, "int", 5})
send(MSG.FRIEND_REMOVED, {"string", "Newbie", "int", 0})
send(MSG.FRIEND_ADDED, {"string", "Buddy", "int", 0})
send(MSG.BLACKLIST, {"int", 0, "int", 1, "string", "Foe"})
send(MSG.BLACKLIST_ADDED, {"int", 0, "string", "Rival"})
send(MSG.BLACKLIST_REMOVED, {"string", "Foe", "int", 0})
send(MSG.BLACKLIST_ADDED, {"int", -1})

send(MSG.MISSION_STATES, {"byte", 1, "int", 203, "byte", 4})
send(MSG.MISSION_DONE, {"int", 401})
send(MSG.HOUSE_TASKS, {"int", 501, "int", 602, "int", 706})
send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", 602, "byte", 1})
send(MSG.HOUSE_TASK_DONE, {"int", 706})
send(MSG.HOUSE_TASK_DONE_B, {"int", 501})
send(MSG.CONSTELLATION_MARK, {"int", 0, "byte", 6})

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
