-- The end of a match as the server closes it: its results (4018) come before the client's result
-- screen is up, in the form of the room's team mode (params.team_mode: 0 plain, 1 PK, 5 item
-- battle; params.show_time 1 adds ShowTime's fields); the player in seat 2 leaves (3007, with the
-- room's master and set kind), and the client's request to leave is granted (3006 {0}).
-- Three records: seat 0 ranked 2 with a level gained, seat 1 ranked 1, seat 2 ranked 2 with
-- the lower score.

local team_mode = tonumber(params.team_mode) or 0
local show_time = tonumber(params.show_time) or 0

local function record(w, seat, rank, score, level_up)
  w:byte(seat)
  w:int(10):int(5):int(1):int(2):int(30):int(score)
  w:byte(rank):word(0):short(0)
  w:int(5000):int(70):byte(level_up):int(0):byte(0)
  if show_time == 1 then w:byte(1):byte(2):byte(3):byte(4):byte(5):int(900) end
  if team_mode == 5 then w:word(44) end
  w:byte(1):int(30):int(7)  -- no online-time notice; minutes; lucky number
  w:int(0):byte(0):byte(0)
end

send(MSG.PLAY_RESULTS, function(w)
  w:int(3)
  record(w, 0, 2, 500, 2)
  record(w, 1, 1, 900, 0)
  record(w, 2, 2, 100, 1)
end)
send(MSG.ROOM_PLAYER_LEFT, {"byte", 2, "byte", 0, "byte", 0})
send(MSG.ROOM_LEAVE_REPLY, {"int", 0})
send(10000)
expect(10001, function(m) m:done() end)
