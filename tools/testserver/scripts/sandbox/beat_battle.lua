-- The sandbox's beat-battle room: the room list's "节拍舞台" plays the beat-battle song (music
-- 501) under the sub-mode of params.kx_mode (0 Normal by default). Its start (4010) is answered
-- with 4079 and a seed; the play side (sandbox/play.lua) answers the client's ready (4027) with
-- the start time (4028) two seconds on. Each judgement the rules send is logged; the echoes,
-- results and gifts are not served yet.

KX_MODE = tonumber(params.kx_mode) or 0
KX_SONG = 501
local KX_SEED = 20261215

-- The start of a beat-battle room: no family seat list unless the family sub-mode plays in
-- two teams of three, which the sandbox's room never seats.
function start_beat_battle()
  log(string.format("beat battle: sub-mode %d, music %d", KX_MODE, KX_SONG))
  send(MSG.ROOM_START_BEAT_BATTLE_ACK, {"int", 0, "int", KX_SEED})
end

local function skip_rest(m) m:bytes(m:left()) m:done() end

on(MSG.KX_JUDGEMENT, function(m)
  local seat = m:byte("seat")
  m:bytes(5)  -- zero, hard finish, finish ready, finish mode, power
  local level = m:byte("level")
  m:short("judged number")
  m:short("shown move")
  m:dword("score")
  m:byte("level before")
  local grade = m:byte("grade")
  local half = m:word("half bar")
  skip_rest(m)
  log(string.format("judgement: seat %d, grade %d, level %d, half bar %d", seat, grade, level, half))
end)
on(MSG.KX_CRAZY_MOVE, function(m)
  log(string.format("crazy move: gauge %d", m:dword("gauge")))
  m:done()
end)
on(MSG.KX_JUDGEMENT_SKIPPED, function(m) m:done() log("judgement skipped") end)
on(MSG.KX_PET_JUDGEMENT, function(m)
  local seat = m:byte("seat")
  skip_rest(m)
  log(string.format("pet judgement: seat %d", seat))
end)
on(MSG.KX_PET_SKIPPED, function(m) log(string.format("pet judgement skipped: seat %d", m:byte("seat"))) m:done() end)
