-- The growth-wings dialog, every request checked byte by byte and every reply it reads, in the
-- order the task chains' script test makes them; all requests with flag 1. The paid requests
-- come behind the security password (2155/2156) and are held by the client until it is
-- accepted:
--   the wings list (7031/7032): wings 1 and 2; wings 1's state (7021/7022): 7288 at level 2
--   with 100 growth, and its regular tasks (7033/7034): three of five open
--   all open tasks completed (7023 task 12): answered 0, 1, 2, 4 and 3, each result followed by
--   the wings' state again, the last one answered
--   the extra view (7029/7030): none bought, one bought; the first bought (7025) with every
--   result, each followed by the extra tasks again; the bought one completed (7023 task 11)
--   the next wings (7021 wings 2): 7289 at level 4, raised a level (7027/7028): the new look
--   worn (7000 7267), then level 5, whose extra view reads nothing; refusals 1 and 4

local function password()
  expect(MSG.SECURITY_PASSWORD, function(m) m:string("account") m:string("digest") m:done() end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
end
local function asked(id, wings)
  expect(id, function(m) m:int("wings", wings) m:done() end)
end
local function ints(...)
  local body = {}
  for _, v in ipairs({...}) do body[#body + 1] = "int" body[#body + 1] = v end
  return body
end

expect(MSG.WINGS_LIST_REQUEST, function(m) m:done() end)
send(MSG.WINGS_LIST, ints(2, 1, 2))
asked(MSG.WINGS_STATE_REQUEST, 1)
send(MSG.WINGS_STATE, ints(7288, 2, 100))
asked(MSG.WINGS_TASKS_REQUEST, 1)
send(MSG.WINGS_TASKS, ints(1, 2, 1, 1, 2))

password()
expect(MSG.WINGS_COMPLETE, function(m) m:int("wings", 1) m:int("task", 12) m:done() end)
for _, result in ipairs({0, 1, 2, 4, 3}) do send(MSG.WINGS_COMPLETE_ACK, ints(result)) end
for _ = 1, 5 do asked(MSG.WINGS_STATE_REQUEST, 1) end
send(MSG.WINGS_STATE, ints(7288, 2, 280))
asked(MSG.WINGS_TASKS_REQUEST, 1)
send(MSG.WINGS_TASKS, ints(2, 2, 2, 2, 2))

asked(MSG.WINGS_EXTRA_REQUEST, 1)
send(MSG.WINGS_EXTRA, ints(0, 1))
password()
expect(MSG.WINGS_BUY, function(m) m:int("wings", 1) m:int("extra", 0) m:done() end)
for _, result in ipairs({1, 2, 4, 0}) do send(MSG.WINGS_BUY_ACK, ints(result)) end
for _ = 1, 4 do asked(MSG.WINGS_EXTRA_REQUEST, 1) end
send(MSG.WINGS_EXTRA, ints(1, 1))

password()
expect(MSG.WINGS_COMPLETE, function(m) m:int("wings", 1) m:int("task", 11) m:done() end)
send(MSG.WINGS_COMPLETE_ACK, ints(0))
asked(MSG.WINGS_STATE_REQUEST, 1)
send(MSG.WINGS_STATE, ints(7288, 2, 305))
asked(MSG.WINGS_EXTRA_REQUEST, 1)
send(MSG.WINGS_EXTRA, ints(1, 2))

asked(MSG.WINGS_STATE_REQUEST, 2)
send(MSG.WINGS_STATE, ints(7289, 4, 3665))
asked(MSG.WINGS_EXTRA_REQUEST, 2)
send(MSG.WINGS_EXTRA, ints(0, 0))

asked(MSG.WINGS_LEVEL_UP, 2)
send(MSG.WINGS_LEVEL_UP_ACK, ints(0, 7289))
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("look", 7267) m:done() end)
asked(MSG.WINGS_STATE_REQUEST, 2)
send(MSG.WINGS_STATE, ints(7289, 5, 0))
asked(MSG.WINGS_EXTRA_REQUEST, 2)
send(MSG.WINGS_EXTRA, {})
for _, result in ipairs({1, 4}) do send(MSG.WINGS_LEVEL_UP_ACK, ints(result)) end
for _ = 1, 2 do asked(MSG.WINGS_STATE_REQUEST, 2) end
