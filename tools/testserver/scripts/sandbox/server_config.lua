-- The sandbox's downloads for the song list: the server configuration, which puts the sample
-- songs on offer, and the judge script.

-- The server configuration: a client whose stored one is missing or older than CONFIG_VERSION gets
-- it in chunks, enciphered with the key of the client's setting (params.config_key when the
-- player changed it). Every normal song of the sample data is on offer (the round songs 6-8 too),
-- the beat-battle one (music number 501 of "music.dom") and the move-up one. The short
-- beat-battle song 502 is on offer only when the sandbox plays it (params.kx_music), so a room
-- drawing its song at random never draws it.
local CONFIG_VERSION = 6
local SONG_IDS = {1, 2, 3, 4, 6, 7, 8}
local function sandbox_config()
  local BEAT_BATTLE_SONGS = {501}
  if KX_SONG ~= 501 then BEAT_BATTLE_SONGS[2] = KX_SONG end  -- sandbox/beat_battle.lua
  local parts = {"ServerConfig0073", le32(CONFIG_VERSION), le32(1), le32(1)}
  for _ = 2, 8 do parts[#parts + 1] = le32(0) end
  parts[#parts + 1] = string.rep("\1\0", 20)  -- every difficulty in every channel kind
  parts[#parts + 1] = le32(#SONG_IDS)
  for i, id in ipairs(SONG_IDS) do
    local isNew = i == 1 and 1 or 0
    parts[#parts + 1] = le32(id) .. string.char(isNew, 0, 1, 0, 0, 0, 0, 0)
  end
  parts[#parts + 1] = le32(#BEAT_BATTLE_SONGS)
  for _, id in ipairs(BEAT_BATTLE_SONGS) do
    parts[#parts + 1] = le32(id) .. string.char(1, 0, 1, 0, 0, 0, 0, 0)
  end
  -- The move-up mode's one song.
  parts[#parts + 1] = le32(1) .. le32(5) .. string.char(0, 0, 0, 0, 0, 0, 0, 0)
  for _ = 4, 7 do parts[#parts + 1] = le32(0) end
  -- The scene picker's scenes, then the random pool: the seaside the sample rooms play on, the
  -- stage a room's master draws on entering it.
  local SCENES = {{1, 0}, {3, 0}, {4, 0}, {6, 0}, {4, 1}}
  parts[#parts + 1] = le32(#SCENES)
  for _, scene in ipairs(SCENES) do parts[#parts + 1] = le32(scene[1]) .. le32(scene[2]) end
  local body = table.concat(parts)
  return body .. string.rep("\0", (8 - #body % 8) % 8)
end

on(MSG.SERVER_CONFIG_REQUEST, function(m)
  local tag = m:string("tag")
  local version = m:int("version")
  m:done()
  if tag == "ServerConfig0073" and version >= CONFIG_VERSION then
    return
  end
  local file = "\0\0\0\0" .. des_encipher(sandbox_config(), params.config_key)
  local CHUNK = 1024
  local at = 1
  while at <= #file do
    local piece = string.sub(file, at, at + CHUNK - 1)
    local last = at + CHUNK > #file
    send(MSG.SERVER_CONFIG_CHUNK, function(w)
      w:int(last and 1 or 2)
      if at == 1 then w:int(#file) end
      w:int(#piece):bytes(piece)
    end)
    at = at + CHUNK
  end
end)

-- The judge script, in two chunks: the first announces the whole size. It is the sample data's
-- reference script (JUDGE_SCRIPT, put after the entry by the build).
on(MSG.JUDGE_SCRIPT_REQUEST, function(m)
  m:done()
  local script = JUDGE_SCRIPT
  local half = math.floor(#script / 2)
  local first, second = string.sub(script, 1, half), string.sub(script, half + 1)
  send(MSG.JUDGE_SCRIPT_CHUNK, function(w) w:int(0):int(#script):int(#first):bytes(first) end)
  send(MSG.JUDGE_SCRIPT_CHUNK, function(w) w:int(1):int(#second):bytes(second) end)
end)
