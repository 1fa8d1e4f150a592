-- What the players of a match room wear (the player on seat 1, Ann on seat 0): Ann's new suit
-- (3055), her new outfit with a hand prop (3024), her new title (3047), the player's own new
-- title (4093), a refused own title and a suit for a seat past the room, which change nothing.

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)

send(MSG.SEAT_SUIT, {"byte", 0, "int", 100930})
send(MSG.SEAT_SUIT, {"byte", 16, "int", 100931})
send(MSG.ROOM_OUTFIT, function(w)
  w:byte(0):byte(2):byte(0)
  w:int(0):int(0):int(0):int(0)
  w:int(1):int(16569)  -- a hand prop
end)
send(MSG.ROOM_TITLE_CHANGED, {"string", "Ann", "byte", 4})
send(MSG.OWN_TITLE, {"byte", 0, "byte", 5})
send(MSG.OWN_TITLE, {"byte", 1})
