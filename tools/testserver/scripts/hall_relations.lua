-- Players acting on each other in the hall's lobby page, one round trip each in this order:
--   the player menu on Ann (all-user tab) asks both nobles records (63401, 63405): the player is
--   a commoner with potions, Ann a commoner; the confuse (63407) is refused (-5); the friend
--   request (2033) is taken (2034) and the friend list asked again holds Ann (2031, 2032)
--   the blacklist (2060) holds Foe; Bob asks for a couple (6501) and the answer carries the
--   question's fields (6504); the own application's result comes (6505; the profile requests
--   that follow it, 2000, are taken with the page's)
--   Bob asks to change the intimate ring to 9 (6507) and is refused (6510); the own ring change
--   (6511) succeeds
--   Bob invites the player to share a house (13002, answered 13003); he agrees to the player's
--   invitation (13001), whose yes asks to enter (13005); the house is not there (13006 -1)
--   the roommate posts (13013) hold the player's own post; a join is refused (13056 -1)

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.HALL_ENTER, MSG.EVENT_REQUEST, MSG.ITEM_LIST_MORE,
                     MSG.ITEM_LIST_NEXT, MSG.TASK_LIST_REQUEST, MSG.TASK_MARKS_REQUEST,
                     MSG.HOUSE_TASKS_REQUEST, MSG.HOUSE_TASK_STATES_REQUEST,
                     MSG.BABY_LIST_REQUEST, MSG.BABY_ITEMS_REQUEST, MSG.CHANNEL_USERS_REQUEST,
                     MSG.SERVER_CONFIG_REQUEST, MSG.SETTING_TEXTS_REQUEST, MSG.REWARD_CHECK,
                     MSG.ACT_PRIZE_REQUEST, MSG.ACTIVITY_FLAG_REQUEST, MSG.ACT_PROGRESS_REQUEST,
                     MSG.ACT_PLAY_COUNT_REQUEST, MSG.BLACKLIST_REQUEST, MSG.MAIL_LIST_REQUEST,
                     MSG.GARDEN_REQUEST, MSG.BADGE_REQUEST, MSG.ROOM_LIST_REQUEST,
                     MSG.HOUSE_INFO_REQUEST, MSG.PLAYER_INFO_REQUEST,
                     -- the hub of the lobby page's entry
                     MSG.ACTIVE_DEGREE_REQUEST, MSG.REFINE_INFO_REQUEST,
                     MSG.FLASH_SALE_PHASE_SEEN, MSG.FLASH_SALE_POLL}) do
  on(id, skip_rest)
end
-- The friend list whenever it is asked: empty until Ann is added.
local friends = {}
on(MSG.FRIEND_LIST_REQUEST, function(m)
  m:done()
  send(MSG.FRIEND_LIST, function(w)
    w:int(0):int(#friends)
    for _, name in ipairs(friends) do
      w:string(name):byte(0):byte(0):int(10)
    end
  end)
end)

expect(MSG.NOBLES_STATE_REQUEST, function(m) m:done() end)
expect(MSG.NOBLES_TARGET_REQUEST, function(m) m:string("nickname", "Ann") m:done() end)
send(MSG.NOBLES_STATE, {"int", 0, "int", 1, "int", 2, "int", 0, "int", 1, "int", 0, "int", 1,
                        "int", 1, "int", 0, "int", 0, "int", 0, "int", 0})
send(MSG.NOBLES_TARGET, {"int", 0, "int", 1, "int", 0, "int", 0})
expect(MSG.NOBLES_CONFUSE, function(m) m:string("nickname", "Ann") m:done() end)
send(MSG.NOBLES_CONFUSED, {"int", -5})
expect(MSG.FRIEND_ADD, function(m) m:string("name", "Ann") m:done() end)
friends[1] = "Ann"
send(MSG.FRIEND_ADDED, {"string", "Ann", "int", 0})

send(MSG.BLACKLIST, {"int", 0, "int", 1, "string", "Foe"})
send(MSG.COUPLE_APPLY_ASK, {"byte", 0, "int", 1, "string", "Bob", "byte", 3,
                            "string", gbk("一起跳舞")})
expect(MSG.COUPLE_APPLY_ANSWER, function(m)
  m:byte("accept", 1) m:string("applicant", "Bob") m:byte("ring", 3) m:byte("kind", 0)
  m:string("vow", gbk("一起跳舞")) m:done()
end)
send(MSG.COUPLE_APPLY_RESULT, {"byte", 1, "byte", 0, "int", 1, "string", "Bob"})
send(MSG.RING_CHANGE_ASK, {"int", 1, "byte", 1, "byte", 9})
expect(MSG.RING_CHANGE_ANSWER, function(m)
  m:byte("accept", 0) m:byte("ring", 9) m:byte("kind", 1) m:done()
end)
send(MSG.RING_CHANGE_RESULT, {"byte", 1, "byte", 1, "int", 1, "byte", 9})

send(MSG.COHABIT_INVITE, {"string", "Bob", "byte", 4})
expect(MSG.COHABIT_INVITE_ANSWER, function(m)
  m:byte("accept", 1) m:string("inviter", "Bob") m:byte("invitation", 4) m:done()
end)
send(MSG.COHABIT_INVITE_RESULT, {"int", 0, "string", "Bob"})
expect(MSG.COHABIT_ENTER, function(m) m:done() end)
send(MSG.COHABIT_HOUSE_READY, {"int", -1})
send(MSG.COHABIT_POSTS, function(w)
  w:int(2):byte(0)
  w:int(31):string("player"):byte(1):string(gbk("找室友")):string(gbk("爱跳舞的来"))
  w:int(32):string("Bob"):byte(0):string(gbk("同住")):string(gbk("安静"))
end)
send(MSG.COHABIT_JOINED, {"int", -1})
send(MSG.COHABIT_INVITE_SENT)
-- The session ends when the client leaves.
