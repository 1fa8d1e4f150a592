-- The mailbox: a list in two pages (a plain mail and an item gift, then a bill and a partner),
-- a mail read, one written, a bill answered three times (mailbox full, too little money,
-- paid), the gift taken after a full item bag and the space bought, the partner named and
-- taken after a full wardrobe, one mail deleted and then all. A friend-added notice ends it.

local function content(id, text, code, name, level, kind)
  send(MSG.MAIL_CONTENT, function(w)
    w:int(id):int(0):string(text):int(code):word(0):string(""):byte(0)
    w:string(name):word(level):byte(kind)
  end)
end
local NONE = 0x7fffffff

expect(MSG.MAIL_LIST_REQUEST, function(m) m:done() end)
send(MSG.MAIL_LIST, function(w)
  w:int(2):byte(1)
  w:int(1):string("GM"):string(gbk("欢迎")):string("2026-12-01 09:00"):int(NONE):byte(0)
  w:int(2):string(gbk("小白")):string(gbk("礼物")):string("2026-12-02 10:00"):int(101033):byte(0)
end)
send(MSG.MAIL_LIST, function(w)
  w:int(2):byte(0)
  w:int(3):string(gbk("商城")):string(gbk("帐单")):string("2026-12-03 11:00"):int(NONE):byte(0)
  w:int(4):string("GM"):string(gbk("伙伴")):string("2026-12-04 12:00"):int(1000003):byte(0)
end)

-- Reading and writing.
expect(MSG.MAIL_CONTENT_REQUEST, function(m) m:int("id", 1) m:done() end)
content(1, gbk("你好"), NONE, "", 0, 0)
expect(MSG.MAIL_SEND, function(m)
  m:string("to", "Bob") m:string("title", "hi") m:string("text", "see you") m:int("paper", 0)
  m:done()
end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
send(MSG.MAIL_SENT, {"int", 0})

-- The bill: the payee's box is full, then the money is short, then it is paid.
expect(MSG.MAIL_CONTENT_REQUEST, function(m) m:int("id", 3) m:done() end)
content(3, gbk("请支付"), NONE, "", 0, 200)
for _, answer in ipairs({{3}, {4}, {0, 25}}) do
  expect(MSG.MAIL_BILL_ANSWER, function(m) m:int("id", 3) m:byte("pay", 1) m:done() end)
  send(MSG.MAIL_BILL_ANSWERED, function(w)
    for _, v in ipairs(answer) do w:int(v) end
  end)
  expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
end

-- The gift: the item bag is full, space is bought, then it is taken.
expect(MSG.MAIL_CONTENT_REQUEST, function(m) m:int("id", 2) m:done() end)
content(2, gbk("送你"), 101033, gbk("贺卡"), 1, 0)
expect(MSG.MAIL_TAKE_ATTACHMENT, function(m) m:int("id", 2) m:done() end)
send(MSG.MAIL_ATTACHMENT_TAKEN, {"int", 2, "int", -2})
send(MSG.STORAGE_EXPANDED, {"int", 400, "int", 0, "int", 300, "int", 48})
expect(MSG.MAIL_TAKE_ATTACHMENT, function(m) m:int("id", 2) m:done() end)
send(MSG.MAIL_ATTACHMENT_TAKEN, {"int", 2, "int", 0})
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)

-- The partner: the wardrobe is full the first time.
expect(MSG.MAIL_CONTENT_REQUEST, function(m) m:int("id", 4) m:done() end)
content(4, gbk("伙伴来了"), 1000003, gbk("小猫"), 5, 0)
for _, result in ipairs({-10, 0}) do
  expect(MSG.MAIL_TAKE_ATTACHMENT, function(m)
    m:int("id", 4) m:string("name", "Lucky") m:done()
  end)
  send(MSG.MAIL_ATTACHMENT_TAKEN, {"int", 4, "int", result})
end
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)

-- Deleting one, then all.
expect(MSG.MAIL_DELETE, function(m) m:int("id", 1) m:done() end)
send(MSG.MAIL_DELETED, {"int", 1, "int", 0})
expect(MSG.MAIL_DELETE_ALL, function(m) m:byte("zero", 0) m:done() end)
expect(MSG.MAIL_LIST_REQUEST, function(m) m:done() end)
send(MSG.MAIL_DELETED_ALL, {"int", 0})
send(MSG.MAIL_LIST, {"int", 0, "byte", 0})
send(MSG.FRIEND_ADDED_BY, {"string", gbk("阿星")})
