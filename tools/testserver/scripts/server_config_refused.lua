-- A server configuration that does not parse: the client has a good one (version 3), asks
-- again, and gets a 3-byte configuration in one chunk. The client keeps the one it has and
-- says so in its log; the keep-alive afterwards shows it is still there.

-- Version 3, one normal song (123) on offer, one scene for the picker.
local function config_body()
  local parts = {"ServerConfig0073", le32(3), le32(1), le32(42)}
  for _ = 2, 8 do parts[#parts + 1] = le32(0) end
  for _ = 1, 20 do parts[#parts + 1] = le16(0) end
  parts[#parts + 1] = le32(1) .. le32(123) .. string.char(1, 0, 0, 0, 0, 0, 0, 0)
  for _ = 2, 7 do parts[#parts + 1] = le32(0) end
  parts[#parts + 1] = le32(1) .. le32(5) .. le32(0)
  local body = table.concat(parts)
  return body .. string.rep("\0", (8 - #body % 8) % 8)
end

local function send_whole(bytes)
  send(MSG.SERVER_CONFIG_CHUNK, function(w) w:int(1):int(#bytes):int(#bytes):bytes(bytes) end)
end

expect(MSG.SERVER_CONFIG_REQUEST, function(m)
  m:string("tag", "")
  m:int("version", -1)
  m:done()
end)
send_whole("\0\0\0\0" .. des_encipher(config_body(), params.config_key))

expect(MSG.SERVER_CONFIG_REQUEST, function(m)
  m:string("tag", "ServerConfig0073")
  m:int("version", 3)
  m:done()
end)
send_whole("abc")
-- Whole blocks that decipher to no configuration are refused as well.
send_whole("\0\0\0\0" .. string.rep("\7", 16))

send(10000)
expect(10001, function(m) m:done() end)
