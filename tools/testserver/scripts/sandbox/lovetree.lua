-- The love tree: 30 hearts, two of the tree's four icons lit and a candidate that matches an
-- unlit one (it glows); lighting it adds five hearts and lights the slot, refreshes draw new
-- candidates (two free, then paid), prizes follow the hearts and four records can be exchanged
-- for fragments.

LOVETREE = {
  hearts = 30, today = 0, free = 2, fragments = 40,
  slots = {{1, 1}, {2, 0}, {3, 0}, {4, 1}},
  candidates = {5, 2, 6, 7, 8},
  claimed = {},
  records = {{10, 101301, 7, gbk("爱心发夹")}, {15, 101302, 7, gbk("玫瑰手环")},
             {20, 101303, 30, gbk("甜蜜抱枕")}, {35, 101304, -1, gbk("爱情戒指")}},
}
local LOVETREE_THRESHOLDS = {15, 30, 40, 50, 65, 80, 90, 100, 115, 130}

local function lovetree_state(id)
  local t = LOVETREE
  send(id, function(w)
    w:int(0):int(t.hearts):int(t.today):int(t.free)
    for _, s in ipairs(t.slots) do w:int(s[1]):int(s[2]) end
    for _, c in ipairs(t.candidates) do w:int(c) end
  end)
end

local function lovetree_draw()
  local t = LOVETREE
  for i = 1, 5 do t.candidates[i] = (t.candidates[i] + i) % 8 + 1 end
end

on(MSG.LOVETREE_STATE_REQUEST, function(m)
  m:done()
  lovetree_state(MSG.LOVETREE_STATE)
end)

on(MSG.LOVETREE_LIGHT, function(m)
  local i = m:int("candidate")
  m:done()
  local t = LOVETREE
  local icon = t.candidates[i + 1]
  for _, s in ipairs(t.slots) do
    if icon and s[1] == icon and s[2] == 0 then
      s[2] = 1
      t.hearts = t.hearts + 5
      t.today = t.today + 1
      lovetree_state(MSG.LOVETREE_LIT)
      send(MSG.LOVETREE_GLOW, {})
      return
    end
  end
  lovetree_state(MSG.LOVETREE_LIT)
end)

on(MSG.LOVETREE_REFRESH, function(m)
  m:done()
  local t = LOVETREE
  if t.free > 0 then t.free = t.free - 1 end
  lovetree_draw()
  send(MSG.LOVETREE_REFRESHED, function(w)
    w:int(0):int(t.free)
    for _, c in ipairs(t.candidates) do w:int(c) end
  end)
end)

on(MSG.LOVETREE_PRIZES_REQUEST, function(m)
  m:done()
  send(MSG.LOVETREE_PRIZES, function(w)
    w:int(0)
    for i = 1, 10 do
      w:int(i):int(LOVETREE.claimed[i] and 1 or 0):int(0):int(101270 + i):int(0):int(0)
    end
  end)
end)

on(MSG.LOVETREE_PRIZE_DRAW, function(m)
  local i = m:int("prize")
  m:done()
  local t = LOVETREE
  if i >= 10 or t.hearts < LOVETREE_THRESHOLDS[i + 1] then
    send(MSG.LOVETREE_PRIZE_DRAWN, {"int", 2})
    return
  end
  t.claimed[i + 1] = true
  send(MSG.LOVETREE_PRIZE_DRAWN, {"int", 0, "int", 1, "int", 1000 * (i + 1)})
end)

on(MSG.LOVETREE_EXCHANGE_LIST_REQUEST, function(m)
  m:done()
  send(MSG.LOVETREE_EXCHANGE_LIST, function(w)
    w:int(0):int(LOVETREE.fragments):int(#LOVETREE.records)
    for _, r in ipairs(LOVETREE.records) do
      w:int(0):int(r[1]):int(r[2]):string(r[4]):int(0):int(r[3])
    end
  end)
end)

on(MSG.LOVETREE_EXCHANGE, function(m)
  local i = m:int("record")
  m:done()
  local r = LOVETREE.records[i + 1]
  if not r or LOVETREE.fragments < r[1] then
    send(MSG.LOVETREE_EXCHANGED, {"int", 2})
    return
  end
  LOVETREE.fragments = LOVETREE.fragments - r[1]
  send(MSG.LOVETREE_EXCHANGED, {"int", 0, "int", LOVETREE.fragments})
end)
