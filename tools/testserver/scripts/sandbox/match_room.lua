-- The sandbox's match rooms: once a match room's figures stand (4039) in a match or stage match
-- channel (sandbox/match_lobby.lua), three sample players take play seats 1 to 3 and a fourth
-- watches from seat 8 (3004); in a stage room the stage's host, a known opponent, takes seat 0
-- and the player moves to seat 4 (3022); the three walk to and fro along the stage, each start
-- and stop broadcast as a walk (4034), until the player leaves the room. The room's countdown request
-- (2500) is answered with 60 s by sandbox/match_lobby.lua.
--
-- The match starts (4041) when the room's countdown runs out, or at once when the player, as
-- the room's master, presses start (4010, 4012 or 4037 in a match room's own forms).
--
-- A while after the room stands, 阿强 puts on wings (3024) and takes a new title (3047), and
-- 小美 takes her pet out (3032).
--
-- params: match_walk_ms milliseconds between a walker's turns (default 1500; 0: they stand)
--         match_outfit_ms milliseconds from the room's figures to 阿强's new outfit and title
--                         and 小美's pet (default 8000; 0: never)
--         match_start_ms milliseconds from the room's countdown request to the match start
--                        (default 60000, as the countdown; 0: the match never starts)
--         match_rush_ms milliseconds the third and fourth rounds, and the second once begun, are
--                       danced before the sandbox names the next round's start itself, so the
--                       last song comes soon (default 0: every song plays out); the results then
--                       follow the last round's start by match_results_ms

local MATCH_WALK_MS = tonumber(params.match_walk_ms) or 1500
local MATCH_START_MS = tonumber(params.match_start_ms) or 60000
local MATCH_OUTFIT_MS = tonumber(params.match_outfit_ms) or 8000
local MATCH_NEW_TITLE = 3
local MATCH_PET_KIND = 1000006  -- the sample player's own kind of pet
local MATCH_WALKERS = {
  {seat = 1, name = gbk("阿强"), male = 1, x = -90, z = -20},
  {seat = 2, name = gbk("小美"), male = 0, x = 20, z = -10},
  {seat = 3, name = gbk("阿杰"), male = 1, x = -30, z = 40},
}
local MATCH_WATCHER = {seat = 8, name = gbk("小白"), male = 0}
-- A stage room's host, the stage's opponent, sits in seat 0; the player, who made the room
-- there, steps aside to seat 4 as the room's master.
local STAGE_HOST = {seat = 0, name = gbk("街舞达人"), male = 1}
local STAGE_PLAYER_SEAT = 4
local WALK_SPAN = 40

local function seat_match_player(seat, name, male)
  current_room.seats[#current_room.seats + 1] = {seat, name, 0, male}
  send(MSG.ROOM_PLAYER_ENTERED, function(w)
    w:byte(0):byte(seat)
    seat_record(w, name, 0, male)
  end)
end

local function walk(walker, direction, kind, x)
  send(MSG.ROOM_WALK, {"byte", walker.seat, "byte", direction, "byte", kind,
                       "float", x, "float", 0, "float", walker.z})
end

function match_room_built()
  local kind = match_channel_kind
  if (kind ~= 5 and kind ~= 6) or current_room == nil or current_room.match_seated then
    return
  end
  local room = current_room
  room.match_seated = true
  if kind == 6 and play_seat == STAGE_HOST.seat then
    send(MSG.ROOM_SEAT_MOVE, function(w)
      w:byte(play_seat):byte(STAGE_PLAYER_SEAT):byte(STAGE_PLAYER_SEAT):byte(0)
      room_position(w, 1)
    end)
    for _, seat in ipairs(room.seats) do
      if seat[1] == play_seat then seat[1] = STAGE_PLAYER_SEAT end
    end
    play_seat = STAGE_PLAYER_SEAT
    seat_match_player(STAGE_HOST.seat, STAGE_HOST.name, STAGE_HOST.male)
  end
  for _, walker in ipairs(MATCH_WALKERS) do
    seat_match_player(walker.seat, walker.name, walker.male)
    walk(walker, 3, 0, walker.x)  -- each put on its own spot, and standing
    walk(walker, 3, 1, walker.x)
  end
  seat_match_player(MATCH_WATCHER.seat, MATCH_WATCHER.name, MATCH_WATCHER.male)
  if MATCH_OUTFIT_MS > 0 then
    local changer = MATCH_WALKERS[1]
    after(MATCH_OUTFIT_MS, function()
      if current_room ~= room then return end
      send(MSG.ROOM_OUTFIT, function(w)
        w:byte(changer.seat):byte(1):byte(0)
        w:int(100954):int(0):int(0):int(0)  -- the trail stays
        w:int(1):int(21023)  -- wings
      end)
      send(MSG.ROOM_TITLE_CHANGED, {"string", changer.name, "byte", MATCH_NEW_TITLE})
      -- 小美 takes her pet out (shown 1, level 1, growth stage 0, nothing worn).
      send(MSG.ROOM_PET, function(w)
        w:byte(MATCH_WALKERS[2].seat):int(21):string(gbk("豆豆")):int(MATCH_PET_KIND):string("")
        w:byte(1):byte(1):int(0):short(60):short(70):short(50):byte(0)
        for _ = 1, 13 do w:int(2147483647) end
      end)
    end)
  end
  if MATCH_WALK_MS <= 0 then return end
  -- Each turn a walker starts one way from its end of the stretch and stops at the other.
  local turn = 0
  every(MATCH_WALK_MS, function()
    if current_room ~= room then return end
    turn = turn + 1
    for _, walker in ipairs(MATCH_WALKERS) do
      local right = turn % 2 == 1
      local from = right and walker.x or walker.x + WALK_SPAN
      local to = right and walker.x + WALK_SPAN or walker.x
      walk(walker, right and 3 or 1, 0, from)
      after(math.floor(MATCH_WALK_MS / 2), function()
        if current_room == room then walk(walker, right and 3 or 1, 1, to) end
      end)
    end
  end)
end

function in_match_room()
  return (match_channel_kind == 5 or match_channel_kind == 6) and current_room ~= nil
end

-- The player leaves the match channel (1009) once its match is over: its room goes with it, so
-- leaving the play (3013) brings no room back.
function match_channel_left()
  if not in_match_room() then return end
  log("match channel left")
  current_room = nil
end

-- The match begins: a stage match carries its round values, then those for men and for women.
-- A stage round's value is the score its race runs against: the round songs' 16 notes score
-- 1088 at best (a PERFECT 50, and 18 a step of the combo), so a player who hits most of them
-- well stays ahead.
local STAGE_TARGETS = {600, 650, 700, 750, 800}
function start_sandbox_match()
  if not in_match_room() or current_room.started then return end
  current_room.started = true
  forget_echoed_play()  -- sandbox/play.lua: the match's echoes count from here
  log("match start")
  send(MSG.MATCH_START_ACK, function(w)
    w:int(0)
    if match_channel_kind == 6 then
      for round = 1, 5 do w:dword(STAGE_TARGETS[round]) end
      for round = 1, 5 do w:dword(100 + round) end
      for round = 1, 5 do w:dword(200 + round) end
    end
  end)
end

function match_countdown_started()
  if MATCH_START_MS <= 0 then return end
  local room = current_room
  after(MATCH_START_MS, function()
    if current_room == room then start_sandbox_match() end
  end)
end

-- Match play: the client asks for each round's song (2503) and is given the sandbox's short
-- round songs (2504; an item battle's with its item table: a row by rank, a column by item
-- note, each byte the slot in its top two bits and the item below); once it has all five
-- (2511) the match starts (2506, on the stage also 2512). The rounds' starts (4028 after 4027,
-- 4022 after 4021) and the echoes of the client's reports are sandbox/play.lua's.
local MATCH_ROUND_SONGS = {{6, "round01"}, {7, "round02"}, {8, "round03"}, {6, "round01"},
                           {7, "round02"}}
-- The first item note gives each rank a self item (slot 1: the shield, the bounce, the return,
-- the slow notes), the second an attack on the one ahead (slot 0) or, for the leader, on the one
-- behind (slot 2).
local MATCH_ITEM_TABLE = {
  {0x4C, 0x85}, {0x4D, 0x03}, {0x4E, 0x04}, {0x4F, 0x06}, {0x4C, 0x07}, {0x4D, 0x08},
}
on(MSG.MATCH_SONG_ASK, function(m)
  local round = m:byte("round")
  m:done()
  local song = MATCH_ROUND_SONGS[round + 1]
  if song == nil then return end
  log(string.format("match round %d: song %d", round, song[1]))
  send(MSG.MATCH_SONG_DATA, function(w)
    -- The round songs chart their first level only: a harder one would have no notes to play.
    w:int(0):dword(song[1]):byte(0)
    w:bytes(SONG_HEADERS[song[2]])  -- dance-mat note settings
    w:bytes(SONG_HEADERS[song[2]])  -- keyboard note settings
    if current_room and current_room.game_kind == 5 then
      w:byte(#MATCH_ITEM_TABLE[1]):byte(#MATCH_ITEM_TABLE)
      for _, row in ipairs(MATCH_ITEM_TABLE) do
        for _, byte in ipairs(row) do w:byte(byte) end
      end
    end
  end)
end)
-- While an item battle plays, 阿强 casts an attack at the player and one at 小美, whose
-- effect ends a while later; in a ShowTime match 阿强 starts a show of two groups, of the first
-- level; the results count them as they count the player's (sandbox/play.lua).
local MATCH_CAST_MS = 9000
local CASTER_SEAT, CASTER_SHOW_LEVEL = 1, 0
local function match_play_events(room)
  if room.game_kind == 5 then
    every(MATCH_CAST_MS, function()
      if current_room ~= room then return end
      send(MSG.PLAY_ITEM_USED, {"byte", CASTER_SEAT, "byte", 0, "byte", 3, "byte", 0})
      send(MSG.PLAY_ITEM_STRUCK, {"byte", CASTER_SEAT, "byte", 2, "byte", 5, "byte", 0})
      for _, target in ipairs({0, 2}) do
        log(string.format("item cast from seat %d at seat %d", CASTER_SEAT, target))
        heard_item(CASTER_SEAT)
      end
      after(6000, function()
        if current_room == room then send(MSG.PLAY_ITEM_ENDED, {"byte", 2, "byte", 5}) end
      end)
    end)
  elseif room.game_kind == 4 then
    after(MATCH_CAST_MS, function()
      if current_room ~= room then return end
      send(MSG.PLAY_SEAT_POWER, {"int", 0, "byte", CASTER_SEAT, "byte", 3, "byte", 2, "byte", 0})
      log(string.format("show cast from seat %d at level %d", CASTER_SEAT, CASTER_SHOW_LEVEL))
      heard_show(CASTER_SEAT, CASTER_SHOW_LEVEL)
    end)
  end
end

on(MSG.MATCH_SONGS_LOADED, function(m)
  m:done()
  log("match songs loaded")
  if current_room then match_play_events(current_room) end
  send(MSG.MATCH_READY, function(w)
    for i = 0, 5 do w:byte(i == 0 and 0 or 255):dword(0):byte(0) end
  end)
  if match_channel_kind == 6 then send(MSG.MATCH_STAGE_READY) end
end)

-- The end of a match. A match's results (4018) follow its last song: its last report (the
-- rounds' reports are over once one names as many groups as the round has reported, since the
-- last two groups both name the count of the round's groups, or once the player is down), or,
-- when the fifth song brings no report, params.match_results_ms after the fourth song's end is
-- reported. They come whether or not the player's result screen is up yet: the client keeps
-- them for it. Each row is what the server heard of that seat's dance, as it echoed it
-- (sandbox/play.lua), placed by score. The player gains a level. The awards (2507) come once
-- both the results and the screen are there.
--
-- A stage match's stage ends (4021) in its result (4060) from that stage's dance, a player
-- passing it who reached its target; each stage's echoes count from 0. Going on (4056 {1})
-- knocks nobody out (4057) and names the next stage's start (4022); giving up (4056 {0}) brings
-- the final ranking (4063), and the player may then leave (3005, answered by
-- sandbox/room.lua). The fifth stage's result and the ranking follow its last report as a
-- match's results do.
local MATCH_RESULTS_MS = tonumber(params.match_results_ms) or 15000
local MATCH_RUSH_MS = tonumber(params.match_rush_ms) or 0
local MATCH_NEXT_STAGE_MS = 3000
local MATCH_ROUND_START_MS = 3000  -- sandbox/play.lua's count-in before a round's start
local MATCH_RUSH_START_MS = 500
local MATCH_EXP_PER_HIT = 10  -- experience for each PERFECT or COOL note
local MATCH_MONEY = 50
local DOWN_LIFE = -150  -- a dancer's life at its floor: it is down
local OPPONENT_SEAT = STAGE_HOST.seat

local function match_play_seats()
  local seats = {}
  for _, s in ipairs(current_room.seats) do
    if s[1] < 6 then seats[#seats + 1] = s[1] end
  end
  table.sort(seats)
  return seats
end

-- Rows in place order: the higher `first` before, then the higher score, then by seat.
local function in_place_order(rows, first)
  table.sort(rows, function(a, b)
    if (a[first] or 0) ~= (b[first] or 0) then return (a[first] or 0) > (b[first] or 0) end
    if a.score ~= b.score then return a.score > b.score end
    return a.seat < b.seat
  end)
  return rows
end

-- The match's awards (2507) follow its results once the client's result screen is up (its
-- 4016, sandbox/play.lua): the screen alone takes them, and only they let the player leave it
-- before its 30 s run out. The sandbox's matches award nothing.
local NO_AWARD_ITEM, NO_AWARD_PIECE, NO_GIFT_PACK = 0, 255, 0
local function send_match_awards(room)
  if room.awarded or not (room.results_sent and room.result_shown) then return end
  room.awarded = true
  log("match awards")
  send(MSG.MATCH_ITEM_RESULT, {"int", 0, "byte", NO_AWARD_ITEM, "byte", NO_AWARD_PIECE,
                               "byte", NO_AWARD_PIECE, "int", NO_GIFT_PACK})
end

function match_result_shown()
  if not in_match_room() or match_channel_kind ~= 5 then return end
  current_room.result_shown = true
  send_match_awards(current_room)
end

local function send_match_results()
  if not in_match_room() or current_room.results_sent then return end
  local own = play_seat or 0
  local rows = {}
  for _, seat in ipairs(match_play_seats()) do
    local t, score = echoed_play(seat)
    rows[#rows + 1] = {seat = seat, t = t, score = score}
  end
  in_place_order(rows)
  log("match results")
  send(MSG.PLAY_RESULTS, function(w)
    w:int(#rows)
    for place, row in ipairs(rows) do
      local t = row.t
      log(string.format("match result of seat %d: place %d, %d %d %d %d, combo %d, score %d, "
                        .. "%d shows, %d items", row.seat, place, t.perfect, t.cool, t.bad,
                        t.miss, t.combo, row.score, #t.shows, t.items))
      w:byte(row.seat):int(t.perfect):int(t.cool):int(t.bad):int(t.miss):int(t.combo)
      w:int(row.score)
      w:byte(place):word(0):short(0):int(MATCH_EXP_PER_HIT * (t.perfect + t.cool))
      w:int(MATCH_MONEY)
      w:byte(row.seat == own and 1 or 0):int(0):byte(0)
      if current_room.game_kind == GAME_KIND_SHOW_TIME then write_show_marks(w, t.shows) end
      if current_room.game_kind == 5 then w:short(item_bonus(t)) end
      w:byte(1):int(45):int(0):int(0):byte(0):byte(0)  -- no online-time notice
    end
  end)
  current_room.results_sent = true
  forget_echoed_play()
  send_match_awards(current_room)
end

-- The stage just danced, kept by seat with its counts and score; its echoes then count anew.
local function keep_stage(room)
  local stage = {}
  local anyone_passed = false
  for _, seat in ipairs(match_play_seats()) do
    local t, score = echoed_play(seat)
    stage[seat] = {t = t, score = score,
                   passed = seat ~= OPPONENT_SEAT and score >= STAGE_TARGETS[room.stage]}
    anyone_passed = anyone_passed or stage[seat].passed
  end
  if stage[OPPONENT_SEAT] then stage[OPPONENT_SEAT].passed = not anyone_passed end
  room.stages = room.stages or {}
  room.stages[room.stage] = stage
  forget_echoed_play()
  return stage
end

local function send_stage_result()
  local room = current_room
  local stage = keep_stage(room)
  log(string.format("stage %d result", room.stage or 0))
  send(MSG.MATCH_STAGE_RESULT, function(w)
    w:int(#match_play_seats())
    for _, seat in ipairs(match_play_seats()) do
      local row = stage[seat]
      local t = row.t
      w:byte(seat):int(t.perfect):int(t.cool):int(t.bad):int(t.miss):int(t.combo):int(row.score)
      w:byte(0):int(45):byte(1):byte(row.passed and 1 or 0)
    end
  end)
end

-- The players' ranking over the stages danced, the opponent in seat 0 taking none: a star for
-- each stage passed, more stars placed first, then the higher score of the stages.
local function send_stage_ranks()
  local room = current_room
  local rows = {}
  for _, seat in ipairs(match_play_seats()) do
    if seat ~= OPPONENT_SEAT then
      local row = {seat = seat, stars = 0, score = 0, hits = 0}
      for _, stage in pairs(room.stages or {}) do
        local danced = stage[seat]
        if danced then
          row.stars = row.stars + (danced.passed and 1 or 0)
          row.score = row.score + danced.score
          row.hits = row.hits + danced.t.perfect + danced.t.cool
        end
      end
      rows[#rows + 1] = row
    end
  end
  in_place_order(rows, "stars")
  log("stage ranking")
  send(MSG.MATCH_STAGE_RANKS, function(w)
    w:byte(#rows)
    for place, row in ipairs(rows) do
      log(string.format("stage rank of seat %d: place %d, %d stars, score %d", row.seat, place,
                        row.stars, row.score))
      w:byte(row.seat):byte(row.stars):byte(place):byte(0):byte(place)
      w:int(MATCH_EXP_PER_HIT * row.hits)
    end
  end)
end

-- The last song's end brings `finish` once: at its last report, or, when none has come
-- MATCH_RESULTS_MS after its round began to be due, then.
local function end_last_song(room)
  local finish = room.last_song_end
  room.last_song_end = nil
  if finish and current_room == room then finish() end
end
local function await_last_song(room, finish)
  room.last_song_end = finish
  room.round_reports = 0
  after(MATCH_RESULTS_MS, function()
    if room.round_reports == 0 then end_last_song(room) end
  end)
end

-- Called by sandbox/play.lua with each report of the player's.
function match_reported(group, life)
  if not in_match_room() or not current_room.started then return end
  local room = current_room
  room.round_reports = (room.round_reports or 0) + 1
  if group == room.round_reports or life <= DOWN_LIFE then
    room.round_reports = 0
    end_last_song(room)
  end
end

-- Called by sandbox/play.lua when a song's end is reported (4021): true when the stage match
-- takes it, in place of the next round's start.
function match_round_done()
  if not in_match_room() then return false end
  local room = current_room
  room.rounds_done = (room.rounds_done or 0) + 1
  room.round_reports = 0
  if match_channel_kind == 5 then
    if MATCH_RUSH_MS > 0 and room.rounds_done == 1 then
      -- The second round's start follows from sandbox/play.lua; the sandbox cuts it and the
      -- next two short, and the fifth song plays out.
      for k = 1, 3 do
        after(MATCH_ROUND_START_MS + k * MATCH_RUSH_MS, function()
          if current_room ~= room then return end
          log("match round rushed")
          send(MSG.PLAY_NEXT_ROUND,
               {"dword", (math.floor(clock()) + MATCH_RUSH_START_MS) % 4294967296})
        end)
      end
      after(MATCH_ROUND_START_MS + 3 * MATCH_RUSH_MS + MATCH_RESULTS_MS, function()
        if current_room == room then send_match_results() end
      end)
    end
    if room.rounds_done == 4 then await_last_song(room, send_match_results) end
    return false
  end
  room.stage = room.rounds_done
  send_stage_result()
  return true
end

on(MSG.STAGE_DECISION, function(m)
  local go_on = m:byte("go on")
  m:done()
  if not in_match_room() then return end
  local room = current_room
  log(go_on == 1 and "stage goes on" or "stage given up")
  if go_on ~= 1 then
    send_stage_ranks()
    return
  end
  send(MSG.MATCH_STAGE_OUT, {"byte", 0})
  send(MSG.PLAY_NEXT_ROUND, {"dword", (math.floor(clock()) + MATCH_NEXT_STAGE_MS) % 4294967296})
  if room.rounds_done == 4 then
    -- The fifth stage reports no end: its result and the ranking follow its song.
    await_last_song(room, function()
      room.stage = 5
      send_stage_result()
      send_stage_ranks()
    end)
  end
end)
