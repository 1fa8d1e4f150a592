-- Acting on Ann from the player's menu in a match room (the player on seat 1, Ann the master on
-- seat 0): a friend request (2033) is granted (2034), a blacklisting (2061) refused because Ann
-- is the player's spouse (2062 {-1}), the friend removed (2035, 2036) and a blacklist removal
-- (2063) refused (2064 {"Ann", 1}).

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)

expect(MSG.FRIEND_ADD, function(m) m:string("nickname", "Ann") m:done() end)
send(MSG.FRIEND_ADDED, {"string", "Ann", "int", 0})
expect(MSG.BLACKLIST_ADD, function(m) m:string("nickname", "Ann") m:done() end)
send(MSG.BLACKLIST_ADDED, {"int", -1})
expect(MSG.FRIEND_REMOVE, function(m) m:string("nickname", "Ann") m:done() end)
send(MSG.FRIEND_REMOVED, {"string", "Ann", "int", 0})
expect(MSG.BLACKLIST_REMOVE, function(m) m:string("nickname", "Ann") m:done() end)
send(MSG.BLACKLIST_REMOVED, {"string", "Ann", "int", 1})
