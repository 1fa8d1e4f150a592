-- The sandbox's partner team: a team is created (12002) and its name checked (12004, "taken"
-- is in use); the online friend 小白 accepts an invitation and 12000 then shows her as the
-- member; the contest sign-up is refused with -4 and 125 minutes to the next match; exchanges,
-- transfer, kick, dissolve and the cancel are answered; 小白 invites the player to her team ten
-- seconds into a song when params.partner_invite_ms says so (scripts/play.sh: 10000), which the
-- client holds until the results.

local PARTNER_FRIEND = gbk("小白")
local INVITE_MS = tonumber(params.partner_invite_ms) or 0
local partner_team = nil  -- {id, name, points, member, tokens_a, tokens_b}

local function partner_record(w)
  w:int(0):string(PARTNER_FRIEND):byte(0):int(12000):byte(0):byte(0):byte(2)
  w:int(900008):int(900009):int(900010):int(900012):int(0)
  w:int(3):int(1101):int(1201):int(1301)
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
  end)
end
