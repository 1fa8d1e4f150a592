-- The room-list lobby's player lists: the entry requests, the channel user list in two parts
-- with an entry between them (which the lobby ignores), players entering (each asked about with
-- 14000), a status change and a leave; then the own item list's end with both prize values
-- set, a pet outing (2000 after it) and the pet panel.

expect_lobby_entry()
send(MSG.ROOM_LIST, {"int", 0, "byte", 0})

local function user(w, name, device, location)
  w:string(name):word(20):byte(1):byte(device):byte(location):int(0):byte(0):byte(0):int(0):int(0)
end
local function entered(name, device, status, fame)
  -- The hall's whole entry: the lobby reads the first six fields.
  send(MSG.CHANNEL_USER_ENTER, {"string", name, "word", 15, "byte", 0, "byte", device,
                                "int", status, "int", fame, "byte", 0, "byte", 0, "int", 0})
end

send(MSG.CHANNEL_USERS, function(w)
  w:int(2):byte(1)
  user(w, "player", 0, 255)
  user(w, "Ann", 0, 255)
end)
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Ann") m:done() end)
entered("Early", 0, 0, 0)
send(MSG.CHANNEL_USERS, function(w)
  w:int(1):byte(0)
  user(w, "Kim", 1, 7)
end)
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Kim") m:done() end)
entered("Bob", 0, 200001, 1500)
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Bob") m:done() end)
entered("Bob", 0, 200001, 0)  -- again: one row
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Bob") m:done() end)
send(MSG.USER_STATUS, {"string", "Ann", "byte", 12, "int", 0})
send(MSG.CHANNEL_USER_LEAVE, {"string", "Kim"})

send(MSG.LEVEL_PRIZE, {"int", 20})
send(MSG.ONLINE_TIME_PRIZE, {"int", 60})
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(1)
  w:short(4):int(100000):word(5):byte(0):string(""):byte(0):string("item"):word(1):byte(1)
end)
send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 0, "int", 150})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
send(MSG.PET_ITEM_LIST)
