-- The play screen's keys as the server reads them: a heal from life 420, a show-time start at
-- level 2 over five groups with the judgement log 3, 3, 2, 0, 1 (four 2-bit entries a byte, the
-- first in the low bits), a stray log entry masked to its own two bits, a waiting player's
-- phrase (4031 then the room chat line) and walk, the walk's stop when the key is let go, the
-- hunting tool, and a spectator leaving.

expect(MSG.PLAY_HEAL, function(m) m:int("life", 420) m:done() end)
expect(MSG.PLAY_SHOWTIME_START, function(m)
  m:byte("first group", 4) m:byte("group count", 5) m:byte("level", 2)
  m:dword("log length", 5) m:byte("entries 0-3", 0x2F) m:byte("entry 4", 0x01)
  m:done()
end)
expect(MSG.PLAY_SHOWTIME_START, function(m)
  m:byte("first group", 1) m:byte("group count", 2) m:byte("level", 0)
  m:dword("log length", 2) m:byte("masked entries", 0x07)
  m:done()
end)
expect(MSG.PLAY_QUICK_PHRASE, function(m) m:byte("phrase", 1) m:done() end)
expect(MSG.CHAT_ROOM, function(m) m:string("text", gbk("Wow！帅呆了")) m:done() end)
expect(MSG.ROOM_WALK_REQUEST, function(m)
  m:byte("direction", 1) m:byte("stop", 0)
  m:float("x", 10) m:float("y", 0) m:float("z", -20)
  m:done()
end)
expect(MSG.ROOM_WALK_REQUEST, function(m)
  m:byte("direction", 2) m:byte("stop", 1)
  m:float("x", 10) m:float("y", 0) m:float("z", -20)
  m:done()
end)
expect(MSG.HUNT_TOOL, function(m) m:byte("tool", 2) m:done() end)
expect(MSG.ROOM_LEAVE, function(m) m:done() end)
