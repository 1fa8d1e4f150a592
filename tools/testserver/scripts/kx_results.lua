-- The server's answers during beat-battle songs, twice. A seated player's Normal game on seats
-- 0, 1 and 2: the other seat's PERFECT echo (4081) with its score, the own seat's MISS, a score
-- bonus that flashes and laughs (4085), three activity prizes of which a pair stays (2097), seat
-- 2 leaving (3007), the result of the two left (4083, no teams), six gifts to the own seat
-- (2111) and an empty list (2116), a refused leave (3006 1) and
-- the own seat put out (3007), after which the client leaves play (3013).
-- Then a pet game on seats 0 and 1: the other seat's pet echo (4095), the result with its pet
-- fields, and a granted leave (3006 0), which leaves after its fade.

send(MSG.ROOM_START_BEAT_BATTLE_ACK, {"int", 0, "int", 11})
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", math.floor(clock()) - 1500})

local function echo(seat, move, score, level, grade, halfBar, streak)
  return {"byte", seat, "byte", 0, "byte", 0, "byte", 0, "byte", 0, "byte", 0, "byte", 0,
          "word", 0, "short", move, "int", score, "byte", level, "byte", grade,
          "short", halfBar, "byte", streak, "byte", 0, "byte", 0, "float", 0.05}
end
send(MSG.KX_JUDGEMENT_ECHO, echo(1, 3, 300, 6, 0, 4, 2))
send(MSG.KX_JUDGEMENT_ECHO, echo(0, 5, 0, 6, 4, 4, 0))
send(MSG.KX_SCORE_BONUS, {"byte", 1, "byte", 2, "int", 100, "byte", 2, "byte", 1})
send(MSG.ACTIVITY_PRIZE, {"int", 2, "byte", 1, "byte", 2})
send(MSG.ACTIVITY_PRIZE, {"int", 3, "byte", 3, "byte", 4})
send(MSG.ACTIVITY_PRIZE, {"int", 5, "byte", 5, "byte", 6})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 2})

local function entry(seat, score, rank, pet)
  local e = {"byte", seat, "int", 1, "int", 2, "int", 3, "int", 4, "int", 5, "int", 6,
             "int", score, "byte", rank, "word", 0, "word", 0, "int", 40, "int", 0,
             "byte", 0, "int", 0, "byte", 0, "byte", 0, "int", 0, "int", 0, "int", 0}
  if pet then
    for _, v in ipairs({"int", 77, "byte", 2, "int", 900}) do e[#e + 1] = v end
  end
  e[#e + 1] = "byte"
  e[#e + 1] = 0
  return e
end
local result = {"dword", 2}
for _, v in ipairs(entry(0, 0, 2)) do result[#result + 1] = v end
for _, v in ipairs(entry(1, 300, 1)) do result[#result + 1] = v end
result[#result + 1] = "byte"
result[#result + 1] = 1
send(MSG.KX_GAME_RESULT, result)
-- The gifts: six from the other seat to the own (the grid shows five), then an empty list.
local gifts = {"dword", 6}
for i = 1, 6 do
  for _, v in ipairs({"dword", i % 2 == 0 and 100966 or 100965, "string", "other",
                      "string", "own", "byte", i}) do
    gifts[#gifts + 1] = v
  end
end
send(MSG.GIFT_RECORDS, gifts)
send(MSG.GIFT_RECORDS_REPEATED, {"dword", 0})
send(MSG.ROOM_LEAVE_REPLY, {"int", 1})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 0})
expect(MSG.PLAY_LEFT, function(m) m:done() end)

send(MSG.ROOM_START_BEAT_BATTLE_ACK, {"int", 0, "int", 12})
expect(MSG.PLAY_READY, function(m) m:done() end)
send(MSG.PLAY_START, {"dword", math.floor(clock()) - 1500})
send(MSG.KX_PET_JUDGEMENT_ECHO, {"byte", 1, "word", 3, "byte", 0, "byte", 0, "word", 4,
                                 "byte", 1, "int", 250, "float", 0.0})
local petResult = {"dword", 1}
for _, v in ipairs(entry(1, 250, 1, true)) do petResult[#petResult + 1] = v end
petResult[#petResult + 1] = "byte"
petResult[#petResult + 1] = 0
send(MSG.KX_GAME_RESULT, petResult)
send(MSG.ROOM_LEAVE_REPLY, {"int", 0})
expect(MSG.PLAY_LEFT, function(m) m:done() end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
