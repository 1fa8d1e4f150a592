-- The sandbox's inventory: the item bag that answers 7017 (with or without its 0), which also
-- ends the lobbies' start-up wait, and the use of an item (7002), answered by its result (7003)
-- and the refreshed profile (2001), after which the inventory pages its equipped panel to what
-- was put on. Included after notices.lua and shop.lua, whose answers to the same ids these
-- replace.
--
-- The bag lists the worn items under their kind (the loudspeaker 4, the double-points card 9,
-- an M card 52 and a P card 55) and the rest under slot numbers from 101: a tool, pills,
-- garnishes, the invitation and birthday cards, the event gift, the snowflake card, a badge
-- that does nothing when used, the expression card (not worn) and a life-saver card.

local BAG = {
  {4, 100000, 5, "小喇叭", 1},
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
  {113, 101035, 1, "以旧换新卡", 0},
  {114, 100970, 1, "福袋兑换卡", 0},
  {115, 202095, 1, "成长果实", 0},
}

on(MSG.ITEM_LIST_MORE, function(m)
  send(MSG.ITEM_LIST_APPEND, function(w)
    w:int(0):byte(0):int(#BAG)
    for _, it in ipairs(BAG) do
      w:word(it[1]):int(it[2]):word(it[3]):byte(0):string(gbk("30天")):byte(it[2] % 2)
      w:string(gbk(it[4])):word(1):byte(it[5])
    end
  end)
end)

on(MSG.ITEM_USE, function(m)
  m:int("code")
  m:done()
  send(MSG.ITEM_USED, {"int", 0, "int", 0})
  send_profile()
end)

-- The requests the inventory sends that the sandbox only takes: the event gift and the
-- snowflake exchange.
for _, id in ipairs({MSG.ITEM_EVENT_GIFT, MSG.SNOWFLAKE_EXCHANGE}) do
  on(id, function(m) m:done() end)
end

-- Item management: item space 8 places at a time for 1000 G, deletion and sale of any item, the
-- trade-in of any clothes, a lucky bag's prize by the bag chosen and a growth-lottery draw. A
-- storage expansion spends: a client with a security password sends it only after the password,
-- and the log shows it arrived; the wardrobe's (200) is only taken.
local item_space = 40
on(MSG.STORAGE_EXPAND, function(m)
  local kind = m:int("kind")
  m:done()
  log("storage expansion " .. kind)
  if kind == 400 then
    item_space = item_space + 8
    send(MSG.STORAGE_EXPANDED, {"int", kind, "int", 0, "int", 1000, "int", item_space})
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
