-- The sandbox's notices: the server's own early in every session (system texts, a banner and a
-- call), and the lobby's as it starts (the activity, the moneys, the activity prize file, the
-- mail list), with the answers that end the lobby's start-up wait.

-- Server notices, early in every session: a system text across the strip, a bulletin with a
-- link, a banner and a call. The end of the player's own banner (2056) and the storage
-- expansions of the message box (7008; the profile request follows) are taken.
if params.notices ~= "0" then
  after(2000, function()
    send(MSG.SYSTEM_TEXT, {"byte", 0, "string", gbk("欢迎来到玛利沃沙盒，祝你玩得开心！")})
    send(MSG.BANNER, {"int", 0, "int", 2, "string", gbk("小白"), "string", gbk("小蓝"),
                      "string", gbk("我们结婚啦！")})
  end)
  after(5000, function()
    send(MSG.CALL, {"int", 0, "string", gbk("小白"), "string", PROFILE_NICKNAME, "byte", 1,
                    "byte", 0, "string", gbk("一起跳舞吧")})
  end)
  after(9000, function()
    send(MSG.SYSTEM_TEXT, {"byte", 1, "string", gbk("新歌上线  www.marivo.example  快来试试")})
  end)
end
on(MSG.BANNER_DONE, function(m) m:done() end)
-- A storage expansion spends M money: a client with a security password sends it only after
-- the password; the log shows it arrived.
on(MSG.STORAGE_EXPAND, function(m)
  local size = m:dword("size")
  m:done()
  log("storage expansion " .. size)
end)

-- The lobby's notices: an activity is on, the moneys, the activity prize file in two chunks
-- and a mail list with one unread mail (which starts the lobby's item list).
on(MSG.ACTIVITY_FLAG_REQUEST, function(m)
  m:done()
  send(MSG.ACTIVITY_STATE, {"int", 1})
end)
on(MSG.MONEY_REQUEST, function(m)
  m:done()
  send(MSG.MONEY, {"int", 0, "int", 120, "int", 8800, "int", 35})
end)
local ACT_PRIZE_TEXT = "ActPrize0001\n1 100 100001\n"
on(MSG.ACT_PRIZE_REQUEST, function(m)
  m:string("tag")
  m:done()
  send(MSG.ACT_PRIZE_FILE, function(w)
    w:int(2):int(#ACT_PRIZE_TEXT):int(12):bytes(string.sub(ACT_PRIZE_TEXT, 1, 12))
  end)
  send(MSG.ACT_PRIZE_FILE, function(w)
    w:int(1):int(#ACT_PRIZE_TEXT - 12):bytes(string.sub(ACT_PRIZE_TEXT, 13))
  end)
end)
-- params.lobby_mail 0: 小白's mail is read, for walks whose clicks the room-list lobby's
-- new-mail question would catch.
LOBBY_MAIL_READ = params.lobby_mail == "0" and 1 or 0
on(MSG.MAIL_LIST_REQUEST, function(m)
  m:byte("kind")
  m:done()
  send(MSG.MAIL_LIST, function(w)
    w:int(2):byte(0)
    w:int(1):string("GM"):string(gbk("欢迎来到玛利沃沙盒")):string("2026-12-01 09:00"):int(0):byte(1)
    w:int(2):string(gbk("小白")):string(gbk("今晚八点钻石舞台见")):string("2026-12-14 18:30")
    w:int(0):byte(LOBBY_MAIL_READ)
  end)
end)
-- The item list's second part (7017, with or without its 0) ends the lobby's start-up wait; it
-- holds the small loudspeaker the player wears.
on(MSG.ITEM_LIST_MORE, function(m)
  send(MSG.ITEM_LIST_APPEND, {"int", 0, "byte", 0, "int", 1, "word", 4, "int", 100000,
                              "word", 5, "byte", 0, "string", "", "byte", 0,
                              "string", gbk("小喇叭"), "word", 1, "byte", 1})
end)
on(MSG.EVENT_REQUEST, function(m)
  m:string("tag")
  m:done()
  send(MSG.EVENT_VALUE, {"int", 0, "int", 0, "int", 1200, "string", ""})
end)
