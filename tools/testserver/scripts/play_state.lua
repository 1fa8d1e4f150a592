-- The play state over the wire, in a four-key room with its own note block (key mode 2) and two
-- players: the client is ready once its setup is done (4027) and again when the block has come
-- (4024); the server starts the dance (4028); the other player leaves mid-song (3007); the
-- client, left alone, misses its way to the floor (milestones 4044 at ten and twenty misses) and
-- sends its knock-out report (4014); the leave answer (3006) sends it to the hall, and its exit
-- says it has left play (3013).

expect(MSG.PLAY_READY, function(m) m:done() end)
local block = {}
for i = 1, 60 do
  block[#block + 1] = "word"
  block[#block + 1] = i
end
send(MSG.PLAY_NOTE_BLOCK, block)
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", math.floor(clock())})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 1})
expect(MSG.PLAY_MILESTONE, function(m) m:word("ten misses", 0) m:done() end)
expect(MSG.PLAY_MILESTONE, function(m) m:word("twenty misses", 1) m:done() end)
-- 23 misses at -50 from 1000: out at -150, and alone the report goes once.
expect(MSG.PLAY_REPORT, function(m)
  m:dword("group count", 17) m:float("next", 0)
  m:word("perfect", 0) m:word("cool", 0) m:word("bad", 0) m:word("miss", 23)
  m:dword("max combo", 0) m:int("life", -150) m:int("item score", 0)
  m:done()
end)
send(MSG.ROOM_LEAVE_REPLY, {"int", 0, "byte", 0})
expect(MSG.PLAY_LEFT, function(m) m:done() end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
