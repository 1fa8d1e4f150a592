-- The waiting room: the entry reply puts the player in room 3 beside Ann, then one flow.
-- params.case picks it:
--   join         a newcomer, Bob, takes seat 2 (3004)
--   leave        the leave button's (or the hub's community row's) request (3005) taken (3006)
--   kicked       the master removes the player's seat (3009 state 3), then the removal (3010)
--   host_leaves  Ann, the master, leaves (3007): the player becomes master
--   full         the seat toggle (3021) refused: the play seats are full (-2)
--   teams        the player picks team A (4004), the room follows (4005)
--   ready        the ready toggle (4008), the room follows (4009)
--   refusals     ten start presses (4130, 4010), refused with the codes 1 to 10 (4011)
--   start        the player, master, starts (4130, 4010): the game starts (4011)
--   countdown    the start countdown (4114); at its end the master's client starts (4130, 4010)
--   walk         the player walks up and stops (4033: stop, start, stop); the room passes the
--                walk on to everyone (4034), Ann's walk too
--   zero_entry   a second entry reply of 65,531 zero bytes, the largest frame, then Bob comes
--                in (3004): the room goes on
--   hunt         the room becomes a monster hunt (3001, raw kind 2); the player, master, starts
--                it (4130, 4010) and the start (4011) names monster 1000147 with 400 life
--   junk_kind    a second entry reply in game kind 3, which no dance of the client runs, with
--                junk after it; Ann, the master, starts the game (4011): the client stays in
--                the room

take_room_periodic_asks()

local case = params.case or "join"
local master = (case == "start" or case == "refusals" or case == "countdown" or case == "hunt") and 1 or 0

enter_room_3(1, master, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry({partner = case == "countdown"})  -- the test's countdown runs in a partner channel

local function expect_start()
  expect(MSG.ROOM_NOTE_SPEED, function(m) m:byte("speed") m:done() end)
  expect(MSG.ROOM_START, function(m) m:byte("drop kind", 0) m:byte("currency", 0) m:done() end)
end

if case == "join" then
  send(MSG.ROOM_PLAYER_ENTERED, function(w)
    w:byte(0):byte(2)
    seat_record(w, "Bob", 0, 1)
  end)
  expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Bob") m:done() end)
elseif case == "leave" then
  expect(MSG.ROOM_LEAVE, function(m) m:done() end)
  send(MSG.ROOM_LEAVE_REPLY, {"int", 0, "byte", 0})
elseif case == "kicked" then
  send(MSG.ROOM_SEAT_STATE, {"byte", 1, "byte", 3})
  send(MSG.ROOM_REMOVED)
elseif case == "host_leaves" then
  send(MSG.ROOM_PLAYER_LEFT, {"byte", 0, "byte", 1, "byte", 0})
elseif case == "full" then
  expect(MSG.ROOM_SEAT_TOGGLE, function(m) m:done() end)
  send(MSG.ROOM_SEAT_TOGGLE_REFUSED, {"int", -2})
elseif case == "teams" then
  expect(MSG.ROOM_TEAM_REQUEST, function(m) m:int("team", 1) m:done() end)
  send(MSG.ROOM_TEAM, {"byte", 1, "byte", 1})
elseif case == "ready" then
  local ready = expect(MSG.ROOM_READY_REQUEST)
  ready:byte("speed")
  ready:byte("drop kind", 0)
  ready:byte("currency", 0)
  ready:done()
  send(MSG.ROOM_READY, {"byte", 1, "byte", 1})
elseif case == "refusals" then
  for code = 1, 10 do
    expect_start()
    send(MSG.ROOM_START_ACK, {"int", code})
  end
elseif case == "zero_entry" then
  send(MSG.ROOM_ENTER_REPLY, function(w) w:bytes(string.rep("\0", 65531)) end)
  send(MSG.ROOM_PLAYER_ENTERED, function(w)
    w:byte(0):byte(2)
    seat_record(w, "Bob", 0, 1)
  end)
  expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Bob") m:done() end)
elseif case == "junk_kind" then
  send(MSG.ROOM_ENTER_REPLY, function(w)
    w:int(0)
    room_block(w, 3, 1, gbk("星光舞台"), master, nil, nil, nil, 3)
    w:byte(0):int(0):int(0):int(0)
    w:byte(0)
    room_seats(w, {[0] = {"Ann", 0}, [1] = {"player", 1}})
    w:bytes("\255\7junk after the seats")
  end)
  expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
  send(MSG.ROOM_START_ACK, function(w)
    w:int(0):byte(1)
    w:bytes(string.rep("\1", 84))
    w:bytes(string.rep("\2", 84))
  end)
elseif case == "walk" then
  -- The first frame after the key stops the figure where it stands, then starts it; the key's
  -- release stops it again. Each is passed on to the room as the seat's walk.
  for _, step in ipairs({{kind = 1}, {kind = 0, direction = 0}, {kind = 1}}) do
    local m = expect(MSG.ROOM_WALK_REQUEST)
    local direction = m:byte("direction", step.direction)
    local kind = m:byte("kind", step.kind)
    local x, y, z = m:float("x"), m:float("y"), m:float("z")
    m:done()
    send(MSG.ROOM_WALK, {"byte", 1, "byte", direction, "byte", kind, "float", x, "float", y, "float", z})
  end
  send(MSG.ROOM_WALK, {"byte", 0, "byte", 3, "byte", 1, "float", 30, "float", 0, "float", 40})
elseif case == "hunt" then
  send(MSG.ROOM_TITLE, {"string", gbk("狩猎场"), "byte", 2, "string", ""})
  -- The master's hunt is danced without teams.
  expect(MSG.ROOM_TEAM_REQUEST, function(m) m:int("team", 0) m:done() end)
  expect_start()
  -- A hunt carries no dance-mat block: the flag, the keyboard block, the monster.
  send(MSG.ROOM_START_ACK, function(w)
    w:int(0):byte(1)
    w:bytes(string.rep("\2", 84))
    w:int(1000147):int(400)
  end)
elseif case == "start" or case == "countdown" then
  if case == "countdown" then send(MSG.ROOM_COUNTDOWN) end
  expect_start()
  send(MSG.ROOM_START_ACK, function(w)
    w:int(0):byte(1)
    w:bytes(string.rep("\1", 84))  -- the dance-mat settings
    w:bytes(string.rep("\2", 84))  -- the keyboard settings
  end)
end
release_room_periodic_asks()
