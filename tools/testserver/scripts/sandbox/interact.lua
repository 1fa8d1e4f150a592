-- The players of the sandbox's rooms interact with the player: a sample player invited to a pair
-- motion accepts it and the room starts it for both (2128 to 2129 and 2132); the player's Yes to
-- an invitation starts it too (2130); expressions (3038, 3053) and poses (3034) are shown to the
-- room, and the room master answers each with one of its own; the pet menu's action (11028 of
-- two 32-bit fields) is granted (11029); the chat's mount word (11028 of a 32-bit pet and a
-- byte, five bytes) is shown to the room (3048), the mount acting and saying it.

local function sample_seat(nickname)
  for _, seat in ipairs(current_room and current_room.seats or {}) do
    if seat[2] == nickname and nickname ~= PROFILE_NICKNAME then return seat[1] end
  end
end

local function master_seat()
  for _, seat in ipairs(current_room and current_room.seats or {}) do
    if seat[2] ~= PROFILE_NICKNAME then return seat[1], seat[2] end
  end
end

on(MSG.INTER_MOTION_INVITE, function(m)
  m:byte("seat")
  local nickname = m:string("nickname")
  local card, variant = m:int("card"), m:byte("variant")
  m:done()
  local seat = sample_seat(nickname)
  if seat == nil and shared_house_partner and shared_house_partner() == nickname then
    seat = 1  -- the shared house's partner (sandbox/house.lua)
  end
  if seat == nil then
    send(MSG.INTER_MOTION_INVITED, {"int", -2})
    return
  end
  log(string.format("pair motion %d/%d with seat %d", card, variant, seat))
  send(MSG.INTER_MOTION_INVITED, {"int", 0, "string", nickname, "byte", 1, "int", card, "byte", variant, "byte", seat})
  send(MSG.INTER_MOTION_START, {"string", PROFILE_NICKNAME, "string", nickname, "int", card, "byte", variant})
end)

on(MSG.INTER_MOTION_ANSWER, function(m)
  local accepted = m:byte("accepted")
  m:byte("echo")
  local card, variant = m:int("card"), m:byte("variant")
  m:byte("seat")
  m:done()
  local _, inviter = master_seat()
  if inviter == nil and shared_house_partner then
    inviter = shared_house_partner()
  end
  if accepted == 1 and inviter then
    send(MSG.INTER_MOTION_START, {"string", inviter, "string", PROFILE_NICKNAME, "int", card, "byte", variant})
  end
end)
on(MSG.SNOWBALL_THROWN, function(m) m:done() end)

-- The master answers a while later, so both show at once only briefly.
local function master_answers(shown)
  local seat, nickname = master_seat()
  if seat then after(1500, function() shown(seat, nickname) end) end
end

on(MSG.MONKEY_EXPRESSION, function(m)
  local first, second = m:byte("set"), m:byte("item")
  m:done()
  send(MSG.MONKEY_EXPRESSION_SHOWN, {"int", 0, "string", PROFILE_NICKNAME, "byte", first, "byte", second})
  master_answers(function(_, nickname)
    send(MSG.MONKEY_EXPRESSION_SHOWN, {"int", 0, "string", nickname, "byte", first % 5 + 1, "byte", second})
  end)
end)
on(MSG.ZAZAR_ERADU_EXPRESSION, function(m)
  local digit = m:byte("code")
  m:done()
  send(MSG.ZAZAR_ERADU_EXPRESSION_SHOWN, {"int", 0, "string", PROFILE_NICKNAME, "byte", digit})
  master_answers(function(_, nickname)
    send(MSG.ZAZAR_ERADU_EXPRESSION_SHOWN, {"int", 0, "string", nickname, "byte", (digit + 1) % 10})
  end)
end)
on(MSG.INTERACTION, function(m)
  local pose = m:byte("kind")
  m:done()
  send(MSG.OWN_POSE, {"int", 0, "byte", pose})
  master_answers(function(seat) send(MSG.SEAT_POSE, {"byte", seat, "byte", pose}) end)
end)

on(MSG.MOUNT_WORD, function(m)
  m:int("pet")
  if m:left() == 4 then
    local action = m:int("action")
    m:done()
    send(MSG.PET_ACTION_ANSWER, {"int", 0, "byte", action, "byte", 0})
  else
    local word = m:byte("word")
    m:done()
    -- A mount word (0-11; 12 is none) is shown to the room: the mount's action table lists the
    -- words in the same order.
    if word < 12 and current_room then
      send(MSG.PET_COMMAND_WORD, {"string", PROFILE_NICKNAME, "int", 0, "byte", word})
    end
  end
end)
