-- The sandbox's inventory: the item bag that answers 7017 (with or without its 0), which also
-- ends the lobbies' start-up wait, and the use of an item (7002), answered by its result (7003)
-- and the refreshed profile (2001), after which the inventory pages its equipped panel to what
-- was put on. Included after notices.lua and shop.lua, whose answers to the same ids these
-- replace.
--
-- The bag lists the worn items under their kind (the loudspeaker 4, the radar 5, the
-- double-points card 9, an M card 52 and a P card 55) and the rest under slot numbers from 101:
-- a tool, pills, garnishes, the invitation and birthday cards, the event gift, the snowflake
-- card, a badge that does nothing when used, the expression card (not worn), a life-saver card,
-- the items whose use brings a notice (the wardrobe card, a drink, a rice ball, an alchemy
-- material, a treasure box and the level title card), a banner and a call card. For the monster
-- hunt it holds two catch balls and wears a hunting card (kind 49), so a hunt room's ball arrows
-- have balls to choose and its first card is open.

local BAG = {
  {4, 100000, 5, "小喇叭", 1},
  {5, 100141, 1, "超级雷达", 1},
  {9, 100060, 1, "双倍积分卡", 1},
  {52, 100907, 1, "动作卡", 1},
  {55, 100896, 1, "动作卡", 1},
  {101, 100729, 2, "信纸", 0},
  {102, 100002, 3, "体型药丸", 0},
  {103, 100035, 1, "肤色药丸", 0},
  {104, 202003, 1, "大头贴", 0},
  {105, 100990, 1, "特效卡", 0},
  {106, 100052, 2, "结婚请柬", 0},
  {107, 100725, 1, "生日贺卡", 0},
  {108, 101115, 1, "活动礼包", 0},
  {109, 101256, 1, "雪花兑换卡", 0},
  {110, 350000, 1, "纪念徽章", 0},
  {111, 100985, 1, "表情卡", 0},
  {112, 100889, 2, "保命卡", 0},
  {113, 100866, 1, "衣柜扩充卡", 0},
  {114, 101002, 3, "桃子汁", 0},
  {115, 101148, 2, "勇气饭团", 0},
  {116, 101162, 1, "小麦", 0},
  {117, 100906, 1, "宝箱", 0},
  {118, 100935, 1, "等级称号卡", 0},
  {119, 100050, 3, "横幅", 0},
  {120, 101046, 2, "呼叫卡", 0},
  {121, 101035, 1, "以旧换新卡", 0},
  {122, 100970, 1, "福袋兑换卡", 0},
  {123, 202095, 1, "成长果实", 0},
  {124, 101034, 5, "超级狩猎球", 0},
  {125, 101032, 3, "普通狩猎球", 0},
  {49, 101028, 1, "攻击加成卡", 1},
}

-- The item list's second part (7018), the whole bag, with the new-mail hint (0 or 1): every
-- such list tells the client all it owns, so the room's mail notice sends it too. In a house it
-- holds the house's items too (sandbox/own_house.lua).
function send_bag(mail_hint)
  local house = own_house_function_items ~= nil and own_house_function_items() or {}
  send(MSG.ITEM_LIST_APPEND, function(w)
    w:int(0):byte(mail_hint):int(#BAG + #house)
    for _, list in ipairs({BAG, house}) do
      for _, it in ipairs(list) do
        w:word(it[1]):int(it[2]):word(it[3]):byte(0):string(gbk("30天")):byte(it[2] % 2)
        w:string(gbk(it[4])):word(1):byte(it[5])
      end
    end
  end)
end

-- Asked for with 7017, it also ends the lobby's start-up wait.
on(MSG.ITEM_LIST_MORE, function(m)
  rooms_for_hall = true  -- sandbox/rooms.lua
  send_bag(0)
end)

-- What a use brings besides its result: the wardrobe card its new capacity, a drink its points;
-- a rice ball, an alchemy material and the treasure box send their own notices first.
local USE_TAILS = {
  [100866] = {"word", 120},
  [101002] = {"int", 15},
}
local USE_NOTICES = {
  [101148] = function() send(MSG.RICE_BALL_EATEN, {"int", 101148}) end,
  [101162] = function() send(MSG.ALCHEMY_MATERIAL_GAINED, {"int", 101162}) end,
  [100906] = function()
    send(MSG.TREASURE_BOX_OPENED, function(w)
      w:byte(0):byte(0):int(2147483647):string(gbk("G币")):word(0):word(0):word(0):word(500)
    end)
  end,
}

on(MSG.ITEM_USE, function(m)
  local code = m:int("code")
  m:done()
  if USE_NOTICES[code] then USE_NOTICES[code]() end
  toggle_worn(code)
  local result = {"int", 0, "int", 0}
  for _, v in ipairs(USE_TAILS[code] or {}) do result[#result + 1] = v end
  send(MSG.ITEM_USED, result)
  send_profile()
end)

-- The event gift (2126) brings a fan, the snowflake exchange (63502) its prize, and a chosen
-- title card row (4092) is stored.
on(MSG.ITEM_EVENT_GIFT, function(m)
  m:done()
  send(MSG.EVENT_GIFT_GAINED, {"int", 0, "int", 5130})
end)
on(MSG.SNOWFLAKE_EXCHANGE, function(m)
  m:done()
  send(MSG.SNOWFLAKE_EXCHANGED, {"int", 0})
end)
on(MSG.TITLE_CHOOSE, function(m)
  local card = m:int("card")
  local title = 255
  if m:left() == 1 then
    title = m:byte("title")
  elseif card == 100054 then
    title = m:int("title")  -- the puzzle titles name theirs in four bytes
  else
    m:int("none", 255)
  end
  m:done()
  send(MSG.OWN_TITLE, {"byte", 0, "byte", title})
end)

-- Invitations and birthday cards go out as mail (6004): each takes one card of its kind from
-- the bag and is delivered (6005 0) while one is left, else refused (-1).
on(MSG.MAIL_SEND, function(m)
  m:string("friend")
  m:string("title")
  m:string("text")
  if m:left() == 4 then  -- the mailbox's own letter, on its paper: always delivered
    m:int("paper")
    m:done()
    send(MSG.MAIL_SENT, {"int", 0})
    return
  end
  local kind = m:byte("kind")
  m:done()
  local code = kind == 2 and 100725 or 100052
  for i, it in ipairs(BAG) do
    if it[2] == code and it[3] > 0 then
      it[3] = it[3] - 1
      if it[3] == 0 then
        table.remove(BAG, i)
      end
      send(MSG.MAIL_SENT, {"int", 0})
      return
    end
  end
  send(MSG.MAIL_SENT, {"int", -1})
end)

-- The radar (2050) finds 小白 on the first server's first channel; 远方 is offline and anyone
-- else is nowhere (2051).
on(MSG.RADAR_SEARCH, function(m)
  local name = m:string("nickname")
  m:done()
  send(MSG.RADAR_RESULT, function(w)
    w:string(name)
    if name == gbk("小白") then
      w:int(0):int(0):int(0)
    else
      w:int(name == gbk("远方") and 1 or 2)
    end
  end)
end)

-- Banners and calls: the queue puts a banner first (2160 flag 0, n 0, so the player sees the
-- question), a sent banner is reported (2161) and broadcast to everybody as the player's own
-- (2055); a call goes out as the player's own call (2125 or 2134).
on(MSG.BANNER_QUEUE_REQUEST, function(m)
  m:done()
  send(MSG.BANNER_QUEUE_POSITION, {"int", 0, "int", 0})
end)
on(MSG.BANNER_REQUEST, function(m)
  m:int("card")
  local receiver = m:string("receiver")
  local text = m:string("text")
  m:byte()
  m:done()
  send(MSG.BANNER_SENT, {"int", 0})
  send(MSG.BANNER, {"int", 0, "int", 1, "string", PROFILE_NICKNAME, "string", receiver,
                    "string", text})
end)
for request, line in pairs({[MSG.CALL_REQUEST] = MSG.CALL,
                            [MSG.VEVIV_CALL_REQUEST] = MSG.VEVIV_CALL}) do
  on(request, function(m)
    local receiver = m:string("receiver")
    local text = m:string("text")
    m:done()
    send(line, {"int", 0, "string", PROFILE_NICKNAME, "string", receiver, "byte", 1, "byte", 0,
                "string", text})
  end)
end

-- Item management: item space 8 places at a time for 1000 G, wardrobe space 9, deletion and
-- sale of any item, the trade-in of any clothes, a lucky bag's prize by the bag chosen and a
-- growth-lottery draw. A storage expansion spends: a client with a security password sends it
-- only after the password, and the log shows it arrived.
local item_space, wardrobe_space = 40, 27
on(MSG.STORAGE_EXPAND, function(m)
  local kind = m:int("kind")
  m:done()
  log("storage expansion " .. kind)
  if kind == 400 then
    item_space = item_space + 8
    send(MSG.STORAGE_EXPANDED, {"int", kind, "int", 0, "int", 1000, "int", item_space})
  elseif kind == 200 then
    wardrobe_space = wardrobe_space + 9
    send(MSG.STORAGE_EXPANDED, {"int", kind, "int", 0, "int", 1000, "int", wardrobe_space})
  end
end)
-- A wardrobe renewal, by a catalogue price option (uint32) or an item's position (uint16),
-- renews the expired item the option is of (else the first expired one; then a pet's expired
-- garment, sandbox/pets.lua), for 2 fame; it spends, so it comes after the password.
on(MSG.ITEM_RENEW, function(m)
  local code
  if m:left() == 4 then
    local option = m:dword("option")
    for _, it in ipairs(CATALOGUE.items) do
      if it.id == option then code = it.code end
    end
  else
    m:word("position")
  end
  m:done()
  local renewed = renew_item(code)
  if renewed == 0 and renew_pet_item ~= nil then renewed = renew_pet_item(code) end
  if renewed == 0 then
    send(MSG.ITEM_RENEWED, {"int", -4})
  else
    send(MSG.ITEM_RENEWED, {"int", 0, "int", 2, "int", renewed})
  end
end)
on(MSG.ITEM_DELETE, function(m)
  m:int("code")
  m:done()
  send(MSG.ITEM_DISCARDED, {"byte", 0})
end)
on(MSG.ITEM_SELL, function(m)
  local slot = m:word("slot")
  m:done()
  send(MSG.ITEM_SOLD, {"word", slot, "int", 0})
end)
on(MSG.CLOTHES_TRADE_IN, function(m)
  m:int("code")
  m:done()
  send(MSG.CLOTHES_TRADED_IN, {"int", 0})
end)
local BAG_PRIZES = {[0] = 12828, [1] = 100966, [2] = 1000132}
on(MSG.LUCKY_BAG_EXCHANGE, function(m)
  local bag = m:byte("bag")
  m:done()
  send(MSG.LUCKY_BAG_PRIZE, {"int", 0, "int", BAG_PRIZES[bag] or 100963})
end)
on(MSG.GROW_LOTTERY_DRAW, function(m)
  m:int("fruit")
  m:done()
  send(MSG.GROW_LOTTERY_RESULT, {"int", 0, "int", 1})
end)
