-- The partner team screen: the team with 小白 as member (12001), a contest sign-up refused with
-- 125 minutes to wait (12019 -4), an invitation refused by name (12011 1), a prize exchanged
-- (12017), a kick (12015), then an invitation (12012) and the dissolve notice (12028) that a
-- client in a song holds for later and answers after it, newest first; every other reply code of the range is sent once so that
-- the manager reads it.

local function record(w)
  w:int(0):string(gbk("小白")):byte(0):int(5000):byte(0):byte(0):byte(2)
  w:int(0):int(0):int(0):int(0):int(0)
  w:int(2):int(1101):int(1201)
end

expect(MSG.PARTNER_QUERY, function(m) m:done() end)
send(MSG.PARTNER_TEAM_INFO, record)

expect(MSG.PARTNER_SIGN_UP, function(m) m:done() end)
send(MSG.PARTNER_SIGN_UP_ACK, {"int", -4, "int", 125})

expect(MSG.PARTNER_INVITE, function(m) m:string("invitee", gbk("小红")) m:done() end)
send(MSG.PARTNER_INVITE_ACK, {"int", 1})

expect(MSG.PARTNER_PRIZE_EXCHANGE, function(m) m:int("prize", 100987) m:done() end)
send(MSG.PARTNER_PRIZE_EXCHANGE_ACK, {"int", 0, "short", 40, "short", 10})

expect(MSG.PARTNER_KICK, function(m) m:done() end)
send(MSG.PARTNER_KICK_ACK, {"int", 0})

-- The rest of the range, each answered as a refusal the manager turns into its text.
send(MSG.PARTNER_CHECK_NAME_ACK, {"int", -2})
send(MSG.PARTNER_TRANSFER_ACK, {"int", -2})
send(MSG.PARTNER_DISSOLVE_ACK, {"int", -1})
send(MSG.PARTNER_LEAVE_ACK, {"int", -2})
send(MSG.PARTNER_CHALLENGE_END, {"int", -1})
send(MSG.PARTNER_MONEY, {"int", -6})

-- During a song: an invitation, a second one, and the dissolve notice.
send(MSG.PARTNER_INVITATION, function(w) w:int(88):string(gbk("星光")):short(3):string(gbk("小白")) end)
send(MSG.PARTNER_INVITATION, function(w) w:int(89):string(gbk("月光")):short(4):string(gbk("小红")) end)
send(MSG.PARTNER_TEAM_DISSOLVED)
expect(MSG.PARTNER_INVITE_ANSWER, function(m)
  m:byte("answer", 1) m:int("team", 88) m:string("team name", gbk("星光")) m:short("value", 3)
  m:string("inviter", gbk("小白")) m:done()
end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
