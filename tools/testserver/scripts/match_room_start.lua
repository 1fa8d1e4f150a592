-- Getting ready in a match room, the player master on seat 0 (params.stage 1: the stage match
-- room) in the room's team mode params.mode (0 unless given). The player's team click (4004 {1})
-- is answered with the team change (4005) that keeps the player free, or in the pair mode (2)
-- puts the player in A beside Ann; the room's scene changes (4003). The player's start comes by
-- the mode: 4010 (no fields in a match room) in the normal and the ShowTime mode (0, 5), 4037
-- for a pair (2); the team mode (1) with two players is the client's own refusal and sends
-- nothing. A start is refused (params.case "refused": 4011 {params.code or 2}), or started:
--   song:  a one-song start, 4011 {0, mat header, keyboard header} (no flag byte here)
--   match: the match start, 4041 {0} (the stage room's carries its three round tables)

local stage = params.stage == "1"
local case = params.case or "song"
local mode = tonumber(params.mode) or 0
local pair = mode == 2
enter_room_3(0, 0, {[0] = {"player", 1}, [1] = {"Ann", 0, pair and 1 or 0}}, nil, mode)
if not stage then
  expect(MSG.ROOM_CHAT_READY, function(m) m:done() end)
end
expect(MSG.ROOM_SEATS_BUILT, function(m) m:done() end)
expect(MSG.MATCH_COUNTDOWN_REQUEST, function(m) m:done() end)
expect(MSG.ROOM_TEAM_REQUEST, function(m) m:int("team", 1) m:done() end)
-- The server keeps the player free, or pairs the player with Ann in A.
send(MSG.ROOM_TEAM, {"byte", 0, "byte", pair and 1 or 0})
send(MSG.ROOM_SCENE, {"int", 7, "byte", 0})

-- A chart header's first 84 bytes: "mrvm", version 1, then bytes the room keeps unread.
local function header(w, fill)
  w:dword(0x6D76726D):dword(1)
  for _ = 1, 76 do w:byte(fill) end
end

if mode == 1 then
  return  -- the client refuses a team start of two players itself
end
expect(pair and MSG.ROOM_START_COUPLE or MSG.ROOM_START, function(m) m:done() end)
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
