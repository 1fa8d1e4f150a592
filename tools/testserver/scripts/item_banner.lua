-- Banner and call cards from the inventory: the bag (7018) holds the banner 100050, the call
-- card 101046 and the veviv call card 101175. Each send asks the queue first (2159). The banner
-- waits behind three others (2160 flag 0, n 3), is sent after the player's Yes (2054), is
-- reported sent (2161 0, which the client follows with 2153 {2}) and comes back as the player's
-- own broadcast (2055), on which the client refreshes its items (7017); another player's banner
-- changes nothing. The queue is free for both calls (2160 flag 1): the call card's line
-- (2124) comes back as the player's own call (2125), the veviv call (2133) is refused for
-- want of money (2161 -2).

local function card(w, slot, code, name)
  w:word(slot):int(code):word(1):byte(0):string(gbk("永久")):byte(1)
  w:string(gbk(name)):word(1):byte(0)
end

local RECEIVER = gbk("小白")
local TEXT = gbk("一起跳舞吧")

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(3)
  card(w, 101, 100050, "横幅")
  card(w, 102, 101046, "呼叫卡")
  card(w, 103, 101175, "薇薇呼叫卡")
end)

-- The banner, fourth in the queue.
expect(MSG.BANNER_QUEUE_REQUEST, function(m) m:done() end)
send(MSG.BANNER_QUEUE_POSITION, {"int", 0, "int", 3})
expect(MSG.BANNER_REQUEST, function(m)
  m:int("card", 100050)
  m:string("receiver", RECEIVER)
  m:string("text", TEXT)
  m:byte("end", 0)
  m:done()
end)
send(MSG.BANNER_SENT, {"int", 0})
expect(MSG.BANNER_OPENED, function(m) m:int("kind", 2) m:done() end)
send(MSG.BANNER, {"int", 0, "int", 1, "string", "Me", "string", RECEIVER, "string", TEXT})
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
send(MSG.BANNER, {"int", 0, "int", 1, "string", gbk("小蓝"), "string", "Me", "string", TEXT})

-- The call card, sent at once.
expect(MSG.BANNER_QUEUE_REQUEST, function(m) m:done() end)
send(MSG.BANNER_QUEUE_POSITION, {"int", 1})
expect(MSG.CALL_REQUEST, function(m)
  m:string("receiver", RECEIVER)
  m:string("text", TEXT)
  m:done()
end)
send(MSG.CALL, {"int", 0, "string", "Me", "string", RECEIVER, "byte", 1, "byte", 0,
                "string", TEXT})
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)

-- The veviv call card, refused.
expect(MSG.BANNER_QUEUE_REQUEST, function(m) m:done() end)
send(MSG.BANNER_QUEUE_POSITION, {"int", 1})
expect(MSG.VEVIV_CALL_REQUEST, function(m)
  m:string("receiver", RECEIVER)
  m:string("text", TEXT)
  m:done()
end)
send(MSG.BANNER_SENT, {"int", -2})
