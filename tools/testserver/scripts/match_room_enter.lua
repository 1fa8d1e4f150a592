-- Entering a match room (params.stage 1: the stage match room). The entry reply seats the
-- player (seat 1) beside Ann, the master, and Cid watching from seat 9; the room then asks for
-- its chat (2048, the match room only), tells the figures stand (4039) and asks for the match
-- countdown (2500), which runs a minute. params.case "put_out": the entry reply names the
-- player's seat as put out (state 3), and the room asks for nothing.

local stage = params.stage == "1"
local case = params.case or ""

if case == "put_out" then
  enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = 3})
  sleep(500)
  return
end

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}, [9] = {"Cid", 1}})
if not stage then
  expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
end
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)
send(MSG.MATCH_COUNTDOWN, {"dword", math.floor(clock()) + 60000})
