-- The inventory opens: it names the player for the background-card state (2169) and asks for
-- both item lists (7000 from the first record, 7017). The item bag (7018) holds a tool, a pill
-- and a worn loudspeaker; the avatar items come in two pages (7001), the first of which says
-- more follow: exactly one request for the next page may come (the owned-item list's), carrying
-- the first page's last code. Then the background-card state (2170), the sale of slot 102 (5005)
-- and a discard (7020), after which the client asks for the item lists again (7017).

local function item(w, slot, code, count, name, flag)
  w:word(slot):int(code):word(count):byte(0):string(gbk("7天")):byte(0)
  w:string(gbk(name)):word(1):byte(flag or 0)
end

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)

send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(3)
  item(w, 4, 100000, 5, "小喇叭", 1)
  item(w, 101, 100729, 2, "信纸")
  item(w, 102, 100002, 3, "体型药丸")
end)
send(MSG.ITEM_LIST, function(w)
  w:int(2):byte(1)
  item(w, 0xFFFF, 1101, 0xFFFF, "清爽短发")
  item(w, 0xFFFF, 1201, 0xFFFF, "轻盈连衣裙")
  w:byte(1)
end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("last", 1201) m:done() end)
send(MSG.ITEM_LIST, function(w)
  w:int(1):byte(0)
  item(w, 0xFFFF, 1301, 0xFFFF, "白色运动鞋")
  w:byte(0)
end)
send(MSG.PANEL_BACKGROUND, {"int", 700001})
send(MSG.ITEM_SOLD, {"word", 102, "int", 0})
send(MSG.ITEM_DISCARDED, {"byte", 0})
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
