-- Entering the waiting room: the requests the room sends once it is built, in order, for each
-- kind of room. params.case picks it:
--   normal       the player (seat 1) beside Ann, the master: the plain entry
--   key_music    the player is the master of a key-music room (play style 6) whose rings are
--                0x10 and none: the entry names them by item (3050 {100980, 0})
--   partner      a partner channel's room (the test sets the channel kind): 4120 before the end
--   countdown    a countdown room (team mode 9): the plain entry
--   at_once      the room must be left at once (the test sets the record's flag): nothing is
--                sent, and the client goes
--   refused      the player's own seat is refused (state 3): nothing is sent, and the client goes
--   chat         the plain entry, then the player's line in the room's chat comes back as the
--                room's line from the player
-- The test's room record holds no song lists, so no random scene or song is asked for here.

local case = params.case or "normal"

local function enter(own_seat, play_style, game_kind, rings, players)
  send(MSG.ROOM_ENTER_REPLY, function(w)
    w:int(0)
    room_block(w, 3, own_seat, gbk("星光舞台"), 0, nil, nil, play_style, game_kind)
    w:byte(0):int(rings[1]):int(rings[2]):int(0)  -- a fixed scene, the rings by item, ring seed
    w:byte(0)                                     -- not a house room
    room_seats(w, players)
  end)
  expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
end

local seated = {[0] = {"Ann", 0}, [1] = {"player", 1}}

if case == "normal" then
  enter(1, 0, 0, {0, 0}, seated)
  expect_room_entry()
elseif case == "key_music" then
  enter(0, 6, 0, {100980, 0}, {[0] = {"player", 1}, [1] = {"Ann", 0}})
  expect_room_entry({rings = {100980, 0}})
elseif case == "partner" then
  enter(1, 0, 0, {0, 0}, seated)
  expect_room_entry({partner = true})
elseif case == "countdown" then
  enter(1, 0, 9, {0, 0}, seated)
  expect_room_entry()
elseif case == "chat" then
  enter(1, 0, 0, {0, 0}, seated)
  expect_room_entry()
  expect(MSG.CHAT_ROOM, function(m) m:string("text", "hello") m:done() end)
  send(MSG.CHAT_ROOM_LINE, {"string", "player", "string", "hello"})
elseif case == "at_once" then
  enter(1, 0, 0, {0, 0}, seated)
  expect_close()
elseif case == "refused" then
  enter(1, 0, 0, {0, 0}, {[0] = {"Ann", 0}, [1] = 3})
  expect_close()
end
