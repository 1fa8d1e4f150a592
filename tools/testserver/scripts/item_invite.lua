-- Wedding invitations from the inventory: the item bag (7018) holds three invitations (100052)
-- and the friend list (2032) three friends. The client ticks all three and sends one mail each
-- (6004, kind 1); the replies say delivered, refused, delivered (6005), after which the client
-- asks for the item lists again (7017).

local FRIENDS = {gbk("小白"), gbk("远方"), "Cat"}

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(1)
  w:word(101):int(100052):word(3):byte(0):string(gbk("永久")):byte(0)
  w:string(gbk("结婚请柬")):word(1):byte(0)
end)
send(MSG.FRIEND_LIST, function(w)
  w:int(0):int(#FRIENDS)
  for _, name in ipairs(FRIENDS) do
    w:string(name):byte(0):byte(0):int(0)
  end
end)

for _, name in ipairs(FRIENDS) do
  expect(MSG.MAIL_SEND, function(m)
    m:string("friend", name)
    m:string("title", gbk("喜事"))
    m:string("text", gbk("请来喝喜酒"))
    m:byte("kind", 1)
    m:done()
  end)
end
for _, result in ipairs({0, -1, 0}) do
  send(MSG.MAIL_SENT, {"int", result})
end
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
