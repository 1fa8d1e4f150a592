-- The daily loop: a task is accepted once (again, the answer says it was taken already), a task
-- handed in is taken (a hand-in earns a heart token), an exchange is mailed, and the rank
-- reward's weekly and monthly lists hold six items; drawing a pack answers each result in turn
-- (taken, already taken, too early, out of the ranking, out of the first 500, out of the first
-- 100).
on(MSG.TASK_ACCEPT, function(m)
  local task = m:int("task")
  m:done()
  send(MSG.TASK_ACCEPT_ACK, {"int", accept_daily_task(task)})  -- sandbox/hall.lua
end)
on(MSG.TASK_SUBMIT, function(m)
  m:int("task")
  m:done()
  send(MSG.TASK_SUBMIT_ACK, {"int", 0, "byte", 1})
end)
on(MSG.AWARD_EXCHANGE, function(m)
  m:byte("row")
  m:done()
  send(MSG.AWARD_EXCHANGE_ACK, {"int", 0})
end)

local RANK_ITEMS = {{1101, -1, -1, "清爽短发"}, {1201, -1, 30, "轻盈连衣裙"},
                    {1301, -1, 7, "白色运动鞋"}, {100895, 5, -1, "小喇叭"},
                    {100002, 3, -1, "经验药丸"}, {17380, -1, 30, "羽毛翅膀"}}
on(MSG.RANK_REWARD_LIST_REQUEST, function(m)
  m:int("pack")
  m:done()
  send(MSG.RANK_REWARD_LIST, function(w)
    w:int(0)
    for _, item in ipairs(RANK_ITEMS) do
      local name = gbk(item[4])
      w:int(item[1]):short(item[2]):short(item[3]):bytes(name .. string.rep("\0", 51 - #name))
    end
  end)
end)
local RANK_DRAWS = {0, -1, -2, -3, -4, -5}
local rank_draw = 0
on(MSG.RANK_REWARD_DRAW, function(m)
  m:int("pack")
  m:done()
  rank_draw = rank_draw % #RANK_DRAWS + 1
  send(MSG.RANK_REWARD_DRAW_ACK, {"int", RANK_DRAWS[rank_draw]})
end)
