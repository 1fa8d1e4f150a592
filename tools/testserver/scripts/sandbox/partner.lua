-- The sandbox's partner team: a team is created (12002) and its name checked (12004, "taken"
-- is in use); the online friend 小白 accepts an invitation and 12000 then shows her as the
-- member; the contest sign-up is refused with -4 and 125 minutes to the next match; exchanges,
-- transfer, kick, dissolve and the cancel are answered; 小白 invites the player to her team ten
-- seconds into a song when params.partner_invite_ms says so (scripts/play.sh: 10000), which the
-- client holds until the results. The cup game after a partner song: the prize cup wins ten
-- diamonds; the captain's "go on" leads back to the match lobby (4118) and a stop to the server
-- selection (1010); with no answer by 11 s after the room master's report (a player who is not
-- the captain is not asked) the pair goes back to the match lobby.

local PARTNER_FRIEND = gbk("小白")
local INVITE_MS = tonumber(params.partner_invite_ms) or 0
local partner_team = nil  -- {id, name, points, member, tokens_a, tokens_b}

local function partner_record(w)
  w:int(0):string(PARTNER_FRIEND):byte(0):int(12000):byte(0):byte(0):byte(2)
  w:int(900008):int(900009):int(900010):int(900012):int(0)
  w:int(3):int(1101):int(1201):int(1301)
end

-- The team block of the player's profile (sandbox/player.lua): the team the player made, with
-- the player as its captain.
function profile_partner_team(w)
  if not partner_team then
    w:int(0)
    return
  end
  w:int(partner_team.id):string(partner_team.name):short(partner_team.points):byte(1)
  w:short(partner_team.tokens_a):short(partner_team.tokens_b)
  if partner_team.member then
    w:int(10002):string(partner_team.member)
  else
    w:int(-1)
  end
end

on(MSG.PARTNER_QUERY, function(m)
  m:done()
  if not partner_team then
    send(MSG.PARTNER_TEAM_INFO, {"int", -1})
  elseif not partner_team.member then
    send(MSG.PARTNER_TEAM_INFO, {"int", -2})
  else
    send(MSG.PARTNER_TEAM_INFO, partner_record)
  end
end)

on(MSG.PARTNER_CREATE, function(m)
  local name = m:string("team name")
  m:done()
  partner_team = {id = 77, name = name, points = 320, tokens_a = 60, tokens_b = 10}
  send(MSG.PARTNER_MONEY, function(w)
    w:int(0):int(partner_team.id):string(name):short(partner_team.points):byte(1):int(8000)
  end)
end)

on(MSG.PARTNER_CHECK_NAME, function(m)
  local name = m:string("team name")
  m:done()
  send(MSG.PARTNER_CHECK_NAME_ACK, {"int", name == "taken" and -2 or 0})
end)

on(MSG.PARTNER_INVITE, function(m)
  local name = m:string("invitee")
  m:done()
  if name == PARTNER_FRIEND and partner_team then
    partner_team.member = name
    send(MSG.PARTNER_INVITE_ACK, {"int", 0, "string", name})
  else
    send(MSG.PARTNER_INVITE_ACK, {"int", 1})
  end
end)

on(MSG.PARTNER_INVITE_ANSWER, function(m)
  local yes = m:byte("answer")
  m:bytes(m:left())
  m:done()
  log("partner invitation answered " .. yes)
end)

local function answer(request, reply, code, after_ok)
  on(request, function(m)
    m:done()
    send(reply, {"int", code})
    if code == 0 and after_ok then after_ok() end
  end)
end
answer(MSG.PARTNER_TRANSFER, MSG.PARTNER_TRANSFER_ACK, 0)
answer(MSG.PARTNER_DISSOLVE, MSG.PARTNER_DISSOLVE_ACK, 0, function() partner_team = nil end)
answer(MSG.PARTNER_KICK, MSG.PARTNER_KICK_ACK, 0, function()
  partner_team.member = nil
  partner_team.points = math.floor(partner_team.points / 2)
end)
answer(MSG.PARTNER_LEAVE, MSG.PARTNER_LEAVE_ACK, -2)
answer(MSG.PARTNER_SIGN_UP_CANCEL, MSG.PARTNER_CHALLENGE_END, 0)

on(MSG.PARTNER_SIGN_UP, function(m)
  m:done()
  send(MSG.PARTNER_SIGN_UP_ACK, {"int", -4, "int", 125})
end)

on(MSG.PARTNER_PRIZE_EXCHANGE, function(m)
  m:int("prize")
  m:done()
  if partner_team then
    partner_team.tokens_a = math.max(partner_team.tokens_a - 20, 0)
    send(MSG.PARTNER_PRIZE_EXCHANGE_ACK,
         {"int", 0, "short", partner_team.tokens_a, "short", partner_team.tokens_b})
  else
    send(MSG.PARTNER_PRIZE_EXCHANGE_ACK, {"int", -1})
  end
end)

on(MSG.PARTNER_SPARE_REQUEST, function(m) m:done() end)

-- Called by sandbox/play.lua when a song is started.
function partner_song_started(delay_ms)
  if INVITE_MS <= 0 then return end
  after(delay_ms + INVITE_MS, function()
    send(MSG.PARTNER_INVITATION, function(w)
      w:int(88):string(gbk("星光")):short(3):string(PARTNER_FRIEND)
    end)
    log("partner invitation sent")
  end)
end

-- The team's level after a partner challenge's song, for its result row (sandbox/play.lua): a
-- won song (place 1) raises it, any other lowers it; a player without a team of its own
-- counts from 0.
local PARTNER_SONG_LEVELS = 10
function partner_level_after(place)
  local before = partner_team and partner_team.points or 0
  local after = place == 1 and before + PARTNER_SONG_LEVELS
                or math.max(before - PARTNER_SONG_LEVELS, 0)
  if partner_team then partner_team.points = after end
  return after
end

-- The cup games reported by the room master, and the last of them the captain answered.
local cup_round, answered_round = 0, 0

on(MSG.CUP_PICK, function(m)
  m:byte("result byte")
  m:done()
  send(MSG.CUP_PRIZE, {"int", 1, "int", 10})
end)

on(MSG.PARTNER_CONTINUE, function(m)
  local go_on = m:int("go on")
  m:done()
  log(string.format("partner challenge: go on %d", go_on))
  answered_round = cup_round
  send(go_on == 1 and MSG.MATCH_LOBBY_RETURN or MSG.SERVER_MOVED)
end)

on(MSG.PARTNER_UNDECIDED, function(m)
  m:done()
  log("partner challenge undecided")
  cup_round = cup_round + 1
  local round = cup_round
  after(11000, function()
    if answered_round < round then
      answered_round = round
      send(MSG.MATCH_LOBBY_RETURN)
    end
  end)
end)
