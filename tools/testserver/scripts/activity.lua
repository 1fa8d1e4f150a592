-- The activity prizes and the activity dialog against the server.
--   2088 with no cached version: the list comes in three chunks (the top, then one activity a
--   chunk: two activities of three prizes each, version "A0001");
--   2088 naming "A0001": a newer list ("A0002") in one chunk;
--   2088 naming "A0002": current (flag 0).
-- Then the dialog: built, it asks for the owned items (7017) and the counts (2090), answered
-- 3, 4 and 5 games; each exchange (2094) of the first activity's first prize is answered with
-- the next result of 2095, and each answer brings a new 2090; then the prize results (2123).

local function pad(text, size)
  return text .. string.rep("\0", size - #text)
end

local function activity(w, id)
  w:int(id):int(-1):int(3)
  w:bytes(pad(gbk("活动") .. id, 40)):bytes(pad("20261201", 13)):bytes(pad("20261231", 13))
  w:int(10):int(id == 1 and 21 or 3):byte(0):int(18):int(22):bytes(pad("", 550))
  for p = 0, 2 do
    -- pairs, amount, female triple, male triple, kind-1, spare, kind-2, flag
    w:int(0):int(10 * (p + 1)):int(1101):int(0):int(0):int(2101):int(0):int(0)
    w:int(p == 0 and 1 or 0):int(-1):int(p):byte(1)
  end
end

local RECORD = 645 + 3 * 45
local TOTAL = 14 + 2 * RECORD

expect(MSG.ACT_PRIZE_REQUEST, function(m) m:string("version", "") m:done() end)
send(MSG.ACT_PRIZE_FILE, function(w) w:int(2):int(TOTAL):int(14):bytes(pad("A0001", 10)):int(2) end)
send(MSG.ACT_PRIZE_FILE, function(w) w:int(2):int(RECORD) activity(w, 1) end)
send(MSG.ACT_PRIZE_FILE, function(w) w:int(1):int(RECORD) activity(w, 2) end)

expect(MSG.ACT_PRIZE_REQUEST, function(m) m:string("version", "A0001") m:done() end)
send(MSG.ACT_PRIZE_FILE, function(w)
  w:int(1):int(TOTAL):int(TOTAL):bytes(pad("A0002", 10)):int(2)
  activity(w, 1)
  activity(w, 2)
end)
expect(MSG.ACT_PRIZE_REQUEST, function(m) m:string("version", "A0002") m:done() end)
send(MSG.ACT_PRIZE_FILE, {"int", 0})

expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
expect(MSG.ACT_PROGRESS_REQUEST, function(m) m:done() end)
send(MSG.ACT_PROGRESS, {"int", 0, "int", 3004005})

local EXCHANGES = {{0, 2}, {0, 1}, {1}, {-1}, {-2}, {-3}, {5}}
for _, answer in ipairs(EXCHANGES) do
  expect(MSG.ACT_PRIZE_CHOICE, function(m)
    m:int("activity", 0) m:int("prize", 0) m:int("kind", 1) m:done()
  end)
  if answer[1] == 0 then
    send(MSG.ACT_PRIZE_CHOICE_ACK, {"int", 0, "int", answer[2], "string", "mail"})
  else
    send(MSG.ACT_PRIZE_CHOICE_ACK, {"int", answer[1]})
  end
  expect(MSG.ACT_PROGRESS_REQUEST, function(m) m:done() end)
end
send(MSG.ACT_PRIZE_WON, {"int", 0, "string", gbk("花蕾吉他")})
for _, code in ipairs({-1, -2, -3, -4, 9}) do
  send(MSG.ACT_PRIZE_WON, {"int", 1, "int", code})
end
