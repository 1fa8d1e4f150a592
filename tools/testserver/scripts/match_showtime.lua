-- A ShowTime match of five rounds, the client in seat 0 beside seat 1. Once the client has
-- reported its first dance group (4014; later reports are taken as they come), seat 1 starts a
-- show of level 0 from group 1 over two groups (4047), and a seat past the play seats and a
-- level past the three announce shows that change nothing. The client, its energy at level 1,
-- starts its own show (4046): the groups from the next one on, its level and its judgement log.

local blocks = string.rep("\0", 84) .. string.rep("\1", 84)
local function skip_rest(m) m:bytes(m:left()) m:done() end

for round = 0, 4 do
  expect(MSG.MATCH_SONG_ASK, function(m) m:byte("round", round) m:done() end)
  send(MSG.MATCH_SONG_DATA, function(w) w:int(0):dword(10 + round):byte(0):bytes(blocks) end)
end
expect(MSG.MATCH_SONGS_LOADED, function(m) m:done() end)
send(MSG.MATCH_READY, function(w)
  for i = 0, 5 do w:byte(i == 0 and 0 or 255):dword(0):byte(0) end
end)
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", (clock() + 500) % 4294967296})
expect(MSG.PLAY_REPORT, skip_rest)
on(MSG.PLAY_REPORT, skip_rest)

send(MSG.PLAY_SEAT_POWER, {"int", 0, "byte", 1, "byte", 1, "byte", 2, "byte", 0})
send(MSG.PLAY_SEAT_POWER, {"int", 0, "byte", 7, "byte", 1, "byte", 2, "byte", 0})
send(MSG.PLAY_SEAT_POWER, {"int", 0, "byte", 1, "byte", 1, "byte", 2, "byte", 3})
expect(MSG.PLAY_SHOWTIME_START, function(m)
  local first = m:byte("first group")
  local count = m:byte("group count")
  m:byte("level", 1)
  local n = m:dword("log length")
  for _ = 1, math.floor((n + 3) / 4) do m:byte() end
  m:done()
  if first < 1 or count < 1 then error("a show of no groups") end
end)
-- The client goes on reporting while it plays: a report may still come before the answer, after
-- which the session lets the reports go and ends.
send(10000)
expect(10001, function(m)
  m:done()
  on(MSG.PLAY_REPORT, nil)
end)
