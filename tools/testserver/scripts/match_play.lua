-- A match of five rounds, the client in seat 0 and a second player in seat 1. The client asks
-- for each round's song (2503) and is answered (2504); it says all five are loaded (2511), is
-- started (2506), says it is ready (4027) and is given round 0's start two seconds ahead on the
-- server's clock (4028). In every round it reports two dance groups (4014), each answered with
-- the echoes of both seats (4015), a streak (4036) and a milestone (4045) of seat 1; after the
-- song of rounds 0 to 3 it says so (4021) and is given the next round's start (4022). After the
-- fifth song it says nothing more: the keep-alive comes back first.

local blocks = string.rep("\0", 84) .. string.rep("\1", 84)

for round = 0, 4 do
  expect(MSG.MATCH_SONG_ASK, function(m) m:byte("round", round) m:done() end)
  send(MSG.MATCH_SONG_DATA, function(w)
    w:int(0):dword(round == 0 and 0x01000005 or 10 + round):byte(round % 3):bytes(blocks)
  end)
end
expect(MSG.MATCH_SONGS_LOADED, function(m) m:done() end)
send(MSG.MATCH_READY, function(w)
  for i = 0, 5 do w:byte(i == 0 and 0 or 255):dword(1000 * i):byte(i) end
end)
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", (clock() + 2000) % 4294967296})

local function echo(seat, group, score, life)
  send(MSG.PLAY_ECHO, {"byte", seat, "dword", group, "float", 1, "dword", score, "int", life,
                       "word", 1, "word", 0, "word", 0, "word", 0})
end

for round = 0, 4 do
  for group = 0, 1 do
    expect(MSG.PLAY_REPORT, function(m)
      m:dword("group", group) m:float("value", 1)
      m:word("perfect", 0) m:word("cool", 0) m:word("good", 0) m:word("miss", 0)
      m:int("max combo", 0) m:int("life", 1000) m:dword("last", 0)
      m:done()
    end)
    echo(0, group, 100 * round + group, -20)
    echo(1, group, 200 * round + group, 600 - round)
  end
  send(MSG.PLAY_SEAT_RANK, {"byte", 1, "word", 0})
  send(MSG.PLAY_SEAT_MILESTONE, {"byte", 1, "word", 4})
  if round < 4 then
    expect(MSG.PLAY_ROUND_DONE, function(m) m:done() end)
    send(MSG.PLAY_NEXT_ROUND, {"dword", (clock() + 200) % 4294967296})
  end
end
send(10000)
expect(10001, function(m) m:done() end)
