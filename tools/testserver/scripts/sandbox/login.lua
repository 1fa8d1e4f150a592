-- The sandbox's login and server selection: the player's option block (asked for by the server
-- selection, saved by the options dialog), the security password, the login with its token and
-- matrix-card questions, the server names, the channel list, the channel's entry and the
-- tutorial's progress. The login names the player: PROFILE_NICKNAME becomes the account.

-- The player's options, as the settings record's option block carries them (44 bytes):
-- six-key codes, four-key codes (both layouts), volumes 54-57, option 58 (1: keyboard),
-- note position, note transparency, screen light, scene and player effects, fixed view,
-- full-screen flag, six reserved bytes, drum keys, seven-key codes, call pop-ups.
local DEFAULT_OPTIONS = {
  0x1F, 0x20, 0x21, 0x24, 0x25, 0x26,
  0xCB, 0xD0, 0xC8, 0xCD, 0x1E, 0x1F, 0x11, 0x20,
  127, 127, 127, 127, 1,
  0,
  255,
  1, 1, 1, 0,
  0,
  0, 0, 0, 0, 0, 0,
  0xCB, 0xCD, 0x2A, 0x36,
  0x1F, 0x20, 0x21, 0x39, 0x24, 0x25, 0x26,
  0,
}
local OPTION_BYTES = #DEFAULT_OPTIONS

local options = DEFAULT_OPTIONS

-- The server-selection screen asks for the options with 2041; 2042 carries the result (0)
-- and the block.
on(MSG.OPTIONS_REQUEST, function(m)
  m:done()
  send(MSG.OPTIONS, function(w)
    w:dword(0)
    for i = 1, OPTION_BYTES do
      w:byte(options[i])
    end
  end)
end)

-- The options dialog saves the block with 2039; it is kept for this session.
on(MSG.OPTIONS_SAVE, function(m)
  local block = {}
  for i = 1, OPTION_BYTES do
    block[i] = m:byte()
  end
  m:done()
  options = block
  log(string.format("options saved, four keys %02x %02x %02x %02x %02x %02x %02x %02x",
                    block[7], block[8], block[9], block[10], block[11], block[12], block[13],
                    block[14]))
end)

-- The security password: the sandbox account's password is params.security_password (default
-- "123456"); the answer is 0 for its digest and 1 for any other.
local SECURITY_PASSWORD = params.security_password or "123456"
on(MSG.SECURITY_PASSWORD, function(m)
  m:string("account")
  local digest = m:string("digest")
  m:done()
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", digest == md5_hex(SECURITY_PASSWORD) and 0 or 1})
end)
on(MSG.SECURITY_PASSWORD_ON_OFF, function(m)
  local enabled = m:byte("enabled")
  m:done()
  log("security password " .. (enabled ~= 0 and "on" or "off") .. " for this login")
end)

-- The login: any account and password log in; the password is read and never kept or printed.
-- The reply carries version 10.211 and a player who has a character, named after the account;
-- it says the account has a security password only when params.security_password is given
-- (the server selection then offers to switch it on). With params.first_entry=1 it marks the
-- login as the account's first, so the first lobby the player enters opens the options.
-- The accounts "token" and "card" are first asked for a token code (1024, answered by 1025)
-- or for three matrix-card cells (1026, answered by 1027); any answer is taken.
-- The account "newbie" has no character yet: a woman whose first look (1015) is answered with
-- 1016 and becomes the look of her profile (2001).
-- What starts once the player is known: on_login(fn) adds fn.
local login_starts = {}
function on_login(fn) login_starts[#login_starts + 1] = fn end
local function accept_login(account)
  PROFILE_NICKNAME = account
  local newbie = account == "newbie" and NEW_PLAYER_LOOK == nil
  send(MSG.LOGIN_REPLY, function(w)
    w:int(0):word(10):word(211):byte(params.first_entry == "1" and 1 or 0)
    w:byte(newbie and 0 or 1):string(account)
    w:byte(newbie and 0 or 1)
    w:byte(params.security_password and 1 or 0)
  end)
  for _, start in ipairs(login_starts) do start() end
  login_starts = {}
end

on(MSG.NEW_PLAYER_LOOK, function(m)
  local look = {}
  look.tone = m:byte("tone")
  look.body = m:byte("body")
  look.parts = {m:dword("hair"), m:dword("coat"), m:dword("pants"), m:dword("shoes")}
  m:done()
  NEW_PLAYER_LOOK = look
  log(string.format("new player look: tone %d, body %d, %d %d %d %d", look.tone, look.body,
                    look.parts[1], look.parts[2], look.parts[3], look.parts[4]))
  send(MSG.NEW_PLAYER_LOOK_SET)
end)

on(MSG.LOGIN_REQUEST, function(m)
  local account = m:string("account")
  m:string("password")
  m:word("version major", 10)
  m:word("version minor", 211)
  m:byte("reserved", 0)
  m:done()
  if account == "token" then
    on(MSG.LOGIN_TOKEN, function(t)
      t:string("code")
      t:done()
      accept_login(account)
    end)
    send(MSG.LOGIN_TOKEN_ASK)
  elseif account == "card" then
    on(MSG.LOGIN_CARD, function(c)
      c:string("cells", "A1B2C3")
      c:string("codes")
      c:done()
      accept_login(account)
    end)
    send(MSG.LOGIN_CARD_ASK, {"string", "A1B2C3"})
  else
    accept_login(account)
  end
end)

on(MSG.LOGIN_ENTERED, function(m)
  m:done()
  send(MSG.LOGIN_GO_AHEAD, {"byte", 0})
end)

-- The servers: four of them, named by 1019's fifty names.
local SERVER_NAMES = {gbk("星光服务器"), gbk("彩虹服务器"), gbk("月光服务器"), gbk("晨曦服务器")}
on(MSG.SERVER_NAMES_REQUEST, function(m)
  m:done()
  send(MSG.SERVER_NAMES, function(w)
    for i = 1, 50 do
      w:string(SERVER_NAMES[i] or "")
    end
  end)
end)

-- The channel list in two parts: server 0's three channels (the third full), then the rest,
-- with server 1 missing its channel 1. Capacity 100 everywhere.
local CHANNEL_PARTS = {
  {{0, 0, gbk("新手频道"), 12}, {0, 1, gbk("自由频道"), 85}, {0, 2, gbk("竞技频道"), 100}},
  {{1, 0, gbk("休闲一"), 0}, {1, 2, gbk("休闲三"), 40}, {2, 0, gbk("双倍经验"), 30},
   {3, 0, gbk("夜猫频道"), 5}},
}
local FULL = {}
for _, part in ipairs(CHANNEL_PARTS) do
  for _, c in ipairs(part) do
    if c[4] >= 100 then FULL[c[1] * 1000 + c[2]] = true end
  end
end

-- params.channel_list_ms: how long the list takes (0, at once, by default), so that a walk can
-- meet the selection's first screen while its wait box is still up.
local CHANNEL_LIST_MS = tonumber(params.channel_list_ms) or 0
local function send_channel_list()
  for i, part in ipairs(CHANNEL_PARTS) do
    send(MSG.CHANNEL_LIST, function(w)
      w:int(#part):byte(i < #CHANNEL_PARTS and 1 or 0)
      for _, c in ipairs(part) do
        local bonus = c[1] == 2 and 2 or 1
        w:short(c[1]):word(c[2]):string(c[3]):int(100):int(c[4]):int(bonus):int(0)
      end
      w:string(gbk("沙盒区"))
    end)
  end
end
on(MSG.CHANNEL_LIST_REQUEST, function(m)
  m:done()
  if CHANNEL_LIST_MS > 0 then
    after(CHANNEL_LIST_MS, send_channel_list)
  else
    send_channel_list()
  end
end)

-- Entering a channel: 0, or -1 with the reason -1 for a full one. The clients' channels are
-- shared, so that a channel's lines reach its other players (sandbox/chat.lua).
shared.channel_of = shared.channel_of or {}  -- client -> server * 1000 + channel
on(MSG.CHANNEL_ENTER, function(m)
  local server = m:word("server")
  local channel = m:word("channel")
  m:done()
  if FULL[server * 1000 + channel] then
    send(MSG.CHANNEL_ENTER_REPLY, {"int", -1, "int", -1})
    return
  end
  shared.channel_of[client] = server * 1000 + channel
  if server == 5 or server == 6 then
    -- The match servers are entered from their ranking page, whose reply carries the stage.
    send(MSG.CHANNEL_ENTER_REPLY, {"int", 0, "byte", 1})
  else
    send(MSG.CHANNEL_ENTER_REPLY, {"int", 0})
  end
end)

-- The device the player chose on the server selection, which the player's records carry back.
on(MSG.INPUT_DEVICE, function(m)
  PLAYER_DEVICE = m:byte("device")
  m:done()
  log(string.format("device %d", PLAYER_DEVICE))
end)
on(MSG.HEARTBEAT, function(m) m:done() end)  -- the heartbeat, once a minute after the login
-- The tutorial's progress, by account, for this run (shared by the clients): an account not
-- seen yet has lesson 0 open; a lesson's first pass (1013, the new furthest lesson) is kept and
-- recorded (1014).
shared.tutorial = shared.tutorial or {}
on(MSG.TUTORIAL_REQUEST, function(m)
  m:done()
  send(MSG.TUTORIAL_PROGRESS, {"byte", shared.tutorial[PROFILE_NICKNAME] or 0})
end)
on(MSG.TUTORIAL_PASSED, function(m)
  local furthest = m:byte("furthest")
  m:done()
  shared.tutorial[PROFILE_NICKNAME] = furthest
  log(string.format("tutorial passed, furthest %d", furthest))
  send(MSG.TUTORIAL_RECORDED)
end)
