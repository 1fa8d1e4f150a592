-- The replay state: a key-music replay asks for its rounds' note settings (2069: the count,
-- then each round's music id + 0x00FFFFFF); the sandbox answers with the sample song's chart
-- header in both blocks (2070: result, a byte, 84 + 84 bytes).
on(MSG.REPLAY_NOTES_REQUEST, function(m)
  local rounds = m:byte("rounds")
  for _ = 1, rounds do
    m:dword("music id")
  end
  m:done()
  send(MSG.REPLAY_NOTES, function(w)
    w:int(0):byte(0)
    w:bytes(SONG_HEADERS.play01)
    w:bytes(SONG_HEADERS.play01)
  end)
end)
