-- The baby manager's two replies, each asked for as the hall does at its start (11500, 11512):
--   no babies; one carried baby; three babies, of which the client keeps two
--   the baby items: two nurture counts (the later 1120001 wins), an outfit, an item and a code
--   below the baby items that is dropped

local function baby(w, id, kind, state, name, carried, level)
  w:int(id):int(kind):byte(state):byte(60):byte(30):string(name):byte(carried):byte(level)
  w:short(77):byte(35):byte(50)
end

expect(MSG.BABY_LIST_REQUEST, function(m) m:done() end)
send(MSG.BABY_LIST, {"int", 0, "byte", 0})

expect(MSG.BABY_LIST_REQUEST, function(m) m:done() end)
send(MSG.BABY_LIST, function(w)
  w:int(0):byte(1)
  baby(w, 701, 1100000, 2, gbk("豆豆"), 1, 12)
end)

expect(MSG.BABY_LIST_REQUEST, function(m) m:done() end)
send(MSG.BABY_LIST, function(w)
  w:int(0):byte(3)
  baby(w, 801, 1100000, 2, "A", 0, 1)
  baby(w, 802, 1100001, 2, "B", 1, 2)
  baby(w, 803, 1100001, 1, "C", 0, 3)
end)

expect(MSG.BABY_ITEMS_REQUEST, function(m) m:done() end)
send(MSG.BABY_ITEMS, function(w)
  w:int(5)
  for _, item in ipairs({{1120001, 4}, {1120001, 6}, {1110000, 1}, {1120003, 5}, {1109999, 1}}) do
    w:int(item[1]):short(item[2]):byte(0):string(gbk("永久")):byte(0):string("item"):short(1):byte(0)
  end
end)
