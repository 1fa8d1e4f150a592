-- The room-list lobby's friend and blacklist replies: after the entry requests, the whole
-- friend list (Bob present), the blacklist, a friend added out of the blacklist, a blacklisting
-- that moves a friend over, the spouse refusal and a refused removal.

expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
expect(MSG.CHANNEL_USERS_REQUEST, function(m) m:done() end)
expect(MSG.ROOM_LIST_REQUEST, function(m) m:done() end)
expect(MSG.FRIEND_LIST_REQUEST, function(m) m:done() end)
expect(MSG.ACT_PRIZE_REQUEST, function(m) m:string("tag", "") m:done() end)
expect(MSG.ACTIVITY_FLAG_REQUEST, function(m) m:done() end)
expect(MSG.MONEY_REQUEST, function(m) m:done() end)
expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("kind", 0) m:done() end)
send(MSG.ROOM_LIST, {"int", 0, "byte", 0})

send(MSG.CHANNEL_USERS, function(w)
  w:int(1):byte(0)
  w:string("Bob"):word(30):byte(1):byte(0):byte(255):int(0):byte(0):byte(0):int(0):int(0)
end)
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Bob") m:done() end)
send(MSG.FRIEND_LIST, {"int", 0, "int", 3, "string", "Amy", "byte", 0, "byte", 0, "int", 1,
                       "string", "Bob", "byte", 0, "byte", 0, "int", 2,
                       "string", "Cid", "byte", 0, "byte", 0, "int", 3})
send(MSG.BLACKLIST, {"int", 0, "int", 2, "string", "Dan", "string", "Eve"})
send(MSG.FRIEND_ADDED, {"string", "Dan", "int", 0})
send(MSG.BLACKLIST_ADDED, {"int", 0, "string", "Amy"})
send(MSG.BLACKLIST_ADDED, {"int", -1})
send(MSG.FRIEND_REMOVED, {"string", "Cid", "int", 1})
