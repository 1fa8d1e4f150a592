-- The sandbox's match lobby: the account "match" is sent into a partner challenge after its
-- hall entry (12024, area 7 channel 0), so the client passes the server selection into the
-- partner channel's lobby. The lobby's own requests are taken there; a few seconds after the
-- lobby tells it is up (12025) the challenge pairs the team and opens its room (an accepted
-- 2005), which leads to the room state. In a match channel (not reachable from the sandbox's
-- selection yet) the countdown runs 60 s and the bonus is 500.
--
-- params: match_room_ms milliseconds from 12025 to the challenge's room (default 3000; 0 none)

local MATCH_ROOM_MS = tonumber(params.match_room_ms) or 3000
local PARTNER_AREA, PARTNER_CHANNEL = 7, 0
local match_challenged = false

function match_after_hall_entry()
  if PROFILE_NICKNAME ~= "match" or match_challenged then
    return
  end
  match_challenged = true
  send(MSG.PARTNER_CHALLENGE, {"word", PARTNER_AREA, "word", PARTNER_CHANNEL})
end

on(MSG.PARTNER_LOBBY_ENTER, function(m)
  m:done()
  if MATCH_ROOM_MS > 0 then
    after(MATCH_ROOM_MS, function() create_sandbox_room(gbk("搭档挑战")) end)  -- sandbox/rooms.lua
  end
end)
on(MSG.MATCH_BONUS_REQUEST, function(m)
  m:done()
  send(MSG.MATCH_BONUS, {"dword", 500})
end)
on(MSG.MATCH_COUNTDOWN_REQUEST, function(m)
  m:done()
  send(MSG.MATCH_COUNTDOWN, {"dword", math.floor(clock()) + 60000})
end)
on(MSG.PARTNER_SIGN_UP_CANCEL, function(m)
  m:done()
  send(MSG.PARTNER_CHALLENGE_END, {"int", 0})
end)
on(MSG.FRIEND_LIST_SEEN, function(m) m:done() end)
