-- The sandbox: the game server's side of a session, as far as the client has grown. Each
-- client gets its own copy of this script's globals; `shared` is common to all of them.
--
-- params: keepalive  milliseconds between keep-alives (default 20000)

local KEEPALIVE_MS = tonumber(params.keepalive) or 20000

-- Keep-alive: the server asks with 10000, the client answers with an empty 10001.
-- A client that stops answering is only noted: the sandbox is for looking at the client.
local unanswered = 0
every(KEEPALIVE_MS, function()
  unanswered = unanswered + 1
  if unanswered == 4 then
    log("no answer to the last three keep-alives")
  end
  send(10000)
end)

on(10001, function(m)
  m:done()
  unanswered = 0
end)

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
on(2041, function(m)
  m:done()
  send(2042, function(w)
    w:dword(0)
    for i = 1, OPTION_BYTES do
      w:byte(options[i])
    end
  end)
end)

-- The options dialog saves the block with 2039; it is kept for this session.
on(2039, function(m)
  local block = {}
  for i = 1, OPTION_BYTES do
    block[i] = m:byte()
  end
  m:done()
  options = block
end)

-- The player's profile: 2000 asks, 2001 answers with a sample player who wears the sample
-- dress table's clothes and walks with one pet. The nickname is the account name the client
-- logged in with, once the login is served; until then a fixed one.
local PROFILE_NICKNAME = params.nickname or gbk("舞者")

on(MSG.PLAYER_INFO_REQUEST, function(m)
  m:done()
  send(MSG.PLAYER_INFO, function(w)
    w:int(0):int(10001):string(PROFILE_NICKNAME)
    w:byte(0):byte(0):string(""):byte(0):string(""):int(0):byte(1):int(12000)
    for _ = 1, 4 do w:int(0) end
    w:byte(0):byte(0)
    for _ = 1, 4 do w:int(0) end
    w:int(8800):int(120):short(0):short(0):int(0):byte(0):byte(2):int(0)
    w:byte(0):int(900008):int(900009):int(900010):int(900012)
    w:int(3):int(1101):int(1201):int(1301)
    w:string("")
    w:int(2100):int(0):short(0):int(0):short(0)
    for _ = 1, 7 do w:short(0) end
    w:short(0):int(-1):byte(1)
    w:int(1):string(gbk("小白")):int(1000003):string(""):byte(1):byte(1)
    w:int(0):short(0):short(0):short(0):byte(0)
    for _ = 1, 13 do w:int(0x7fffffff) end
    w:byte(0):int(-1):int(-1)
    w:int(-1)
    w:byte(255):byte(0):int(0):byte(181):int(800):int(0):int(0):int(0)
    w:int(0)
    w:byte(0):byte(0):byte(0):byte(0):byte(0):int(0):byte(0)
    w:int(0):int(0):int(0):int(12)
  end)
end)

-- A player's badges: 14000 names the player, 14001 lists the series progress of the sample
-- honour table (content/pack/Datas/HonourInfo.txt).
on(MSG.BADGE_REQUEST, function(m)
  local nickname = m:string("nickname")
  m:done()
  send(MSG.BADGE_LIST, function(w)
    w:int(0):string(nickname):byte(0):int(3)
    w:int(100120):int(3):byte(1):int(10)
    w:int(100121):int(10):byte(0):int(10)
    w:int(100130):int(1):byte(0):int(4)
  end)
end)
