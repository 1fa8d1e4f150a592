-- The room's notices: the entry reply puts the player in room 3 beside Ann, then friend and
-- blacklist outcomes (each but a refused spouse answered by 58003, which 58004 answers), the own
-- item list's end with the new-mail hint, and the pet notices.

take_room_periodic_asks()

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()

-- The player asks twice for Ann as a friend: taken, then refused as she is one already; each
-- answer is followed by the ask for the room's intimacies.
for _ = 1, 2 do
  expect(MSG.FRIEND_ADD, function(m) m:string("nickname", "Ann") m:done() end)
end
send(MSG.FRIEND_ADDED, {"string", "Ann", "int", 0})
expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
send(MSG.FRIEND_INTIMACY, {"byte", 1, "string", "Ann", "int", 120})
send(MSG.FRIEND_ADDED, {"string", "Ann", "int", 1})
expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
-- The spouse cannot be blacklisted: no name follows and nothing is asked.
send(MSG.BLACKLIST_ADDED, {"int", -1})
send(MSG.BLACKLIST_REMOVED, {"string", "Cid", "int", 0})
expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
send(MSG.FRIEND_REMOVED, {"string", "Bob", "int", 3})
expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
send(MSG.FRIEND_LIST, {"int", 0, "int", 1, "string", "Ann", "byte", 0, "byte", 0, "int", 120})

-- The own items: five small loudspeakers, the male gender item twice, a new mail.
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(1):int(3)
  w:short(4):int(100000):word(3):byte(0):string(""):byte(0):string("item"):word(1):byte(1)
  w:short(0):int(100000):word(2):byte(0):string(""):byte(0):string("item"):word(1):byte(0)
  w:short(0):int(101251):word(2):byte(0):string(""):byte(0):string("item"):word(1):byte(0)
end)

-- A pet outing brings two items and 50 G; an unknown event; each asks for the own record.
send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 2, "int", 7, "int", 8, "int", 50})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
send(MSG.PET_ADVENTURE, {"int", 0, "int", 0, "int", 8})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
send(MSG.PET_STATE, {"byte", 1, "int", 5, "short", 60, "short", 70, "short", 0})
send(MSG.PET_LEVEL, {"int", 0, "int", 77, "byte", 2})
send(MSG.PET_ACTION_ANSWER, {"int", 0, "byte", 4, "byte", 1})
release_room_periodic_asks()
