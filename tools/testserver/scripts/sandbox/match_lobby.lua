-- The sandbox's match lobby: the account "match" is sent into a partner challenge after its
-- hall entry (12024, area 7 channel 0), so the client passes the server selection into the
-- partner channel's lobby. The lobby's own requests are taken there; a few seconds after the
-- lobby tells it is up (12025) the challenge pairs the team and opens its room (an accepted
-- 2005), which leads to the room state. The sandbox's server selection has no match server (its
-- ranking page comes first, which the client does not show yet), so the same message sends the
-- account "matcher" into a match channel (area 5) and "stager" into a stage match channel
-- (area 6); there the countdown runs 60 s, the bonus is 500, and a few seconds after the
-- lobby's countdown request the server seats the player in a match room of its own (an
-- accepted 2005), which sandbox/match_room.lua fills. The accounts "itemer" and "shower" go
-- to the match channel too, and their match rooms are an item battle and a ShowTime match.
--
-- params: match_room_ms milliseconds from 12025 (partner) or 2500 (match) to the room
--         (default 3000; 0 none)

local MATCH_ROOM_MS = tonumber(params.match_room_ms) or 3000
local CHALLENGE_AREAS = {match = 7, matcher = 5, stager = 6, itemer = 5, shower = 5}
-- The room's team mode for these accounts: 5 an item battle, 4 ShowTime (the room record's
-- show-time form of team mode 0).
local MATCH_ROOM_MODES = {itemer = 5, shower = 4}
local CHALLENGE_CHANNEL = 0
local match_challenged = false
match_channel_kind = nil  -- the channel kind the account was sent into

function match_after_hall_entry()
  local area = CHALLENGE_AREAS[PROFILE_NICKNAME]
  if area == nil or match_challenged then
    return
  end
  match_challenged = true
  match_channel_kind = area
  GAME_KIND = MATCH_ROOM_MODES[PROFILE_NICKNAME] or GAME_KIND
  send(MSG.PARTNER_CHALLENGE, {"word", area, "word", CHALLENGE_CHANNEL})
end

-- The pet's item list as the lobby comes up: the sample pet has nothing of its own to wear.
local function send_pet_items()
  send(MSG.PET_ITEM_LIST, {"int", 0})
end

on(MSG.PARTNER_LOBBY_ENTER, function(m)
  m:done()
  send_pet_items()
  if MATCH_ROOM_MS > 0 then
    after(MATCH_ROOM_MS, function()
      create_sandbox_room(gbk("搭档挑战"))  -- sandbox/rooms.lua
      current_room.partner = true  -- its results carry the team's level (sandbox/play.lua)
    end)
  end
end)
on(MSG.MATCH_BONUS_REQUEST, function(m)
  m:done()
  send_pet_items()
  send(MSG.MATCH_BONUS, {"dword", 500})
end)
-- Asked by the match lobby and by the match rooms alike; from the lobby of a match channel it
-- also leads, a while later, into a match room.
local match_room_pending = false
on(MSG.MATCH_COUNTDOWN_REQUEST, function(m)
  m:done()
  send(MSG.MATCH_COUNTDOWN, {"dword", math.floor(clock()) + 60000})
  local match_channel = match_channel_kind == 5 or match_channel_kind == 6
  if match_channel and current_room ~= nil then
    match_countdown_started()  -- sandbox/match_room.lua
  end
  if match_channel and current_room == nil and not match_room_pending and MATCH_ROOM_MS > 0 then
    match_room_pending = true
    after(MATCH_ROOM_MS, function()
      match_room_pending = false
      if current_room == nil then
        create_sandbox_room(gbk("比赛舞台"))  -- sandbox/rooms.lua
      end
    end)
  end
end)
on(MSG.FRIEND_LIST_SEEN, function(m) m:done() end)
