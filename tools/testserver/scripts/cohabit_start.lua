-- Starting a shared house: the invitation's hall list in two pages (one player in a room),
-- the friend list and the invitation of 小白; then the roommate board: the hall's post list,
-- a post's text and a failing one, a new post refused three ways and then taken, the own post
-- edited, and an answer by mail refused once and sent.

local function hall_user(w, nick, level, gender, room)
  w:string(nick):word(level):byte(gender):byte(0):byte(room)
  w:int(0):byte(0):byte(0):int(0):int(0)
end

-- The invitation.
expect(MSG.CHANNEL_USERS_REQUEST, function(m) m:done() end)
send(MSG.CHANNEL_USERS, function(w)
  w:int(2):byte(1)
  hall_user(w, gbk("小白"), 12, 0, 255)
  hall_user(w, gbk("小蓝"), 30, 1, 7)
end)
send(MSG.CHANNEL_USERS, function(w)
  w:int(1):byte(0)
  hall_user(w, gbk("阿星"), 196, 1, 255)
end)
send(MSG.FRIEND_LIST, function(w)
  w:int(0):int(1)
  w:string(gbk("阿星")):byte(1):byte(0):int(0)
end)
expect(MSG.COHABIT_INVITE_SEND, function(m)
  m:string("nick", gbk("小白")) m:byte("type", 2) m:done()
end)
send(MSG.COHABIT_INVITE_RESULT, function(w) w:int(1):string(gbk("小白")) end)

-- The board: the hall's list first.
send(MSG.COHABIT_POSTS, function(w)
  w:int(2):byte(0)
  w:int(31):string(gbk("小白")):byte(0):string("2026-12-16"):string(gbk("找室友"))
  w:int(32):string(gbk("阿星")):byte(1):string("2026-12-17"):string(gbk("求同住"))
end)
expect(MSG.ROOMMATE_POST_TEXT_REQUEST, function(m) m:int("post", 31) m:done() end)
send(MSG.ROOMMATE_POST_TEXT, function(w) w:int(0):string(gbk("喜欢跳舞的来")) end)
expect(MSG.ROOMMATE_POST_TEXT_REQUEST, function(m) m:int("post", 32) m:done() end)
send(MSG.ROOMMATE_POST_TEXT, {"int", -1})

-- A new post: a database error, a post already there, an unknown code, then taken.
for _, code in ipairs({-1, 1, 9, 0}) do
  expect(MSG.ROOMMATE_POST_CREATE, function(m)
    m:string("title", gbk("我的小屋")) m:string("content", gbk("等你来")) m:done()
  end)
  send(MSG.ROOMMATE_POST_CREATED, function(w)
    w:int(code)
    if code == 0 then w:int(33):string("2026-12-17"):string(gbk("我的小屋")) end
  end)
end

-- The own post edited.
expect(MSG.ROOMMATE_POST_TEXT_REQUEST, function(m) m:int("post", 33) m:done() end)
send(MSG.ROOMMATE_POST_TEXT, function(w) w:int(0):string(gbk("等你来")) end)
expect(MSG.ROOMMATE_POST_EDIT, function(m)
  m:string("title", gbk("新的小屋")) m:string("content", gbk("等你来")) m:done()
end)
send(MSG.ROOMMATE_POST_EDITED, function(w)
  w:int(0):int(33):string("2026-12-17"):string(gbk("新的小屋"))
end)

-- An answer by mail to 小白's post, read again first: the box is full, then it is sent.
expect(MSG.ROOMMATE_POST_TEXT_REQUEST, function(m) m:int("post", 31) m:done() end)
send(MSG.ROOMMATE_POST_TEXT, function(w) w:int(0):string(gbk("喜欢跳舞的来")) end)
for _, code in ipairs({4, 0}) do
  expect(MSG.MAIL_SEND, function(m)
    m:string("to", gbk("小白")) m:string("title", "hi") m:string("text", "me too")
    m:int("paper", 0) m:done()
  end)
  expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
  send(MSG.MAIL_SENT, {"int", code})
end
