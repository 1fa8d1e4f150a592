-- Leaving a match room, after the entry: params.case "accepted" (default) answers a leave the
-- room did not ask for with 3006 {0}; "refused" sends 3006 {-1} first, which only closes the
-- waiting box, then the room closes (3010). Either way the room goes back to the match lobby.

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)

if (params.case or "accepted") == "refused" then
  send(MSG.ROOM_LEAVE_REPLY, {"int", -1})
  sleep(200)
  send(MSG.ROOM_REMOVED, {})
else
  send(MSG.ROOM_LEAVE_REPLY, {"int", 0, "byte", 0})
end
sleep(300)
