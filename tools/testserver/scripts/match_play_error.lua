-- A match whose first round's song the server cannot give: its answer (2504) carries an error.
-- A match cannot be played without one of its songs, so the client stops there: it asks for no
-- further round, and the keep-alive comes back first.

local blocks = string.rep("\0", 84) .. string.rep("\1", 84)

expect(MSG.MATCH_SONG_ASK, function(m) m:byte("round", 0) m:done() end)
send(MSG.MATCH_SONG_DATA, function(w) w:int(-1):dword(10):byte(1):bytes(blocks) end)
send(10000)
expect(10001, function(m) m:done() end)
