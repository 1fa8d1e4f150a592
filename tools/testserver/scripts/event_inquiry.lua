-- The event inquiry against the server. Created, it asks for the contests (61002) and is told
-- nine: their ids 201..209, sent first to last, the first three over (201 won by its red
-- player, 202 by its blue one, 203 without a winner), three running, three not begun, with the
-- sign-up closing in 600 s. The player signs up (61000: 61001 0, after which the list is asked
-- for again and the sign-up refusals 1, 2, 7, 9 and an unknown 4 follow). A gift button asks
-- for the contest's ranking (61007 with contest 209) and the player's bets (61009 with the
-- nickname): the ranking has three givers, two for the red player and one for the blue; the
-- bets are one won, one lost and one running. A gift of 200 to the red player (61004) is taken
-- (61005 0: the list, the ranking and the bets are asked for again), then every refusal of a
-- gift (3, 4, 5, 6, 9, 10, 12, 14) and an unknown 8 arrive.

local function contests()
  local w = {"int", 600, "int", 0, "int", 9}
  local states = {2, 2, 2, 1, 1, 1, 0, 0, 0}
  local winners = {"红1", "蓝2", "", "", "", "", "", "", ""}
  for k = 1, 9 do
    for _, v in ipairs({"int", 200 + k, "string", gbk("红" .. k), "string", gbk("蓝" .. k),
                        "string", gbk("第" .. k .. "场"), "int", 600 * k, "int", states[k],
                        "int", 100 * k, "int", 10 * k, "string", gbk(winners[k])}) do
      w[#w + 1] = v
    end
  end
  return w
end

expect(MSG.EVENT_CONTEST_LIST_REQUEST, function(m) m:done() end)
send(MSG.EVENT_CONTEST_LIST, contests())

expect(MSG.EVENT_SIGN_UP, function(m) m:done() end)
send(MSG.EVENT_SIGN_UP_ACK, {"int", 0})
expect(MSG.EVENT_CONTEST_LIST_REQUEST, function(m) m:done() end)
for _, result in ipairs({1, 2, 7, 9, 4}) do
  send(MSG.EVENT_SIGN_UP_ACK, {"int", result})
end

local function buy_requests()
  expect(MSG.EVENT_FLOWER_RANK_REQUEST, function(m) m:int("contest", 209) m:done() end)
  expect(MSG.EVENT_MY_BETS_REQUEST, function(m) m:string("nickname", gbk("舞者")) m:done() end)
end
buy_requests()
send(MSG.EVENT_FLOWER_RANK, {"int", 0, "int", 1300, "int", 3,
  "int", 209, "string", gbk("红9"), "string", gbk("阿星"), "int", 500,
  "int", 209, "string", gbk("蓝9"), "string", gbk("小蓝"), "int", 300,
  "int", 209, "string", gbk("红9"), "string", gbk("小白"), "int", 400})
send(MSG.EVENT_MY_BETS, {"int", 0, "int", 3,
  "string", gbk("第1场"), "byte", 2, "string", gbk("红1"), "string", gbk("红1"), "int", 300,
  "string", gbk("第2场"), "byte", 2, "string", gbk("蓝2"), "string", gbk("红2"), "int", 200,
  "string", gbk("第4场"), "byte", 1, "string", "", "string", gbk("蓝4"), "int", 100})

expect(MSG.EVENT_GIVE_FLOWER, function(m)
  m:int("contest", 209) m:string("name", gbk("红9")) m:int("flowers", 200) m:done()
end)
send(MSG.EVENT_GIVE_FLOWER_ACK, {"int", 0})
expect(MSG.EVENT_CONTEST_LIST_REQUEST, function(m) m:done() end)
buy_requests()
for _, result in ipairs({3, 4, 5, 6, 9, 10, 12, 14, 8}) do
  send(MSG.EVENT_GIVE_FLOWER_ACK, {"int", result})
end
