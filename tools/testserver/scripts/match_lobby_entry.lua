-- The match lobby's entry by channel kind (params.kind 5 match, 6 stage match, 7 partner
-- challenge): the own record, the channel's users and friends, the server configuration and the
-- match bonus outside the partner channel, the mail list, then the countdown (5, 6) or the
-- partner channel's greeting (7). The answers fill the panel: the users (a dance-mat one at the
-- top, a keyboard one last), no friends, a 60 s countdown and a bonus of 300.
-- params.case "chat": then a line typed in the lobby's chat goes to the channel.

-- The screen asks for the local player's grade while it is built.
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "") m:done() end)

local kind = tonumber(params.kind) or 5
local partner = kind == 7

expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
expect(MSG.CHANNEL_USERS_REQUEST, function(m) m:done() end)
expect(MSG.FRIEND_LIST_REQUEST, function(m) m:done() end)
if not partner then
  expect(MSG.SERVER_CONFIG_REQUEST, function(m) m:string("tag") m:int("version") m:done() end)
end
expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("kind", 0) m:done() end)
if not partner then
  expect(MSG.MATCH_BONUS_REQUEST, function(m) m:done() end)
  expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)
else
  expect(MSG.PARTNER_LOBBY_ENTER, function(m) m:done() end)
end

-- The channel is still open (0): later entries join the list.
send(MSG.CHANNEL_USERS, {"int", 0, "byte", 0})
send(MSG.CHANNEL_USER_ENTER, {"string", "Keys", "word", 30, "byte", 1, "byte", 1, "int", 0,
                              "int", 0})
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Keys") m:done() end)
send(MSG.CHANNEL_USER_ENTER, {"string", "Mat", "word", 196, "byte", 0, "byte", 0, "int", 0,
                              "int", 0})
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Mat") m:done() end)
send(MSG.FRIEND_LIST, {"int", 0, "int", 0})
expect(MSG.FRIEND_LIST_SEEN, function(m) m:done() end)
if not partner then
  send(MSG.MATCH_BONUS, {"dword", 300})
  send(MSG.MATCH_COUNTDOWN, {"dword", math.floor(clock()) + 60000})
end

if params.case == "chat" then
  expect(MSG.CHAT_LOBBY, function(m) m:string("text", "hello") m:done() end)
end
