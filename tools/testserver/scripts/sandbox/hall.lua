-- The sandbox's community hall: its entry and start-up requests, the channel's players (with a
-- visitor who comes and goes), the player's friends and what players ask of each other.

-- The community hall. Its entry (7589) is answered with the family items, which lets the
-- screen take input; the start-up requests are taken. The channel holds three players besides
-- the player, one of them a friend, and a second friend is away; a visitor comes by a few
-- seconds after the user list (params.visitor_ms) and leaves again.
on(MSG.HALL_ENTER, function(m)
  m:done()
  pace_unasked_in(nil)  -- sandbox.lua
  -- Two family items are open (their bubble shows on the square).
  send(MSG.FAMILY_ITEMS, {"int", 0, "int", 2, "int", 601, "int", 602})
  match_after_hall_entry()  -- sandbox/match_lobby.lua
  monster_after_hall_entry()  -- sandbox/monster.lua
end)
for _, id in ipairs({MSG.HOUSE_TASKS_REQUEST, MSG.HOUSE_TASK_STATES_REQUEST,
                     MSG.SETTING_TEXTS_REQUEST}) do
  on(id, function(m) m:done() end)
end
-- The players the player has blocked, in the order blocked; the hall's and the lobby's entry
-- ask for them (2059) and the server lists them (2060), so a block outlasts the screen.
local blocked = {}
local function blocked_at(name)
  for i, b in ipairs(blocked) do
    if b == name then return i end
  end
end
on(MSG.BLACKLIST_REQUEST, function(m)
  m:done()
  send(MSG.BLACKLIST, function(w)
    w:int(0):int(#blocked)
    for _, name in ipairs(blocked) do w:string(name) end
  end)
end)
-- Leaving the channel (1009) leaves a match room with it (sandbox/match_room.lua).
on(MSG.SERVER_LEAVE, function(m)
  m:done()
  if match_channel_left then match_channel_left() end
end)

-- A channel user: name, level, gender, device (1 keyboard, 0 dance mat), location (255 the
-- hall, else a room), badge, two role bytes, intimacy total, intimacy.
local function hall_user(w, name, level, gender, device, location, total)
  w:string(name):short(level):byte(gender):byte(device):byte(location):int(0)
  w:byte(0):byte(0):int(total):int(0)
end
local VISITOR_MS = tonumber(params.visitor_ms) or 6000
local visitor_scheduled = VISITOR_MS <= 0
on(MSG.CHANNEL_USERS_REQUEST, function(m)
  m:done()
  send(MSG.CHANNEL_USERS, function(w)
    w:int(4):byte(0)
    hall_user(w, PROFILE_NICKNAME, PROFILE_LEVEL, PROFILE_GENDER, PLAYER_DEVICE, 255, 320)
    hall_user(w, gbk("小白"), SAMPLE_LEVELS[gbk("小白")], 0, 1, 255, 1200)
    hall_user(w, gbk("小蓝"), SAMPLE_LEVELS[gbk("小蓝")], 1, 0, 7, 60)
    hall_user(w, gbk("阿星"), SAMPLE_LEVELS[gbk("阿星")], 1, 1, 255, 3500)
  end)
  if not visitor_scheduled then
    visitor_scheduled = true
    after(VISITOR_MS, function()
      send(MSG.CHANNEL_USER_ENTER, {"string", gbk("路人甲"), "word", 12, "byte", 0, "byte", 1,
                                    "dword", 0, "int", 0, "byte", 0, "byte", 0, "int", 0})
    end)
    after(VISITOR_MS + 14000, function()
      send(MSG.CHANNEL_USER_LEAVE, {"string", gbk("路人甲")})
    end)
  end
end)
-- The player's friends with their intimacy; a friend request the sandbox takes joins them.
local friends = {{gbk("小白"), 2999}, {gbk("远方"), 40}}
on(MSG.FRIEND_LIST_REQUEST, function(m)
  m:done()
  send(MSG.FRIEND_LIST, function(w)
    w:int(0):int(#friends)
    for _, f in ipairs(friends) do
      w:string(f[1]):byte(0):byte(0):int(f[2])
    end
  end)
end)

-- The player information panel on a listed player: 小白's panel has a background of its own
-- (12), the others the default one; the bag's notice and the achievements are taken, the
-- partner's record is taken (the emblems answer their own request); the student list holds two
-- students and the monster book answers empty.
on(MSG.PANEL_BACKGROUND_REQUEST, function(m)
  local name = m:string("nickname")
  m:done()
  send(MSG.PANEL_BACKGROUND, {"int", name == gbk("小白") and 12 or 0})
end)
-- The bag's discount, which the mall's list purchases take (sandbox/shop.lua).
BAG_PERCENT, BAG_THRESHOLD = 90, 1000
on(MSG.BAG_BULLETIN_REQUEST, function(m)
  m:done()
  send(MSG.BAG_BULLETIN, {"byte", BAG_PERCENT, "int", BAG_THRESHOLD,
                          "string", gbk("本周购买满1000M九折")})
end)
-- Friend requests from the hall's and the lobby's dialogs are taken; the hall then asks for the
-- friend list again. A blacklisting is kept for the blacklist the entries ask for (2060).
on(MSG.FRIEND_ADD, function(m)
  local name = m:string("name")
  m:done()
  local known = false
  for _, f in ipairs(friends) do
    known = known or f[1] == name
  end
  if not known then
    friends[#friends + 1] = {name, 0}
  end
  room_friend_added(name)  -- sandbox/room.lua: the room's intimacies name the friend
  send(MSG.FRIEND_ADDED, {"string", name, "int", 0})
end)
on(MSG.BLACKLIST_ADD, function(m)
  local name = m:string("name")
  m:done()
  if PROFILE_SPOUSE ~= "" and name == PROFILE_SPOUSE then
    send(MSG.BLACKLIST_ADDED, {"int", -1})  -- a marriage partner is never blocked
    return
  end
  if blocked_at(name) == nil then blocked[#blocked + 1] = name end
  send(MSG.BLACKLIST_ADDED, {"int", 0, "string", name})
end)
-- An invitation from the room: 小蓝 is below level 10 in the sandbox's story and refuses.
on(MSG.ROOM_INVITE_SEND, function(m)
  local name = m:string("name")
  m:done()
  if name == gbk("小蓝") then
    send(MSG.ROOM_INVITE_RESULT, {"int", -1})
  end
end)
-- A while into the session, a sample player adds the player as a friend.
local FRIEND_ADDED_BY_MS = tonumber(params.friend_added_ms) or 12000
if FRIEND_ADDED_BY_MS > 0 then
  after(FRIEND_ADDED_BY_MS, function()
    send(MSG.FRIEND_ADDED_BY, {"string", gbk("阿星")})
  end)
end

-- Players acting on each other from the hall's player menu. The nobles game: the player is a
-- commoner with potions of both kinds, 阿星 a commoner who can be confused and 小蓝 a servant who
-- can be rescued, and both actions succeed. Friend and blacklist removals and the promoter
-- requests are taken; the shared house is not ready (-1, "没有爱的小屋"). A minute and a
-- half in (params.relations_ms; 0 never) a sample promoter invites the player as a student, and
-- a minute later another player asks the player to be a couple; their answers are taken.
on(MSG.NOBLES_TARGET_REQUEST, function(m)
  local name = m:string("nickname")
  m:done()
  local role = name == gbk("阿星") and 1 or name == gbk("小蓝") and 3 or 2
  send(MSG.NOBLES_TARGET, {"int", 0, "int", role, "int", 0, "int", 0})
end)
on(MSG.NOBLES_CONFUSE, function(m) m:string("nickname") m:done() send(MSG.NOBLES_CONFUSED, {"int", 0}) end)
on(MSG.NOBLES_RESCUE, function(m) m:string("nickname") m:done() send(MSG.NOBLES_RESCUE_DONE, {"int", 0}) end)
on(MSG.FRIEND_REMOVE, function(m)
  local name = m:string("nickname")
  m:done()
  for i, f in ipairs(friends) do
    if f[1] == name then
      table.remove(friends, i)
      break
    end
  end
  send(MSG.FRIEND_REMOVED, {"string", name, "int", 0})
end)
on(MSG.BLACKLIST_REMOVE, function(m)
  local name = m:string("nickname")
  m:done()
  local at = blocked_at(name)
  if at ~= nil then table.remove(blocked, at) end
  send(MSG.BLACKLIST_REMOVED, {"string", name, "int", 0})
end)
on(MSG.PROMOTER_INVITE_ANSWER, function(m)
  m:byte("refused") m:string("promoter") m:int("value") m:done()
  send(MSG.PROMOTER_ANSWER_SENT)
end)
-- The lobbies' answer (accept, applicant, ring, kind, vow) and the mailbox's two forms are all
-- taken.
on(MSG.COUPLE_APPLY_ANSWER, function(m) m:bytes(m:left()) m:done() end)
on(MSG.COHABIT_ENTER, function(m)
  m:done()
  if not shared_house_enter() then  -- sandbox/house.lua
    send(MSG.COHABIT_HOUSE_READY, {"int", -1})
  end
end)
-- The hall asks this after the house description when it comes from the server selection:
-- the roommate board's posts come back (13013), which "Createhouse"'s board shows. The board
-- keeps three posts of others and the player's own once posted; a post is read (13014), posted
-- (13016, one a player) and edited (13018). An invitation to share a house (13000) is refused.
local board = {
  {id = 41, name = gbk("小白"), male = 0, date = calendar_day(-2, true), title = gbk("找一起跳舞的室友"),
   text = gbk("喜欢跳舞，作息规律，想找一位同屋伙伴。")},
  {id = 42, name = gbk("阿星"), male = 1, date = calendar_day(-1, true), title = gbk("求同住爱的小屋"),
   text = gbk("晚上常在线，会做饭。")},
  {id = 43, name = gbk("远方"), male = 0, date = calendar_day(0, true), title = gbk("周末在线"),
   text = gbk("周末一起布置小屋吧！")},
}
local own_post = nil
local function board_post(id)
  for _, post in ipairs(board) do
    if post.id == id then return post end
  end
end
on(MSG.COHABIT_ROOM_REQUEST, function(m)
  m:done()
  send(MSG.COHABIT_POSTS, function(w)
    w:int(#board):byte(0)
    for _, post in ipairs(board) do
      w:int(post.id):string(post.name):byte(post.male):string(post.date):string(post.title)
    end
  end)
end)
on(MSG.ROOMMATE_POST_TEXT_REQUEST, function(m)
  local post = board_post(m:int("post"))
  m:done()
  if post then
    send(MSG.ROOMMATE_POST_TEXT, function(w) w:int(0):string(post.text) end)
  else
    send(MSG.ROOMMATE_POST_TEXT, {"int", -1})
  end
end)
on(MSG.ROOMMATE_POST_CREATE, function(m)
  local title, text = m:string("title"), m:string("content")
  m:done()
  if own_post then
    send(MSG.ROOMMATE_POST_CREATED, {"int", 1})
    return
  end
  own_post = {id = 50, name = PROFILE_NICKNAME, male = PROFILE_GENDER, date = calendar_day(0, true),
              title = title, text = text}
  board[#board + 1] = own_post
  send(MSG.ROOMMATE_POST_CREATED, {"int", 0, "int", own_post.id, "string", own_post.date,
                                   "string", title})
end)
on(MSG.ROOMMATE_POST_EDIT, function(m)
  local title, text = m:string("title"), m:string("content")
  m:done()
  if not own_post then
    send(MSG.ROOMMATE_POST_EDITED, {"int", -1})
    return
  end
  own_post.title, own_post.text = title, text
  send(MSG.ROOMMATE_POST_EDITED, {"int", 0, "int", own_post.id, "string", own_post.date,
                                  "string", title})
end)
on(MSG.COHABIT_INVITE_SEND, function(m)
  local nick = m:string("nick")
  m:byte("type")
  m:done()
  send(MSG.COHABIT_INVITE_RESULT, {"int", 1, "string", nick})
end)
local RELATIONS_MS = tonumber(params.relations_ms) or 90000
if RELATIONS_MS > 0 then
  after(RELATIONS_MS, function()
    unasked(function() send(MSG.PROMOTER_INVITE, {"string", gbk("小林"), "int", 7}) end)
  end)
  after(RELATIONS_MS + 60000, function()
    unasked(function()
      send(MSG.COUPLE_APPLY_ASK, {"byte", 0, "int", 1, "string", gbk("阿星"), "byte", 3,
                                  "string", gbk("愿意和我一起跳每一支舞吗？")})
    end)
  end)
end
-- The lobby page about the player. The reward check (2073) finds a level reward, which the
-- next item list shows before the mail prompt (not with params.level_reward = "0" or without
-- notices). The daily tasks are three (the first offered, the second open until a song ends, the
-- third done); the boss button's query (2167) is answered with the boss's state, an hour and a
-- bit away; the partner pet comes back from its outing three minutes in (params.outing_ms) with two
-- biscuits and 150 coins, loot the pet's table names, and the settings texts are two lines of
-- the hall.
on(MSG.REWARD_CHECK, function(m)
  m:done()
  if params.level_reward ~= "0" and params.notices ~= "0" then
    send(MSG.LEVEL_PRIZE, {"int", 12})
  end
end)
on(MSG.TASK_LIST_REQUEST, function(m)
  m:done()
  send(MSG.TASK_LIST, {"int", 5, "int", 117, "int", 402, "byte", 1})
end)
-- The accepted tasks in the order taken, with their progress (0 open, 1 finished, 2 handed in):
-- 117 is open, and the player's next song finishes it (the server says so at once, 12110);
-- 402 has been handed in; 5 waits on its marker.
local accepted_tasks = {{117, 0}, {402, 2}}
local function send_mission_states()
  send(MSG.MISSION_STATES, function(w)
    w:byte(#accepted_tasks)
    for _, task in ipairs(accepted_tasks) do w:int(task[1]):byte(task[2]) end
  end)
end
local function accepted_task(id)
  for _, task in ipairs(accepted_tasks) do
    if task[1] == id then return task end
  end
end
on(MSG.TASK_MARKS_REQUEST, function(m)
  m:done()
  send_mission_states()
end)
-- A task the song finished is told by itself (12110); the marks' list says so from then on.
function finish_open_task()
  local task = accepted_task(117)
  if task[2] == 0 then
    task[2] = 1
    send(MSG.MISSION_DONE, {"int", 117})
  end
end
-- The daily task dialog's accept (sandbox/daily.lua): a task not yet taken is taken, open.
function accept_daily_task(id)
  if accepted_task(id) ~= nil then return 1 end
  accepted_tasks[#accepted_tasks + 1] = {id, 0}
  return 0
end
local OUTING_MS = tonumber(params.outing_ms) or 180000
if OUTING_MS > 0 and params.notices ~= "0" then
  after(OUTING_MS, function()
    unasked(function()
      send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 2, "int", 1090000, "int", 1090002,
                                "int", 150})
    end)
  end)
end
