-- The room-list lobby: entry requests, the room list, then one flow. params.case picks it:
--   create       the create request (2004) and its reply: the creator sits in seat 0 as master
--   create_low   the create request refused for the level (-1)
--   join         a join (3002) of room 3, answered with the room: Ann in seat 0 as master, the
--                player in seat 1, seat 4 closed; then a newcomer (3004), a seat move (3022), a
--                seat closed (3009) and Ann leaving (3007)
--   full         a join of room 3 refused: the room is full (-2)
--   password     a join of locked room 5 with "abc": the wrong password (-3), then "secret" taken
--   notices      the lobby's notices: the own record (2001, answered by 11014), the activity
--                state, money and prize values, the activity prize file in two chunks, a mail
--                list with an unread mail (which starts the item list: 7000 0 and 7017), two
--                item list pages, and an invitation into room 3 that the player takes (3002)

local case = params.case or "join"

-- Entry: the lobby's requests, then the item list's end closes the wait box.
expect_lobby_entry()
send(MSG.ITEM_LIST_APPEND)
send(MSG.ROOM_LIST, function(w)
  w:int(3):byte(0)
  room_record(w, 3, 1, gbk("星光舞台"), 0, 0, 0, 2, 1)
  room_record(w, 5, 1, gbk("上锁的舞台"), 0, 0, 1, 1, 0)
  room_record(w, 7, 2, gbk("正在跳舞"), 0, 0, 0, 6, 3)
end)

if case == "notices" then
  send(MSG.PLAYER_INFO)  -- the lobby reads the record the player data took from it
  expect(MSG.PET_ITEM_LIST_REQUEST, function(m) m:done() end)
  send(MSG.ACTIVITY_STATE, {"int", 2})
  send(MSG.MONEY, {"int", 0, "int", 150, "int", 2600, "int", 37})
  send(MSG.LEVEL_PRIZE, {"int", 5})
  send(MSG.ONLINE_TIME_PRIZE, {"int", 60})
  send(MSG.MAIL_LIST, function(w)
    w:int(2):byte(0)
    w:int(31):string("GM"):string(gbk("欢迎")):string("2026-12-01 09:00"):int(0):byte(1)
    w:int(32):string("Pal"):string(gbk("你好")):string("2026-12-14 18:30"):int(0):byte(0)
  end)
  expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
  expect(MSG.ITEM_LIST_MORE, function(m) m:int("zero", 0) m:done() end)
  local function item_page(codes, marks, first, more)
    send(MSG.ITEM_LIST, function(w)
      w:int(#codes):byte(first)
      for i, code in ipairs(codes) do
        w:short(marks[i]):int(code):short(1):byte(0):string(gbk("永久")):byte(0)
        w:string("item"):word(1):byte(0)
      end
      w:byte(more)
    end)
  end
  item_page({2201, 1201}, {-1, 0}, 1, 1)
  expect(MSG.ITEM_LIST_NEXT, function(m) m:int("last", 1201) m:done() end)
  item_page({2301}, {-2}, 0, 0)
  send(MSG.ROOM_INVITE, {"string", "Pal%s%n", "byte", 3, "byte", 1})
  local invited = expect(MSG.ROOM_JOIN)
  invited:byte("room", 3)
  invited:string("password", "")
  invited:byte("kind", 0)
  invited:done()
  return
end

if case == "create" or case == "create_low" then
  -- The dialog asks for the shared house first: this player has none.
  expect(MSG.HOUSE_INFO_REQUEST, function(m) m:done() end)
  send(MSG.HOUSE_DESCRIPTION, {"int", 0, "byte", 0})
  local create = expect(MSG.ROOM_CREATE)
  create:string("name", gbk("我的舞台"))
  create:string("password", "")
  create:byte("mode", 0)
  create:byte("house", 0)
  create:done()
  if case == "create_low" then
    send(MSG.ROOM_CREATE_REPLY, {"int", -1})
    return
  end
  send(MSG.ROOM_CREATE_REPLY, function(w)
    w:int(0)
    room_block(w, 9, 0, gbk("我的舞台"), 0)
    room_position(w, 3)
    w:byte(0)                   -- not a house room
    w:int(0)                    -- an empty six-slot list
    w:int(0):int(0):int(0):int(0):byte(0):byte(0):byte(0)
  end)
  expect(MSG.ROOM_RINGS_REQUEST, function(m) m:int("first", 0) m:int("second", 0) m:done() end)
  return
end

local function expect_join(room, password)
  local join = expect(MSG.ROOM_JOIN)
  join:byte("room", room)
  join:string("password", password)
  join:byte("kind", 0)
  join:done()
end

if case == "full" then
  expect_join(3, "")
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -2})
  expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
  return
end

if case == "password" then
  expect_join(5, "abc")
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -3})
  -- The entry reply is answered whatever its result.
  expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
  expect_join(5, "secret")
  send(MSG.ROOM_ENTER_REPLY, {"int", -1, "int", -4})
  expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
  return
end

-- join
expect_join(3, "")
send(MSG.ROOM_ENTER_REPLY, function(w)
  w:int(0)
  room_block(w, 3, 1, gbk("星光舞台"), 0)
  w:byte(1):int(0):int(0):int(0)  -- random scene, no rings, ring seed
  w:byte(0)                       -- not a house room
  room_seats(w, {[0] = {"Ann", 0, 1}, [1] = {"player", 1, 2}, [4] = 2})  -- seat 4 closed
end)
expect(MSG.ROOM_ENTER_DONE, function(m) m:done() end)
send(MSG.ROOM_PLAYER_ENTERED, function(w)
  w:byte(0):byte(2)
  seat_record(w, "Bob", 1, 1)
end)
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Bob") m:done() end)
send(MSG.ROOM_SEAT_MOVE, function(w)
  w:byte(2):byte(3):byte(0):byte(0)
  room_position(w, 5)
end)
send(MSG.ROOM_SEAT_STATE, {"byte", 5, "byte", 2})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 0, "byte", 1, "byte", 0})
