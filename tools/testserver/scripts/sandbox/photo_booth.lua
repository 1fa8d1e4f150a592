-- The photo booth of the shared house. Two clients in the shared house at once are its two
-- residents: one's request (13101, answered 13102) invites the other (13103), whose answer
-- (13104) goes back to the inviter (13106) and, accepted, lets the invited one in (13105). In
-- the booth each change is answered to its maker and shown to the other: try-ons (13108,
-- 13109), poses (13111, 13112), backgrounds (13114, 13115), moves (13120, 13121), turning round
-- (13126, 13127) and turns (13129, 13130). The photo (13116) is answered to both (13117), who
-- then ask for the house again; leaving (13131) tells the other (13118).
-- A client alone in the house has 小美 for its partner: she accepts the invitation at once,
-- strikes the player's pose, turns round with him and turns towards the camera.
-- The photo taken hangs on the house's sign: the next house description carries it
-- (photo_booth_photo, read by sandbox/house.lua), for every client of the house.
-- The house part tells this one when its client enters and leaves the shared house
-- (photo_booth_entered, photo_booth_left).

shared.booth_house = shared.booth_house or {}      -- client -> its nickname, in the house
shared.booth_invites = shared.booth_invites or {}  -- invited client -> its inviter
shared.booth_pairs = shared.booth_pairs or {}      -- client -> the client in the booth with it

local BOOTH_PARTNER = gbk("小美")
local PHOTO_BYTES = 12 * 4 + 2 + 3 * 4 + 20 * 4 + 6  -- the photo as the house record holds it

local function connected(number)
  for _, n in ipairs(clients()) do
    if n == number then
      return true
    end
  end
  return false
end

local function own_name()
  return PROFILE_NICKNAME or gbk("舞者")
end

-- The other client in the shared house, or nil when this one is alone there.
local function other_resident()
  for n in pairs(shared.booth_house) do
    if n ~= client and connected(n) then
      return n
    end
  end
  return nil
end

local function partner()
  local p = shared.booth_pairs[client]
  if p ~= nil and connected(p) then
    return p
  end
  return nil
end

local function unpair()
  local p = shared.booth_pairs[client]
  shared.booth_pairs[client] = nil
  if p ~= nil and shared.booth_pairs[p] == client then
    shared.booth_pairs[p] = nil
  end
  return p
end

function photo_booth_entered()
  shared.booth_house[client] = own_name()
end

function photo_booth_left()
  shared.booth_house[client] = nil
  shared.booth_invites[client] = nil
  local p = unpair()
  if p ~= nil and connected(p) then
    send_to(p, MSG.HOUSE_RESIDENT_LEFT, {"byte", 1})
  end
end

-- The photo on the house's sign: false before one was taken, else its bytes.
function photo_booth_photo()
  return shared.booth_photo or false
end

on(MSG.PHOTO_BOOTH_REQUEST, function(m)
  m:done()
  local other = other_resident()
  send(MSG.HOUSE_PHOTO_BOOTH_REPLY, {"int", 0})
  if other ~= nil then
    shared.booth_invites[other] = client
    send_to(other, MSG.HOUSE_PHOTO_INVITE, {"string", own_name()})
    return
  end
  after(1000, function() send(MSG.HOUSE_PHOTO_ANSWER, {"string", BOOTH_PARTNER, "byte", 1}) end)
end)

on(MSG.PHOTO_INVITE_ANSWER, function(m)
  local accepted = m:byte("accepted")
  m:done()
  local inviter = shared.booth_invites[client]
  shared.booth_invites[client] = nil
  if inviter == nil then
    if accepted == 1 then
      send(MSG.HOUSE_PHOTO_BOOTH_OPEN, {"int", 0})
    end
    return
  end
  if not connected(inviter) or shared.booth_house[inviter] == nil then
    if accepted == 1 then
      send(MSG.HOUSE_PHOTO_BOOTH_OPEN, {"int", -1})  -- the inviter has gone
    end
    return
  end
  send_to(inviter, MSG.HOUSE_PHOTO_ANSWER, {"string", own_name(), "byte", accepted})
  if accepted == 1 then
    shared.booth_pairs[client] = inviter
    shared.booth_pairs[inviter] = client
    send(MSG.HOUSE_PHOTO_BOOTH_OPEN, {"int", 0})
  end
end)

-- A change in the booth: answered to its maker and shown to the partner sharing the booth.
-- `read` takes the change's fields off the request (in wire order) and gives them as a send
-- list; `alone`, when given, is what 小美 shows the player who has the booth to himself.
local function relay(request, ack, seen, read, alone)
  on(request, function(m)
    local fields = read(m)
    m:done()
    send(ack, {"int", 0})
    local p = partner()
    if p ~= nil then
      send_to(p, seen, fields)
    elseif alone ~= nil and other_resident() == nil then
      send(seen, alone(fields))
    end
  end)
end

relay(MSG.PHOTO_TRY_ON, MSG.PHOTO_TRY_ON_ACK, MSG.PHOTO_TRY_ON_SEEN, function(m)
  local slot = m:int("slot")
  local code = m:int("code")
  return {"int", slot, "int", code}
end)
relay(MSG.PHOTO_POSE, MSG.PHOTO_POSE_ACK, MSG.PHOTO_POSE_SEEN, function(m)
  return {"int", m:int("pose")}
end, function(fields)
  return {"int", fields[2] % 27}  -- 小美 strikes the same pose
end)
relay(MSG.PHOTO_BACKGROUND, MSG.PHOTO_BACKGROUND_ACK, MSG.PHOTO_BACKGROUND_SEEN, function(m)
  return {"int", m:int("background")}
end)
relay(MSG.PHOTO_MOVE, MSG.PHOTO_MOVE_ACK, MSG.PHOTO_MOVE_SEEN, function(m)
  local x = m:float()
  local y = m:float()
  local z = m:float()
  return {"float", x, "float", y, "float", z}
end)
relay(MSG.PHOTO_FLIP, MSG.PHOTO_FLIP_ACK, MSG.PHOTO_FLIP_SEEN, function(m)
  return {"byte", m:byte("flag")}
end, function(fields)
  return fields  -- 小美 turns round with him
end)
relay(MSG.PHOTO_TURN, MSG.PHOTO_TURN_ACK, MSG.PHOTO_TURN_SEEN, function(m)
  local yaw = m:float()
  local pitch = m:float()
  local zoom = m:float()
  return {"float", yaw, "float", pitch, "float", zoom}
end, function(fields)
  return {"float", -fields[2], "float", 0, "float", 1}  -- towards the camera
end)

on(MSG.PHOTO_TAKE, function(m)
  shared.booth_photo = m:bytes(PHOTO_BYTES)
  m:done()
  send(MSG.PHOTO_TAKE_ACK, {"int", 0})
  local p = partner()
  if p ~= nil then
    send_to(p, MSG.PHOTO_TAKE_ACK, {"int", 0})
  end
  unpair()
end)

on(MSG.PHOTO_LEAVE, function(m)
  m:done()
  shared.booth_invites[client] = nil
  local p = unpair()
  if p ~= nil and connected(p) then
    send_to(p, MSG.PHOTO_PARTNER_LEFT)
  end
end)
