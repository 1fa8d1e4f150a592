-- The family centre: the top family, both rankings (24 families by popularity, 9 by honour),
-- the search by a part of a name and any family's details. The account "family" leads 星光家族
-- with 12 members (two parts of the member list) and 3 applicants; other accounts have no
-- family. A while after the centre is entered, 小白 invites the player to share a house; an
-- accepted invitation is answered with 13056 -1 (the sample account has no shared house).
--
-- params: family_invite_ms milliseconds from the centre's entry to the house invitation
--         (default 6000; 0: none, for walks that compare screens)

local FAMILY_INVITE_MS = tonumber(params.family_invite_ms) or 6000
local OWN_FAMILY_ID, OWN_FAMILY = 101, gbk("星光家族")
local invite_armed = false

local function is_family_account() return PROFILE_NICKNAME == "family" end

local FAMILIES = {}
for i = 1, 24 do
  FAMILIES[i] = {id = 100 + i, name = i == 1 and OWN_FAMILY or gbk("家族") .. i,
                 chief = gbk("族长") .. i, level = 1 + (i * 7) % 5, popularity = 3000 - i * 97,
                 honour = 900 - i * 31, open = i % 3 == 0 and 0 or 1,
                 slogan = gbk("一起跳舞吧") .. i}
end
-- 星光家族's chief is the account "family" itself, by the name its login gave it.
local function chief_of(f)
  if f.id == OWN_FAMILY_ID and is_family_account() then return PROFILE_NICKNAME end
  return f.chief
end

-- The profile's family part (sandbox/player.lua): the name, and for a family its fields.
function profile_family(w)
  if not is_family_account() then
    w:string("")
    return
  end
  w:string(OWN_FAMILY):int(OWN_FAMILY_ID):short(255):byte(0):int(0):byte(1):string(""):byte(0)
end

on(MSG.FAMILY_TOP_REQUEST, function(m)
  m:done()
  local top = FAMILIES[1]
  send(MSG.FAMILY_TOP, {"int", 0, "int", top.id, "string", top.name, "string", chief_of(top),
                        "short", top.popularity})
  if invite_armed or FAMILY_INVITE_MS <= 0 then
    return
  end
  invite_armed = true
  after(FAMILY_INVITE_MS, function()
    send(MSG.COHABIT_INVITE, {"string", gbk("小白"), "byte", 1})
  end)
end)

local function ranking(id, count, score)
  send(id, function(w)
    w:int(0):byte(count)
    for i = 1, count do
      local f = FAMILIES[i]
      w:int(f.id):string(f.name):byte(f.level):int(f[score]):byte(i - 1):byte(f.open)
      w:string(f.slogan)
    end
  end)
end
on(MSG.FAMILY_POPULARITY_RANKING_REQUEST, function(m)
  m:done()
  ranking(MSG.FAMILY_POPULARITY_RANKING, #FAMILIES, "popularity")
end)
on(MSG.FAMILY_HONOUR_RANKING_REQUEST, function(m)
  m:done()
  ranking(MSG.FAMILY_HONOUR_RANKING, 9, "honour")
end)

-- The search finds the families whose names hold the text, in two parts.
on(MSG.FAMILY_SEARCH, function(m)
  local text = m:string("name")
  m:done()
  local found = {}
  for _, f in ipairs(FAMILIES) do
    if string.find(f.name, text, 1, true) then found[#found + 1] = f end
  end
  local half = math.floor(#found / 2)
  for part = 1, 2 do
    local first, last = part == 1 and 1 or half + 1, part == 1 and half or #found
    send(MSG.FAMILY_SEARCH_RESULT, function(w)
      w:int(last - first + 1)
      for i = first, last do
        local f = found[i]
        w:int(f.id):string(f.name):int(f.honour):int(f.popularity):string(f.slogan):byte(f.open)
      end
      w:byte(part == 1 and 1 or 0)
    end)
  end
end)

on(MSG.FAMILY_BY_NAME, function(m)
  local name = m:string("name")
  m:done()
  for i, f in ipairs(FAMILIES) do
    if f.name == name then
      send(MSG.FAMILY_DETAILS, function(w)
        w:int(0):int(f.id):string(f.name):string(chief_of(f)):short(i % 12):int(f.honour)
        w:int(f.popularity):byte(f.level):short(30):short(i == 1 and 12 or 8 + i % 10)
        w:int(5000 + i * 100):string(gbk("欢迎喜欢跳舞的朋友加入我们！")):byte(i - 1):byte(f.open)
        w:string(f.slogan)
      end)
      return
    end
  end
  send(MSG.FAMILY_DETAILS, {"int", -1})
end)

-- The members after the chief (the player, first): name and level, the same in the member
-- list, the check-in and the clubhouse; the sample players keep their own levels (SAMPLE_LEVELS),
-- -1 hides a level.
local MEMBERS = {{"小月", 196}, {"小林", 195}, {"阿明", 32}, {"小红", -1}, {"大伟", 38},
                 {"小雪", 41}, {"阿杰"}, {"小美"}, {"阿强"}, {"小芳", 53}, {"阿亮", -1}}
local MEMBER_NAMES = {"阿星"}
for i, member in ipairs(MEMBERS) do MEMBER_NAMES[i + 1] = member[1] end
-- Member i's name and level (1: the chief, the player).
local function member(i)
  if i == 1 then return PROFILE_NICKNAME, PROFILE_LEVEL end
  local name = gbk(MEMBERS[i - 1][1])
  return name, MEMBERS[i - 1][2] or SAMPLE_LEVELS[name]
end
on(MSG.FAMILY_MEMBERS, function(m)
  m:int("family")
  m:done()
  if not is_family_account() then
    send(MSG.FAMILY_REFRESH, {"int", 0, "int", 0, "byte", 0})
    return
  end
  for part = 1, 2 do
    send(MSG.FAMILY_REFRESH, function(w)
      w:int(0):int(6)
      for i = part * 6 - 5, part * 6 do
        local chief = i == 1
        local name, level = member(i)
        local duty = chief and 255 or (i == 2 and 2 or (i <= 4 and 1 or 0))
        w:string(name):int(level):int(i * 11)
        w:byte(chief and PROFILE_GENDER or i % 2):byte(duty):string(chief and gbk("家族长") or "")
      end
      w:byte(part == 1 and 1 or 0)
    end)
  end
end)

on(MSG.FAMILY_APPLICANTS_REQUEST, function(m)
  m:int("family")
  m:done()
  local count = is_family_account() and 3 or 0
  send(MSG.FAMILY_APPLICANTS, function(w)
    w:int(0):int(count)
    for i = 1, count do
      w:string(gbk("新人") .. i):int(10 + i * 4):byte(i % 2)
    end
    w:byte(0)
  end)
end)

on(MSG.FAMILY_INFO_SAVE, function(m)
  m:byte("open") m:string("introduction") m:string("slogan")
  m:done()
  log("family information saved")
end)

on(MSG.COHABIT_INVITE_ANSWER, function(m)
  local accept = m:byte("accept")
  m:string("inviter") m:byte()
  m:done()
  if accept == 1 then
    send(MSG.COHABIT_JOINED, {"int", -1})
  end
end)

-- Membership and offices. A player without a family can found one (the profile then carries
-- it as its chief and the rankings list it), apply to a sample family and withdraw, and leave or
-- dismiss a founded family; the account "family" acts on its sample members and applicants and
-- every office request succeeds. The family clubhouse opens (7541: 0).
local joined = nil  -- {id, name, role, formal} once founded or applied to this session
local base_profile_family = profile_family

function profile_family(w)
  if joined == nil then
    base_profile_family(w)
    return
  end
  w:string(joined.name):int(joined.id):short(joined.role):byte(0):int(0):byte(joined.formal)
  w:string(""):byte(0)
end

local function family_named(name)
  for i, f in ipairs(FAMILIES) do
    if f.name == name then return f, i end
  end
  return nil
end

local function has_family()
  return joined ~= nil or is_family_account()
end

on(MSG.FAMILY_CREATE_OPEN, function(m)
  m:done()
  send(MSG.FAMILY_CREATE_OPEN_ACK, {"int", has_family() and -3 or 0})
end)

on(MSG.FAMILY_NAME_CHECK, function(m)
  local name = m:string("name")
  m:done()
  send(MSG.FAMILY_NAME_CHECK_ACK, {"int", family_named(name) and -1 or 0})
end)

on(MSG.FAMILY_CREATE, function(m)
  local name = m:string("name")
  local slogan = m:string("slogan")
  m:string("intro") m:short("emblem")
  m:done()
  if family_named(name) then
    send(MSG.FAMILY_CREATE_ACK, {"int", -2})
    return
  end
  local id = 500 + #FAMILIES
  FAMILIES[#FAMILIES + 1] = {id = id, name = name, chief = PROFILE_NICKNAME, level = 1,
                             popularity = 0, honour = 0, open = 1, slogan = slogan}
  joined = {id = id, name = name, role = 255, formal = 1, founded = true}
  send(MSG.FAMILY_CREATE_ACK, {"int", 0})
end)

on(MSG.FAMILY_APPLY, function(m)
  local name = m:string("family")
  m:done()
  if has_family() then
    send(MSG.FAMILY_APPLY_ACK, {"int", 1})
    return
  end
  local f = family_named(name)
  if f == nil then
    send(MSG.FAMILY_APPLY_ACK, {"int", 2})
    return
  end
  joined = {id = f.id, name = f.name, role = 0, formal = 0}
  send(MSG.FAMILY_APPLY_ACK, {"int", 0})
end)

on(MSG.FAMILY_WITHDRAW, function(m)
  m:done()
  if joined ~= nil and joined.formal == 1 then
    send(MSG.FAMILY_WITHDRAW_ACK, {"int", 1})
    return
  end
  joined = nil
  send(MSG.FAMILY_WITHDRAW_ACK, {"int", 0})
end)

on(MSG.FAMILY_LEAVE, function(m)
  m:done()
  if joined == nil then
    -- The sample family's chief still has members.
    send(MSG.FAMILY_LEAVE_ACK, {"int", is_family_account() and -4 or -1})
    return
  end
  if joined.founded then
    local _, i = family_named(joined.name)
    if i then table.remove(FAMILIES, i) end
  end
  joined = nil
  send(MSG.FAMILY_LEAVE_ACK, {"int", 0})
end)
-- The clubhouse. Entering one's own family's clubhouse (7541) is let in; 星光家族's clubhouse
-- holds four of its members and one visitor, shows the announcement and the styles the family
-- owns (a check-in board and a message board of the shop in use, both bought clocks, the second
-- in use), answers the clock, and keeps the board (13 messages, two pinned), the check-in (3 of
-- 12 signed in today), the badge exchange, and the bank's 7 donations and 4 purchases. Their
-- days are counted back from the server's today (calendar_day, sandbox.lua).
local room_announcement = gbk("周六晚上八点家族舞会，大家准时到！")
local room_styles = {{1, 0}, {2, 1}, {202, 1}, {401, 0}, {402, 1}, {501, 0}, {606, 0}}

on(MSG.FAMILY_ROOM_ENTER, function(m)
  m:int("family")
  m:done()
  send(MSG.FAMILY_ROOM_ENTER_ACK, {"int", 0})
end)

on(MSG.FAMILY_ADMIN_APPOINT, function(m)
  m:byte("appoint") m:string("member")
  m:done()
  send(MSG.FAMILY_ADMIN_APPOINT_ACK, {"int", 0})
end)

on(MSG.FAMILY_VICE_APPOINT, function(m)
  m:byte("appoint") m:string("member")
  m:done()
  send(MSG.FAMILY_VICE_APPOINT_ACK, {"int", 0})
end)

on(MSG.FAMILY_CHIEF_HANDOVER, function(m)
  m:string("member")
  m:done()
  send(MSG.FAMILY_CHIEF_HANDOVER_ACK, {"int", 0})
end)

on(MSG.FAMILY_EXPEL, function(m)
  local member = m:string("member")
  m:done()
  send(MSG.FAMILY_EXPEL_ACK, {"int", 0, "string", member})
end)

on(MSG.FAMILY_DECIDE, function(m)
  m:short("count")
  local approve = m:byte("approve")
  m:string("applicant")
  m:done()
  send(MSG.FAMILY_DECIDE_ACK, {"int", 1, "byte", approve})
end)

on(MSG.FAMILY_TITLE, function(m)
  m:string("member")
  local title = m:string("title")
  m:done()
  send(MSG.FAMILY_TITLE_ACK, {"int", 0, "string", title})
end)

-- The family shop: the family owns sign-in board 1, in use, and prop 606 among the clubhouse's
-- furniture (below); every purchase goes through.

on(MSG.FAMILY_SHOP_BUY, function(m)
  local item = m:int("item")
  m:byte("payer")
  m:done()
  send(MSG.FAMILY_SHOP_BUY_ACK, {"int", 0, "int", item})
end)
on(MSG.FAMILY_ROOM_LEAVE, function(m) m:int("family") m:done() end)

on(MSG.FAMILY_ROOM_PLAYERS_REQUEST, function(m)
  m:done()
  -- Four members (by their places in the member list) and a visitor; a hidden level is 0xFFFF.
  local present = {{OWN_FAMILY_ID, 255, 1, PROFILE_GENDER}, {OWN_FAMILY_ID, 2, 2, 0},
                   {OWN_FAMILY_ID, 1, 3, 1}, {OWN_FAMILY_ID, 0, 5, 0}}
  send(MSG.FAMILY_ROOM_PLAYERS, function(w)
    w:int(#present + 1):byte(0)
    for _, p in ipairs(present) do
      local name, level = member(p[3])
      w:int(p[1]):byte(p[2]):string(name):word(level < 0 and 0xFFFF or level):byte(p[4])
    end
    w:int(105):byte(0):string(gbk("路人甲")):word(33):byte(1)
  end)
end)

on(MSG.FAMILY_ROOM_STYLES_REQUEST, function(m)
  m:int("family")
  m:done()
  send(MSG.FAMILY_ROOM_STYLES, function(w)
    w:int(0):int(#room_styles)
    for _, s in ipairs(room_styles) do w:int(s[1]):byte(s[2]) end
  end)
end)
on(MSG.FAMILY_ROOM_STYLES_SAVE, function(m)
  local ids = {m:int("announcement"), m:int("cash box"), m:int("clock"), m:int("board"),
               m:int("check-in")}
  m:done()
  room_styles = {}
  for _, id in ipairs(ids) do
    if id % 100 ~= 0 then room_styles[#room_styles + 1] = {id, 1} end
  end
  send(MSG.FAMILY_ROOM_STYLES_SAVED, {"int", 0})
end)

on(MSG.FAMILY_ANNOUNCEMENT_REQUEST, function(m)
  m:done()
  send(MSG.FAMILY_ANNOUNCEMENT, {"int", 0, "string", room_announcement})
end)
on(MSG.FAMILY_ANNOUNCEMENT_SAVE, function(m)
  room_announcement = m:string("text")
  m:done()
  send(MSG.FAMILY_ANNOUNCEMENT_SAVED, {"int", 0})
end)

on(MSG.FAMILY_ROOM_CLOCK_REQUEST, function(m)
  m:done()
  send(MSG.FAMILY_ROOM_CLOCK, {"string", gbk("现在是晚上八点整")})
end)

-- The board: 13 messages, 2 and 5 pinned, sent in two parts.
local board = {}
for i = 1, 13 do
  board[i] = {id = i, author = i % 2 == 0 and gbk("小月") or gbk("阿星"),
              title = gbk("家族留言第") .. i .. gbk("条"), pinned = (i == 2 or i == 5) and 1 or 0,
              time = calendar_day(i - 14) .. string.format("%02d%02d", 8 + i % 12, i * 4 % 60),
              text = gbk("这是第") .. i .. gbk("条留言的内容。")}
end
local function send_board()
  for part = 1, 2 do
    local first, last = part == 1 and 1 or 8, part == 1 and 7 or #board
    send(MSG.FAMILY_BOARD_LIST, function(w)
      w:int(last - first + 1):byte(part == 1 and 1 or 0)
      for i = first, last do
        local b = board[i]
        w:int(b.id):int(0):string(b.author):string(b.title):byte(b.pinned):string(b.time)
      end
    end)
  end
end
on(MSG.FAMILY_BOARD_LIST_REQUEST, function(m) m:done() send_board() end)
on(MSG.FAMILY_BOARD_POST, function(m)
  local title, text = m:string("title"), m:string("text")
  m:done()
  board[#board + 1] = {id = #board + 1, author = PROFILE_NICKNAME, title = title, pinned = 0,
                       time = date():sub(1, 12), text = text}
  send(MSG.FAMILY_BOARD_POSTED, {"int", 0})
end)
on(MSG.FAMILY_BOARD_PIN, function(m)
  local id, pin = m:int("id"), m:int("pin")
  m:done()
  if board[id] then board[id].pinned = pin end
  send(MSG.FAMILY_BOARD_PINNED, {"int", board[id] and 0 or 1})
end)
on(MSG.FAMILY_BOARD_DELETE, function(m)
  local id = m:int("id")
  m:done()
  if not board[id] then
    send(MSG.FAMILY_BOARD_DELETED, {"int", 1})
    return
  end
  table.remove(board, id)
  for i, b in ipairs(board) do b.id = i end
  send(MSG.FAMILY_BOARD_DELETED, {"int", 0})
end)
on(MSG.FAMILY_BOARD_READ, function(m)
  local id = m:int("id")
  m:done()
  if board[id] then
    send(MSG.FAMILY_BOARD_TEXT, {"int", 0, "string", board[id].text})
  else
    send(MSG.FAMILY_BOARD_TEXT, {"int", 1})
  end
end)

-- The check-in: 12 members, three signed in today; the player signs in once.
local signed_self = false
on(MSG.FAMILY_CHECKIN_LIST_REQUEST, function(m)
  m:int("family")
  m:done()
  send(MSG.FAMILY_CHECKIN_LIST, function(w)
    local now = date()
    w:int(255):string(now):int(0):int(12):byte(0)
    -- Three members signed in earlier today, the rest on earlier days.
    local seconds = tonumber(now:sub(9, 10)) * 3600 + tonumber(now:sub(11, 12)) * 60
    for i = 1, 12 do
      local name, level = member(i)
      local time = "00000000000000"
      if i == 1 and signed_self then
        time = signed_self
      elseif i > 1 and i <= 4 then
        time = date(-math.floor(seconds * (i - 1) / 4))
      elseif i > 4 then
        time = calendar_day(4 - i) .. "210000"
      end
      w:string(name):int(level):string(time)
    end
  end)
end)
on(MSG.FAMILY_CHECKIN, function(m)
  m:done()
  if signed_self then
    send(MSG.FAMILY_CHECKIN_ACK, {"int", -3})
    return
  end
  signed_self = date()
  send(MSG.FAMILY_CHECKIN_ACK, {"int", 0, "string", signed_self})
end)

-- Badges: the emblems held are the player panel's (sandbox/panel_collections.lua: kinds 0 to 11,
-- kind k counted 3k + 1); an exchange takes a kind held five times or more and gives the kind 12
-- places on.
on(MSG.EMBLEM_EXCHANGE, function(m)
  local kind = m:int("kind")
  m:done()
  if kind < 0 or kind > 11 or kind * 3 + 1 < 5 then
    send(MSG.EMBLEM_EXCHANGED, {"int", 3})
    return
  end
  send(MSG.EMBLEM_EXCHANGED, {"int", 0, "byte", kind + 12})
end)

-- The bank: 7 donations and 4 purchases; a donation comes off the player's M money
-- (PLAYER_MONEY, sandbox/player.lua).
local donations = {}
for i = 1, 7 do
  donations[i] = {gbk(MEMBER_NAMES[i]), 100 * i, calendar_day(i - 8) .. "1930"}
end
local purchases = {{gbk("阿星"), 2, 300, calendar_day(-12) .. "1200"},
                   {gbk("小月"), 202, 300, calendar_day(-11) .. "1300"},
                   {gbk("阿星"), 402, 1000, calendar_day(-10) .. "1400"},
                   {gbk("小林"), 606, 300, calendar_day(-9) .. "1500"}}
on(MSG.FAMILY_DONATIONS_REQUEST, function(m)
  m:int("family")
  m:done()
  send(MSG.FAMILY_DONATIONS, function(w)
    w:int(0):int(0):int(#donations)
    for _, d in ipairs(donations) do w:string(d[1]):int(d[2]):string(d[3]) end
  end)
end)
on(MSG.FAMILY_PURCHASES_REQUEST, function(m)
  m:int("family")
  m:done()
  send(MSG.FAMILY_PURCHASES, function(w)
    w:int(0):int(0):int(#purchases)
    for _, p in ipairs(purchases) do w:string(p[1]):int(p[2]):int(p[3]):string(p[4]) end
  end)
end)
on(MSG.FAMILY_DONATE, function(m)
  m:int("family")
  local amount = m:int("amount")
  m:done()
  if amount > PLAYER_MONEY.m then
    send(MSG.FAMILY_DONATE_ACK, {"int", -2})
    return
  end
  PLAYER_MONEY.m = PLAYER_MONEY.m - amount
  table.insert(donations, 1, {PROFILE_NICKNAME, amount, date():sub(1, 12)})
  send(MSG.FAMILY_DONATE_ACK, {"int", 0, "int", PLAYER_MONEY.m})
end)
