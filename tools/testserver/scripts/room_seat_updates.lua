-- The seats' small updates in room 3: the player at seat 1 is the master beside Ann at seat 0.
-- The first mail list (6001, one unread mail) is answered by the asks for the own items (7000
-- with 0, then 7017); a second list asks nothing. Then Ann's suit (3055), baby (3062), pet mood
-- (3033) and a pet word for her (3048, she has no pet), the special-item flags (4099, seat 0
-- unchanged), the own title (4093), the ring seed (3051), the own record (2001) and last the
-- gift-pack flag (3064), after which the client has applied them all.

take_room_periodic_asks()
enter_room_3(1, 1, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()

local function mail_list(id, read)
  send(MSG.MAIL_LIST, function(w)
    w:int(1):byte(0)
    w:int(id):string("Ann"):string(gbk("你好")):string("2026-12-15"):int(0):byte(read)
  end)
end

mail_list(9, 0)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
mail_list(10, 1)

send(MSG.SEAT_SUIT, {"byte", 0, "int", 777})
send(MSG.SEAT_BABY, {"byte", 0, "int", 42, "string", gbk("小宝"), "int", 1100001, "byte", 1,
                     "short", 300, "byte", 80, "byte", 90})
send(MSG.SEAT_PET_MOOD, {"byte", 0, "short", 70, "short", 30})
send(MSG.PET_COMMAND_WORD, {"string", "Ann", "int", 0, "byte", 6})
send(MSG.SEAT_SPECIAL_FLAGS, function(w)
  for seat = 0, 15 do
    w:byte(seat == 0 and 255 or 0):byte(1):byte(2)
  end
end)
send(MSG.OWN_TITLE, {"byte", 0, "byte", 3})
send(MSG.ROOM_RING_SEED, {"int", 0, "int", 1234})
send(MSG.PLAYER_INFO, {})
send(MSG.ROOM_GIFT_PACK_FLAG, {"int", 1})
release_room_periodic_asks()
