-- The shared house's residents (state 26): the player enters beside Ann in a house of level 2
-- (scene 40), as the host (params.seat 0, the default) or as the partner (params.seat 1); then,
-- in order:
--   Ann walks (13026), sits on spot 4 and stands up (13079, 13080), shows badges of kinds 2 and 5
--   (13081) and her hidden level (2141); the player's title changes (4093);
--   the player sits on the sofa (13075, answered on spot 3 by 13076), stands up by an arrow
--   (13077, answered by 13078), turns and walks (13025 standing, then 13025 stopping);
--   Ann invites the player to 贴面舞步 (2131), the player accepts (2130) and both play it (2132);
--   the player's own invitation is refused by Ann (2129);
--   the leave (13022, answered by 13023).

local seat = tonumber(params.seat or "0")
local ann = 1 - seat

send(MSG.HOUSE_DESCRIPTION, function(w)
  w:int(77):byte(3):byte(2):string("2026-12-15"):string(""):string("Ann"):byte(0):int(3)
  w:byte(0)  -- no photo
end)
send(MSG.COHABIT_HOUSE_READY, function(w)
  w:int(0):byte(1):string(gbk("爱的小屋")):byte(2):byte(0):int(400102):int(400202)
  w:byte(seat):byte(1):byte(ann)  -- the player's seat; Ann's follows
  house_resident(w, "Ann", 0)
  w:int(0)  -- no pots planted
end)
expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte() m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
on(MSG.ITEM_SHOW_REQUEST, function(m) m:done() end)
send(MSG.ITEM_SHOW, {"byte", 0, "byte", 0, "int", 0})

-- Ann's side.
send(MSG.HOUSE_RESIDENT_MOVE, {"byte", ann, "byte", 3, "byte", 0,
                               "float", -40, "float", 1, "float", 10})
send(MSG.HOUSE_SEATED, {"string", "Ann", "byte", 4})
send(MSG.HOUSE_STOOD_UP, {"string", "Ann"})
send(MSG.HOUSE_RESIDENT_BADGES, function(w)
  w:byte(ann):int(2)
  w:int(2):string(gbk("徽章")):byte(2)
  w:int(4):string(gbk("徽章")):byte(5)
end)
send(MSG.SEAT_STATUS_ITEMS, {"string", "Ann", "int", 1, "int", 0, "int", 0})
send(MSG.OWN_TITLE, {"byte", 0, "byte", 2})

-- The player's seat, its stand-up and walk.
expect(MSG.HOUSE_SIT, function(m) m:int("place", 1) m:done() end)
send(MSG.HOUSE_SEAT_REPLY, {"int", 0, "byte", 3})
expect(MSG.HOUSE_STAND_UP, function(m) m:done() end)
send(MSG.HOUSE_STAND_UP_REPLY, {"int", 0})
expect(MSG.HOUSE_MOVE, function(m)
  m:byte("direction", 0) m:byte("moving", 0) m:float() m:float() m:float() m:done()
end)
expect(MSG.HOUSE_MOVE, function(m)
  m:byte("direction", 0) m:byte("moving", 1) m:float() m:float() m:float() m:done()
end)

-- Ann's invitation, accepted, and the pair's play.
send(MSG.INTER_MOTION_ASK, {"string", "Ann", "byte", 6, "int", 101181, "byte", 1})
expect(MSG.INTER_MOTION_ANSWER, function(m)
  m:byte("answer", 1) m:byte("tag", 6) m:int("card", 101181) m:byte("sub", 1)
  m:byte("seat", seat) m:done()
end)
send(MSG.INTER_MOTION_START, {"string", "Ann", "string", "player", "int", 101181, "byte", 1})
send(MSG.INTER_MOTION_INVITED, {"int", 0, "string", "Ann", "byte", 0, "int", 101181, "byte", 1,
                                "byte", ann})

expect(MSG.HOUSE_LEAVE, function(m) m:done() end)
send(MSG.HOUSE_LEAVE_REPLY, {"int", 0})
on(MSG.ITEM_SHOW_REQUEST, nil)
