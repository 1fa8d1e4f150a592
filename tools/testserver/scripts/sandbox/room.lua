-- The sandbox's waiting room: the song, team, ready, seat and leave requests, the player's walk
-- with the room master alongside, the start, and the song dialog's and the room's settings,
-- each echoed as the room takes it. Requests answer for the player's seat (play_seat).

-- The room master's random song (4000): the room takes it, mark and all, with its difficulty
-- and level range (4001). A random beat-battle song names its tempo band (one byte) instead of
-- a level range; the room takes it with no range.
on(MSG.ROOM_SONG_REQUEST, function(m)
  m:byte("kind")
  local song = m:int("song")
  local difficulty = m:byte("difficulty")
  if m:left() == 1 then
    local band = m:byte("tempo band")
    m:done()
    log(string.format("random beat-battle song %d of tempo band %d", song, band))
    send(MSG.ROOM_SONG, {"int", song, "byte", difficulty, "byte", 255})
    return
  end
  local range = m:int("level range")
  m:done()
  send(MSG.ROOM_SONG, {"int", song, "byte", difficulty, "byte", range % 256})
end)

-- The entry's go-aheads (the angel-flower values, the figures, the chat, a partner channel's
-- room, the entry's end) need no answer here but one: a partner channel's room has no start
-- button, so its go-ahead is answered with the start countdown (4114), at whose end the
-- master's client starts the song (4130, 4010). The output names them in the order they came,
-- for the walks.
local room_entry_seen = {}
for _, id in ipairs({MSG.ROOM_ANGEL_FLOWER_REQUEST, MSG.ROOM_SEATS_BUILT, MSG.ROOM_CHAT_READY,
                     MSG.ROOM_PARTNER_CHANNEL_READY, MSG.ROOM_ENTRY_FINISHED}) do
  on(id, function(m)
    m:done()
    if id == MSG.ROOM_SEATS_BUILT then
      match_room_built()  -- sandbox/match_room.lua: a match room fills its seats
    end
    if id == MSG.ROOM_PARTNER_CHANNEL_READY then
      log("the partner room's start countdown")
      send(MSG.ROOM_COUNTDOWN)
    end
    room_entry_seen[#room_entry_seen + 1] = tostring(id)
    if id == MSG.ROOM_ENTRY_FINISHED then
      log("room entry: " .. table.concat(room_entry_seen, " "))
      room_entry_seen = {}
    end
  end)
end

-- The waiting room: team, ready, seat toggle and leave follow the request; a start begins the
-- room's song at once with sample note settings (the song and difficulty are the room's).
on(MSG.ROOM_TEAM_REQUEST, function(m)
  local team = m:int("team")
  m:done()
  log("team " .. team)
  -- Kept for the room's snapshot after a song.
  for _, seat in ipairs(current_room and current_room.seats or {}) do
    if seat[1] == play_seat then seat[3] = team end
  end
  send(MSG.ROOM_TEAM, {"byte", play_seat, "byte", team})
end)
on(MSG.ROOM_READY_REQUEST, function(m)
  if not in_match_room() then  -- a match room's carries nothing
    m:byte("speed")
    m:byte("drop kind")
    m:byte("currency")
  end
  m:done()
  send(MSG.ROOM_READY, {"byte", play_seat, "byte", 1})
end)
on(MSG.ROOM_SEAT_TOGGLE, function(m)
  m:done()
  send(MSG.ROOM_SEAT_TOGGLE_REFUSED, {"int", -1})
end)
on(MSG.ROOM_LEAVE, function(m)
  m:done()
  log("leave")
  send(MSG.ROOM_LEAVE_REPLY, {"int", 0, "byte", 0})
end)
on(MSG.ROOM_NOTE_SPEED, function(m) m:byte("speed") m:done() end)

-- The player's walk (4033) goes back to the room as the seat's walk (4034); the room master
-- walks along beside the player, forty units to the left.
on(MSG.ROOM_WALK_REQUEST, function(m)
  local direction = m:byte("direction")
  local kind = m:byte("kind")
  local x, y, z = m:float("x"), m:float("y"), m:float("z")
  m:done()
  log(string.format("walk %d%s", direction, kind == 1 and " stops" or ""))
  send(MSG.ROOM_WALK, {"byte", play_seat, "byte", direction, "byte", kind, "float", x, "float", y, "float", z})
  if play_seat ~= 0 then
    send(MSG.ROOM_WALK, {"byte", 0, "byte", direction, "byte", kind, "float", x - 40, "float", y, "float", z})
  end
end)
-- params.guests (0..5): as a song starts in a room the player created alone, that many sample
-- players take the seats after the player's and dance along, with their companions, wings and
-- hand trails.
local GUESTS = math.min(tonumber(params.guests) or 0, 5)
local GUEST_NAMES = {gbk("小美"), gbk("小白"), gbk("阿强"), gbk("阿杰"), gbk("小丽")}
local function seat_guests()
  if current_room == nil or #current_room.seats ~= 1 then return end
  for seat = 1, GUESTS do
    local name, male = GUEST_NAMES[seat], seat % 2
    table.insert(current_room.seats, {seat, name, 0, male})
    send(MSG.ROOM_PLAYER_ENTERED, function(w)
      w:byte(0):byte(seat)
      seat_record(w, name, 0, male)
    end)
    sample_outfit(seat, name)
  end
end

-- A lover room (game kind 2) the player creates fills up at once, since couples start only
-- as one male and one female a team: the player joins team 1 with its partner, and sample
-- couples take team 2 and, with params.lover_players 6 (the default; 4 leaves it out), team 3.
-- Team 2 hits every note PERFECT and team 3 all but one a report (sandbox/play.lua), so team 2
-- overtakes the player's couple and glides to the front once that couple drops a note (the
-- client counts its own PERFECTs as pressed, the others' as echoed). Its start (4037) is
-- answered as a song's.
local LOVER_PLAYERS = tonumber(params.lover_players) == 4 and 4 or 6
local LOVER_GUESTS = {{1, gbk("阿杰"), 1, 1}, {2, gbk("小丽"), 2, 0}, {3, gbk("阿星"), 2, 1},
                      {4, gbk("小雪"), 3, 0}, {5, gbk("阿明"), 3, 1}}
function seat_lovers()
  if current_room == nil or current_room.game_kind ~= 2 or #current_room.seats ~= 1 then
    return false
  end
  current_room.seats[1][3] = 1
  send(MSG.ROOM_TEAM, {"byte", play_seat, "byte", 1})
  for i = 1, LOVER_PLAYERS - 1 do
    local entry = LOVER_GUESTS[i]
    table.insert(current_room.seats, entry)
    send(MSG.ROOM_PLAYER_ENTERED, function(w)
      w:byte(0):byte(entry[1])
      seat_record(w, entry[2], entry[3], entry[4])
    end)
  end
  current_room.couples = true
  return true
end
on(MSG.ROOM_START_COUPLE, function(m)
  if in_match_room() then m:done() start_sandbox_match() return end
  if current_room then current_room.started = true end
  m:byte("drop kind")
  m:byte("currency")
  m:done()
  send(MSG.ROOM_START_COUPLE_ACK, function(w)
    w:int(0):byte(0)
    w:bytes(SONG_HEADERS.play01)  -- dance-mat note settings
    w:bytes(SONG_HEADERS.play01)  -- keyboard note settings
  end)
end)

-- An item battle's items: a row by the dancer's rank (the leader's first), a column by item note
-- (one every eight measures), each byte the item slot in its top two bits and the item below.
-- The first note gives each rank a self item in slot 1 (the shield, the bounce, the return, the
-- slow notes), the second an attack in slot 0 on the one ahead or, for the leader, in slot 2 on
-- the one behind.
DANCE_ITEM_TABLE = {
  {0x4C, 0x85}, {0x4D, 0x03}, {0x4E, 0x04}, {0x4F, 0x06}, {0x4C, 0x07}, {0x4D, 0x08},
}

BUBBLE_SEAT_BYTES = {1, 0, 3, 2, 5, 4}
BUBBLE_SEED = 20241228

on(MSG.ROOM_START, function(m)
  if in_match_room() then m:done() start_sandbox_match() return end
  if current_room then current_room.started = true end
  m:byte("drop kind")
  m:byte("currency")
  m:done()
  if current_room and current_room.kx then
    start_beat_battle()  -- sandbox/beat_battle.lua
    return
  end
  seat_guests()
  -- params.bulletin_on_start_ms: the bulletin runs across the song this long after its start.
  local bulletin_ms = tonumber(params.bulletin_on_start_ms or "0") or 0
  if bulletin_ms > 0 then
    after(bulletin_ms, function()
      send(MSG.SYSTEM_TEXT, {"byte", 1, "string", gbk("今晚八点钻石舞台  www.marivo.example  不见不散")})
    end)
  end
  local header = PLAY_STYLE == 3 and SONG_HEADERS.moveup01 or SONG_HEADERS.play01
  local function answer(w)
    w:int(0)
    if PLAY_STYLE == 3 then  -- move-up: one block of note settings, no flag
      w:bytes(header)
      return
    end
    w:byte(0)
    if current_room and current_room.hunt then
      -- A hunt carries the keyboard block only, then the monster's kind and full life.
      w:bytes(header)
      w:int(HUNT_MONSTER_KIND):int(HUNT_MONSTER_LIFE)
      return
    end
    w:bytes(header)  -- dance-mat note settings
    w:bytes(header)  -- keyboard note settings
    if current_room and current_room.game_kind == 5 then
      -- The item battle's item table: its rows, its columns, then row by row.
      w:byte(#DANCE_ITEM_TABLE):byte(#DANCE_ITEM_TABLE[1])
      for _, row in ipairs(DANCE_ITEM_TABLE) do
        for _, byte in ipairs(row) do w:byte(byte) end
      end
    end
    if current_room and current_room.game_kind == 8 then
      -- The bubble battle's six seat bytes, then the seed every client lays its bubbles out with.
      for _, byte in ipairs(BUBBLE_SEAT_BYTES) do w:byte(byte) end
      w:int(BUBBLE_SEED)
    end
  end
  -- params.mail_on_start 1: a mail comes in as the song starts (the item list's end with the
  -- new-mail hint), half a second before the start's answer.
  if params.mail_on_start == "1" and send_bag then
    if arrive_room_mail then arrive_room_mail() end
    send_bag(1)
    after(500, function() send(MSG.ROOM_START_ACK, answer) end)
    return
  end
  send(MSG.ROOM_START_ACK, answer)
end)

-- The start of a PK or family battle (4012): the sandbox plays the short round songs (6, 7, 8,
-- then again from the first) and puts the player first on its side, so that it dances round 0
-- (4013: the note settings and song of each of the five rounds, the new seat order, the
-- difficulty). The rounds' play is served in sandbox/play.lua.
local ROUNDS = 5
local ROUND_SONGS = {{6, "round01"}, {7, "round02"}, {8, "round03"}}
on(MSG.ROOM_START_TEAM, function(m)
  if in_match_room() then  -- the drawn songs and seats, without the drop item's two bytes
    for round = 1, ROUNDS do m:dword("song " .. round) end
    for seat = 0, 5 do m:byte("seat " .. seat) end
    m:byte("setting")
    m:done()
    start_sandbox_match()
    return
  end
  if current_room then current_room.started = true end
  m:byte("drop kind")
  m:byte("currency")
  for round = 1, ROUNDS do m:int("song " .. round) end
  for seat = 0, 5 do m:byte("seat " .. seat) end
  m:byte("level range")
  m:done()
  log("team start")
  local room = current_room
  if room == nil then
    send(MSG.ROOM_START_TEAM_ACK, {"int", -1})
    return
  end
  local sides = {{}, {}}
  for _, entry in ipairs(room.seats) do
    local side = sides[entry[3] == 1 and 1 or 2]
    if entry[1] == play_seat then table.insert(side, 1, entry[1]) else side[#side + 1] = entry[1] end
  end
  local order = {}
  for _, side in ipairs(sides) do
    for _, seat in ipairs(side) do order[#order + 1] = seat end
  end
  start_rounds(#order)
  local function song_of(round) return ROUND_SONGS[(round - 1) % #ROUND_SONGS + 1] end
  send(MSG.ROOM_START_TEAM_ACK, function(w)
    w:int(0)
    if PLAY_STYLE ~= 3 then w:byte(0) end  -- move-up rooms carry no flag
    w:int(ROUNDS)
    for round = 1, ROUNDS do w:bytes(SONG_HEADERS[song_of(round)[2]]) end
    for round = 1, ROUNDS do w:int(song_of(round)[1] + 0xFFFFFF) end  -- songs travel marked
    for seat = 1, 6 do w:byte(order[seat] or 255) end
    w:byte(0)
  end)
end)

-- The song dialog's settings in a created room, each echoed as the room takes it: formation
-- (3025 to 3026), scene (4002 to 4003), mode (4006 to 4007) and spectator places (3027: the
-- watch seats past them close, 3009). The favourites (3015, 3017, 3019) live for the session.
local favourites = {}
on(MSG.ROOM_SONG_FAVOURITES_REQUEST, function(m)
  m:done()
  send(MSG.ROOM_SONG_FAVOURITES, function(w)
    w:int(#favourites)
    for _, song in ipairs(favourites) do w:int(song) end
  end)
end)
on(MSG.ROOM_SONG_FAVOURITE_ADD, function(m)
  local song = m:int("song")
  m:done()
  for _, kept in ipairs(favourites) do
    if kept == song then
      send(MSG.ROOM_SONG_FAVOURITE_ADD_REPLY, {"int", -1})
      return
    end
  end
  favourites[#favourites + 1] = song
  send(MSG.ROOM_SONG_FAVOURITE_ADD_REPLY, {"int", 0})
end)
on(MSG.ROOM_SONG_FAVOURITE_REMOVE, function(m)
  local song = m:int("song")
  m:done()
  for i, kept in ipairs(favourites) do
    if kept == song then
      table.remove(favourites, i)
      send(MSG.ROOM_SONG_FAVOURITE_REMOVE_REPLY, {"int", 0})
      return
    end
  end
  send(MSG.ROOM_SONG_FAVOURITE_REMOVE_REPLY, {"int", -1})
end)
on(MSG.ROOM_FORMATION_REQUEST, function(m)
  local formation = m:int("formation")
  m:done()
  send(MSG.ROOM_FORMATION, {"int", formation})
end)
on(MSG.ROOM_SCENE_REQUEST, function(m)
  local scene = m:dword("scene")
  local random = m:byte("random")
  m:done()
  send(MSG.ROOM_SCENE, {"int", scene, "byte", random})
end)
on(MSG.ROOM_MODE_REQUEST, function(m)
  local kind = m:byte("kind")
  local team, style, flag = m:byte("team mode"), m:byte("play style"), m:byte("team mode 4")
  m:done()
  if current_room then current_room.hunt = kind == 2 end
  if kind == 1 or kind == 2 then
    send(MSG.ROOM_MODE, {"byte", kind, "byte", 0})
  else
    -- The ShowTime mode (team mode 0 with the flag) goes back as the wire's team mode 4, which
    -- the room takes as team mode 0 with the flag; a plain team mode 0 clears it.
    if team == 0 and flag == 1 then team = GAME_KIND_SHOW_TIME end
    send(MSG.ROOM_MODE, {"byte", kind, "byte", team, "byte", style, "byte", flag})
    -- The game kind the song is played as (5 an item battle, 4 ShowTime), for play and the room
    -- after it.
    if current_room then current_room.game_kind = team end
    if team == 5 then seat_item_rival() end
    if team == 1 or team == 7 then seat_round_rivals() end
  end
end)
on(MSG.ROOM_SPECTATORS_REQUEST, function(m)
  local places = m:int("places")
  m:done()
  for seat = 6, 15 do
    send(MSG.ROOM_SEAT_STATE, {"byte", seat, "byte", seat - 6 < places and 0 or 2})
  end
end)

-- The room's name, password and mode (3000): the room takes them as its title (3001).
-- params.mode_refused=-1 (a player below level 10) or -2 (a player still in a song): the mode
-- change is refused instead (4064).
local MODE_REFUSED = tonumber(params.mode_refused)
on(MSG.ROOM_SETTINGS_REQUEST, function(m)
  local name = m:string("name")
  m:string("password")
  local mode = m:byte("mode")
  m:done()
  if MODE_REFUSED then
    log("room mode change refused: " .. MODE_REFUSED)
    send(MSG.ROOM_MODE_REFUSED, {"int", MODE_REFUSED})
    return
  end
  send(MSG.ROOM_TITLE, {"string", name, "byte", mode, "string", ""})
end)

-- The room's notices. The friends taken (2034, sandbox/hall.lua) have their intimacies in the
-- answer to each ask of the room (58003 → 58004). Once a session, a while after the first room
-- entry, a mail arrives (the item list's end with the new-mail hint), the pet comes back from
-- an outing with a ribbon and 120 G, and levels up. A pet action (11028) is answered (11029).
-- params.room_notices_ms: milliseconds from the first room entry to the mail (default 60000;
-- 0: none, for walks whose clicks a question would catch).
local ROOM_NOTICES_MS = tonumber(params.room_notices_ms) or 60000
local room_friends = {}
local room_notices_armed = false
function room_friend_added(name)
  for _, friend in ipairs(room_friends) do
    if friend == name then return end
  end
  room_friends[#room_friends + 1] = name
end
-- params.room_badges=1: the player's badge book comes with the room, eleven honours earned
-- (the honour panel over her portrait scrolls) and two of them worn over her head.
local ROOM_HONOURS = {100120, 100121, 100130, 100140, 100160, 100161,
                      100180, 100181, 100182, 100183, 100184}
local function send_room_badges()
  send(MSG.BADGE_LIST, function(w)
    w:int(0):string(PROFILE_NICKNAME):byte(0):int(#ROOM_HONOURS)
    for _, code in ipairs(ROOM_HONOURS) do w:int(code):int(10):byte(0):int(10) end
  end)
  send(MSG.WORN_BADGES, function(w)
    w:string(PROFILE_NICKNAME):byte(0):int(2)
    w:int(100121):int(10):byte(1):int(10)
    w:int(100140):int(10):byte(1):int(10)
  end)
end
-- params.room_achievements=1: the player shows three achievements over her head as she enters
-- her room (3060: head effects 1 to 3 of HeadEffort.txt in places 1 to 3).
local function send_room_achievements()
  send(MSG.ROOM_ACHIEVEMENTS, function(w)
    w:byte(play_seat):int(3)
    for place = 1, 3 do w:int(place):string(""):byte(place) end
  end)
end
function room_entered()
  if params.room_badges == "1" then send_room_badges() end
  if params.room_achievements == "1" then send_room_achievements() end
  send(MSG.FRIEND_INTIMACY, function(w)
    w:byte(#room_friends)
    for i, name in ipairs(room_friends) do w:string(name):int(40 * i) end
  end)
  stage_visit()
  if room_notices_armed or ROOM_NOTICES_MS <= 0 or params.notices == "0" then
    return
  end
  room_notices_armed = true
  after(ROOM_NOTICES_MS, function()
    if arrive_room_mail then arrive_room_mail() end  -- sandbox/notices.lua
    if send_bag then  -- sandbox/items.lua: the bag, which an empty list would take away
      send_bag(1)
    else
      send(MSG.ITEM_LIST_APPEND, {"int", 0, "byte", 1, "int", 0})
    end
  end)
  after(ROOM_NOTICES_MS + 30000, function()
    send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 1, "int", 1090004, "int", 120})
  end)
  after(ROOM_NOTICES_MS + 60000, function()
    send(MSG.PET_LEVEL, {"int", 0, "int", 1, "byte", 2})  -- the player's pet, 小白
  end)
end

-- The room asks for its item show until the server answers: nothing shows over the player.
-- The shared house asks too (sandbox/house.lua takes its first ask as the house running).
on(MSG.ITEM_SHOW_REQUEST, function(m)
  m:done()
  send(MSG.ITEM_SHOW, {"byte", play_seat, "byte", 0, "int", 0})
  if shared_house_item_show_asked then shared_house_item_show_asked() end
end)
on(MSG.BABY_STATE_REQUEST, function(m) m:done() end)

-- A split from the wardrobe goes through: two pieces of velvet and three angel wings in two
-- lots, which the room adds up.
on(MSG.ITEM_DEPART_REQUEST, function(m)
  local code = m:dword("item code")
  m:done()
  log("item depart " .. code)
  send(MSG.ITEM_DEPART_ACK, {"int", 0, "byte", 13, "byte", 2, "byte", 26, "byte", 1,
                             "byte", 26, "byte", 2})
end)

-- params.stage_guest_ms (default 20000, 0 when the room's timed notices are off; 0: none):
-- that long after the player first enters or creates a
-- room, a sample player, 小丽 (fame 2952, announced), comes to watch from seat 9, gets ready
-- and leaves again after params.stage_guest_stay_ms (default 8000), unless a song started in
-- the meantime. Each coming and going is answered by the room's ask for intimacies (58003).
local STAGE_GUEST_MS = tonumber(params.stage_guest_ms) or (params.room_notices_ms == "0" and 0 or 20000)
local STAGE_GUEST_STAY_MS = tonumber(params.stage_guest_stay_ms) or 8000
local STAGE_GUEST_SEAT = 9
function stage_visit()
  if stage_visit_armed or STAGE_GUEST_MS <= 0 then return end
  stage_visit_armed = true
  local room = current_room
  after(STAGE_GUEST_MS, function()
    if current_room ~= room or room == nil or room.started then return end
    log("a sample player comes to watch")
    send(MSG.ROOM_PLAYER_ENTERED, function(w)
      w:byte(0):byte(STAGE_GUEST_SEAT)
      seat_record(w, gbk("小丽"), 0, 0, false, 2952)
    end)
    send(MSG.ROOM_READY, {"byte", STAGE_GUEST_SEAT, "byte", 1})
    after(STAGE_GUEST_STAY_MS, function()
      if current_room ~= room or room.started then return end
      log("the sample player leaves")
      send(MSG.ROOM_PLAYER_LEFT, {"byte", STAGE_GUEST_SEAT, "byte", 0, "byte", 0})
    end)
  end)
end

-- The anti-idle check (9100), put once to the account "idle" (or with params.idle_check=1 to
-- any) as it enters its first room, just before the room's reply, so the room's entry opens it:
-- four targets, the big emblems 1, 6, 11 and 12, and four rows of the same four emblems, of
-- which the second stands in the targets' order.
local IDLE_TARGETS = {1, 6, 11, 12}
local IDLE_ROWS = {{6, 1, 12, 11}, {1, 6, 11, 12}, {11, 12, 1, 6}, {12, 11, 6, 1}}
local IDLE_RIGHT_ROW = 2
local idle_check_put = false
function idle_check_before_entry()
  if idle_check_put or not (params.idle_check == "1" or PROFILE_NICKNAME == "idle") then
    return
  end
  idle_check_put = true
  log("the anti-idle check is put")
  send(MSG.IDLE_CHECK, function(w)
    for _, picture in ipairs(IDLE_TARGETS) do w:byte(picture) end
    for _, row in ipairs(IDLE_ROWS) do
      for _, picture in ipairs(row) do w:byte(picture) end
    end
  end)
end

-- The anti-idle check's answer (9101): the right row passes (9102 with 1); another row, or out
-- of time (255), fails.
on(MSG.IDLE_ANSWER, function(m)
  local row = m:byte("row")
  m:done()
  log("anti-idle answer " .. row)
  send(MSG.IDLE_RESULT, {"byte", row == IDLE_RIGHT_ROW and 1 or 0})
end)
