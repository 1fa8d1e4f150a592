-- The server configuration and the judge script: the client asks with its tag and version
-- (2071); a client without a configuration gets one in two chunks (2072), enciphered with the
-- key of the client's setting. The judge script (2102) comes in one chunk (2103).

-- A configuration of version 3: int list 1 holds one value, one normal song (123) on offer
-- as new, one scene for the picker and one for the random pool.
local function config_body()
  local parts = {"ServerConfig0073", le32(3), le32(1), le32(42)}
  for _ = 2, 8 do parts[#parts + 1] = le32(0) end
  for _ = 1, 20 do parts[#parts + 1] = le16(0) end
  parts[#parts + 1] = le32(1) .. le32(123) .. string.char(1, 0, 0, 0, 0, 0, 0, 0)
  for _ = 2, 7 do parts[#parts + 1] = le32(0) end
  parts[#parts + 1] = le32(2) .. le32(5) .. le32(0) .. le32(6) .. le32(1)
  local body = table.concat(parts)
  local pad = (8 - #body % 8) % 8
  return body .. string.rep("\0", pad)
end

local function send_chunks(id, bytes, cut)
  send(id, function(w) w:int(2):int(#bytes):int(cut):bytes(string.sub(bytes, 1, cut)) end)
  send(id, function(w) w:int(1):int(#bytes - cut):bytes(string.sub(bytes, cut + 1)) end)
end

expect(MSG.SERVER_CONFIG_REQUEST, function(m)
  m:string("tag", "")
  m:int("version", -1)
  m:done()
end)
local file = "\0\0\0\0" .. des_encipher(config_body(), params.config_key)
send(MSG.SERVER_CONFIG_CHUNK, {"int", 0})  -- a flag of 0 is ignored
send_chunks(MSG.SERVER_CONFIG_CHUNK, file, 5)

expect(MSG.SERVER_CONFIG_REQUEST, function(m)
  m:string("tag", "ServerConfig0073")
  m:int("version", 3)
  m:done()
end)

expect(MSG.JUDGE_SCRIPT_REQUEST, function(m) m:done() end)
local script = "return 1"
send(MSG.JUDGE_SCRIPT_CHUNK, function(w) w:int(1):int(#script):int(#script):bytes(script) end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
