-- The sandbox's player: the profile of a sample player named PROFILE_NICKNAME, the owned items
-- that follow it page by page (from CATALOGUE, which the build puts after the entry, so only
-- handlers read it) and a player's badges.

-- The player's owned items follow the profile, four to a page (7001); the client asks for the
-- next page with 7000. Clothes are kept in the wardrobe (position 0xFFFF), the sample outfit
-- worn; more clothes (an expired coat, a permanent one-piece, a picture-drawn ring) and two gift
-- packs (position 0xFFFE, one an outfit set) fill the house wardrobe.
local OWNED_PAGE = 4
local owned_next = 0
local WARDROBE, GIFT_BOX = 0xFFFF, 0xFFFE
local WORN = {[1101] = true, [1201] = true, [1301] = true}
local WARDROBE_MORE = {
  {code = 4596, validity = "30天", name = "女仆发型"},
  {code = 1297, validity = "永久", name = "礼帽发型"},
  {code = 1253, validity = "30天", name = "水蓝上衣"},
  {code = 1291, validity = "0天", name = "条纹上衣", expired = 1},
  {code = 1255, validity = "7天", name = "紫罗兰长裤"},
  {code = 1397, validity = "永久", name = "动漫短裤"},
  {code = 1332, validity = "30天", name = "小猪鞋"},
  {code = 1285, validity = "永久", name = "星光长裙"},
  {code = 1421, validity = "永久", name = "星星戒指"},
  -- The lover ring's second item and an intimate ring, for the couple dialogs' ring lists.
  {code = 1432, validity = "永久", name = "星星对戒"},
  {code = 26304, validity = "永久", name = "密友草戒"},
  {code = 600001, validity = "永久", name = "运动套装礼包", position = GIFT_BOX},
  {code = 642000, validity = "7天", name = "幸运礼盒", position = GIFT_BOX, count = 2},
}
-- Made on first use: CATALOGUE comes after this file.
local owned_items
local function owned_list()
  if owned_items == nil then
    owned_items = {}
    for _, it in ipairs(CATALOGUE.owned) do owned_items[#owned_items + 1] = it end
    for _, it in ipairs(WARDROBE_MORE) do
      owned_items[#owned_items + 1] = {code = it.code, count = it.count or -1, currency = 1,
                                       validity = gbk(it.validity), name = gbk(it.name),
                                       position = it.position or WARDROBE, expired = it.expired}
    end
  end
  return owned_items
end

-- The wardrobe's changes: an item put on or taken off (7002), an expired item renewed (7010).
function toggle_worn(code)
  if code < 100000 then WORN[code] = not WORN[code] end
end
function renew_item(code)
  for _, it in ipairs(owned_list()) do
    if it.expired == 1 and (code == nil or it.code == code) then
      it.expired, it.validity = nil, gbk("30天")
      return it.code
    end
  end
  return 0
end

local function send_owned_items(first)
  local items = owned_list()
  local last = math.min(first + OWNED_PAGE, #items)
  send(MSG.ITEM_LIST, function(w)
    w:int(last - first):byte(first == 0 and 1 or 0)
    for i = first + 1, last do
      local it = items[i]
      local position = it.position or (it.code < 100000 and WARDROBE or i)
      w:word(position):int(it.code):short(it.count):byte(it.expired or 0):string(it.validity)
      w:byte(it.currency):string(it.name):word(1):byte(WORN[it.code] and 1 or 0)
    end
    w:byte(last < #items and 1 or 0)
  end)
  owned_next = last
end

-- The player's moneys, one purse for every reply that shows or takes them: the profile, the
-- money updates (2087), the mall's purchases and gifts, the treasure house, the loudspeakers and
-- the family's bank. A sample player has M coins for the mall's featured outfit and a few pieces
-- besides, not for two outfits; the H coins pay part of an M price when the player says so.
PLAYER_MONEY = {m = 3000, g = 8800, p = 35, leaves = 260, h = 60}
-- 2087: no discount card, then M, G and P, as every screen reads them; the mall asks for the
-- gold leaves after them (`with_leaves`), where the hall would read its rank.
function send_money(with_leaves)
  local money = PLAYER_MONEY
  send(MSG.MONEY, function(w)
    w:int(0):int(money.m):int(money.g):int(money.p)
    if with_leaves then w:int(money.leaves) end
  end)
end

-- A payment's answer (the mall's, the alchemy stones'): its refusal, or its success with `fields` and the moneys as they now are.
function answer_payment(reply, result, fields)
  if result ~= 0 then
    send(reply, {"int", result})
    return
  end
  send(reply, fields)
  send_money()
end

-- The player's profile: 2000 asks, 2001 answers with a sample player who wears the sample
-- dress table's clothes and walks with one pet (小白, a bargaining kind) and a baby. The
-- inventory's item use (sandbox/items.lua) sends it again.
function send_profile()
  send(MSG.PLAYER_INFO, function(w)
    w:int(0):int(10001):string(PROFILE_NICKNAME)
    w:byte(PROFILE_GENDER):byte(0):string(PROFILE_SPOUSE):byte(0):string(""):int(0):byte(PLAYER_DEVICE)
    w:int(PROFILE_EXPERIENCE)
    for _ = 1, 4 do w:int(0) end
    w:byte(0):byte(0)
    for _ = 1, 4 do w:int(0) end
    -- A new player's chosen look (sandbox/login.lua), else the sample player's clothes.
    local look = profile_look()
    w:int(PLAYER_MONEY.g):int(PLAYER_MONEY.m):short(0):short(0):int(0):byte(look.body):byte(look.tone):int(0)
    w:byte(0)
    for _, part in ipairs(look.parts) do w:int(part) end
    w:int(#look.worn)
    for _, code in ipairs(look.worn) do w:int(code) end
    profile_family(w)  -- sandbox/family.lua
    w:int(2100):int(0):short(0):int(0):short(0)
    for _ = 1, 7 do w:short(0) end
    w:short(0):int(-1):byte(1)
    local pet = PROFILE_PET
    w:int(pet.id):string(pet.name):int(pet.kind):string(""):byte(1):byte(pet.level)
    w:int(0):short(0):short(0):short(0):byte(pet.stage or 0)
    for _ = 1, 13 do w:int(0x7fffffff) end
    w:byte(0):int(-1):int(-1)
    -- A baby boy.
    w:int(7):string(gbk("豆豆")):int(1100000):byte(1):short(0):byte(0):byte(0)
    w:byte(255):byte(0):int(0):byte(PROFILE_TITLE):int(31707):int(0):int(0):int(0)  -- fame 31707
    if profile_partner_team then profile_partner_team(w) else w:int(0) end  -- sandbox/partner.lua
    w:byte(0):byte(0):byte(0):byte(0):byte(0):int(0):byte(0)
    w:int(0):int(0):int(0):int(12)
  end)
end

on(MSG.PLAYER_INFO_REQUEST, function(m)
  m:done()
  rooms_for_hall = false  -- sandbox/rooms.lua
  send_profile()
  send_owned_items(0)
end)

on(MSG.ITEM_LIST_NEXT, function(m)
  local last = m:int("last code")
  m:done()
  -- 0 once the list has been read asks for it again from the start (the lobby's first mail
  -- list does).
  if last == 0 and owned_next >= #owned_list() then
    owned_next = 0
  end
  send_owned_items(owned_next)
end)

-- A player's badges: 14000 names the player, 14001 lists the series progress of the sample
-- honour table (content/pack/Datas/HonourInfo.txt). None is worn: a badge still under way
-- cannot be, and a worn one would stand over the player's head in every room.
on(MSG.BADGE_REQUEST, function(m)
  local nickname = m:string("nickname")
  m:done()
  send(MSG.BADGE_LIST, function(w)
    w:int(0):string(nickname):byte(0):int(3)
    w:int(100120):int(3):byte(0):int(10)
    w:int(100121):int(10):byte(0):int(10)
    w:int(100130):int(1):byte(0):int(4)
  end)
end)

-- The star agency's lists, asked for after every profile: 63003 is answered with the player's
-- three stars (63004), after which the client asks for their dress (63005), answered with the
-- default star clothes of each gender and six items of the stars (63006): each wears its own
-- hair, and the second man's coat has run out, so the client takes it off him (63015). Putting
-- an item on (63013) or taking it off (63015) succeeds (63014, 63016); buying for a star (63019)
-- succeeds (63020).
local STARS = {
  {id = 1, name = gbk("阿星"), gender = 1, growth = {1.0, 1.0, 1.5}, level = 3},
  {id = 2, name = gbk("小月"), gender = 0, growth = {1.5, 1.5, 1.5}, level = 5},
  {id = 3, name = gbk("大伟"), gender = 1, growth = {1.0, 0.8, 0.9}, level = 1},
}
local STAR_ITEMS = {  -- star, kind (part: 0 head, 1 coat, 2 pants, 3 shoes), code, worn, days
  {1, 0, 950001, 1, 30}, {1, 1, 950002, 1, 30}, {2, 0, 950003, 1, 30},
  {2, 2, 950004, 0, 7}, {3, 0, 950001, 1, 15}, {3, 1, 950002, 1, 0},
}
on(MSG.STAR_LIST_REQUEST, function(m)
  m:done()
  send(MSG.STAR_LIST, function(w)
    w:int(0):int(#STARS)
    for _, star in ipairs(STARS) do
      w:int(star.id):string(star.name)
      w:float(60.0):float(45.0):float(70.0)
      for _, g in ipairs(star.growth) do w:float(g) end
      w:int(star.gender):int(star.level):int(120):int(0)
    end
  end)
end)
on(MSG.STAR_DRESS_REQUEST, function(m)
  m:done()
  send(MSG.STAR_DRESS, function(w)
    w:int(0)
    for _, code in ipairs({950001, 950005, 950006, 950007, 950003, 950008, 950004, 950009}) do
      w:int(code)
    end
    w:int(#STAR_ITEMS)
    for _, item in ipairs(STAR_ITEMS) do
      w:string(STARS[item[1]].name):int(item[2]):int(item[3]):int(item[4]):int(item[5])
    end
  end)
end)
on(MSG.STAR_WEAR_ITEM, function(m)
  m:bytes(m:left())
  m:done()
  send(MSG.STAR_WEAR_ITEM_RESULT, {"int", 0})
end)
on(MSG.STAR_TAKE_OFF_ITEM, function(m)
  m:bytes(m:left())
  m:done()
  send(MSG.STAR_TAKE_OFF_ITEM_RESULT, {"int", 0})
end)
on(MSG.STAR_ITEM_BUY, function(m)
  local star = m:string("star")
  local product = m:dword("product")
  m:done()
  -- The catalogue's star items: records 45..48, a hair, a coat, a hair and trousers.
  local kinds = {[45] = 0, [46] = 1, [47] = 0, [48] = 2}
  send(MSG.STAR_ITEM_BUY_RESULT, function(w)
    w:int(0):string(star):int(kinds[product] or 1):int(product):int(0):int(30)
  end)
end)
