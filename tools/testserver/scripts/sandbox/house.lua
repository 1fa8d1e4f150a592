-- The sandbox's shared house room (room 8, scene 40) beyond its garden: the sofa and the bed
-- seat the player at their first free place (4123 answered by 4124; rising, 4125, frees it);
-- once in, the player holds a baby (3062), the resident 小美 brings hers, and a while later the
-- player's baby is tired once (11507), 小美's baby plays (3061), her fairy turns angel (56017),
-- she changes suit (3055) and her pet's mood (3033), and the day's house tasks come and move on
-- (13032, 13034). The house's couple photo, on the sign over its door, shows a man and 小美 side
-- by side in their own looks, turned a little towards each other.

local HOUSE_NEWS_MS = tonumber(params.house_news) or 8000
local SOFA_PLACE, BED_PLACE = 3, 0
local house_news_armed = false
local NO_ITEM = 2147483647

-- The photo block of the room entry's house part: places and views (yaw, pitch, zoom) of the
-- host and the partner, their motion flags and poses (motion category 79), the photo's value,
-- the first ten worn items of each (none: their own looks) and their bodies (gender, class,
-- skin).
function house_photo(w)
  w:byte(1)
  local taken = photo_booth_photo ~= nil and photo_booth_photo()
  if taken then
    w:bytes(taken)  -- the photo the residents took in the booth (sandbox/photo_booth.lua)
    return
  end
  w:float(-24):float(-6):float(0):float(24):float(-6):float(0)
  w:float(20):float(0):float(0.85):float(-20):float(0):float(0.85)
  w:byte(0):byte(0):int(0):int(1):int(0)
  for _ = 1, 20 do w:int(NO_ITEM) end
  w:byte(1):byte(1):byte(1):byte(0):byte(1):byte(1)
end

on(MSG.ROOM_FURNITURE_SIT, function(m)
  local kind = m:int("kind")
  m:done()
  if current_room == nil or current_room.house == nil then
    send(MSG.ROOM_FURNITURE_ACK, {"int", -1})
    return
  end
  log(kind == 1 and "sofa" or "bed")
  send(MSG.ROOM_FURNITURE_ACK, {"int", 0, "byte", kind == 1 and SOFA_PLACE or BED_PLACE})
end)
on(MSG.ROOM_FURNITURE_LEAVE, function(m) m:done() end)

local function seat_baby(seat, id, name, kind)
  send(MSG.SEAT_BABY, {"byte", seat, "int", id, "string", name, "int", kind, "byte", 1,
                       "short", 120, "byte", 60, "byte", 70})
end

-- Called by the room entry once the client is in a house room.
function house_room_entered()
  seat_baby(1, 501, gbk("豆豆"), 1100000)
  seat_baby(0, 502, gbk("朵朵"), 1100001)
  send(MSG.HOUSE_TASKS, {"int", 501, "int", 601, "int", 701})
  send(MSG.HOUSE_TASK_STATES, {"byte", 3, "int", 501, "byte", 255, "int", 601, "byte", 255,
                               "int", 701, "byte", 255})
  if house_news_armed or HOUSE_NEWS_MS <= 0 then
    return
  end
  house_news_armed = true
  after(HOUSE_NEWS_MS, function()
    send(MSG.BABY_STATUS, {"short", 130, "byte", 30, "byte", 60, "byte", 1})
    send(MSG.SEAT_BABY_STATUS, {"byte", 0, "byte", 90, "byte", 80})
    send(MSG.SEAT_FAIRY_STATE, {"byte", 0, "byte", 12})
    send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", 501, "byte", 0})
  end)
  after(HOUSE_NEWS_MS + 4000, function()
    send(MSG.SEAT_SUIT, {"byte", 0, "int", 900120})
    -- a hungry pet: its expression plays over it
    send(MSG.SEAT_PET_MOOD, {"byte", 0, "short", 90, "short", 20})
    send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", 501, "byte", 1})
  end)
end

-- The account "house" has a shared house of its own: the hall's house page finds it in its
-- description (13021: house 77 in 星光岛, a villa, with 小美 as the other resident), and
-- "进入同居" (the hall's "Intohouse") gives the description again and the
-- house itself (13006: level 2, scene 40, 小美 as resident 1), and the client enters it. The
-- house's entry asks for the item show (answered by the room's handler above with nothing to
-- show), and its leave (13022) is taken; every other account has no shared house (-1). The
-- house's pots and its garden round are the garden's (sandbox/garden.lua).
-- The account "newhouse" has the same house, newly moved into: it is in the guide chain. Each
-- description (which ends the client's chain) is followed by the guide task it is at (13032
-- naming task 1, 2 or 3, with its state by 13034 once it has moved on), so the house opens the
-- task dialog on entry; the chain's steps are taken further below.
local guide = {task = 1, state = 255}
local function send_guide_task()
  if PROFILE_NICKNAME ~= "newhouse" or guide.task > 3 then
    return
  end
  send(MSG.HOUSE_TASKS, {"int", guide.task, "int", 0, "int", 0})
  if guide.state ~= 255 then
    send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", guide.task, "byte", guide.state})
  end
end
function shared_house_description()
  if PROFILE_NICKNAME ~= "house" and PROFILE_NICKNAME ~= "newhouse" then
    return false
  end
  send(MSG.HOUSE_DESCRIPTION, function(w)
    w:int(77):byte(3):byte(2):string("2026-12-15"):string(""):string(gbk("小美")):byte(0):int(3)
    if photo_booth_photo ~= nil and photo_booth_photo() then
      house_photo(w)  -- the photo the residents took in the booth
    else
      w:byte(0)  -- no photo
    end
  end)
  send_guide_task()
  return true
end
function shared_house_enter()
  if not shared_house_description() then
    return false
  end
  send(MSG.COHABIT_HOUSE_READY, function(w)
    w:int(0):byte(1):string(gbk("我们的小屋")):byte(2):byte(0):int(400102):int(400202)
    w:byte(0):byte(1):byte(1)  -- the player is resident 0; resident 1 follows
    house_resident(w, gbk("小美"), 0)
    garden_pots(w)  -- the garden's pots (sandbox/garden.lua)
  end)
  garden_shared_house_entered()
  shared_house_items_and_tasks()
  return true
end
-- The shared house's social life (params.house_social_ms after the entry; 0 never), spread over
-- two minutes as a real server's pushes are: 小美 is added as a friend, 阿明 invites the player onto stage 3, 小美 asks for close-friend ring 6 and
-- then to become close friends, her pet's mood, her baby, her angel fairy and an emote follow,
-- and the player's pet comes home from its outing with a coin bag. Dissolving the house (13008,
-- after the password when one is set) and withdrawing that (13010) are both accepted.
local HOUSE_SOCIAL_MS = tonumber(params.house_social_ms) or 20000
local house_social_armed = false

local function shared_house_social()
  if house_social_armed or HOUSE_SOCIAL_MS <= 0 then
    return
  end
  house_social_armed = true
  local girl = gbk("小美")
  -- Each says something to the player, so each waits its turn (unasked, sandbox.lua).
  after(HOUSE_SOCIAL_MS, function()
    unasked(function() send(MSG.FRIEND_ADDED, {"string", girl, "int", 0}) end)
  end)
  after(HOUSE_SOCIAL_MS + 30000, function()
    unasked(function() send(MSG.ROOM_INVITE, {"string", gbk("阿明"), "byte", 3, "byte", 0}) end)
  end)
  after(HOUSE_SOCIAL_MS + 60000, function()
    unasked(function() send(MSG.RING_CHANGE_ASK, {"int", 1, "byte", 1, "byte", 6}) end)
  end)
  after(HOUSE_SOCIAL_MS + 90000, function()
    unasked(function()
      send(MSG.COUPLE_APPLY_ASK, {"byte", 1, "int", 1, "string", girl, "byte", 6,
                                  "string", gbk("一起跳舞吧")})
    end)
  end)
  after(HOUSE_SOCIAL_MS + 100000, function()
    send(MSG.HOUSE_PET_VALUES, {"byte", 1, "short", 80, "short", 60})
    send(MSG.HOUSE_RESIDENT_BABY, {"byte", 1, "int", 503, "string", gbk("朵朵"), "int", 1100001,
                                   "byte", 1, "short", 120, "byte", 60, "byte", 70})
    send(MSG.SEAT_FAIRY_STATE, {"byte", 1, "byte", 12})
    send(MSG.HOUSE_EMOTE, {"byte", 1, "byte", 3})
  end)
  after(HOUSE_SOCIAL_MS + 120000, function()
    unasked(function()
      send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 1, "int", 1090001, "int", 150})
    end)
  end)
end

on(MSG.HOUSE_DISSOLVE, function(m)
  m:done()
  log("house dissolve asked")
  send(MSG.HOUSE_DISSOLVE_REPLY, {"int", 0})
end)
on(MSG.HOUSE_DISSOLVE_CANCEL, function(m)
  m:done()
  send(MSG.HOUSE_DISSOLVE_CANCEL_REPLY, {"int", 0})
end)

-- A call to the resident (params.house_call_ms after the entry; 0, the default, never), as a
-- player's call card sends it to whoever it names.
local HOUSE_CALL_MS = tonumber(params.house_call_ms) or 0
local house_call_armed = false
local function shared_house_call()
  if house_call_armed or HOUSE_CALL_MS <= 0 then
    return
  end
  house_call_armed = true
  after(HOUSE_CALL_MS, function()
    send(MSG.CALL, {"int", 0, "string", gbk("小白"), "string", PROFILE_NICKNAME, "byte", 1,
                    "byte", 0, "string", gbk("一起跳舞吧")})
  end)
end

local shared_house_enter_ready = shared_house_enter
function shared_house_enter()
  if not shared_house_enter_ready() then
    return false
  end
  pace_unasked_in("house")
  shared_house_social()
  shared_house_call()
  return true
end

-- Inside the shared house 小美 lives her own life (params.house_partner: ms between her
-- moves, 0 still): she walks between a few places (13026), sits on the sofa now and then and
-- stands up again (13079, 13080) and once invites the player to 贴面舞步 (2131); the player's
-- sofa and bed (13075) seat him on their first place (13076), his rising (13077) is taken
-- (13078), and his own invitation of 小美 (2128) is accepted and played (2129, 2132).
local HOUSE_PARTNER_MS = tonumber(params.house_partner) or 5000
local partner_walk = {{-60, 1, 1}, {-60, 1, -40}, {20, 1, -40}, {20, 1, 1}}
local partner_timer = nil

function shared_house_partner()
  return partner_timer ~= nil and gbk("小美") or nil
end

local function partner_lives()
  if HOUSE_PARTNER_MS <= 0 or partner_timer ~= nil then
    return
  end
  local step = 0
  partner_timer = every(HOUSE_PARTNER_MS, function()
    step = step + 1
    if step % 6 == 5 then
      send(MSG.HOUSE_SEATED, {"string", gbk("小美"), "byte", 4})
      return
    elseif step % 6 == 0 then
      send(MSG.HOUSE_STOOD_UP, {"string", gbk("小美")})
      return
    end
    local at = partner_walk[step % #partner_walk + 1]
    send(MSG.HOUSE_RESIDENT_MOVE, {"byte", 1, "byte", step % 4, "byte", 1,
                                   "float", at[1], "float", at[2], "float", at[3]})
    if step == 3 then
      unasked(function()
        send(MSG.INTER_MOTION_ASK, {"string", gbk("小美"), "byte", 1, "int", 101181, "byte", 1})
      end)
    end
  end)
end

-- 小美 wears three badges over her head (13081: places 1 to 3 hold the head effects 1, 2 and
-- 3 of HeadEffort.txt), and she steps to the player's side to show them (13026, standing). The
-- player wears a badge too, but two dolls from his badge book (14001, the worn ones by 14004)
-- stand over his head in its place. All of it comes once an entry, when the house first asks
-- for its item show (14007, sandbox/room.lua): the house runs by then, and a house still
-- loading would drop it.
local partner_badges_due = false
function shared_house_item_show_asked()
  if not partner_badges_due then
    return
  end
  partner_badges_due = false
  send(MSG.BADGE_LIST, function(w) w:int(0):string(PROFILE_NICKNAME):byte(0):int(0) end)
  send(MSG.WORN_BADGES, function(w)
    w:string(PROFILE_NICKNAME):byte(0):int(2)
    w:int(100310):int(1):byte(1):int(1)
    w:int(100311):int(1):byte(1):int(1)
  end)
  send(MSG.HOUSE_RESIDENT_BADGES, function(w)
    w:byte(0):int(1):int(4):string(gbk("同居之冠")):byte(1)
  end)
  send(MSG.HOUSE_RESIDENT_MOVE, {"byte", 1, "byte", 2, "byte", 0,
                                 "float", -90, "float", 1, "float", -25})
  send(MSG.HOUSE_RESIDENT_BADGES, function(w)
    w:byte(1):int(3)
    w:int(1):string(gbk("舞林新秀")):byte(1)
    w:int(2):string(gbk("闪耀之星")):byte(2)
    w:int(3):string(gbk("甜蜜同居")):byte(3)
  end)
end

local house_enter = shared_house_enter
function shared_house_enter()
  if not house_enter() then
    return false
  end
  partner_lives()
  if photo_booth_entered ~= nil then
    photo_booth_entered()
  end
  partner_badges_due = true
  return true
end
on(MSG.HOUSE_LEAVE, function(m)
  m:done()
  pace_unasked_in(nil)
  if photo_booth_left ~= nil then
    photo_booth_left()
  end
  if partner_timer ~= nil then
    cancel(partner_timer)
    partner_timer = nil
  end
  send(MSG.HOUSE_LEAVE_REPLY, {"int", 0})
end)
on(MSG.HOUSE_SIT, function(m)
  local place = m:int("place")
  m:done()
  send(MSG.HOUSE_SEAT_REPLY, {"int", 0, "byte", place == 1 and 3 or 0})
end)
on(MSG.HOUSE_STAND_UP, function(m) m:done() send(MSG.HOUSE_STAND_UP_REPLY, {"int", 0}) end)
on(MSG.HOUSE_MOVE, function(m) m:done() end)

-- Inside the shared house: 小美 shows an item over her head (a heart of six frames), a while
-- later she changes her outfit (13057), and the task board holds the day's three tasks (501
-- offered, 601 done and waiting to be handed in, 701 under way). The task dialog (the board, or
-- a house button) accepts 501 and hands in 601; the server agrees and says the new states.
-- params.house_items (ms, 0 none) is when the item show comes; with 0 the house stays as it was
-- entered: no tasks, show or outfit.
local HOUSE_ITEMS_MS = tonumber(params.house_items) or 2500
local house_tasks = {[501] = 255, [601] = 1, [701] = 0}
local function send_house_task_states()
  send(MSG.HOUSE_TASK_STATES, {"byte", 3, "int", 501, "byte", house_tasks[501],
                               "int", 601, "byte", house_tasks[601],
                               "int", 701, "byte", house_tasks[701]})
end
function shared_house_items_and_tasks()
  if HOUSE_ITEMS_MS <= 0 then
    return
  end
  send(MSG.HOUSE_TASKS, {"int", 501, "int", 601, "int", 701})
  send_house_task_states()
  after(HOUSE_ITEMS_MS, function()
    send(MSG.ITEM_SHOW, {"byte", 1, "byte", 1, "int", 101314})
  end)
  after(HOUSE_ITEMS_MS + 3500, function()
    send(MSG.HOUSE_RESIDENT_DRESS, function(w)
      w:byte(1):byte(3):byte(1):int(900008):int(900009):int(900010):int(900012)
      w:int(3):int(1101):int(1201):int(17380)  -- bob, a dress and wings
    end)
  end)
end
local function task_answer(reply, state)
  return function(m)
    local code = m:int("task")
    m:done()
    if house_tasks[code] == nil then
      send(reply, {"int", 1})
      return
    end
    house_tasks[code] = state
    send(reply, {"int", 0})
    send_house_task_states()
  end
end
on(MSG.HOUSE_TASK_ACCEPT, task_answer(MSG.HOUSE_TASK_ACCEPT_REPLY, 0))
on(MSG.HOUSE_TASK_HAND_IN, task_answer(MSG.HOUSE_TASK_HAND_IN_REPLY, 2))
-- The guide chain: the sandbox agrees to each step, finds an accepted task done three seconds
-- later (13061, and 13034 for the task board's mark) and, once a task is handed in, holds the
-- next as the client does (after the third the chain is over).
on(MSG.HOUSE_GUIDE_TASK_ACCEPT, function(m)
  local code = m:int("task")
  m:done()
  send(MSG.HOUSE_GUIDE_TASK_ACCEPT_REPLY, {"int", 0})
  guide = {task = code, state = 0}
  send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", code, "byte", 0})
  after(3000, function()
    if guide.task == code then
      guide.state = 1
    end
    send(MSG.HOUSE_TASK_DONE_B, {"int", code})
    send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", code, "byte", 1})
  end)
end)
on(MSG.HOUSE_GUIDE_TASK_HAND_IN, function(m)
  local code = m:int("task")
  m:done()
  log("guide task " .. code .. " handed in")
  send(MSG.HOUSE_GUIDE_TASK_HAND_IN_REPLY, {"int", 0})
  guide = {task = code + 1, state = 255}
end)
