-- The match countdown in a stage match room with the player on seat 1, after the entry
-- (params.stage 1): the deadline is 27000 on a room clock that the test starts at 1000 as the
-- room enters, so the room tells the server twice (2048 {0} five seconds after its entry,
-- 2048 {1} with twenty seconds left).

local stage = params.stage == "1"
enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
if not stage then
  expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
end
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)
send(MSG.MATCH_COUNTDOWN, {"dword", 27000})
if stage then
  expect(MSG.ROOM_CHAT_READY, function(m) m:byte("notice", 0) m:done() end)
  expect(MSG.ROOM_CHAT_READY, function(m) m:byte("notice", 1) m:done() end)
end
