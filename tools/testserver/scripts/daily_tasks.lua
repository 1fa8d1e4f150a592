-- The daily task and award exchange dialogs against the server. The client holds task 117 in its
-- first slot and sends, in this order:
--   accept (12104) four times: answered 1 (already), 7 (nothing), 0 (accepted, then 12102);
--   hand-in (12106) three times: answered 1 (not finished), 2 (handed in already), 0 with a
--   heart token (then 12102 and 2000);
--   exchange (12108) of the first row three times: answered 0 and -2 (mailed, then 2000 each)
--   and -1 (refused).

local TASK = 117

local function accept(code)
  expect(MSG.TASK_ACCEPT, function(m) m:int("task", TASK) m:done() end)
  send(MSG.TASK_ACCEPT_ACK, {"int", code})
end
accept(1)
accept(7)
accept(0)
expect(MSG.TASK_MARKS_REQUEST, function(m) m:done() end)

local function submit(code, token)
  expect(MSG.TASK_SUBMIT, function(m) m:int("task", TASK) m:done() end)
  send(MSG.TASK_SUBMIT_ACK, {"int", code, "byte", token})
end
submit(1, 0)
submit(2, 0)
submit(0, 1)
expect(MSG.TASK_MARKS_REQUEST, function(m) m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)

for _, code in ipairs({0, -2, -1}) do
  expect(MSG.AWARD_EXCHANGE, function(m) m:byte("row", tonumber(params.row)) m:done() end)
  send(MSG.AWARD_EXCHANGE_ACK, {"int", code})
  if code ~= -1 then
    expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
  end
end
