-- An item battle of five rounds, the client in seat 0 ranked behind seat 1. Once the client has
-- reported its first dance group (4014; later reports are taken as they come), seat 1 casts
-- attack 4 at it (4049): it acts two seconds later (4052) and ends eight seconds after that
-- (4050, no note judged meanwhile). A second attack, 6, is met by the client's self item 14
-- (4048 on its own seat): the attack is cancelled (4054) and returned to seat 1 flagged as
-- reflected (4048). Seat 1 then strikes seat 2 as everybody sees it (4053), and that effect
-- ends (4051).

local blocks = string.rep("\0", 84) .. string.rep("\1", 84)
local function skip_rest(m) m:bytes(m:left()) m:done() end

for round = 0, 4 do
  expect(MSG.MATCH_SONG_ASK, function(m) m:byte("round", round) m:done() end)
  send(MSG.MATCH_SONG_DATA, function(w)
    w:int(0):dword(10 + round):byte(0):bytes(blocks)
    w:byte(0):byte(0)  -- an empty item table
  end)
end
expect(MSG.MATCH_SONGS_LOADED, function(m) m:done() end)
send(MSG.MATCH_READY, function(w)
  for i = 0, 5 do w:byte(i == 0 and 0 or 255):dword(0):byte(0) end
end)
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", (clock() + 500) % 4294967296})
expect(MSG.PLAY_REPORT, skip_rest)
on(MSG.PLAY_REPORT, skip_rest)

send(MSG.PLAY_ITEM_USED, {"byte", 1, "byte", 0, "byte", 4, "byte", 0})
expect(MSG.MATCH_ITEM_ACTS, function(m)
  m:byte("caster", 1) m:byte("seat", 0) m:byte("item", 4) m:byte("flag", 0) m:done()
end)
expect(MSG.MATCH_ITEM_OVER, function(m)
  m:byte("seat", 0) m:byte("item", 4) m:byte("percent", 0) m:done()
end)

send(MSG.PLAY_ITEM_USED, {"byte", 1, "byte", 0, "byte", 6, "byte", 0})
expect(MSG.PLAY_ITEM_REWARD, function(m)
  m:byte("seat", 0) m:byte("target", 0) m:byte("item", 14) m:byte("flag", 0) m:done()
end)
expect(MSG.PLAY_PILL_REPORT, function(m) m:done() end)
expect(MSG.PLAY_ITEM_REWARD, function(m)
  m:byte("seat", 0) m:byte("target", 1) m:byte("item", 6) m:byte("flag", 1) m:done()
end)

send(MSG.PLAY_ITEM_STRUCK, {"byte", 1, "byte", 2, "byte", 5, "byte", 0})
send(MSG.PLAY_ITEM_ENDED, {"byte", 2, "byte", 5})
-- The client goes on reporting while it plays: a report may still come before the answer, after
-- which the session lets the reports go and ends.
send(10000)
expect(10001, function(m)
  m:done()
  on(MSG.PLAY_REPORT, nil)
end)
