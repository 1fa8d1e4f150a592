-- The sandbox's inventory: the item bag that answers 7017 (with or without its 0), which also
-- ends the lobbies' start-up wait, and the use of an item (7002), answered by its result (7003)
-- and the refreshed profile (2001), after which the inventory pages its equipped panel to what
-- was put on. Included after notices.lua and shop.lua, whose answers to the same ids these
-- replace.
--
-- The bag lists the worn items under their kind (the loudspeaker 4, the double-points card 9,
-- an M card 52 and a P card 55) and the rest under slot numbers from 101: a tool, pills,
-- garnishes, the invitation and birthday cards, the event gift, the snowflake card, a badge
-- that does nothing when used, the expression card (not worn), a life-saver card, a banner and
-- a call card.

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
  {113, 100050, 3, "横幅", 0},
  {114, 101046, 2, "呼叫卡", 0},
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
