-- The couple dialogs against the server. The lovers' dialog of a married player: a proposal
-- answered with every row of both result tables (each answer followed by the record refresh),
-- the divorce with every row and its item refresh, a ring change with every row, the partner's
-- ring question refused, and an unknown 6513. Then the intimate friends' dialog: proposals with
-- every row of its own column that shows a text, the couple page, the honours, the badges with
-- every row, a ring change with every row, the partner's question accepted and the break-up.

local LOVER_CODES = {0, -1, -2, -3, -4, -5, -6, -7, -8, -13, -14, -15, -16, -17, -18, -9}
local INTIMATE_CODES = {0, -1, -2, -3, -4, -5, -6, -7, -8, -13, -14, -15, -16, -17, -18, -19}
local MARRIAGE_INTIMATE_CODES = {0, -1, -2, -3, -4, -5, -6, -7, -8, -13, -14, -15, -16, -17,
                                 -18, -19, -10}

local function done(m) m:done() end

local function proposals(target, vow, ring, kind, rows)
  for _, row in ipairs(rows) do
    expect(MSG.COUPLE_APPLY, function(m)
      m:string("target", target) m:string("vow", vow) m:byte("ring", ring) m:int("kind", kind)
      m:done()
    end)
    send(MSG.COUPLE_APPLY_ASK, function(w) w:byte(row[1]):int(row[2]) end)
    expect(MSG.PLAYER_INFO_REQUEST, done)
  end
end

local function rows_of(kind, codes)
  local rows = {}
  for _, code in ipairs(codes) do rows[#rows + 1] = {kind, code} end
  return rows
end

local function break_ups(rows)
  for _, row in ipairs(rows) do
    expect(MSG.COUPLE_BREAK, function(m) m:string("empty", "") m:done() end)
    send(MSG.COUPLE_BREAK_RESULT, function(w) w:byte(row[1]):int(row[2]) end)
    if row[2] == 0 then
      expect(MSG.ITEM_LIST_NEXT, function(m) m:int("from", 0) m:done() end)
    end
    expect(MSG.PLAYER_INFO_REQUEST, done)
  end
end

-- The lovers' dialog: a married player owns rings 1421 and 1432 and wears ring 2.
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("from", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, done)
proposals(gbk("小白"), gbk("永远"), 1, 0, rows_of(0, LOVER_CODES))
proposals(gbk("小白"), gbk("永远"), 1, 0, rows_of(1, MARRIAGE_INTIMATE_CODES))
break_ups({{0, -2}, {0, -1}, {1, -2}, {1, -1}, {0, 0}})
for _, code in ipairs({0, -1, -2, -3, -4, -5, 7}) do
  expect(MSG.RING_CHANGE, function(m)
    m:byte("ring", 1) m:string("name", "") m:int("kind", 0) m:done()
  end)
  send(MSG.RING_CHANGE_ASK, {"int", code})
end
expect(MSG.RING_CHANGE, function(m) m:byte("ring", 1) m:string("name", "") m:int("kind", 0) m:done() end)
send(MSG.RING_CHANGE_ASK, function(w) w:int(1):byte(0):byte(2) end)
expect(MSG.RING_CHANGE_ANSWER, function(m)
  m:byte("answer", 0) m:byte("ring", 2) m:byte("kind", 0) m:done()
end)
send(MSG.COUPLE_NOTE_RESULT, function(w) w:byte(1):string("a"):byte(2):string("b") end)
send(MSG.COUPLE_NOTE_RESULT, {"byte", 9})

-- The intimate friends' dialog: a girl with the friend 阿美, wearing ring 1.
expect(MSG.FRIEND_LIST_REQUEST, done)
proposals(gbk("小红"), gbk("做密友吧"), 0, 1, rows_of(1, INTIMATE_CODES))

expect(MSG.COUPLE_INFO_REQUEST, done)
send(MSG.COUPLE_INFO, function(w)
  w:int(0):int(999):byte(0):byte(3):int(0):byte(21):string(gbk("一辈子")):string("")
  w:byte(0):byte(0):byte(0):int(0):int(0):int(0):int(0):int(0)
  w:int(1):int(7)
  w:string(gbk("阿美")):byte(0):byte(0):byte(0):int(0)
  w:int(0):int(0):int(0):int(0)
  w:int(1):int(1201)
end)
expect(MSG.COUPLE_HONOUR, function(m) m:byte("badge", 2) m:done() end)
send(MSG.COUPLE_HONOUR_RESULT, function(w) w:int(0):byte(2) end)
expect(MSG.COUPLE_HONOUR, function(m) m:byte("badge", 1) m:done() end)
send(MSG.COUPLE_HONOUR_RESULT, {"int", 3})

expect(MSG.BADGE_EQUIP, function(m) m:int("badge", 100165) m:byte("equip", 1) m:done() end)
send(MSG.BADGE_EQUIPPED, function(w) w:int(0):int(100165):byte(1) end)
expect(MSG.BADGE_REQUEST, function(m) m:string("name", gbk("小美")) m:done() end)
for _, code in ipairs({-6, -5, -4, -3, -2, -1}) do
  expect(MSG.BADGE_EQUIP, function(m) m:int("badge", 100165) m:byte("equip", 0) m:done() end)
  send(MSG.BADGE_EQUIPPED, function(w)
    w:int(code)
    if code == -6 then w:int(100163) end
  end)
end

for _, code in ipairs({0, -1, -2, -3, -4, -5, 8}) do
  expect(MSG.RING_CHANGE, function(m)
    m:byte("ring", 3) m:string("name", gbk("密友K-GOLD纯金戒")) m:byte("kind", 1) m:done()
  end)
  send(MSG.RING_CHANGE_ASK, {"int", code})
end
expect(MSG.RING_CHANGE, function(m)
  m:byte("ring", 3) m:string("name", gbk("密友K-GOLD纯金戒")) m:byte("kind", 1) m:done()
end)
send(MSG.RING_CHANGE_ASK, function(w) w:int(1):byte(1):byte(3) end)
expect(MSG.RING_CHANGE_ANSWER, function(m)
  m:byte("answer", 1) m:byte("ring", 3) m:byte("kind", 1) m:done()
end)
break_ups({{1, 0}})
