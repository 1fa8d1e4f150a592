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
  send(MSG.FAMILY_TOP, {"int", 0, "int", top.id, "string", top.name, "string", top.chief,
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
        w:int(0):int(f.id):string(f.name):string(f.chief):short(i % 12):int(f.honour)
        w:int(f.popularity):byte(f.level):short(30):short(i == 1 and 12 or 8 + i % 10)
        w:int(5000 + i * 100):string(gbk("欢迎喜欢跳舞的朋友加入我们！")):byte(i - 1):byte(f.open)
        w:string(f.slogan)
      end)
      return
    end
  end
  send(MSG.FAMILY_DETAILS, {"int", -1})
end)

local MEMBER_NAMES = {"阿星", "小月", "小林", "阿明", "小红", "大伟", "小雪", "阿杰", "小美",
                      "阿强", "小芳", "阿亮"}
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
        local name = chief and PROFILE_NICKNAME or gbk(MEMBER_NAMES[i])
        local duty = chief and 255 or (i == 2 and 2 or (i <= 4 and 1 or 0))
        w:string(name):int(i == 3 and 196 or (i == 12 and -1 or 20 + i * 3)):int(i * 11)
        w:byte(i % 2):byte(duty):string(chief and gbk("家族长") or "")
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
-- every office request succeeds. The clubhouses are not open yet (7541: -3).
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

on(MSG.FAMILY_ROOM_ENTER, function(m)
  m:int("family")
  m:done()
  send(MSG.FAMILY_ROOM_ENTER_ACK, {"int", -3})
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

-- The family shop: the family owns sign-in board 1, in use, and prop 606; every purchase goes
-- through.
on(MSG.FAMILY_SHOP_STATES_REQUEST, function(m)
  m:int("family")
  m:done()
  send(MSG.FAMILY_SHOP_STATES, {"int", 0, "int", 2, "int", 1, "byte", 1, "int", 606, "byte", 0})
end)

on(MSG.FAMILY_SHOP_BUY, function(m)
  local item = m:int("item")
  m:byte("payer")
  m:done()
  send(MSG.FAMILY_SHOP_BUY_ACK, {"int", 0, "int", item})
end)
