-- A stage match closed by the server, the client in seat 1 against the opponent in seat 0. Each
-- stage's result (4060) opens the client's stage dialog, which says it is shown (4016 {1, 0});
-- the first stage was won and its prize comes (2507); the client goes on (4056 {1}). The second
-- stage was won too, but the client gives up (4056 {0}); the ranking (4063) fills the final
-- table, the own row reporting the key presses (4076), and the client, asked whether to leave, leaves (3005), is let go (3006 {0}) and, its
-- screen dark, leaves the server (1009).

-- The play goes on behind the dialog: its dance-group reports are not this script's.
on(MSG.PLAY_REPORT, function(m) end)

local function stage_result(won)
  send(MSG.MATCH_STAGE_RESULT, function(w)
    w:int(2)
    for seat = 0, 1 do
      w:byte(seat):int(10):int(5):int(1):int(2):int(30):int(600 + seat)
      w:byte(0):int(45):byte(1):byte(seat == 1 and won or 0)
    end
  end)
end

local function shown()
  expect(MSG.PLAY_DANCE_END, function(m) m:byte("shown", 1) m:byte("second", 0) m:done() end)
end

stage_result(1)
shown()
send(MSG.MATCH_ITEM_RESULT, {"int", 0, "byte", 3, "byte", 0, "byte", 1})
expect(MSG.STAGE_DECISION, function(m) m:byte("go on", 1) m:done() end)
stage_result(1)
shown()
expect(MSG.STAGE_DECISION, function(m) m:byte("go on", 0) m:done() end)
send(MSG.MATCH_STAGE_RANKS, function(w)
  w:byte(2)
  w:byte(0):byte(2):byte(2):byte(0):byte(2):int(0)
  w:byte(1):byte(5):byte(1):byte(0):byte(1):int(800)
end)
-- The own row reports the song's key presses (none were counted here).
expect(MSG.KEY_PRESS_COUNT, function(m) m:word("presses", 0) m:done() end)
expect(MSG.ROOM_LEAVE, function(m) m:done() end)
send(MSG.ROOM_LEAVE_REPLY, {"int", 0})
expect(MSG.SERVER_LEAVE, function(m) m:done() end)
close()
