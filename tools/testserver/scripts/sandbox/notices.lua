-- The sandbox's notices: the server's own early in every session (system texts, a banner and a
-- call), and the lobby's as it starts (the activity, the moneys, the activity prize file, the
-- mail list), with the answers that end the lobby's start-up wait.

-- Server notices, early in every session: a system text across the strip, a call, a banner and
-- a bulletin with a link. The strip, the banner and the bulletin share the top of the screen,
-- so each comes once the one before has run out, as a server's notices do: the strip's text
-- crosses the screen in about 21 s, the banner makes its three passes in about 40 s. The end
-- of the player's own banner (2056) and the storage expansions of the message box (7008; the
-- profile request follows) are taken. They start once the login has named the player (the
-- token and matrix-card accounts answer a question first): a server calls nobody before that.
local function start_notices()
  after(2000, function()
    send(MSG.SYSTEM_TEXT, {"byte", 0, "string", gbk("欢迎来到玛利沃沙盒，祝你玩得开心！")})
  end)
  after(5000, function()
    send(MSG.CALL, {"int", 0, "string", gbk("小白"), "string", PROFILE_NICKNAME, "byte", 1,
                    "byte", 0, "string", gbk("一起跳舞吧")})
  end)
  after(25000, function()
    send(MSG.BANNER, {"int", 0, "int", 2, "string", gbk("小白"), "string", gbk("小蓝"),
                      "string", gbk("我们结婚啦！")})
  end)
  after(66000, function()
    send(MSG.SYSTEM_TEXT, {"byte", 1, "string", gbk("新歌上线  www.marivo.example  快来试试")})
  end)
end
if params.notices ~= "0" then on_login(start_notices) end
on(MSG.BANNER_DONE, function(m) m:done() end)
-- The lobby's notices: an activity is on, the moneys, the activity prize file in two chunks
-- and a mail list with one unread mail (which starts the lobby's item list).
on(MSG.ACTIVITY_FLAG_REQUEST, function(m)
  m:done()
  send(MSG.ACTIVITY_STATE, {"int", 1})
end)
on(MSG.ACT_PROGRESS_REQUEST, function(m)
  m:done()
  send_money()
  -- The activity progress: 3 normal, 4 free and 5 reversed games.
  send(MSG.ACT_PROGRESS, {"int", 0, "int", 3004005})
end)
on(MSG.ACT_PLAY_COUNT_REQUEST, function(m)
  m:done()
  send(MSG.ACT_PLAY_COUNT, {"byte", 1, "byte", 2, "byte", 0, "byte", 0, "byte", 0})
end)

-- The sample activity list (version "SBX0001"): two activities of three prizes each, sent in
-- two chunks when the client names another version, else "current" (flag 0).
local ACT_VERSION = "SBX0001"
local function act_pad(text, size)
  return text .. string.rep("\0", size - #text)
end
local ACT_NAMES = {gbk("冬日舞会"), gbk("恋爱物语")}
local function act_record(w, a)
  w:int(a):int(-1):int(3)
  w:bytes(act_pad(ACT_NAMES[a], 40)):bytes(act_pad("20261201", 13)):bytes(act_pad("20270131", 13))
  w:int(5):int(a == 1 and 21 or 3):byte(0):int(18):int(23):bytes(act_pad("", 550))
  for p = 0, 2 do
    local male = ({2101, 2201, 2301})[p + 1]
    local female = ({1101, 1201, 1301})[p + 1]
    w:int(0):int(10 * (p + 1)):int(female):int(0):int(0):int(male):int(0):int(0)
    w:int(a == 1 and 1 or 0):int(-1):int(a == 2 and 1 or 0):byte(1)
  end
end
local ACT_RECORD = 645 + 3 * 45
on(MSG.ACT_PRIZE_REQUEST, function(m)
  local version = m:string("version")
  m:done()
  if version == ACT_VERSION then
    send(MSG.ACT_PRIZE_FILE, {"int", 0})
    return
  end
  send(MSG.ACT_PRIZE_FILE, function(w)
    w:int(2):int(14 + 2 * ACT_RECORD):int(14 + ACT_RECORD)
    w:bytes(act_pad(ACT_VERSION, 10)):int(2)
    act_record(w, 1)
  end)
  send(MSG.ACT_PRIZE_FILE, function(w)
    w:int(1):int(ACT_RECORD)
    act_record(w, 2)
  end)
end)
-- An exchange: the prize is mailed (2095 0), and the prize-won panel shows its name (2123).
on(MSG.ACT_PRIZE_CHOICE, function(m)
  local activity = m:int("activity")
  local prize = m:int("prize")
  m:int("kind")
  m:done()
  send(MSG.ACT_PRIZE_CHOICE_ACK, {"int", 0, "int", 1, "string", ""})
  send(MSG.ACT_PRIZE_WON, {"int", 0, "string", gbk("活动奖品") .. (activity + 1) .. "-" .. (prize + 1)})
end)
-- params.lobby_mail 0: 小白's mail is read, for walks whose clicks the room-list lobby's
-- new-mail question would catch.
LOBBY_MAIL_READ = params.lobby_mail == "0" and 1 or 0
-- The mailbox: a welcome, 小白's letter, a gift, a bill, a couple declaration and a ring change.
-- Whatever the player does to them (reads, pays, answers, takes, deletes) stays for the session.
-- The list request's body differs by screen; only a house's own-mail byte is read.
local NO_ATTACHMENT = 0x7fffffff
local MAILS = {
  {id = 1, from = "GM", title = gbk("欢迎来到玛利沃沙盒"), date = "12-01 09:00", read = 1,
   text = gbk("祝你在玛利沃玩得开心！"), code = NO_ATTACHMENT, kind = 0},
  {id = 2, from = gbk("小白"), title = gbk("今晚八点钻石舞台见"), date = "12-14 18:30",
   read = LOBBY_MAIL_READ, text = gbk("记得穿上新买的舞鞋。今晚八点我们在钻石舞台见，一起跳那首新歌吧！"), code = NO_ATTACHMENT, kind = 5},
  {id = 3, from = gbk("小蓝"), title = gbk("送你一张贺卡"), date = "12-15 12:00", read = 1,
   text = gbk("生日快乐！"), code = 100725, name = gbk("生日贺卡"), level = 1, kind = 8},
  {id = 4, from = gbk("商城"), title = gbk("帐单：小白请你付款"), date = "12-15 20:00",
   read = 1, text = gbk("小白为你挑了一件礼物，请支付 200 M币。"), code = NO_ATTACHMENT,
   kind = 200},
  {id = 5, from = gbk("系统"), title = gbk("阿星的情侣的宣言"), date = "12-16 08:00",
   read = 1, text = gbk("愿意和我一起跳每一支舞吗？"), code = NO_ATTACHMENT, kind = 100},
  {id = 6, from = gbk("系统"), title = gbk("阿星想更换戒指"), date = "12-16 09:00", read = 1,
   text = gbk("换一对新的戒指好吗？"), code = NO_ATTACHMENT, kind = 125},
}
local function find_mail(id)
  for i, mail in ipairs(MAILS) do
    if mail.id == id then return mail, i end
  end
end
local function send_mail_list()
  send(MSG.MAIL_LIST, function(w)
    w:int(#MAILS):byte(0)
    for _, mail in ipairs(MAILS) do
      w:int(mail.id):string(mail.from):string(mail.title):string(mail.date):int(mail.code)
      w:byte(mail.read)
    end
  end)
end
on(MSG.MAIL_LIST_REQUEST, function(m)
  -- A house asks with the own-mail byte 1 (sandbox/own_house.lua).
  if m:left() == 1 and own_house_mail_asked ~= nil then
    own_house_mail_asked(m:byte("own mail") == 1)
  end
  send_mail_list()
end)
-- A mail that comes while the player is in a room (sandbox/room.lua): the mailbox is pushed
-- with it unread, so the room's list knows of it before the new-mail hint names it. It comes
-- once a session.
local room_mail_arrived = false
function arrive_room_mail()
  if not room_mail_arrived then
    room_mail_arrived = true
    table.insert(MAILS, {id = 7, from = gbk("小蓝"), title = gbk("房间里见"), date = "12-17 10:00",
                         read = 0, text = gbk("我在舞蹈室等你，一起跳吧！"), code = NO_ATTACHMENT,
                         kind = 5})
  end
  send_mail_list()
end
on(MSG.MAIL_CONTENT_REQUEST, function(m)
  local id = m:int("id")
  m:done()
  local mail = find_mail(id)
  if mail == nil then
    send(MSG.MAIL_CONTENT, {"int", id, "int", 1})
    return
  end
  mail.read = 1
  send(MSG.MAIL_CONTENT, function(w)
    w:int(id):int(0):string(mail.text):int(mail.code):word(0):string(""):byte(0)
    w:string(mail.name or ""):word(mail.level or 0):byte(mail.kind)
  end)
end)
on(MSG.MAIL_DELETE, function(m)
  local id = m:int("id")
  m:done()
  local mail, i = find_mail(id)
  if mail ~= nil then table.remove(MAILS, i) end
  send(MSG.MAIL_DELETED, {"int", id, "int", mail ~= nil and 0 or 1})
end)
on(MSG.MAIL_DELETE_ALL, function(m)
  m:byte("zero")
  m:done()
  MAILS = {}
  send(MSG.MAIL_DELETED_ALL, {"int", 0})
end)
on(MSG.FAMILY_MAIL_SEND, function(m)
  m:string("title") m:string("text") m:bytes(m:left()) m:done()  -- the shop adds payer and item
  send(MSG.FAMILY_MAIL_SENT, {"int", -1})  -- the sandbox player leads no family
end)
on(MSG.MAIL_BILL_ANSWER, function(m)
  local id = m:int("id")
  local pay = m:byte("pay")
  m:done()
  local mail = find_mail(id)
  if mail == nil or mail.kind ~= 200 then
    send(MSG.MAIL_BILL_ANSWERED, {"int", 1})
    return
  end
  mail.kind = pay == 1 and 202 or 201
  if pay == 1 then
    send(MSG.MAIL_BILL_ANSWERED, {"int", 0, "int", 20})
  else
    send(MSG.MAIL_BILL_ANSWERED, {"int", 0})
  end
end)
on(MSG.MAIL_TAKE_ATTACHMENT, function(m)
  local id = m:int("id")
  if m:left() > 0 then m:string("partner") end
  m:done()
  local mail = find_mail(id)
  if mail == nil then
    send(MSG.MAIL_ATTACHMENT_TAKEN, {"int", id, "int", -5})
  elseif mail.code == NO_ATTACHMENT then
    send(MSG.MAIL_ATTACHMENT_TAKEN, {"int", id, "int", -6})
  else
    mail.code = NO_ATTACHMENT
    send(MSG.MAIL_ATTACHMENT_TAKEN, {"int", id, "int", 0})
  end
end)
-- Ring changes come from the mailbox (answer, ring, mail) and the lobbies' question (three
-- bytes); both are taken.
on(MSG.RING_CHANGE_ANSWER, function(m) m:bytes(m:left()) m:done() end)
on(MSG.EVENT_REQUEST, function(m)
  m:string("tag")
  m:done()
  send(MSG.EVENT_VALUE, {"int", 0, "int", 0, "int", 1200, "string", ""})
end)
