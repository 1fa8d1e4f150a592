-- The community hall's lobby page and its rooms. The hall's start-up requests are taken
-- whenever they come; the room list answers the page's request; then one flow, by params.case:
--   create   the create request (2004) and its reply: the creator sits in seat 0 as master
--   join     a join (3002) of room 3, answered with the room: Ann in seat 0 as master, the
--            player in seat 1
--   full     a join of room 2 refused: the room is full (-2)
--   password a join of locked room 5 with "abc": the wrong password (-3)
--   quick    a quick join over every waiting room: room 3 is full (-2), room 8 is playing by
--            now (-4), room 1 takes the player
--   invite   Ann invites the player to room 3; the answer joins it as an invited player

local case = params.case or "join"

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.HALL_ENTER, MSG.EVENT_REQUEST, MSG.PLAYER_INFO_REQUEST,
                     MSG.ITEM_LIST_MORE, MSG.ITEM_LIST_NEXT, MSG.TASK_LIST_REQUEST,
                     MSG.TASK_MARKS_REQUEST, MSG.HOUSE_TASKS_REQUEST,
                     MSG.HOUSE_TASK_STATES_REQUEST, MSG.BABY_LIST_REQUEST,
                     MSG.BABY_ITEMS_REQUEST, MSG.CHANNEL_USERS_REQUEST,
                     MSG.FRIEND_LIST_REQUEST, MSG.SERVER_CONFIG_REQUEST,
                     MSG.SETTING_TEXTS_REQUEST, MSG.REWARD_CHECK, MSG.ACT_PRIZE_REQUEST,
                     MSG.ACTIVITY_FLAG_REQUEST, MSG.ACT_PROGRESS_REQUEST, MSG.ACT_PLAY_COUNT_REQUEST,
                     MSG.BLACKLIST_REQUEST, MSG.MAIL_LIST_REQUEST, MSG.GARDEN_REQUEST,
                     MSG.ROOM_ENTER_DONE, MSG.BADGE_REQUEST,
                     -- the hub of the lobby page's entry
                     MSG.ACTIVE_DEGREE_REQUEST, MSG.REFINE_INFO_REQUEST,
                     MSG.FLASH_SALE_PHASE_SEEN, MSG.FLASH_SALE_POLL}) do
  on(id, skip_rest)
end
-- The player has no shared house (asked by the hall and by the create dialog).
on(MSG.HOUSE_INFO_REQUEST, function(m)
  m:done()
  send(MSG.HOUSE_DESCRIPTION, {"int", 0, "byte", 0})
end)

-- The entry reply of a room the player joins: Ann in seat 0 as master, the player in seat 1.
local function enter_room(number, name)
  send(MSG.ROOM_ENTER_REPLY, function(w)
    w:int(0)
    room_block(w, number, 1, name)
    w:byte(1):int(0):int(0):int(0):byte(0)
    room_seats(w, {[0] = {"Ann", 0, 1}, [1] = {"player", 1, 2}})
  end)
end

-- The page's list, in two parts: a diamond room, a type-100 room, an open one, a full one, a
-- locked one and one playing.
expect(MSG.ROOM_LIST_REQUEST, function(m) m:done() end)
send(MSG.ROOM_LIST, function(w)
  w:int(2):byte(1)
  hall_room_record(w, 1, 1, gbk("沙盒舞台"), 0, 0, 0, 1, 0)
  hall_room_record(w, 2, 1, gbk("满员舞台"), 0, 0, 0, 6, 3)
end)
send(MSG.ROOM_LIST, function(w)
  w:int(4):byte(0)
  hall_room_record(w, 3, 1, gbk("钻石舞台"), 2, 9, 0, 2, 1)
  hall_room_record(w, 5, 1, gbk("上锁的舞台"), 0, 0, 1, 1, 1)
  hall_room_record(w, 7, 2, gbk("正在跳舞"), 0, 0, 0, 4, 2)
  hall_room_record(w, 8, 1, gbk("百人舞台"), 100, 4, 0, 3, 1)
end)
send(MSG.ITEM_LIST_APPEND, {"int", 0, "byte", 0, "int", 0})

local function expect_join(room, password, invited)
  local join = expect(MSG.ROOM_JOIN)
  join:byte("room", room)
  join:string("password", password)
  join:byte("invited", invited or 0)
  join:done()
end

if case == "create" then
  local create = expect(MSG.ROOM_CREATE)
  create:string("name", gbk("我的舞台"))
  create:string("password", "")
  create:byte("mode", 0)
  create:byte("house", 0)
  create:done()
  send(MSG.ROOM_CREATE_REPLY, function(w)
    w:int(0)
    room_block(w, 9, 0, gbk("我的舞台"))
    room_position(w, 3)
    w:byte(0)                   -- not a house room
    w:int(0)                    -- an empty six-slot list
    w:int(0):int(0):int(0):int(0):byte(0):byte(0):byte(0)
  end)
  expect(MSG.ROOM_RINGS_REQUEST, function(m) m:int("first", 0) m:int("second", 0) m:done() end)
elseif case == "join" then
  expect_join(3, "")
  enter_room(3, gbk("钻石舞台"))
elseif case == "full" then
  expect_join(2, "")
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -2})
elseif case == "password" then
  expect_join(5, "abc")
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -3})
elseif case == "quick" then
  expect_join(3, "")
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -2})
  expect_join(8, "")
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -4})
  expect_join(1, "")
  enter_room(1, gbk("沙盒舞台"))
elseif case == "invite" then
  send(MSG.ROOM_INVITE, {"string", "Ann", "byte", 3, "byte", 1})
  expect_join(3, "", 1)
  enter_room(3, gbk("钻石舞台"))
end
-- The session ends when the client leaves.
