-- The sandbox's chat: every kind of line, whisper and loudspeaker comes back as the client would
-- see it from the player, and the room's and the play screen's interactions are taken.

-- Chat: every line comes back as the line of its screen, from the player's own name; a
-- channel's line (the hall's lobby page, the match lobby) also goes to the other clients in the
-- channel (sandbox/login.lua keeps who is where); a whisper is delivered, a whisper to oneself
-- also arrives; loudspeakers echo with result 0.
on(MSG.CHAT_LOBBY, function(m)
  local text = m:string("text")
  m:done()
  local line = {"string", PROFILE_NICKNAME, "string", text}
  send(MSG.CHAT_LINE, line)
  local channels = shared.channel_of or {}
  local channel = channels[client]
  local heard = 0
  for _, other in ipairs(clients()) do
    if other ~= client and channel ~= nil and channels[other] == channel then
      send_to(other, MSG.CHAT_LINE, line)
      heard = heard + 1
    end
  end
  log(string.format("channel line from %s to %d others: %s", PROFILE_NICKNAME, heard, text))
end)
local CHAT_ECHOES = {
  [MSG.CHAT_ROOM] = MSG.CHAT_ROOM_LINE,
  [MSG.FAMILY_ROOM_CHAT] = MSG.FAMILY_ROOM_CHAT_LINE,
  [MSG.HOUSE_CHAT] = MSG.HOUSE_CHAT_LINE,
}
for request, line in pairs(CHAT_ECHOES) do
  on(request, function(m)
    local text = m:string("text")
    m:done()
    send(line, {"string", PROFILE_NICKNAME, "string", text})
  end)
end
on(MSG.WHISPER, function(m)
  local target = m:string("target")
  local text = m:string("text")
  local kind = m:byte("friend")
  m:done()
  send(MSG.WHISPER_ECHO, {"int", 0, "string", target, "string", text, "byte", kind})
end)
on(MSG.FAMILY_CHAT, function(m)
  local family = m:string("family")
  local text = m:string("text")
  m:done()
  send(MSG.FAMILY_CHAT_LINE, {"string", family, "string", PROFILE_NICKNAME, "string", text})
end)
for request, line in pairs({[MSG.SMALL_LOUDSPEAKER] = MSG.SMALL_LOUDSPEAKER_LINE,
                            [MSG.BIG_LOUDSPEAKER] = MSG.BIG_LOUDSPEAKER_LINE}) do
  on(request, function(m)
    local colour = m:int("colour")
    local text = m:string("text")
    m:int()
    m:done()
    send(line, {"int", 0, "string", PROFILE_NICKNAME, "int", colour, "string", text, "byte", 0})
    speaker_line_spent(request == MSG.BIG_LOUDSPEAKER, colour)  -- sandbox/speaker.lua
  end)
end
-- Expressions, poses and the mount word are the room's (sandbox/interact.lua); the props'
-- actions are the room items' (sandbox/room_items.lua).
