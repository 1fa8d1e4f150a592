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
    if booth_photo_taken then
      house_photo(w)  -- the photo the player took in the booth
    else
      w:byte(0)  -- no photo
    end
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
  return true
end
on(MSG.HOUSE_LEAVE, function(m) m:done() send(MSG.HOUSE_LEAVE_REPLY, {"int", 0}) end)

-- The photo booth of the shared house: the sandbox plays 小美, who accepts the player's
-- invitation at once (13101 answered by 13102, then 13106), answers every change the player
-- makes in the booth and turns towards the camera in reply, and hangs the photo the player pays
-- for (13116) on the house's sign: the next house description carries it.
booth_photo_taken = false
local BOOTH_PARTNER = gbk("小美")
on(MSG.PHOTO_BOOTH_REQUEST, function(m)
  m:done()
  send(MSG.HOUSE_PHOTO_BOOTH_REPLY, {"int", 0})
  after(1000, function() send(MSG.HOUSE_PHOTO_ANSWER, {"string", BOOTH_PARTNER, "byte", 1}) end)
end)
on(MSG.PHOTO_INVITE_ANSWER, function(m)
  local accepted = m:byte("accepted")
  m:done()
  if accepted == 1 then
    send(MSG.HOUSE_PHOTO_BOOTH_OPEN, {"int", 0})
  end
end)
on(MSG.PHOTO_TRY_ON, function(m) m:int("slot") m:int("code") m:done() send(MSG.PHOTO_TRY_ON_ACK, {"int", 0}) end)
on(MSG.PHOTO_POSE, function(m)
  local pose = m:int("pose")
  m:done()
  send(MSG.PHOTO_POSE_ACK, {"int", 0})
  send(MSG.PHOTO_POSE_SEEN, {"int", pose % 27})  -- 小美 strikes the same pose
end)
on(MSG.PHOTO_BACKGROUND, function(m) m:int("background") m:done() send(MSG.PHOTO_BACKGROUND_ACK, {"int", 0}) end)
on(MSG.PHOTO_MOVE, function(m)
  m:float() m:float() m:float() m:done()
  send(MSG.PHOTO_MOVE_ACK, {"int", 0})
end)
on(MSG.PHOTO_FLIP, function(m)
  local flag = m:byte("flag")
  m:done()
  send(MSG.PHOTO_FLIP_ACK, {"int", 0})
  send(MSG.PHOTO_FLIP_SEEN, {"byte", flag})
end)
on(MSG.PHOTO_TURN, function(m)
  local yaw = m:float()
  m:float() m:float() m:done()
  send(MSG.PHOTO_TURN_ACK, {"int", 0})
  send(MSG.PHOTO_TURN_SEEN, {"float", -yaw, "float", 0, "float", 1})
end)
on(MSG.PHOTO_TAKE, function(m)
  m:bytes(12 * 4 + 2 + 3 * 4 + 20 * 4 + 6)
  m:done()
  booth_photo_taken = true
  send(MSG.PHOTO_TAKE_ACK, {"int", 0})
end)
on(MSG.PHOTO_LEAVE, function(m) m:done() end)
