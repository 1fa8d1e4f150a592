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
    send(MSG.SEAT_PET_MOOD, {"byte", 0, "short", 90, "short", 40})
    send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", 501, "byte", 1})
  end)
end

-- The account "house" has a shared house of its own: the hall's house page finds it in its
-- description (13021: house 77 in 星光岛, a villa, with 小美 as the other resident), and
-- "进入同居" (the hall's "Intohouse") gives the description again and the
-- house itself (13006: level 2, scene 40, 小美 as resident 1), and the client enters it. The
-- house's entry asks for the item show (answered by the room's handler above with nothing to
-- show), and its leave (13022) is taken; every other account has no shared house (-1).
function shared_house_description()
  if PROFILE_NICKNAME ~= "house" then
    return false
  end
  send(MSG.HOUSE_DESCRIPTION, function(w)
    w:int(77):byte(3):byte(2):string("2026-12-15"):string(""):string(gbk("小美")):byte(0):int(3)
    w:byte(0)  -- no photo
  end)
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
    w:int(0)  -- no pots planted
  end)
  shared_house_items_and_tasks()
  return true
end
on(MSG.HOUSE_LEAVE, function(m) m:done() send(MSG.HOUSE_LEAVE_REPLY, {"int", 0}) end)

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
-- The guide chain is the client's own; the sandbox agrees to each of its steps.
on(MSG.HOUSE_GUIDE_TASK_ACCEPT, function(m)
  local code = m:int("task")
  m:done()
  send(MSG.HOUSE_GUIDE_TASK_ACCEPT_REPLY, {"int", 0})
  after(3000, function() send(MSG.HOUSE_TASK_DONE_B, {"int", code}) end)
end)
on(MSG.HOUSE_GUIDE_TASK_HAND_IN, function(m)
  m:done()
  send(MSG.HOUSE_GUIDE_TASK_HAND_IN_REPLY, {"int", 0})
end)
