-- The owned-item lists: an empty first page that says more follow (answered by 7000 with code
-- 0), a first page that starts over and asks for more (7001, answered by 7000 with the last code
-- read), a follow-up page, and the appended list (7018) with the six special items and the
-- consumable 100876.

local function item(w, slot, code, count, markA, validity, name)
  w:word(slot):int(code):short(count):byte(markA):string(validity):byte(1):string(name)
  w:word(30):byte(0)
end

local function page(reset, items, more)
  return function(w)
    w:int(#items):byte(reset)
    for i, it in ipairs(items) do
      item(w, i, it[1], it[2] or -1, 0, it[3] or gbk("30天"), it[4] or "item")
    end
    w:byte(more)
  end
end

-- An empty first page that says more follow asks for the next page by code 0.
send(MSG.ITEM_LIST, page(1, {}, 1))
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("last code", 0) m:done() end)

-- Two pages: the first starts over, the second adds to it.
send(MSG.ITEM_LIST, page(1, {{2201, -1, gbk("永久"), "coat"}, {1201, 3}}, 1))
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("last code", 1201) m:done() end)
send(MSG.ITEM_LIST, page(0, {{2301, -1, gbk("永久"), "pants"}}, 0))

-- The appended list: a certificate code, a byte, then the items.
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(6600):byte(0):int(8)
  for i, code in ipairs({100979, 100980, 100981, 100982, 100983, 100984}) do
    item(w, 10 + i, code, 1, 0, gbk("7天"), "special")
  end
  item(w, 20, 100981, 1, 1, gbk("7天"), "marked")
  item(w, 21, 100876, 5, 0, gbk("永久"), "uses")
end)

-- The keep-alive's answer comes after everything before it was read.
send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
