-- The match lobby's friends and blacklist: the friend list (Pal in the channel, Away not), the
-- blacklist (Foe), Foe added as a friend (it leaves the blacklist), Away blacklisted (it leaves
-- the friends), Pal leaving the channel (its friend row greys), a refused removal, and the
-- channel closing (1), after which an entry changes nothing.

-- The screen asks for the local player's grade while it is built.
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "") m:done() end)

send(MSG.CHANNEL_USERS, {"int", 0, "byte", 0})
send(MSG.CHANNEL_USER_ENTER, {"string", "Pal", "word", 20, "byte", 1, "byte", 1, "int", 0,
                              "int", 0})
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Pal") m:done() end)
send(MSG.FRIEND_LIST, {"int", 0, "int", 2, "string", "Pal", "byte", 0, "byte", 0, "int", 5,
                       "string", "Away", "byte", 0, "byte", 0, "int", 1})
expect(MSG.FRIEND_LIST_SEEN, function(m) m:done() end)
send(MSG.BLACKLIST, {"int", 0, "int", 1, "string", "Foe"})
send(MSG.FRIEND_ADDED, {"string", "Foe", "int", 0})
expect(MSG.FRIEND_LIST_REQUEST, function(m) m:done() end)
send(MSG.BLACKLIST_ADDED, {"int", 0, "string", "Away"})
send(MSG.CHANNEL_USER_LEAVE, {"string", "Pal"})
send(MSG.BLACKLIST_REMOVED, {"string", "Foe", "int", 1})
send(MSG.CHANNEL_USERS, {"int", 0, "byte", 1})
send(MSG.CHANNEL_USER_ENTER, {"string", "Late", "word", 20, "byte", 1, "byte", 1, "int", 0,
                              "int", 0})
