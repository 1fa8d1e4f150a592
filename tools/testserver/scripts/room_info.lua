-- The room information and invite dialogs of the lobbies and the room. params.case picks the
-- flow:
--   info    the information of room 7 (2084): a waiting move-up room on song 402 that
--           announces eight players (the client shows six); the player adds the second one as
--           a friend (2033) and puts him on the blacklist (2061)
--   invite  the hall's users in two parts (2010, 2011): one in a room, two in the hall; the
--           invitation of the closest one (2057) is refused by level (2119 -1)

local case = params.case or "info"
local MARK = 0xFFFFFF

if case == "info" then
  expect(MSG.ROOM_INFO_REQUEST, function(m) m:byte("room", 7) m:done() end)
  send(MSG.ROOM_INFO, function(w)
    w:int(0):string(gbk("星光舞台")):byte(1):byte(0):byte(0)
    w:byte(0):byte(3):byte(8):byte(8):byte(1):byte(10)
    w:int(402 + MARK):byte(1):byte(255)
    for i = 1, 8 do
      w:byte(i % 2):string("p" .. i):word(190 + i)
    end
  end)
  expect(MSG.FRIEND_ADD, function(m) m:string("name", "p2") m:done() end)
  expect(MSG.BLACKLIST_ADD, function(m) m:string("name", "p2") m:done() end)
elseif case == "invite" then
  local function user(w, name, level, gender, location, intimacy)
    w:string(name):word(level):byte(gender):byte(1):byte(location):int(0)
    w:byte(0):byte(0):int(0):int(intimacy)
  end
  expect(MSG.CHANNEL_USERS_REQUEST, function(m) m:done() end)
  send(MSG.CHANNEL_USERS, function(w)
    w:int(2):byte(1)
    user(w, gbk("小白"), 196, 0, 255, 1200)
    user(w, gbk("远方"), 30, 1, 3, 9000)
  end)
  send(MSG.CHANNEL_USERS, function(w)
    w:int(1):byte(0)
    user(w, gbk("小蓝"), 5, 1, 255, 3000)
  end)
  expect(MSG.ROOM_INVITE_SEND, function(m) m:string("name", gbk("小蓝")) m:done() end)
  send(MSG.ROOM_INVITE_RESULT, {"int", -1})
end
