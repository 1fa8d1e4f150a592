-- The records and steps the scripts share, loaded before every script: records written the way
-- the client's room record reads them. A script's own local of the same name takes precedence.

-- Little-endian integers for files a script builds whole (the server configuration); a
-- negative 32-bit value is written as its two's complement.
function le32(v)
  if v < 0 then v = v + 4294967296 end
  return string.char(v % 256, math.floor(v / 256) % 256, math.floor(v / 65536) % 256,
                     math.floor(v / 16777216) % 256)
end
function le16(v) return string.char(v % 256, math.floor(v / 256) % 256) end

-- The room block of the create, join and snapshot replies; the song is 3, the master seat 0 and
-- the own team A unless given; the raw room kind (2: a hunting room) is 0 unless given.
function room_block(w, number, own_seat, name, master, song, own_team, play_style, game_kind, raw_kind)
  w:byte(number):byte(own_seat):byte(own_team or 1):string(name):byte(0)
  w:int(song or 3):int(0):int(0):int(0):int(4):int(2)
  w:byte(raw_kind or 0):byte(0):byte(game_kind or 0):byte(0):byte(play_style or 0):byte(1):byte(master or 0)
  w:byte(255):byte(255):byte(255)
end

-- A beat-battle room's block: its music number and sub-mode, raw room kind 1, and the tempo
-- band its random song is drawn from (255, none, unless given).
function room_block_kx(w, number, own_seat, name, master, music, sub_mode, bpm_band)
  w:byte(number):byte(own_seat):byte(0):string(name):byte(0)
  w:int(3):int(music):int(0):int(0):int(4):int(2)
  w:byte(1):byte(sub_mode):byte(0):byte(0):byte(0):byte(1):byte(master or 0)
  w:byte(255):byte(bpm_band or 255):byte(255)
end

-- A place on the room's floor.
function room_position(w, x)
  w:byte(1):byte(0):float(x):float(0):float(2)
end

-- A seated player: a plain dancer with four worn items, no pet or baby, an empty six-slot list.
-- The room snapshot's seats carry one more count. Fame is 100 unless given.
function seat_record(w, nickname, team, male, snapshot, fame)
  w:string(nickname):short(20):byte(0):byte(male):byte(1):byte(team):byte(0):byte(0):byte(1):byte(255)
  room_position(w, 1)
  w:byte(0):string(""):short(-1):byte(0):int(0):int(0):int(0):byte(255):int(fame or 100):int(0):int(0):int(0)
  w:byte(0):byte(255)
  w:int(900002):int(900003):int(900004):int(900006)
  w:int(0)          -- no worn items
  w:int(-1):int(-1) -- no pet, no baby
  w:byte(0):byte(0):byte(0):byte(0)
  w:int(0)          -- an empty six-slot list
  if snapshot then w:int(0) end
  w:int(0):int(0):int(0)
end

-- The room's periodic asks (the item show from its first frame, the pet's state each minute
-- and the mail list every five minutes of its clock): a room script takes them whenever they
-- come, and lets them go at its end.
function take_room_periodic_asks()
  room_periodic_taken = true
  on(MSG.ITEM_SHOW_REQUEST, function(m) m:done() end)
  on(MSG.MAIL_LIST_REQUEST, function(m) m:byte("kind", 0) m:done() end)
  on(MSG.PET_STATE_REQUEST, function(m) m:done() end)
end

function release_room_periodic_asks()
  room_periodic_taken = false
  on(MSG.ITEM_SHOW_REQUEST, nil)
  on(MSG.MAIL_LIST_REQUEST, nil)
  on(MSG.PET_STATE_REQUEST, nil)
end

-- The sixteen seats of the room replies: `players` by seat, {nickname, male, team} (team 0
-- unless given) for a seated player, or a number for a seat state without a record (2 closed);
-- any other seat is empty.
function room_seats(w, players)
  for seat = 0, 15 do
    w:byte(seat)
    local p = players[seat]
    if type(p) == "number" then
      w:int(p)
    elseif p then
      w:int(1)
      seat_record(w, p[1], p[3] or 0, p[2])
    else
      w:int(0)
    end
  end
end

-- The entry reply into room 3, "星光舞台", with `players` seated (as room_seats takes them; the
-- player among them at own_seat) in a room of that game kind (0 unless given), then the
-- client's entry done. `house`, when given, writes the house part of a house room; the own
-- team is A unless given.
function enter_room_3(own_seat, master, players, house, game_kind, own_team)
  send(MSG.ROOM_ENTER_REPLY, function(w)
    w:int(0)
    room_block(w, 3, own_seat, gbk("星光舞台"), master, nil, own_team, nil, game_kind)
    w:byte(0):int(0):int(0):int(0)  -- a fixed scene, no rings, ring seed
    if house then house(w) else w:byte(0) end  -- not a house room unless given
    room_seats(w, players)
  end)
  expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
end

-- The waiting room's requests as it is entered, in order: the master's random scene
-- (opts.scene: 4002 {scene, 1}), the angel-flower values (3063), the figures' go-ahead (4039),
-- the mail list (6000 {0}; the periodic asks take it while they are on), the chat's go-ahead
-- (2048), the master's key-music rings (opts.rings = {first, second}: 3050), a partner
-- channel's request (opts.partner: 4120), then the entry's end (56004, 58003).
function expect_room_entry(opts)
  opts = opts or {}
  local function empty(id) expect(id, function(m) m:done() end) end
  if opts.scene then
    expect(MSG.ROOM_SCENE_REQUEST, function(m)
      m:int("scene", opts.scene) m:byte("random", 1) m:done()
    end)
  end
  empty(MSG.ROOM_ANGEL_FLOWER_REQUEST)
  empty(MSG.ROOM_SEATS_BUILT)
  if not room_periodic_taken then
    expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("kind", 0) m:done() end)
  end
  empty(MSG.ROOM_CHAT_READY)
  if opts.rings then
    expect(MSG.ROOM_RINGS_REQUEST, function(m)
      m:int("first", opts.rings[1]) m:int("second", opts.rings[2]) m:done()
    end)
  end
  if opts.partner then empty(MSG.ROOM_PARTNER_CHANNEL_READY) end
  empty(MSG.ROOM_ENTRY_FINISHED)
  empty(MSG.ROOM_ENTER_DONE)
end

-- The room-list lobby's requests as it enters, in order.
function expect_lobby_entry()
  expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
  expect(MSG.REWARD_CHECK, function(m) m:done() end)
  expect(MSG.CHANNEL_USERS_REQUEST, function(m) m:done() end)
  expect(MSG.ROOM_LIST_REQUEST, function(m) m:done() end)
  expect(MSG.FRIEND_LIST_REQUEST, function(m) m:done() end)
  expect(MSG.SERVER_CONFIG_REQUEST)  -- the stored configuration's tag and number
  expect(MSG.ACT_PRIZE_REQUEST, function(m) m:string("tag", "") m:done() end)
  expect(MSG.ACTIVITY_FLAG_REQUEST, function(m) m:done() end)
  expect(MSG.ACT_PROGRESS_REQUEST, function(m) m:done() end)
  expect(MSG.BLACKLIST_REQUEST, function(m) m:done() end)
  expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("kind", 0) m:done() end)
end

-- A room of the room lists: kind and value are the diamond or hundred-player marks.
function room_record(w, number, state, name, kind, value, locked, players, males)
  w:byte(number):byte(state):string(name):byte(kind):int(value)
  w:byte(locked):byte(1):byte(0):byte(0):byte(0)
  w:byte(players):byte(males):byte(6):int(3):byte(1)
end
-- The hall's room record: the same, then its house part (the flag 0: no shared house's room).
function hall_room_record(w, ...)
  room_record(w, ...)
  w:byte(0)
end

-- A pot entry of the house messages: the pot counted from 1, the plant type, its stage, its
-- value and four need bytes.
function house_pot(w, pot, kind, stage, need)
  w:byte(pot):byte(kind):byte(stage):int(kind * 100)
  for _ = 1, 4 do w:byte(need or 0) end
end

-- The house part of the room messages after its flag: pot level 0, the house id, the room set
-- (scene 38 + set), the first wallpaper and decoration, the title, the pots ({pot, kind, stage}),
-- no couple photo.
function house_part(w, house_id, set, title, pots)
  w:byte(1):byte(0):int(house_id):byte(0):byte(set):int(400101):int(400201):string(title)
  w:int(#pots)
  for _, p in ipairs(pots) do house_pot(w, p[1], p[2], p[3]) end
  w:byte(0)
end

-- A house resident: the seat record without team and ready bytes, ending at its six-slot list.
function house_resident(w, nickname, male)
  w:string(nickname):short(20):byte(0):byte(male):byte(1):byte(0):byte(1):byte(255)
  room_position(w, 1)
  w:byte(0):string(""):short(-1):byte(0):int(0):int(0):int(0):byte(255):int(100):int(0):int(0):int(0)
  w:byte(0):byte(255)
  w:int(900002):int(900003):int(900004):int(900006)
  w:int(0)          -- no worn items
  w:int(-1):int(-1) -- no pet, no baby
  w:byte(0)         -- angel
  w:int(0)          -- an empty six-slot list
end

-- The entry reply into room 3 as a house room (set 2, scene 40), the resident Ann at seat 0 and
-- the player at seat 1, with the pots given; then the client's entry done.
function enter_house_room_3(pots)
  enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}},
               function(w) house_part(w, 77, 2, gbk("小屋"), pots) end)
end

-- A player's full record (2038), as the player panel and the shared house read it: `r` names
-- what differs from a plain one (result, name, male, couple, partner2, title, experience, age,
-- city, sends, angel, base parts (hair, coat, pants, shoes), worn codes, pets {id, name, kind,
-- shown, level}, baby {name, kind}).
-- `partner` stops where a partner's reply stops.
function player_record(w, r, partner)
  w:int(r.result or 0):string(r.name)
  if (r.result or 0) ~= 0 then return end
  w:byte(r.male or 0):string(r.couple or ""):byte(0):string(""):int(0):byte(0)
  w:string(r.partner2 or ""):int(0):byte(0):byte(r.title or 0):int(0)
  w:int(r.experience or 0):int(100):int(200)
  w:int(0):byte(0):int(0):byte(0):byte(0)
  for _ = 1, 10 do w:int(1) end
  w:byte(0):byte(0):int(0):int(0):int(0):word(0)
  for _, part in ipairs(r.parts or {900002, 900003, 900004, 900006}) do w:int(part) end
  local worn = r.worn or {}
  w:int(#worn)
  for _, code in ipairs(worn) do w:int(code) end
  w:string("")
  w:byte(1):byte(1):byte(1)
  w:byte(r.age or 0):string(r.city or ""):string(""):string("")
  w:int(0)
  for _ = 1, 8 do w:word(0) end
  w:int(0):word(0):byte(0):byte(0)
  w:int(r.sends or 0):int(0):int(0):int(0)
  local pets = r.pets or {}
  w:byte(#pets)
  for _, p in ipairs(pets) do
    w:int(p.id):string(p.name):int(p.kind):string(""):byte(p.shown):byte(p.level)
    w:int(0):word(100):word(100):word(0):byte(0)
    for _ = 1, 13 do w:int(2147483647) end
    w:byte(0):int(0):int(0)
  end
  if r.baby then
    w:int(1):string(r.baby.name):int(r.baby.kind):byte(1):word(0):byte(0):byte(0)
  else
    w:int(-1)
  end
  w:byte(0):int(0):int(0):byte(r.angel or 0):int(0)
  if partner then return end
  w:int(0):int(0):int(0):int(0)
  w:int(0)  -- no counters
end
