-- A stage match, the client in seat 1 against the stage's opponent in seat 0. The client asks
-- for the five rounds' songs (2503, answered by 2504 without an item table), says they are
-- loaded (2511), is started (2506) and says it is ready (4027); the stage's own start (2512)
-- coming after changes nothing. Round 0 starts on the server's clock (4028): the client reports
-- two dance groups (4014) and the song's end (4021). The server knocks the opponent out (4057)
-- and names the next stage's start (4022): the client plays round 1, reports its two groups and
-- its end, and the keep-alive comes back first.

local blocks = string.rep("\0", 84) .. string.rep("\1", 84)

for round = 0, 4 do
  expect(MSG.MATCH_SONG_ASK, function(m) m:byte("round", round) m:done() end)
  send(MSG.MATCH_SONG_DATA, function(w) w:int(0):dword(10 + round):byte(1):bytes(blocks) end)
end
expect(MSG.MATCH_SONGS_LOADED, function(m) m:done() end)
send(MSG.MATCH_READY, function(w)
  for i = 0, 5 do w:byte(i == 0 and 0 or 255):dword(0):byte(0) end
end)
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.MATCH_STAGE_READY)
send(MSG.PLAY_START, {"dword", (clock() + 500) % 4294967296})

local function round_reports()
  for group = 0, 1 do
    expect(MSG.PLAY_REPORT, function(m)
      m:dword("group", group)
      m:bytes(m:left())
      m:done()
    end)
  end
  expect(MSG.PLAY_ROUND_DONE, function(m) m:done() end)
end

round_reports()
send(MSG.MATCH_STAGE_OUT, {"byte", 1, "byte", 0, "byte", 0})
send(MSG.PLAY_NEXT_ROUND, {"dword", (clock() + 300) % 4294967296})
round_reports()
send(10000)
expect(10001, function(m) m:done() end)
