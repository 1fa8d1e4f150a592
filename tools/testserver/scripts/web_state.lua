-- The web and ranking state. The ranking screen (page kind 4) opens with its three requests
-- (55000 page 0, 55014 kind 0, 55020), answered by the Integrate row total (55021) and a page
-- of one row. Then the replies it answers: the row's player asked twice as a friend (2033), added
-- and refused (2034 0, 1); the shared-house invitation's
-- outcomes for the inviter (13001 1, -1 to -9, then 0, which the test answers Yes: 13005); the
-- shared house refused (13006 -1, -2, 5); another player's invitation (13002), answered Yes
-- (13003 1 with the name and byte as sent); the answer refused and taken (13056 -1, 0: 13005);
-- and the shared house ready (13006 0). Then the match page (kind 10) asks for its channel
-- (1004, area 3 channel 5) for each refusal (1005 1 with -1 to -5 and -9) and twice more, taken
-- with the stage bytes 13 and 7. This 1005 carries the match page's stage byte, unlike the
-- server selection's.

local FRIEND, INVITEE, INVITER = gbk("舞友"), gbk("小美"), gbk("阿星")

expect(MSG.RANK_INTEGRATE_PAGE, function(m) m:int("page", 0) m:done() end)
expect(MSG.RANK_OWN_PLACE_REQUEST, function(m) m:int("kind", 0) m:done() end)
expect(MSG.RANK_TOTAL_REQUEST, function(m) m:done() end)
send(MSG.RANK_TOTAL, {"int", 1234})
send(MSG.RANK_INTEGRATE_PAGE_ACK, function(w)
  w:byte(1):bytes(FRIEND .. string.rep("\0", 17 - #FRIEND)):byte(1):bytes("\0\0"):int(1)
  for i = 1, 7 do w:int(i) end
  w:int(1):int(1)
end)

for _, result in ipairs({0, 1}) do
  expect(MSG.FRIEND_ADD, function(m) m:string("name", FRIEND) m:done() end)
  send(MSG.FRIEND_ADDED, {"string", FRIEND, "int", result})
end

send(MSG.COHABIT_INVITE_RESULT, {"int", 1, "string", INVITEE})
for code = -1, -9, -1 do
  send(MSG.COHABIT_INVITE_RESULT, {"int", code})
end
send(MSG.COHABIT_INVITE_RESULT, {"int", 0, "string", INVITEE})
expect(MSG.COHABIT_ENTER, function(m) m:done() end)
for _, code in ipairs({-1, -2, 5}) do
  send(MSG.COHABIT_HOUSE_READY, {"int", code})
end

send(MSG.COHABIT_INVITE, {"string", INVITER, "byte", 2})
expect(MSG.COHABIT_INVITE_ANSWER, function(m)
  m:byte("accept", 1) m:string("inviter", INVITER) m:byte("byte", 2) m:done()
end)
send(MSG.COHABIT_JOINED, {"int", -1})
send(MSG.COHABIT_JOINED, {"int", 0})
expect(MSG.COHABIT_ENTER, function(m) m:done() end)
send(MSG.COHABIT_HOUSE_READY, {"int", 0})

local function channel_entry()
  expect(MSG.CHANNEL_ENTER, function(m) m:word("area", 3) m:word("channel", 5) m:done() end)
end
for _, code in ipairs({-1, -2, -3, -4, -5, -9}) do
  channel_entry()
  send(MSG.CHANNEL_ENTER_REPLY, {"int", 1, "int", code})
end
for _, stage in ipairs({13, 7}) do
  channel_entry()
  send(MSG.CHANNEL_ENTER_REPLY, {"int", 0, "byte", stage})
end
