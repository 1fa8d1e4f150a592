-- The dance play state: the reports a song sends while it is danced (ready, milestones, a
-- hundred combo, the bonus marks, a dance-group report, a move-up segment, a bubble attack, an
-- item reward and a pill report, a revive, the knock-out report, the bubble count and field, a
-- drum power), then
-- the server's side of the start: the note block, the start of the dance, the leave answers,
-- players leaving (another, a spectator seat, the player's own), mission texts, and at last the
-- start with nobody left, which ends the dance with the PERFECT rate.

expect(MSG.PLAY_READY, function(m) m:done() end)
expect(MSG.PLAY_MILESTONE, function(m) m:word("miss milestone", 0) m:done() end)
expect(MSG.PLAY_COMBO_RANK, function(m) m:word("rank", 0) m:done() end)
for _, mark in ipairs({MSG.PLAY_BONUS_B, MSG.PLAY_BONUS_C, MSG.PLAY_BONUS_D, MSG.PLAY_BONUS_F}) do
  expect(mark, function(m) m:done() end)
end
-- A group of 9 PERFECT and 1 MISS: nine tenths of the 2 s of the group two ahead.
expect(MSG.PLAY_REPORT, function(m)
  m:dword("group", 3)
  local next_s = m:float()
  if math.abs(next_s - 1.8) > 1e-5 then error("next duration " .. next_s) end
  m:word("perfect", 9) m:word("cool", 0) m:word("bad", 0) m:word("miss", 1)
  m:dword("max combo", 12) m:int("life", 484) m:int("item score", 0)
  m:done()
end)
-- A move-up segment on the key-music channel: nine in ten pass, the gauge before the segment.
expect(MSG.PLAY_REPORT_KEYMUSIC, function(m)
  m:int("segment", 7) m:dword("passed", 1)
  m:word("perfect", 9) m:word("cool", 0) m:word("bad", 1) m:word("miss", 0)
  m:int("segment combo", 1) m:int("gauge", 0) m:dword("item score", 0) m:byte("grade", 5)
  m:done()
end)
-- The bubble kind at difficulty 0: the 26th combo attacks with 26 / 25 + 3.
expect(MSG.PLAY_BUBBLE_ATTACK, function(m) m:dword("strength", 4) m:done() end)
-- The item battle's 100th hit in a row: an item reward, then a pill report (flag 1 each).
expect(MSG.PLAY_ITEM_REWARD, function(m) m:done() end)
expect(MSG.PLAY_PILL_REPORT, function(m) m:done() end)
-- A MISS down to the floor spends the revive item.
expect(MSG.PLAY_REVIVE, function(m) m:done() end)
-- Knocked out: the group count, no duration, life at the floor.
expect(MSG.PLAY_REPORT, function(m)
  m:dword("group count", 20) m:float("next", 0)
  m:word("perfect", 1) m:word("cool", 2) m:word("bad", 3) m:word("miss", 4)
  m:dword("max combo", 12) m:int("life", -150) m:int("item score", 0)
  m:done()
end)
expect(MSG.PLAY_BUBBLE_COUNT, function(m) m:int("bubbles", 5) m:done() end)
expect(MSG.PLAY_BUBBLE_FIELD, function(m)
  m:int("column 0", 5) m:byte("colours 1-4", 0xE4) m:byte("colour 5", 0x01)
  m:int("column 1", 0) m:int("column 2", 1) m:byte("masked colour", 0) m:int("column 3", 0)
  m:done()
end)
-- The drum keys' fiftieth combo in group 2, groups of 4 s: the power spans groups 3 to 5.
expect(MSG.PLAY_SEAT_DRUM, function(m) m:dword("first group", 3) m:byte("span", 4) m:done() end)

-- The start while the note block is missing: the client sends its own block.
send(MSG.PLAY_START, {"dword", 1000})
expect(MSG.PLAY_NOTE_BLOCK_SEND, function(m)
  m:word("first entry", 7)
  for i = 2, 60 do m:word() end
  m:done()
end)
local block = {}
for i = 1, 60 do
  block[#block + 1] = "word"
  block[#block + 1] = i * 2
end
send(MSG.PLAY_NOTE_BLOCK, block)
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", 2000})
send(MSG.ROOM_LEAVE_REPLY, {"int", -1})
send(MSG.ROOM_LEAVE_REPLY, {"int", 0})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 1})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 255})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 0})
for text = 0, 6 do
  send(MSG.MISSION_TEXT, {"int", text})
end
send(MSG.PLAY_START, {"dword", 3000})
expect(MSG.PLAY_DANCE_END, function(m)
  m:byte(1) m:byte(0) m:byte("perfect rate", 60)
  m:done()
end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
