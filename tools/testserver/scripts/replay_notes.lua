-- A key-music replay's note settings: the replay of the sample key-music game asks for its one
-- round (2069 with song 2's id + 0x00FFFFFF) and gets both blocks (2070, result 0); asked again
-- (a second replay), the server refuses (result 1), which the client shows and leaves.
local NOTES_A = string.rep("\161", 84)
local NOTES_B = string.rep("\178", 84)

for _, result in ipairs({0, 1}) do
  expect(MSG.REPLAY_NOTES_REQUEST, function(m)
    m:byte("rounds", 1)
    m:dword("music id", 2 + 0x00FFFFFF)
    m:done()
  end)
  send(MSG.REPLAY_NOTES, function(w)
    w:int(result):byte(0)
    w:bytes(NOTES_A)
    w:bytes(NOTES_B)
  end)
end
