-- The sandbox's beat-battle room: the room list's "节拍舞台" plays the beat-battle song (music
-- 501, or params.kx_music: 502 is the short one) under the sub-mode of params.kx_mode (0 Normal
-- by default). Its start (4010) is answered with 4079 and a seed; the play side
-- (sandbox/play.lua) answers the client's ready (4027) with the start time (4028) two seconds
-- on. Each judgement the rules send is logged and echoed back (4081) with a score by grade, so
-- the player's dancer dances its moves; params.kx_players (0..2, 2 by default) sample players
-- take the seats after the player's as the song starts and dance along, their judgements echoed
-- once a bar; once the song is over the result (4083) comes with a row a seat, then the song's
-- gift list (2111, or an empty 2116).

KX_MODE = tonumber(params.kx_mode) or 0
-- params.kx_bpm_band (0..5): the room draws its song at random from that tempo band, which its
-- song panel names ("随机BPM<100" .. "随机BPM全部"); none by default.
KX_BPM_BAND = tonumber(params.kx_bpm_band) or 255
-- The songs' last bars ("music.dom"): at 120 BPM a bar lasts two seconds and the song ends as
-- its last bar does.
local KX_LAST_BARS = {[501] = 30, [502] = 9}
KX_SONG = KX_LAST_BARS[tonumber(params.kx_music)] and tonumber(params.kx_music) or 501
local KX_FIRST_BAR, KX_BAR_MS = 2, 2000
-- The client counts in for this long after the start time (4028) before the music starts: a
-- second in the pet sub-modes, five in the others.
local KX_COUNT_IN_MS = (KX_MODE == 7 or KX_MODE == 8) and 1000 or 5000
local KX_SEED = 20261215

-- The sample players who dance along: seat, nickname, gender, and the grades they make in turn
-- (mostly BADs, a COOL now and then, and MISSes, so a player who keeps to the beat ranks first).
local KX_PLAYERS = {
  {seat = 1, name = gbk("小美"), male = 0, grades = {3, 4, 3, 3, 1, 4}, moves = {1, 2, 5, 3, 6, 4}},
  {seat = 2, name = gbk("小丽"), male = 0, grades = {4, 3, 3, 4, 3, 4}, moves = {4, 6, 2, 7, 1, 3}},
}
local KX_PLAYER_COUNT = math.max(0, math.min(tonumber(params.kx_players) or 2, #KX_PLAYERS))
local kx_seated = {}

-- They stay seated for the room's next songs.
local function seat_kx_players()
  kx_seated = {}
  if current_room == nil then return end
  for i = 1, KX_PLAYER_COUNT do
    local p, taken = KX_PLAYERS[i], nil
    for _, s in ipairs(current_room.seats) do
      if s[1] == p.seat then taken = s[2] end
    end
    if taken == nil then
      table.insert(current_room.seats, {p.seat, p.name, 0, p.male})
      send(MSG.ROOM_PLAYER_ENTERED, function(w)
        w:byte(0):byte(p.seat)
        seat_record(w, p.name, 0, p.male)
      end)
      sample_outfit(p.seat, p.name)
    end
    if taken == nil or taken == p.name then  -- a seat someone else took is left to them
      p.streak = 0
      kx_seated[#kx_seated + 1] = p
    end
  end
end

-- The start of a beat-battle room: no family seat list unless the family sub-mode plays in
-- two teams of three, which the sandbox's room never seats.
function start_beat_battle()
  log(string.format("beat battle: sub-mode %d, music %d", KX_MODE, KX_SONG))
  seat_kx_players()
  send(MSG.ROOM_START_BEAT_BATTLE_ACK, {"int", 0, "int", KX_SEED})
end

local function skip_rest(m) m:bytes(m:left()) m:done() end

local KX_GRADE_SCORES = {[0] = 1000, 800, 500, 200, 0}
local kx_scores = {}

-- A sample player's judgement of bar `bar`, echoed late in the bar, in its second half, where
-- the client's half bar has reached the bar's number, as the player's own come.
local function kx_echo_player(p, bar, n)
  local k = (n - 1) % #p.grades + 1
  local grade = p.grades[k]
  local score = KX_GRADE_SCORES[grade]
  kx_scores[p.seat] = (kx_scores[p.seat] or 0) + score
  p.streak = grade == 4 and 0 or (p.streak or 0) + 1
  send(MSG.KX_JUDGEMENT_ECHO, {"byte", p.seat, "byte", 0, "byte", 0, "byte", 0, "byte", 0,
    "byte", 0, "byte", 1, "word", n, "short", p.moves[k], "int", score, "byte", 1,
    "byte", grade, "short", bar, "byte", p.streak, "byte", 0, "byte", 0,
    "float", 0.0})
end

-- The result's row of a seat: its score and its rank among the rows.
local function kx_result_row(row, seat, score, rank)
  for _, v in ipairs({"byte", seat,
      "int", 0, "int", 0, "int", 0, "int", 0, "int", 0, "int", 0, "int", score, "byte", rank,
      "word", 0, "word", 0, "int", 120, "int", 0, "byte", 0, "int", 0, "byte", 0, "byte", 0,
      "int", 0, "int", 0, "int", 0}) do
    row[#row + 1] = v
  end
  -- The pet sub-modes' rows carry the pet's value, index and experience.
  if KX_MODE == 7 or KX_MODE == 8 then
    for _, v in ipairs({"int", 0, "byte", 0, "int", 0}) do row[#row + 1] = v end
  end
  row[#row + 1] = "byte"
  row[#row + 1] = 0
end

function kx_song_started(delay)
  if current_room == nil or not current_room.kx then return end
  kx_scores = {}
  local last = KX_LAST_BARS[KX_SONG]
  delay = delay + KX_COUNT_IN_MS  -- the music's start
  -- The sample players judge every bar after the first, 70 and 80 per cent into it (bar b
  -- runs from (b - 1) bars after the music's start).
  for bar = KX_FIRST_BAR + 1, last do
    for i, p in ipairs(kx_seated) do
      local n = bar - KX_FIRST_BAR
      after(delay + math.floor((bar - 0.4 + 0.1 * i) * KX_BAR_MS), function()
        if current_room and current_room.kx and current_room.started then
          kx_echo_player(p, bar, n)
        end
      end)
    end
  end
  after(delay + (last + 1) * KX_BAR_MS, function()
    local seat = play_seat or 0
    local score = kx_scores[seat] or 0
    log(string.format("beat battle over: seat %d scored %d", seat, score))
    local rows = {{seat, score}}
    for _, p in ipairs(kx_seated) do rows[#rows + 1] = {p.seat, kx_scores[p.seat] or 0} end
    local ranked = {}
    for i, r in ipairs(rows) do ranked[i] = r end
    table.sort(ranked, function(a, b) return a[2] > b[2] end)
    local message = {"dword", #rows}
    for _, r in ipairs(rows) do
      local rank = 1
      for i, o in ipairs(ranked) do if o == r then rank = i end end
      kx_result_row(message, r[1], r[2], rank)
    end
    message[#message + 1] = "byte"
    message[#message + 1] = 0
    send(MSG.KX_GAME_RESULT, message)
    kx_send_gifts()
  end)
end

-- The gifts of the song (params.kx_gifts, 1 by default), a while after the result so that the
-- player reads the rows first: the player gives 小美 a fat envelope and receives two small ones
-- from her and a fat one from 小丽; a client showing the red envelopes (its settings'
-- festive_kind=1) stages them, any other keeps its result. With kx_gifts=0 nobody gave a gift
-- this song: the gift list comes empty at once.
local KX_SMALL_ENVELOPE, KX_FAT_ENVELOPE = 100965, 100966
-- params.kx_gifts_ms: how long after the result they come (12 s by default).
local KX_GIFTS_AFTER_MS = tonumber(params.kx_gifts_ms) or 12000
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
