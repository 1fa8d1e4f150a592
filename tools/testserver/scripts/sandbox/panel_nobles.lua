-- The nobles game of the player panel's game page. The player is a noble with two servants
-- (小乔 and 大乔) of three places, potions of both kinds and 760 points; four friends wait to be
-- rescued. Every action succeeds and the counts follow it: torments and curses until the day's
-- six, purchases, releases and rescues. The hall's player menu reads the same record, whose two
-- last values are the places and the servants.

NOBLES = {
  role = 2, confuse = 2, confuse_today = 0, rescue = 2, rescue_today = 0,
  confuse_potions = 1, sober_potions = 3, interactions = 0, slots = 3, shields = 1,
  score = 760,
  servants = {{gbk("小乔"), 172000}, {gbk("大乔"), 3725}},
  friends = {{gbk("小白"), gbk("大王")}, {gbk("小黑"), gbk("大王")}, {gbk("小红"), gbk("国王")},
             {gbk("小绿"), gbk("国王")}, {gbk("小青"), ""}, {gbk("小蓝"), gbk("大王")},
             {gbk("小紫"), ""}, {gbk("小橙"), gbk("国王")}, {gbk("小灰"), gbk("大王")},
             {gbk("小金"), gbk("国王")}},
}

-- Once the game has been opened: the second servant's term runs out after 10 s (never with
-- params.nobles_freed_ms = 0), and a line of the own log arrives every 20 s.
NOBLES_FREED_AFTER_MS = tonumber(params.nobles_freed_ms or "10000")
NOBLES_LOG_EVERY_MS   = 20000
local nobles_opened = false
local function nobles_open()
  if nobles_opened then return end
  nobles_opened = true
  if NOBLES_FREED_AFTER_MS > 0 then
    after(NOBLES_FREED_AFTER_MS, function()
      local gone = table.remove(NOBLES.servants, 2)
      if gone then
        send(MSG.NOBLES_ATTENDANT_FLED, {"int", 0, "string", gone[1]})
      end
    end)
  end
  every(NOBLES_LOG_EVERY_MS, function()
    local servant = NOBLES.servants[1]
    if servant then
      send(MSG.NOBLES_EVENT, {"int", 0, "int", 31, "string", servant[1]})
    end
  end)
end

local function nobles_state()
  local n = NOBLES
  return {"int", 0, "int", n.role, "int", n.confuse, "int", n.confuse_today, "int", n.rescue,
          "int", n.rescue_today, "int", n.confuse_potions, "int", n.sober_potions, "int", 0,
          "int", 0, "int", n.slots, "int", #n.servants}
end

on(MSG.NOBLES_STATE_REQUEST, function(m)
  m:done()
  nobles_open()
  send(MSG.NOBLES_STATE, nobles_state())
end)

on(MSG.NOBLES_USERS_REQUEST, function(m)
  m:done()
  local n = NOBLES
  send(MSG.NOBLES_USERS, function(w)
    w:int(0):int(n.interactions):int(n.slots):int(#n.servants)
    for _, s in ipairs(n.servants) do
      w:string(s[1]):int(s[2])
    end
    w:dword(0):int(n.score):int(n.shields)
    w:int(2)
    w:int(2):string(n.servants[1][1])
    w:int(31):string(gbk("老王"))
  end)
end)

local function answer(id, reply, change)
  on(id, function(m)
    m:bytes(m:left())
    m:done()
    if change then change() end
    send(reply, {"int", 0})
  end)
end

answer(MSG.NOBLES_BUY_CONFUSE, MSG.NOBLES_CONFUSE_BOUGHT, function()
  NOBLES.confuse = NOBLES.confuse + 1
  NOBLES.confuse_today = NOBLES.confuse_today + 1
end)
answer(MSG.NOBLES_BUY_RESCUE, MSG.NOBLES_RESCUE_BOUGHT, function()
  NOBLES.rescue = NOBLES.rescue + 1
  NOBLES.rescue_today = NOBLES.rescue_today + 1
end)
on(MSG.NOBLES_BUY_SLOT, function(m)
  m:done()
  if NOBLES.slots >= 7 then
    send(MSG.NOBLES_SLOT_BOUGHT, {"int", -2})
    return
  end
  NOBLES.slots = NOBLES.slots + 1
  send(MSG.NOBLES_SLOT_BOUGHT, {"int", 0})
end)

local function interact(reply)
  if NOBLES.interactions >= 6 then
    send(reply, {"int", -1})
    return
  end
  NOBLES.interactions = NOBLES.interactions + 1
  send(reply, {"int", 0})
end

on(MSG.NOBLES_TORMENT, function(m)
  m:string("servant")
  m:int("type")
  m:done()
  interact(MSG.NOBLES_TORMENTED)
end)
on(MSG.NOBLES_CURSE, function(m)
  m:int("type")
  m:done()
  interact(MSG.NOBLES_INTERACTION)
end)

on(MSG.NOBLES_RELEASE, function(m)
  local name = m:string("servant")
  m:done()
  for i, s in ipairs(NOBLES.servants) do
    if s[1] == name then
      table.remove(NOBLES.servants, i)
      break
    end
  end
  send(MSG.NOBLES_RELEASED, {"int", 0})
end)

on(MSG.NOBLES_RESCUE_TAB, function(m)
  m:done()
  send(MSG.NOBLES_FRIEND_INTERACTIONS, function(w)
    w:int(0):int(#NOBLES.friends)
    for _, f in ipairs(NOBLES.friends) do
      w:string(f[1]):string(f[2])
    end
    w:int(2)
    w:int(1):string(NOBLES.friends[1][1]):string(NOBLES.friends[1][2])
    w:int(9):string(NOBLES.friends[3][1]):string(gbk("小紫"))
  end)
end)

on(MSG.NOBLES_USE_PROPS, function(m)
  local name = m:string("friend")
  m:done()
  if NOBLES.rescue < 1 then
    send(MSG.NOBLES_RESCUED, {"int", -5})
    return
  end
  if NOBLES.sober_potions < 1 then
    send(MSG.NOBLES_RESCUED, {"int", -3})
    return
  end
  NOBLES.rescue = NOBLES.rescue - 1
  NOBLES.sober_potions = NOBLES.sober_potions - 1
  for i, f in ipairs(NOBLES.friends) do
    if f[1] == name then
      table.remove(NOBLES.friends, i)
      break
    end
  end
  send(MSG.NOBLES_RESCUED, {"int", 0})
end)

-- A servant's term reported as run out: he goes, and the game says so.
on(MSG.NOBLES_ATTENDANT_DUE, function(m)
  local name = m:string("servant")
  m:done()
  send(MSG.NOBLES_ATTENDANT_FLED, {"int", 0, "string", name})
end)
on(MSG.NOBLES_FREE_DUE, function(m)
  m:done()
  send(MSG.NOBLES_FLED, {"int", 0})
end)

on(MSG.VOUCHER_EXCHANGE, function(m)
  m:done()
  if NOBLES.score < 750 then
    send(MSG.VOUCHER_EXCHANGED, {"int", 1})
    return
  end
  NOBLES.score = NOBLES.score - 750
  send(MSG.NOBLES_SCORE, {"int", 0, "int", NOBLES.score})
  send(MSG.VOUCHER_EXCHANGED, {"int", 0})
end)
