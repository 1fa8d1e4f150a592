-- Promoters and students in the hall's lobby page, in this order:
--   Lin, a promoter, invites the player (4504, value 7); the player says no (4505 refused 1)
--   and the server passes it on (4506)
--   the player menu on Boss, a promoter (its nobles requests taken): the player applies
--   (4512), the application goes out (4513 0) and Boss accepts (4517 refused 0, code 0)
--   Kid applies to the player (4514); the player says yes (4515 refused 0), passed on (4516)
--   the recruited Kid's answer is code 3, "not in the same channel" (4507)
--   Boss's flags change: a student now, no longer a promoter (4528)

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.HALL_ENTER, MSG.EVENT_REQUEST, MSG.ITEM_LIST_MORE,
                     MSG.ITEM_LIST_NEXT, MSG.TASK_LIST_REQUEST, MSG.TASK_MARKS_REQUEST,
                     MSG.HOUSE_TASKS_REQUEST, MSG.HOUSE_TASK_STATES_REQUEST,
                     MSG.BABY_LIST_REQUEST, MSG.BABY_ITEMS_REQUEST, MSG.CHANNEL_USERS_REQUEST,
                     MSG.FRIEND_LIST_REQUEST, MSG.SERVER_CONFIG_REQUEST,
                     MSG.SETTING_TEXTS_REQUEST, MSG.REWARD_CHECK, MSG.ACT_PRIZE_REQUEST,
                     MSG.ACTIVITY_FLAG_REQUEST, MSG.ACT_PROGRESS_REQUEST, MSG.ACT_PLAY_COUNT_REQUEST,
                     MSG.BLACKLIST_REQUEST, MSG.MAIL_LIST_REQUEST, MSG.GARDEN_REQUEST,
                     MSG.BADGE_REQUEST, MSG.ROOM_LIST_REQUEST, MSG.NOBLES_STATE_REQUEST, MSG.PLAYER_INFO_REQUEST,
                     MSG.HOUSE_INFO_REQUEST,
                     MSG.NOBLES_TARGET_REQUEST,
                     -- the hub of the lobby page's entry
                     MSG.ACTIVE_DEGREE_REQUEST, MSG.REFINE_INFO_REQUEST,
                     MSG.FLASH_SALE_PHASE_SEEN, MSG.FLASH_SALE_POLL}) do
  on(id, skip_rest)
end

send(MSG.PROMOTER_INVITE, {"string", "Lin", "int", 7})
expect(MSG.PROMOTER_INVITE_ANSWER, function(m)
  m:byte("refused", 1) m:string("promoter", "Lin") m:int("value", 7) m:done()
end)
send(MSG.PROMOTER_ANSWER_SENT)

expect(MSG.STUDENT_APPLY, function(m) m:string("promoter", "Boss") m:done() end)
send(MSG.STUDENT_APPLIED, {"int", 0})
send(MSG.STUDENT_APPLY_RESULT, {"string", "Boss", "byte", 0, "byte", 0})

send(MSG.STUDENT_APPLY_ASK, {"string", "Kid"})
expect(MSG.STUDENT_APPLY_ANSWER, function(m)
  m:byte("refused", 0) m:string("applicant", "Kid") m:done()
end)
send(MSG.STUDENT_ANSWER_SENT)
send(MSG.STUDENT_ENLIST_RESULT, {"string", "Kid", "byte", 0, "byte", 3})
send(MSG.PROMOTER_FLAGS, {"string", "Boss", "byte", 1, "byte", 0})
-- The session ends when the client leaves.
