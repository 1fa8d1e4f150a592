-- The sandbox's play: the started song, from the client's setup to its last report, which the
-- results (4018) answer, and the room sent again once the client has left play; every report
-- during the song, echoed with the score the server keeps; the play screen's keys and items.

-- The started song: the client is ready (4027) once its setup is done; the dance starts two
-- seconds later on the server's clock (4028). When the client has left play (3013) the room is
-- sent again, with the player back in its seat (3014).
local PLAY_START_DELAY_MS = 2000
-- The heal items the player has in each song; the count is the server's, answered to each heal.
local HEAL_ITEMS = 3
local heal_items = HEAL_ITEMS
-- In an item battle (a room whose mode the player set to it) another seat strikes the player
-- with item 3 a while after the song's first report: only a song being danced takes items.
local STRIKE_ITEM, STRIKE_ITEM_MS = 3, tonumber(params.strike_ms) or 8000
local strike_due = false
local function strike_once()
  if not strike_due or not (current_room and current_room.game_kind == 5 and play_seat) then
    return
  end
  strike_due = false
  local striker = play_seat == 0 and 1 or 0
  after(STRIKE_ITEM_MS, function()
    send(MSG.PLAY_ITEM_USED, {"byte", striker, "byte", play_seat, "byte", STRIKE_ITEM, "byte", 0})
  end)
end
-- In a hunt room every report of the player hits the monster for a tenth of its life, which
-- comes back as its life and as the player's seat's hit (12306, its hunter throws); the third
-- report is answered by the monster's heavy strike (60 %).
local HUNT_HIT, HUNT_STRIKE_REPORT, HUNT_STRIKE_PERCENT = math.floor(HUNT_MONSTER_LIFE / 10), 3, 60
local monster_life, hunt_reports = HUNT_MONSTER_LIFE, 0
local function hunt_report()
  if not (current_room and current_room.hunt) or monster_life <= 0 then return end
  hunt_reports = hunt_reports + 1
  monster_life = math.max(monster_life - HUNT_HIT, 0)
  send(MSG.MONSTER_LIFE, {"int", monster_life})
  if play_seat then
    send(MSG.HUNT_SEAT_HIT, {"byte", play_seat, "byte", 1})
  end
  if hunt_reports == HUNT_STRIKE_REPORT then
    send(MSG.MONSTER_STRIKE, {"byte", HUNT_STRIKE_PERCENT})
  end
end
-- The hunting tool throws a ball: the first catch of a song misses, the next catches; the
-- sandbox's balls have no limit.
local catches = 0
on(MSG.HUNT_TOOL, function(m)
  local tool = m:byte("tool")
  m:done()
  catches = catches + 1
  log(string.format("hunting tool %d", tool))
  send(MSG.HUNT_CATCH, {"int", catches == 1 and 1 or 0, "int", -1})
end)
-- params.mission 1..5: the song's mission (14005), told as each song begins.
local MISSION = tonumber(params.mission) or 0
on(MSG.PLAY_READY, function(m)
  m:done()
  monster_life, hunt_reports, catches = HUNT_MONSTER_LIFE, 0, 0
  heal_items = HEAL_ITEMS
  strike_due = true
  send(MSG.PLAY_HEAL_COUNT, {"byte", 0, "dword", heal_items})
  send(MSG.PLAY_START, {"dword", math.floor(clock()) + PLAY_START_DELAY_MS})
  if MISSION >= 1 and MISSION <= 5 then send(MSG.MISSION_TEXT, {"int", MISSION}) end
  if kx_song_started then kx_song_started(PLAY_START_DELAY_MS) end
  if partner_song_started then partner_song_started(PLAY_START_DELAY_MS) end
end)
-- The song's key presses, as the result screen reports them for the player's own row.
on(MSG.KEY_PRESS_COUNT, function(m)
  local presses = m:word("presses")
  m:done()
  log(string.format("key presses %d", presses))
end)
on(MSG.PLAY_LEFT, function(m)
  m:done()
  log("left play")
  local room = current_room
  if room == nil then return end
  local function entry_of(seat)
    for _, e in ipairs(room.seats) do
      if e[1] == seat then return e end
    end
  end
  send(MSG.ROOM_SNAPSHOT, function(w)
    room_block(w, room.number, play_seat, room.name, 0, ROOM_SONG, (entry_of(play_seat) or {})[3],
               PLAY_STYLE, room.game_kind)
    w:byte(1):byte(0)
    for seat = 0, 15 do
      w:byte(seat)
      local entry = entry_of(seat)
      if entry then
        w:int(1)
        seat_record(w, entry[2], entry[3], entry[4], true)
      else
        w:int(0)
      end
    end
    w:byte(1):byte(0)
  end)
end)

-- During a song: every report is logged and echoed to the room with the score the server keeps
-- (100 a PERFECT, 50 a COOL, 10 a BAD), the player's as the seat it sits in (the master's
-- seat 0 of a room it created, another in a room it joined), and every sample dancer seated
-- to play dances along from its own seat a little behind, all but one note of each report
-- PERFECT and one COOL; a lover room's couples have their own ways. So each score on
-- the play screen follows its own seat's hits. Milestones and hundred combos come back as the
-- player's seat's.
local function on_each(ids, handler)
  for _, id in ipairs(ids) do on(id, handler) end
end
local function skip_rest(m) m:bytes(m:left()) m:done() end
local PLAY_SEATS = 6  -- seats 6 and on watch
local scores = {}
-- Each seat's counts as echoed since the song began, its best combo (a dancer who reports its
-- own is taken at its word; the sample dancers' runs last while they miss nothing), the levels
-- of the shows it started and the items it used, and its score: the results are built from
-- them (here and in sandbox/match_room.lua).
local echoed = {}
local function no_tally()
  return {perfect = 0, cool = 0, bad = 0, miss = 0, run = 0, combo = 0, shows = {}, items = 0}
end
local function tally_of(seat)
  echoed[seat] = echoed[seat] or no_tally()
  return echoed[seat]
end
function echoed_play(seat)
  return echoed[seat] or no_tally(), scores[seat] or 0
end
function forget_echoed_play()
  scores, echoed = {}, {}
end
function heard_show(seat, level)
  local shows = tally_of(seat).shows
  shows[#shows + 1] = level
end
function heard_item(seat)
  local t = tally_of(seat)
  t.items = t.items + 1
end
-- A ShowTime row's five marks (the levels of the seat's shows in order, 255 none) and the bonus
-- they earned: 100 a show and level. An item battle's bonus: 50 an item used.
local SHOW_BONUS, SHOW_MARKS, ITEM_BONUS = 100, 5, 50
local function show_bonus(levels)
  local bonus = 0
  for i = 1, math.min(#levels, SHOW_MARKS) do bonus = bonus + SHOW_BONUS * (levels[i] + 1) end
  return bonus
end
function write_show_marks(w, levels)
  for i = 1, SHOW_MARKS do w:byte(levels[i] or 255) end
  w:int(show_bonus(levels))
end
function item_bonus(t) return ITEM_BONUS * t.items end
-- A ShowTime room's team mode in the room block, which the client takes as team mode 0 with the
-- ShowTime flag (the song dialog's ShowTime comes back as it, sandbox/room.lua). Its echoes
-- carry the seat's energy bonus too.
GAME_KIND_SHOW_TIME = 4
local function in_show_time()
  return current_room ~= nil and current_room.game_kind == GAME_KIND_SHOW_TIME
end
local function echo(id, seat, group, next_s, life, p, c, b, miss, combo)
  scores[seat] = (scores[seat] or 0) + 100 * p + 50 * c + 10 * b
  local t = tally_of(seat)
  t.perfect, t.cool, t.bad, t.miss = t.perfect + p, t.cool + c, t.bad + b, t.miss + miss
  t.run = (b + miss == 0) and t.run + p + c or 0
  t.combo = math.max(t.combo, combo or t.run)
  local show_time = in_show_time()
  send(id == MSG.PLAY_REPORT and MSG.PLAY_ECHO or MSG.PLAY_ECHO_KEYMUSIC, function(w)
    w:byte(seat):dword(group):float(next_s):dword(scores[seat]):int(life)
    w:word(p):word(c):word(b):word(miss)
    if show_time then w:int(show_bonus(t.shows)) end
  end)
end
local function dance_along(id, group, next_s, hits)
  local room = current_room
  if room == nil or room.couples then return end
  for _, entry in ipairs(room.seats) do
    local seat = entry[1]
    if seat ~= play_seat and seat < PLAY_SEATS then
      echo(id, seat, group, next_s * 0.9, 1000, math.max(hits - 1, 0), math.min(hits, 1), 0, 0)
    end
  end
end
local song_tally = nil  -- the song's counts so far, from its group reports
-- A move-up song also reports each segment, in 29 bytes (a group's report has 28): its counts,
-- combo, gauge and grade, logged.
local SEGMENT_REPORT_BYTES = 29
local function segment_report(m)
  local segment, passed = m:int("segment"), m:dword("passed")
  local p, c, b, miss = m:word("perfect"), m:word("cool"), m:word("bad"), m:word("miss")
  local combo, gauge = m:int("combo"), m:int("gauge")
  m:dword("item score")
  local grade = m:byte("grade")
  m:done()
  log(string.format("segment report %d: passed %d, %d %d %d %d, combo %d, gauge %d, grade %d",
                    segment, passed, p, c, b, miss, combo, gauge, grade))
  -- A move-up room echoes segments, not groups, in their own layout, for the player's seat.
  local seat = play_seat or 0
  scores[seat] = (scores[seat] or 0) + 100 * p + 50 * c + 10 * b
  send(m:id() == MSG.PLAY_REPORT and MSG.PLAY_ECHO or MSG.PLAY_ECHO_KEYMUSIC,
       {"byte", seat, "int", segment, "dword", passed, "dword", scores[seat],
        "int", gauge, "word", p, "word", c, "word", b, "word", miss, "byte", grade})
end
on_each({MSG.PLAY_REPORT, MSG.PLAY_REPORT_KEYMUSIC}, function(m)
  if m:left() == SEGMENT_REPORT_BYTES then return segment_report(m) end
  local group = m:dword("group")
  local next_s = m:float("next duration")
  local p, c, b, miss = m:word("perfect"), m:word("cool"), m:word("bad"), m:word("miss")
  local combo = m:dword("max combo")
  local life = m:int("life")
  m:int("item score")
  skip_rest(m)
  log(string.format("report %d: %d %d %d %d, combo %d, life %d", group, p, c, b, miss, combo, life))
  strike_once()
  hunt_report()
  local id = m:id()
  local hits = p + c + b + miss
  if PLAY_STYLE ~= 3 and not round_report(group, next_s, life, p, c, b, miss) then
    echo(id, play_seat or 0, group, next_s, life, p, c, b, miss, combo)
    dance_along(id, group, next_s, hits)
  end
  if match_reported then match_reported(group, life) end  -- sandbox/match_room.lua
  -- A lover room's sample couples: team 2 hits every note PERFECT, team 3 all but one COOL;
  -- the player's partner hits every note PERFECT too, so the couples part on the player's own.
  if current_room and current_room.couples then
    for _, entry in ipairs(current_room.seats) do
      local partner = entry[3] == 1 and entry[1] ~= play_seat
      if entry[3] == 2 or partner then echo(id, entry[1], group, next_s, 1000, hits, 0, 0, 0) end
      if entry[3] == 3 then
        echo(id, entry[1], group, next_s, 1000, math.max(hits - 1, 0), math.min(hits, 1), 0, 0)
      end
    end
  end
  local t = song_tally or {perfect = 0, cool = 0, bad = 0, miss = 0, combo = 0}
  t.perfect, t.cool, t.bad, t.miss = t.perfect + p, t.cool + c, t.bad + b, t.miss + miss
  t.combo = math.max(t.combo, combo)
  song_tally = t
end)

-- The song's last report (4129, its bonus count) ends the song: the results of the one player
-- (4018) from the counts the reports added up, place 1, the score the PERFECT and COOL notes
-- make; a move-up room's results carry its hit counts too, a hunt room's the hunt experience
-- and whether the monster fell. An item battle's rows carry each dancer's item bonus, and the
-- sample player who fought the player there has a row of its own; a ShowTime song's rows the
-- player's shows.
local HUNT_EXP = 30    -- per song, for the result screen's hunt bar
-- params.results_short 1: the results promise their rows and end within the first, a message
-- the client cannot read (for the walks that check its refusal).
local RESULTS_SHORT = params.results_short == "1"
local function result_row(w, seat, t, place, items, shows)
  w:byte(seat)
  w:dword(t.perfect):dword(t.cool):dword(t.bad):dword(t.miss):dword(t.combo)
  w:dword(1000 * t.perfect + 500 * t.cool):byte(place):word(0):short(0)
  w:dword(10 * (t.perfect + t.cool)):dword(100):byte(0):dword(0):byte(0)  -- experience, money
  if in_show_time() then write_show_marks(w, shows or {}) end
  if items then w:short(item_bonus(items)) end
  w:byte(1):dword(0):dword(0):dword(0)  -- no online notice, no lucky draw
  if PLAY_STYLE == 3 then  -- move-up: no GOOD, the hits of the two kinds, no extras
    w:dword(0):dword(t.perfect):dword(t.cool):dword(0):dword(0)
  end
  w:byte(0)  -- no award
  if current_room and current_room.hunt then
    w:dword(HUNT_EXP):byte(monster_life <= 0 and 1 or 0)
  end
  -- A partner challenge's rows carry the team's level after the song (sandbox/partner.lua).
  if current_room and current_room.partner then
    w:short(seat == (play_seat or 0) and partner_level_after(place) or 0)
  end
  w:byte(0):byte(255)
end
on(MSG.PLAY_SONG_END, function(m)
  log(string.format("song end, bonus %d", m:dword("bonus count")))
  m:done()
  local t = song_tally or {perfect = 0, cool = 0, bad = 0, miss = 0, combo = 0}
  song_tally = nil
  monster_songs = monster_songs + 1  -- sandbox/monster.lua: the book grows
  local own = echoed_play(play_seat or 0)
  forget_echoed_play()
  local items = current_room and current_room.game_kind == 5 and play_seat
  local others = round_result_rows()
  send(MSG.PLAY_RESULTS, function(w)
    w:int((items and 2 or 1) + #others)
    if RESULTS_SHORT then
      w:byte(play_seat or 0):dword(t.perfect)
      return
    end
    result_row(w, play_seat or 0, t, 1, items and own, own.shows)
    if items then
      -- The one item it struck the player with.
      local other = {perfect = math.floor(t.perfect / 2), cool = t.cool, bad = t.bad + 2,
                     miss = t.miss + 3, combo = math.floor(t.combo / 2), items = 1}
      result_row(w, play_seat == 0 and 1 or 0, other, 2, other)
    end
    for _, row in ipairs(others) do result_row(w, row.seat, row.tally, row.place) end
    w:dword(0):byte(0):byte(0)
  end)
  after_results()  -- the friendship entries and the sample players' gifts (sandbox/results.lua)
  finish_open_task()  -- sandbox/hall.lua
end)
on_each({MSG.PLAY_REVIVE,
         MSG.PLAY_BONUS_B, MSG.PLAY_BONUS_C, MSG.PLAY_BONUS_D, MSG.PLAY_BONUS_F},
        function(m) m:done() end)
on(MSG.PLAY_COMBO_RANK, function(m)
  local rank = m:word("rank")
  m:done()
  send(MSG.PLAY_SEAT_RANK, {"byte", play_seat or 0, "word", rank})
end)
on(MSG.PLAY_MILESTONE, function(m)
  local picture = m:word("milestone")
  m:done()
  log(string.format("milestone %d", picture))
  send(MSG.PLAY_SEAT_MILESTONE, {"byte", play_seat or 0, "word", picture})
end)
on_each({MSG.PLAY_BUBBLE_ATTACK, MSG.PLAY_BUBBLE_COUNT}, function(m) m:int("value") m:done() end)
on_each({MSG.PLAY_BUBBLE_FIELD, MSG.PLAY_NOTE_BLOCK_SEND}, skip_rest)
-- 4016 opening with 0 tells the result screen is up (with 1, the dance's end): a match's
-- awards wait for it (sandbox/match_room.lua).
on(MSG.PLAY_DANCE_END, function(m)
  local shown = m:left() > 0 and m:byte("kind") == 0
  skip_rest(m)
  if shown and match_result_shown then match_result_shown() end
end)
on(MSG.MONSTER_ATTACK, function(m) m:byte("kind") m:done() end)

-- The play screen's keys: the heal (the count stays the server's), the show-time start with its
-- 2-bit judgement log, the waiting players' phrases and walks, and the hunting tool.
on(MSG.PLAY_HEAL, function(m)
  local life = m:int("life")
  m:done()
  if heal_items > 0 then heal_items = heal_items - 1 end
  log(string.format("heal from life %d, %d heal items left", life, heal_items))
  send(MSG.PLAY_HEAL_COUNT, {"byte", 0, "dword", heal_items})
end)
on(MSG.PLAY_SHOWTIME_START, function(m)
  local first, count, level = m:byte("first group"), m:byte("group count"), m:byte("level")
  local n = m:dword("log length")
  for _ = 1, math.floor((n + 3) / 4) do m:byte() end
  m:done()
  log(string.format("show time from group %d for %d groups at level %d, %d judgements",
                    first, count, level, n))
  heard_show(play_seat or 0, level)
end)
on(MSG.PLAY_QUICK_PHRASE, function(m) log("phrase " .. m:byte("phrase")) m:done() end)
local ITEM_EFFECT_MS = 6000
-- The item battle: an item used from a slot (seat, target seat, item, 0), or, empty, a request
-- for a reward item; 4054 tells that a pending attack was countered (or reports the pills).
on(MSG.PLAY_ITEM_REWARD, function(m)
  if m:left() == 0 then
    m:done()
    log("item request")
    return
  end
  local seat, target, item = m:byte("seat"), m:byte("target"), m:byte("item")
  local reflected = m:byte("flag")
  m:done()
  log(string.format("item %d from seat %d at seat %d%s", item, seat, target,
                    reflected == 1 and ", reflected" or ""))
  if reflected ~= 1 then heard_item(seat) end
  -- The item strikes its target, and its effect there ends a few seconds later.
  send(MSG.PLAY_ITEM_STRUCK, {"byte", seat, "byte", target, "byte", item, "byte", 0})
  after(ITEM_EFFECT_MS, function()
    send(MSG.PLAY_ITEM_ENDED, {"byte", target, "byte", item})
  end)
end)
on(MSG.PLAY_PILL_REPORT, function(m) m:done() log("pills reported or an item countered") end)
-- A match's item battle: an attack began to act on the player (4052) and an item's effect on
-- it ended (4050), with the share of notes hit meanwhile.
on(MSG.MATCH_ITEM_ACTS, function(m)
  local caster, seat, item = m:byte("caster"), m:byte("seat"), m:byte("item")
  m:byte("flag")
  m:done()
  log(string.format("item %d from seat %d acts on seat %d", item, caster, seat))
end)
on(MSG.MATCH_ITEM_OVER, function(m)
  local seat, item, percent = m:byte("seat"), m:byte("item"), m:byte("percent")
  m:done()
  log(string.format("item %d on seat %d over, %d%% hit", item, seat, percent))
end)

-- The rounds of PK and family battles: each round result the client has seen to its end (4021)
-- brings the next round three seconds on on the server's clock (4022; past the last round it
-- ends the game), and the room master's punishment draw (4025) comes back to it as the turn
-- plate (4026), one byte a seat.
local ROUND_START_DELAY_MS = 3000
-- The sandbox's rounds (a room it started with 4013, sandbox/room.lua): seats are the slots,
-- round r pairs seat r with seat half + r. The sample contestant beside the player echoes the
-- player's reports a little worse; a round the player waits through the sandbox dances itself,
-- one echo a group of the round songs (5 groups of 2 s). Each round's result seen (4021) ends
-- both contestants' rounds (4020) before the next starts; the last one's is a late 4022 after
-- the game is over. The results carry every dancer's row.
local ROUND_GROUPS, ROUND_GROUP_MS = 5, 2000
local rounds = nil
local function round_pair(r)
  return r, rounds.players / 2 + r
end
local function round_echo(seat, group, next_s, p, c)
  local t = rounds.tallies[seat]
  t.perfect, t.cool, t.combo = t.perfect + p, t.cool + c, t.combo + p + c
  echo(MSG.PLAY_REPORT, seat, group, next_s, 1000, p, c, 0, 0)
end
-- The round played without the player: both contestants report each group, two ahead, and the
-- group count with no duration from two before the end; the right side a little better.
local function dance_round(r, start_ms)
  local left, right = round_pair(r)
  for g = 0, ROUND_GROUPS - 1 do
    after(start_ms + ROUND_GROUP_MS * (g + 1), function()
      if rounds == nil or rounds.index ~= r then return end
      local group = g < ROUND_GROUPS - 2 and g + 2 or ROUND_GROUPS
      local next_s = group == ROUND_GROUPS and 0 or ROUND_GROUP_MS / 1000
      round_echo(left, group, next_s, 5, 3)
      round_echo(right, group, next_s, 7, 1)
    end)
  end
end
function start_rounds(players)
  rounds = {players = players, count = players / 2, index = 0, tallies = {}}
  for seat = 0, players - 1 do
    rounds.tallies[seat] = {perfect = 0, cool = 0, bad = 0, miss = 0, combo = 0}
  end
  local left, right = round_pair(0)
  if play_seat ~= left and play_seat ~= right then dance_round(0, PLAY_START_DELAY_MS) end
end
-- A report of the player in its round comes back for its own seat, as every seat's does, and
-- the other contestant follows it.
function round_report(group, next_s, life, p, c, b, miss)
  if rounds == nil then return false end
  local left, right = round_pair(rounds.index)
  local other = play_seat == left and right or left
  local hits = p + c + b + miss
  echo(MSG.PLAY_REPORT, play_seat, group, next_s, life, p, c, b, miss)
  round_echo(other, group, next_s * 0.9, math.max(hits - 2, 0), math.min(hits, 2))
  return true
end
function round_result_rows()
  if rounds == nil then return {} end
  local rows = {}
  for seat = 0, rounds.players - 1 do
    if seat ~= play_seat then
      rows[#rows + 1] = {seat = seat, tally = rounds.tallies[seat], place = #rows + 2}
    end
  end
  rounds = nil
  return rows
end
on(MSG.PLAY_ROUND_DONE, function(m)
  m:done()
  log("round result seen")
  if match_round_done and match_round_done() then return end
  if rounds and rounds.index < rounds.count then
    local left, right = round_pair(rounds.index)
    send(MSG.PLAY_ROUND_FINISHED, {"byte", left})
    send(MSG.PLAY_ROUND_FINISHED, {"byte", right})
    rounds.index = rounds.index + 1
    left, right = round_pair(rounds.index)
    if rounds.index < rounds.count and play_seat ~= left and play_seat ~= right then
      dance_round(rounds.index, ROUND_START_DELAY_MS)
    end
  end
  send(MSG.PLAY_NEXT_ROUND, {"dword", (math.floor(clock()) + ROUND_START_DELAY_MS) % 4294967296})
end)
on(MSG.PLAY_PUNISHMENT, function(m)
  local plate = {}
  for seat = 0, 5 do
    plate[#plate + 1] = "byte"
    plate[#plate + 1] = m:byte("seat " .. seat)
  end
  m:done()
  log("punishment drawn")
  send(MSG.PLAY_TURN_PLATE, plate)
end)
