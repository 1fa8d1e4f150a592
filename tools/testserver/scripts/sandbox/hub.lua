-- The sandbox's activity hub and event inquiry. The hub's summary (62135: 62136) tells of two
-- friends online, three fruits, a dress and two items run out, four tasks left, two activities
-- and a match at 20:50 (1250, read as hours and minutes; a round of 16 for 8 places); its materials (2139) are alchemy's,
-- its offer (59002, 59004) the mall's flash sale, and the PK planet (1009) the hall's walk
-- back (sandbox/hall.lua).
--
-- The event inquiry: nine contests of the day, the first three not begun (gifts and sign-up
-- open), three running and three over (one without a winner); the sign-up window closes in
-- ten minutes. A sign-up (61000) is taken once (61001 0, then 2). A gift (61004) of a multiple
-- of 100 to a player of a contest not begun is taken (61005 0) and counted on that side, in the
-- ranking and in the player's bets; a contest under way refuses it with 6. A contest's ranking
-- (61007) lists its givers (61008); the player's bets (61009) start with three (61010).

local HUB_PLAYERS = {gbk("小白"), gbk("阿星"), gbk("小蓝"), gbk("月光"), gbk("风铃"),
                     gbk("小雨"), gbk("星辰"), gbk("晴天"), gbk("流云"), gbk("花火"),
                     gbk("雪球"), gbk("糖糖"), gbk("米粒"), gbk("夏天"), gbk("豆豆"),
                     gbk("木木"), gbk("叶子"), gbk("乐乐")}

on(MSG.ACTIVE_DEGREE_REQUEST, function(m)
  m:done()
  -- The player's own experience and level index (the level less one), as the profile has them.
  send(MSG.ACTIVE_DEGREE_INFO, {"int", 0, "int", PROFILE_EXPERIENCE, "word", PROFILE_LEVEL - 1,
    "byte", 2, "byte", 3, "byte", 0, "byte", 1, "byte", 2, "byte", 0, "byte", 4, "byte", 2,
    "int", 1250, "string", gbk("PK星球擂台赛"), "int", 16, "int", 8})
end)

-- id, red, blue, note, start (minutes of the day: 20:10, then every 20 minutes), state, red
-- flowers, blue flowers, winner
local event = {
  sign_up_s = 600,
  signed = false,
  contests = {},
  ranking = {},  -- {contest, supported, giver, flowers}
  bets = {
    {gbk("第1场 20:10"), 2, HUB_PLAYERS[1], HUB_PLAYERS[1], 300},
    {gbk("第2场 20:30"), 2, HUB_PLAYERS[3], HUB_PLAYERS[4], 200},
    {gbk("第5场 21:30"), 1, "", HUB_PLAYERS[9], 100},
  },
}
local EVENT_STATES = {2, 2, 2, 1, 1, 1, 0, 0, 0}
for k = 1, 9 do
  local state = EVENT_STATES[k]
  local winner = ""
  if state == 2 and k ~= 3 then winner = HUB_PLAYERS[2 * k - 1] end
  event.contests[k] = {id = 100 + k, red = HUB_PLAYERS[2 * k - 1], blue = HUB_PLAYERS[2 * k],
                       note = gbk("第" .. k .. "场"), time = 1190 + 20 * k, state = state,
                       red_flowers = 100 * k, blue_flowers = 50 * k, winner = winner}
end
-- The last contest, first on the client's first page, has its givers already.
event.ranking = {
  {109, HUB_PLAYERS[17], gbk("阿星"), 500},
  {109, HUB_PLAYERS[18], gbk("小蓝"), 300},
  {109, HUB_PLAYERS[17], gbk("小白"), 400},
}

local function event_contest(id)
  for _, c in ipairs(event.contests) do
    if c.id == id then return c end
  end
  return nil
end

on(MSG.EVENT_CONTEST_LIST_REQUEST, function(m)
  m:done()
  send(MSG.EVENT_CONTEST_LIST, function(w)
    w:int(event.sign_up_s):int(0):int(#event.contests)
    for _, c in ipairs(event.contests) do
      w:int(c.id):string(c.red):string(c.blue):string(c.note):int(c.time):int(c.state)
      w:int(c.red_flowers):int(c.blue_flowers):string(c.winner)
    end
  end)
end)

on(MSG.EVENT_SIGN_UP, function(m)
  m:done()
  send(MSG.EVENT_SIGN_UP_ACK, {"int", event.signed and 2 or 0})
  event.signed = true
end)

on(MSG.EVENT_FLOWER_RANK_REQUEST, function(m)
  local id = m:int("contest")
  m:done()
  local c = event_contest(id)
  send(MSG.EVENT_FLOWER_RANK, function(w)
    local rows = {}
    for _, r in ipairs(event.ranking) do
      if r[1] == id then rows[#rows + 1] = r end
    end
    w:int(0):int(c and (c.red_flowers + c.blue_flowers) or 0):int(#rows)
    for _, r in ipairs(rows) do w:int(r[1]):string(r[2]):string(r[3]):int(r[4]) end
  end)
end)

on(MSG.EVENT_MY_BETS_REQUEST, function(m)
  m:string("nickname")
  m:done()
  send(MSG.EVENT_MY_BETS, function(w)
    w:int(0):int(#event.bets)
    for _, b in ipairs(event.bets) do
      w:string(b[1]):byte(b[2]):string(b[3]):string(b[4]):int(b[5])
    end
  end)
end)

on(MSG.EVENT_GIVE_FLOWER, function(m)
  local id, name, flowers = m:int("contest"), m:string("name"), m:int("flowers")
  m:done()
  local c = event_contest(id)
  if flowers <= 0 or flowers % 100 ~= 0 then
    send(MSG.EVENT_GIVE_FLOWER_ACK, {"int", 9})
    return
  end
  if c == nil or c.state ~= 0 then
    send(MSG.EVENT_GIVE_FLOWER_ACK, {"int", 6})
    return
  end
  if name == c.red then
    c.red_flowers = c.red_flowers + flowers
  elseif name == c.blue then
    c.blue_flowers = c.blue_flowers + flowers
  else
    send(MSG.EVENT_GIVE_FLOWER_ACK, {"int", 3})
    return
  end
  event.ranking[#event.ranking + 1] = {id, name, PROFILE_NICKNAME, flowers}
  event.bets[#event.bets + 1] = {c.note, 0, "", name, flowers}
  send(MSG.EVENT_GIVE_FLOWER_ACK, {"int", 0})
end)
