-- The room-list lobby's friend and blacklist replies: after the entry requests, the whole
-- friend list (Bob present), the blacklist, a friend added out of the blacklist, a blacklisting
-- that moves a friend over, the spouse refusal and a refused removal.
-- params.case "couple" asks the couple and ring questions instead: Bob's couple application
-- (refused), the refusal of the player's own intimate request (-15, then 2000), Bob's change to
-- intimate ring 9 (accepted) and its outcome (then 2000).

local case = params.case or ""

expect_lobby_entry()
send(MSG.ROOM_LIST, {"int", 0, "byte", 0})

if case == "couple" then
  send(MSG.COUPLE_APPLY_ASK, {"byte", 0, "int", 1, "string", "Bob", "byte", 3,
                              "string", gbk("一起跳舞")})
  expect(MSG.COUPLE_APPLY_ANSWER, function(m)
    m:byte("accept", 0) m:string("applicant", "Bob") m:byte("ring", 3) m:byte("kind", 0)
    m:string("vow", gbk("一起跳舞")) m:done()
  end)
  send(MSG.COUPLE_APPLY_RESULT, {"byte", 0, "byte", 1, "int", -15})
  expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
  send(MSG.RING_CHANGE_ASK, {"int", 1, "byte", 1, "byte", 9})
  expect(MSG.RING_CHANGE_ANSWER, function(m)
    m:byte("accept", 1) m:byte("ring", 9) m:byte("kind", 1) m:done()
  end)
  send(MSG.RING_CHANGE_RESULT, {"byte", 1, "byte", 1, "int", 1, "byte", 9})
  expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
  return
end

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
