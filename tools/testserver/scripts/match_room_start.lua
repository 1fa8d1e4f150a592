-- Getting ready in a match room, the player master on seat 0 (params.stage 1: the stage match
-- room). The player's team click (4004 {1}) is answered with the team change (4005) that keeps
-- the player free; the room's scene changes (4003); the player's start (4010, no fields in a
-- match room) is refused (params.case "refused": 4011 {params.code or 2}), or started:
--   song:  a one-song start, 4011 {0, mat header, keyboard header} (no flag byte here)
--   match: the match start, 4041 {0} (the stage room's carries its three round tables)

local stage = params.stage == "1"
local case = params.case or "song"
enter_room_3(0, 0, {[0] = {"player", 1}, [1] = {"Ann", 0}})
if not stage then
  expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
end
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)
expect(MSG.ROOM_TEAM_REQUEST, function(m) m:int("team", 1) m:done() end)
send(MSG.ROOM_TEAM, {"byte", 0, "byte", 0})  -- the server keeps the player free
send(MSG.ROOM_SCENE, {"int", 7, "byte", 0})

-- A chart header's first 84 bytes: "mrvm", version 1, then bytes the room keeps unread.
local function header(w, fill)
  w:dword(0x6D76726D):dword(1)
  for _ = 1, 76 do w:byte(fill) end
end

expect(MSG.ROOM_START, function(m) m:done() end)
if case == "refused" then
  send(MSG.ROOM_START_ACK, {"int", tonumber(params.code) or 2})
elseif case == "match" then
  send(MSG.MATCH_START_ACK, function(w)
    w:int(0)
    if stage then
      for v = 1, 15 do w:dword(v) end
    end
  end)
else
  send(MSG.ROOM_START_ACK, function(w)
    w:int(0)
    header(w, 1)  -- the dance mat's
    header(w, 2)  -- the keyboard's
  end)
end
