-- The sandbox's lobby side of the rooms: the room list, an invitation once a session a while
-- after it (params.invite_ms, default 40 s: a real server's pushes come minutes apart, not on
-- entry), creating a room and joining one. Both seat the player: they set
-- play_seat and current_room, which the room and play areas read.

local INVITE_MS = tonumber(params.invite_ms) or 40000

-- Rooms of the channel, for the room-list lobby and the hall: open rooms with sample dancers, a
-- locked one (password "1234"), a full one and one playing. A created room takes the next free
-- number and seats its creator as master, in no team, so that a lone player can start it; a
-- joined room seats the joiner beside its master.
local ROOM_PASSWORD = "1234"
local ROOMS = {
  {number = 1, state = 1, name = gbk("沙盒舞台"), locked = 0, players = 1, males = 0, master = gbk("小美")},
  {number = 2, state = 1, name = gbk("满员舞台"), locked = 0, players = 6, males = 3, master = gbk("阿强")},
  {number = 3, state = 1, name = gbk("钻石舞台"), locked = 0, players = 2, males = 1, master = gbk("小白"),
   badge = 2, value = 9},
  {number = 5, state = 1, name = gbk("上锁的舞台"), locked = 1, players = 1, males = 1, master = gbk("阿杰")},
  {number = 7, state = 2, name = gbk("正在跳舞"), locked = 0, players = 4, males = 2, master = gbk("小丽")},
  -- A fierce battle (team mode 5) and a free-mode room (11), with their item panels.
  {number = 4, state = 1, name = gbk("激战舞台"), locked = 0, players = 1, males = 1, master = gbk("阿星"),
   game_kind = 5},
  {number = 6, state = 1, name = gbk("自由舞台"), locked = 0, players = 1, males = 0, master = gbk("小丽"),
   game_kind = 11},
  -- A key-music room (key mode 6, with its ring panel) and a hunting room (raw kind 2).
  {number = 9, state = 1, name = gbk("弦跃舞台"), locked = 0, players = 1, males = 0, master = gbk("小白"),
   key_mode = 6},
  {number = 10, state = 1, name = gbk("狩猎舞台"), locked = 0, players = 1, males = 1, master = gbk("阿杰"),
   hunt = true},
  -- A beat-battle room (sandbox/beat_battle.lua), its sub-mode by params.kx_mode.
  {number = 11, state = 1, name = gbk("节拍舞台"), locked = 0, players = 1, males = 0, master = gbk("小美"),
   kx = true},
  -- A couple's shared house (scene 40), whose waiting room shows its garden (sandbox/garden.lua).
  {number = 8, state = 1, name = gbk("爱的小屋"), locked = 0, players = 1, males = 0, master = gbk("小美"),
   house = 2, title = gbk("小美和阿明的爱的小屋")},
}
-- The community hall's lobby page asks for the own items between the profile and the rooms
-- (sandbox/player.lua, sandbox/items.lua); the room-list lobby does not. The hall's room records
-- end with their house part, the lobby's do not.
rooms_for_hall = false
local next_room = 20

local function sandbox_room(number)
  for _, room in ipairs(ROOMS) do
    if room.number == number then return room end
  end
end

local invited = false
on(MSG.ROOM_LIST_REQUEST, function(m)
  m:done()
  send(MSG.ROOM_LIST, function(w)
    w:int(#ROOMS):byte(0)
    for _, r in ipairs(ROOMS) do
      w:byte(r.number):byte(r.state):string(r.name):byte(r.badge or 0):int(r.value or 0)
      w:byte(r.locked):byte(1):byte(0):byte(r.game_kind or 0):byte(0)
      w:byte(r.players):byte(r.males):byte(6):int(3):byte(1)
      -- The hall's records end with the house part: a shared house's room shows its title.
      if rooms_for_hall then
        if r.house then
          w:byte(1):byte(r.house):string(r.title)
        else
          w:byte(0)
        end
      end
    end
  end)
  -- The item list's end closes the lobby's entry box.
  send(MSG.ITEM_LIST_APPEND, {"int", 0, "byte", 0, "int", 0})
  -- Once a session, a while after the first room list, an invitation into the diamond room.
  if not invited and INVITE_MS > 0 then
    invited = true
    after(INVITE_MS, function()
      send(MSG.ROOM_INVITE, {"string", gbk("小白"), "byte", 3, "byte", 0})
    end)
  end
end)

-- A listed room's information (2084): its name, state and counts, the first sample song (a
-- random one while it plays) and its dancers, the master first. An unlisted room is refused.
local DANCERS = {
  {name = gbk("小美"), gender = 0, level = 23}, {name = gbk("阿强"), gender = 1, level = 88},
  {name = gbk("小白"), gender = 0, level = 196}, {name = gbk("阿杰"), gender = 1, level = 12},
  {name = gbk("小丽"), gender = 0, level = 150}, {name = gbk("阿星"), gender = 1, level = 45},
}
on(MSG.ROOM_INFO_REQUEST, function(m)
  local number = m:byte("room")
  m:done()
  local room = sandbox_room(number)
  if not room then
    send(MSG.ROOM_INFO, {"int", -1})
    return
  end
  local inside = {}
  for _, dancer in ipairs(DANCERS) do
    if dancer.name == room.master then table.insert(inside, 1, dancer) end
  end
  for _, dancer in ipairs(DANCERS) do
    if #inside >= room.players then break end
    if dancer.name ~= room.master then inside[#inside + 1] = dancer end
  end
  send(MSG.ROOM_INFO, function(w)
    w:int(0):string(room.name):byte(room.state):byte(0):byte(0)
    w:byte(0):byte(0):byte(#inside):byte(6):byte(1):byte(10)
    w:int(1 + 0xFFFFFF):byte(1):byte(room.state == 2 and 0 or 255)
    for _, dancer in ipairs(inside) do
      w:byte(dancer.gender):string(dancer.name):word(dancer.level)
    end
  end)
end)

on(MSG.HOUSE_INFO_REQUEST, function(m)
  m:done()
  if not shared_house_description() then  -- sandbox/house.lua
    send(MSG.HOUSE_DESCRIPTION, {"int", 0, "byte", 0})  -- no shared house
  end
end)

-- Once the client is in, the room tells its name and kind, as on a rename.
-- The title's raw room kind: 2 makes a hunt room of it, 0 a normal one.
local function send_room_title()
  send(MSG.ROOM_TITLE, {"string", current_room.name, "byte", current_room.hunt and 2 or 0, "string", ""})
end

-- An item battle needs a second dancer: a sample player takes seat 1 of the player's own room,
-- in no team, as a room does when someone joins it.
local ITEM_RIVAL = gbk("阿亮")
function seat_item_rival()
  if current_room == nil or play_seat ~= 0 then return end
  for _, seat in ipairs(current_room.seats) do
    if seat[1] == 1 then return end
  end
  current_room.seats[#current_room.seats + 1] = {1, ITEM_RIVAL, 0, 1}
  send(MSG.ROOM_PLAYER_ENTERED, function(w)
    w:byte(0):byte(1)
    seat_record(w, ITEM_RIVAL, 0, 1)
  end)
end

-- A PK (game kind 1) or family battle (7) needs two even sides: sample players take the seats
-- after the player's, the player's side in team 1 (women, as the player), the other in team 2
-- (men), so that a PK's sides are each of one gender and its losers draw a punishment.
-- params.round_players: 4 (default) or 6 dancers in all.
local ROUND_PLAYERS = tonumber(params.round_players) == 6 and 6 or 4
local ROUND_RIVALS = {
  [4] = {{gbk("小美"), 1, 0}, {gbk("阿强"), 2, 1}, {gbk("阿杰"), 2, 1}},
  [6] = {{gbk("小美"), 1, 0}, {gbk("小白"), 1, 0}, {gbk("阿强"), 2, 1}, {gbk("阿杰"), 2, 1},
         {gbk("阿星"), 2, 1}},
}
function seat_round_rivals()
  if current_room == nil or play_seat ~= 0 or #current_room.seats ~= 1 then return end
  current_room.seats[1][3] = 1
  send(MSG.ROOM_TEAM, {"byte", play_seat, "byte", 1})
  for seat, rival in ipairs(ROUND_RIVALS[ROUND_PLAYERS]) do
    local name, team, male = rival[1], rival[2], rival[3]
    current_room.seats[#current_room.seats + 1] = {seat, name, team, male}
    send(MSG.ROOM_PLAYER_ENTERED, function(w)
      w:byte(0):byte(seat)
      seat_record(w, name, team, male)
    end)
    sample_outfit(seat, name)
  end
end

-- A new room with the player as its master, answered as an accepted 2005; the match lobby's
-- partner challenge (sandbox/match_lobby.lua) opens one the same way.
function create_sandbox_room(name)
  local number = next_room
  next_room = next_room + 1
  play_seat = 0
  current_room = {number = number, name = name, game_kind = GAME_KIND, hunt = ROOM_KIND == 2,
                  kx = ROOM_KIND == 1, seats = {{0, PROFILE_NICKNAME, 0, 1}}}
  idle_check_before_entry()  -- sandbox/room.lua
  send(MSG.ROOM_CREATE_REPLY, function(w)
    w:int(0)
    if ROOM_KIND == 1 then  -- a beat-battle room (sandbox/beat_battle.lua)
      room_block_kx(w, number, 0, name, 0, KX_SONG, KX_MODE, KX_BPM_BAND)
    else
      room_block(w, number, 0, name, 0, ROOM_SONG, 0, PLAY_STYLE, GAME_KIND)
    end
    room_position(w, 0)
    w:byte(0):int(0)
    w:int(0):int(0):int(0):int(0):byte(0):byte(0):byte(0)
  end)
  send_room_title()
  stage_visit()  -- sandbox/room.lua: a sample player comes to watch a while later
  -- A match room seats its own sample players (sandbox/match_room.lua).
  if GAME_KIND == 5 and not in_match_room() then seat_item_rival() end
  if GAME_KIND == 1 or GAME_KIND == 7 then seat_round_rivals() end
  if GAME_KIND == 2 then seat_lovers() end  -- sandbox/room.lua
end

on(MSG.ROOM_CREATE, function(m)
  local name = m:string("name")
  m:string("password")
  m:byte("mode")
  m:byte("house")
  m:done()
  create_sandbox_room(name)
end)

on(MSG.ROOM_RINGS_REQUEST, function(m)
  local first = m:int("first")
  local second = m:int("second")
  m:done()
  -- The room takes the master's rings as chosen.
  send(MSG.ROOM_RINGS, {"int", first, "int", second, "int", 7})
end)

on(MSG.ROOM_JOIN, function(m)
  local number = m:byte("room")
  local password = m:string("password")
  m:byte("kind")
  m:done()
  local room = sandbox_room(number)
  local refusal
  if room == nil then
    refusal = -1
  elseif room.state == 2 then
    refusal = -4
  elseif room.players >= 6 then
    refusal = -2
  elseif room.locked == 1 and password ~= ROOM_PASSWORD then
    refusal = -3
  end
  if refusal then
    send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", refusal})
    return
  end
  play_seat = 1
  start_sample_item_show()
  idle_check_before_entry()
  -- A beat-battle room seats both in no team, so that the pair can start it.
  local team_a, team_b = room.kx and 0 or 1, room.kx and 0 or 2
  current_room = {number = number, name = room.name, game_kind = room.game_kind or 0,
                  house = room.house, kx = room.kx, hunt = room.hunt,
                  seats = {{0, room.master, team_a, room.males > 0 and 1 or 0},
                           {1, PROFILE_NICKNAME, team_b, 1}}}
  send(MSG.ROOM_ENTER_REPLY, function(w)
    w:int(0)
    if room.kx then
      room_block_kx(w, number, 1, room.name, 0, KX_SONG, KX_MODE, KX_BPM_BAND)  -- sandbox/beat_battle.lua
    else
      room_block(w, number, 1, room.name, 0, ROOM_SONG, nil, room.key_mode, current_room.game_kind,
                 room.hunt and 2 or 0)
    end
    w:byte(1):int(0):int(0):int(0)
    if room.house then
      garden_house_part(w, room.house, room.name)  -- sandbox/garden.lua
    else
      w:byte(0)
    end
    for seat = 0, 15 do
      w:byte(seat)
      if seat == 0 then
        w:int(1)
        seat_record(w, room.master, team_a, room.males > 0 and 1 or 0)
      elseif seat == 1 then
        w:int(1)
        seat_record(w, PROFILE_NICKNAME, team_b, 1)
      else
        w:int(0)
      end
    end
  end)
end)

on(MSG.ROOM_ENTER_DONE, function(m)
  m:done()
  if current_room then
    send_room_title()
    room_entered()  -- sandbox/room.lua: the friend intimacies and the room's notices
    if current_room.house then
      house_room_entered()  -- sandbox/house.lua
    end
  end
end)
