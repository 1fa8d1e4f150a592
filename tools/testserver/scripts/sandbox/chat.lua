-- The sandbox's chat: every kind of line, whisper and loudspeaker comes back as the client would
-- see it from the player, and the room's and the play screen's interactions are taken.

-- Chat: every line comes back as the line of its screen, from the player's own name; a whisper
-- is delivered, a whisper to oneself also arrives; loudspeakers echo with result 0.
local CHAT_ECHOES = {
  [MSG.CHAT_LOBBY] = MSG.CHAT_LINE,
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
-- Expressions, poses and the mount word are the room's (sandbox/interact.lua).
on(MSG.PROP_ACTION, function(m) end)  -- taken; the room model answers it when it exists
