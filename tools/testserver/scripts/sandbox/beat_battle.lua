-- The sandbox's beat-battle room: the room list's "节拍舞台" plays the beat-battle song (music
-- 501) under the sub-mode of params.kx_mode (0 Normal by default). Its start (4010) is answered
-- with 4079 and a seed; the play side (sandbox/play.lua) answers the client's ready (4027) with
-- the start time (4028) two seconds on. Each judgement the rules send is logged and echoed back
-- (4081) with a score by grade, so the player's dancer dances its moves; once the song is over
-- the result (4083) comes with the own row, then the song's gift list (2111, or an empty 2116).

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

-- The song: 120 BPM, bars 2 to 30 of two seconds each; the result follows its last bar.
local KX_SONG_MS = 62000
local KX_GRADE_SCORES = {[0] = 1000, 800, 500, 200, 0}
local kx_scores = {}

function kx_song_started(delay)
  if current_room == nil or not current_room.kx then return end
  kx_scores = {}
  after(delay + KX_SONG_MS, function()
    local seat = play_seat or 0
    local score = kx_scores[seat] or 0
    log(string.format("beat battle over: seat %d scored %d", seat, score))
    local row = {"dword", 1, "byte", seat,
      "int", 0, "int", 0, "int", 0, "int", 0, "int", 0, "int", 0, "int", score, "byte", 1,
      "word", 0, "word", 0, "int", 120, "int", 0, "byte", 0, "int", 0, "byte", 0, "byte", 0,
      "int", 0, "int", 0, "int", 0}
    -- The pet sub-modes' rows carry the pet's value, index and experience.
    if KX_MODE == 7 or KX_MODE == 8 then
      for _, v in ipairs({"int", 0, "byte", 0, "int", 0}) do row[#row + 1] = v end
    end
    for _, v in ipairs({"byte", 0, "byte", 0}) do row[#row + 1] = v end
    send(MSG.KX_GAME_RESULT, row)
    kx_send_gifts()
  end)
end

-- The gifts of the song (params.kx_gifts, 1 by default), a while after the result so that the
-- player reads the rows first: the player gives 小美 a fat envelope and receives two small ones
-- from her and a fat one from 小丽; a client showing the red envelopes (its settings'
-- festive_kind=1) stages them, any other keeps its result. With kx_gifts=0 nobody gave a gift
-- this song: the gift list comes empty at once.
local KX_SMALL_ENVELOPE, KX_FAT_ENVELOPE = 100965, 100966
local KX_GIFTS_AFTER_MS = 12000
function kx_send_gifts()
  if params.kx_gifts == "0" then
    send(MSG.GIFT_RECORDS_REPEATED, {"dword", 0})
    return
  end
  after(KX_GIFTS_AFTER_MS, kx_send_gift_records)
end

function kx_send_gift_records()
  if not (current_room and current_room.kx) then return end  -- the room is gone
  local me = PROFILE_NICKNAME or ""
  local gifts = {
    {KX_FAT_ENVELOPE, me, gbk("小美"), 1},
    {KX_SMALL_ENVELOPE, gbk("小美"), me, 2},
    {KX_FAT_ENVELOPE, gbk("小丽"), me, 1},
  }
  send(MSG.GIFT_RECORDS, function(w)
    w:dword(#gifts)
    for _, g in ipairs(gifts) do w:dword(g[1]):string(g[2]):string(g[3]):byte(g[4]) end
  end)
  log(string.format("beat battle gifts: %d", #gifts))
end

on(MSG.KX_JUDGEMENT, function(m)
  local seat = m:byte("seat")
  local b1, b2, ready, b4, b5 = m:byte("zero"), m:byte("hard finish"), m:byte("finish ready"),
    m:byte("finish mode"), m:byte("power")
  local level = m:byte("level")
  local judged = m:word("judged number")
  local move = m:short("shown move")
  m:dword("score")
  local before = m:byte("level before")
  local grade = m:byte("grade")
  local half = m:short("half bar")
  local streak = m:byte("streak")
  local b15, b16 = m:byte("spare"), m:byte("spare")
  local offset = m:float("offset")
  m:done()
  log(string.format("judgement: seat %d, grade %d, level %d, half bar %d", seat, grade, level, half))
  local score = KX_GRADE_SCORES[grade] or 0
  kx_scores[seat] = (kx_scores[seat] or 0) + score
  send(MSG.KX_JUDGEMENT_ECHO, {"byte", seat, "byte", b1, "byte", b2, "byte", ready, "byte", b4,
    "byte", b5, "byte", level, "word", judged, "short", move, "int", score, "byte", before,
    "byte", grade, "short", half, "byte", streak, "byte", b15, "byte", b16, "float", offset})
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
