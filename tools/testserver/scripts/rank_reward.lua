-- The rank reward dialog against the server: the client picks the weekly pack (55018), whose
-- list comes in one reply with six items (the first permanent and countless), then asks for the
-- pack (55016) seven times and is answered with each result in turn: 0, -1 ... -5 and 9.

expect(MSG.RANK_REWARD_LIST_REQUEST, function(m) m:int("pack", 1) m:done() end)
send(MSG.RANK_REWARD_LIST, function(w)
  w:int(0)
  for i = 0, 5 do
    local name = gbk("奖品") .. i
    w:int(1101 + i):short(i == 0 and -1 or i):short(i == 0 and -1 or 30)
    w:bytes(name .. string.rep("\0", 51 - #name))
  end
end)
for _, code in ipairs({0, -1, -2, -3, -4, -5, 9}) do
  expect(MSG.RANK_REWARD_DRAW, function(m) m:int("pack", 1) m:done() end)
  send(MSG.RANK_REWARD_DRAW_ACK, {"int", code})
end
