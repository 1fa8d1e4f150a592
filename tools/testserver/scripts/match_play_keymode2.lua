-- A match in key mode 2, whose notes swap lanes by the server's word. While the client asks for
-- the rounds' songs (2503, answered by 2504) the server hands it the special notes it keeps for
-- the five rounds (4069: 5 x 60 words, round r's note i is (r + 1) * 256 + i). Once the client
-- has all five songs it tells those notes back (4068) before it says the songs are loaded
-- (2511), both in one frame; the keep-alive then comes back first.

local blocks = string.rep("\0", 84) .. string.rep("\1", 84)

for round = 0, 4 do
  expect(MSG.MATCH_SONG_ASK, function(m) m:byte("round", round) m:done() end)
  if round == 0 then
    send(MSG.MATCH_SPECIAL_NOTES_ACK, function(w)
      for r = 0, 4 do
        for i = 0, 59 do w:byte(i):byte(r + 1) end
      end
    end)
  end
  send(MSG.MATCH_SONG_DATA, function(w) w:int(0):dword(10 + round):byte(1):bytes(blocks) end)
end
expect(MSG.MATCH_SPECIAL_NOTES, function(m)
  for r = 0, 4 do
    for i = 0, 59 do m:word(string.format("round %d note %d", r, i), (r + 1) * 256 + i) end
  end
  m:done()
end)
expect(MSG.MATCH_SONGS_LOADED, function(m) m:done() end)
send(10000)
expect(10001, function(m) m:done() end)
