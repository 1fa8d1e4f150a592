-- The beat-battle play state over the wire, twice. First an onlooker's game: the start (4079)
-- with its seed, the client's ready (4027), a start time still ahead (4028); the onlooker's Q
-- leaves (3005), the answer (3006) sends it away and its exit says it has left play (3013).
-- Then a seated player's pet game whose start time is already past: the song starts at once,
-- a crazy move sends the gauge as it stood (4084), and the exit again says so.

send(MSG.ROOM_START_BEAT_BATTLE_ACK, {"int", 0, "int", 4242})
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", math.floor(clock()) + 60000})
expect(MSG.ROOM_LEAVE, function(m) m:done() end)
send(MSG.ROOM_LEAVE_REPLY, {"int", 0})
expect(MSG.PLAY_LEFT, function(m) m:done() end)

send(MSG.ROOM_START_BEAT_BATTLE_ACK, {"int", 0, "int", 77})
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", math.floor(clock()) - 1500})
expect(MSG.KX_CRAZY_MOVE, function(m) m:dword("gauge", 7500) m:done() end)
expect(MSG.PLAY_LEFT, function(m) m:done() end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
