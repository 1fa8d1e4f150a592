-- The sandbox's task chains, as the carnival hub, the room and the own house open them.
-- The rainbow task (63300 .. 63315): colour 2, not yet accepted, with a 1-minute cooldown between
-- transforms; a transform draws the next colour (up to 6), an accepted colour's rings are handed
-- in one at a time or completed at once, and the paid shortcuts always succeed.
-- The growth wings (7021 .. 7034): one wings (7288) at level 2 with three of its five tasks open;
-- completing tasks adds growth, the extra tasks can be bought, and the wings rise a level once
-- the growth reaches the level's need.
-- The puzzle pieces (62001 .. 62022): an offered task; accepting it finishes it at once so that
-- it can be handed in when the dialog opens again; the player owns all four pieces of puzzle 2
-- (piece 1 five times) and three of puzzle 1; exchanges, elements and transforms succeed.

local RAINBOW_COOLDOWN_MINUTES = 1
local rainbow = {colour = 2, accepted = 0, ring = 0, stage = 0, bonus = 10, red = 3,
                 minutes = RAINBOW_COOLDOWN_MINUTES, since = nil}

local function rainbow_minutes_left()
  if rainbow.since == nil or rainbow.minutes == 0 then return 0 end
  local passed = math.floor(((clock() - rainbow.since) % 4294967296) / 60000)
  return math.max(0, rainbow.minutes - passed)
end

on(MSG.RAINBOW_REQUEST, function(m)
  m:done()
  rainbow.since = rainbow.since or clock()
  send(MSG.RAINBOW_TASK, {"int", 0, "byte", rainbow.colour, "byte", rainbow.accepted,
                          "byte", rainbow.ring, "byte", rainbow.stage, "int", rainbow.bonus,
                          "int", rainbow.red, "int", rainbow_minutes_left()})
end)
on(MSG.RAINBOW_ACCEPT, function(m)
  local colour = m:byte("colour")
  m:done()
  if rainbow.accepted == 1 then send(MSG.RAINBOW_ACCEPT_ACK, {"int", -3}) return end
  rainbow.accepted, rainbow.ring, rainbow.stage = 1, 0, 0
  send(MSG.RAINBOW_ACCEPT_ACK, {"int", 0, "byte", colour})
end)
on(MSG.RAINBOW_SUBMIT, function(m)
  local colour, fast = m:byte("colour"), m:byte("fast")
  m:byte("ring")
  m:done()
  if fast == 1 then
    rainbow.ring, rainbow.stage = 19, 2
    send(MSG.RAINBOW_SUBMIT_ACK, {"int", 0, "byte", colour, "byte", 1, "byte", 0})
    return
  end
  rainbow.ring = math.min(20, rainbow.ring + 1)
  send(MSG.RAINBOW_SUBMIT_ACK, {"int", 0, "byte", colour, "byte", 0, "byte", rainbow.ring})
end)
on(MSG.RAINBOW_RESET, function(m)
  m:done()
  rainbow.colour, rainbow.accepted, rainbow.ring, rainbow.stage, rainbow.minutes = 0, 0, 0, 0, 0
  send(MSG.RAINBOW_RESET_ACK, {"int", 0})
end)
on(MSG.RAINBOW_PAY, function(m)
  local kind = m:int("kind")
  m:done()
  if rainbow.accepted == 1 then
    send(MSG.RAINBOW_PAY_ACK, {"int", -3})
  elseif rainbow_minutes_left() > 0 then
    send(MSG.RAINBOW_PAY_ACK, {"int", -4})
  elseif rainbow.colour >= 6 then
    send(MSG.RAINBOW_PAY_ACK, {"int", -6})
  else
    rainbow.colour = rainbow.colour + 1
    rainbow.bonus = rainbow.bonus + 5 * kind
    rainbow.minutes, rainbow.since = RAINBOW_COOLDOWN_MINUTES, clock()
    send(MSG.RAINBOW_PAY_ACK, {"int", 0, "byte", kind, "byte", rainbow.colour,
                               "int", rainbow.bonus, "int", rainbow.minutes})
  end
end)
on(MSG.RAINBOW_COOLDOWN_REQUEST, function(m)
  m:done()
  send(MSG.RAINBOW_COOLDOWN, {"int", rainbow.minutes})
end)
on(MSG.RAINBOW_SKIP_WAIT, function(m)
  m:done()
  rainbow.minutes = 0
  send(MSG.RAINBOW_SKIP_WAIT_ACK, {"int", 0})
end)
on(MSG.RAINBOW_KEEP, function(m)
  m:done()
  send(MSG.RAINBOW_KEEP_ACK, {"int", rainbow.colour == 6 and -4 or 0})
end)

-- --- growth wings ---------------------------------------------------------------------------

local WINGS_NEEDED = {75, 325, 1165, 3665, 3665}
local WINGS_TASKS = {5, 5, 8, 10, 10}
local wings = {number = 1, base = 7288, level = 2, growth = 120,
               tasks = {1, 2, 1, 1, 2, 0, 0, 0, 0, 0}, extra = {0, 0}}

local function wings_ints(...)
  local body = {}
  for _, v in ipairs({...}) do body[#body + 1] = "int" body[#body + 1] = v end
  return body
end
local function wings_asked(m)
  m:int("wings", wings.number)
  m:done()
end

on(MSG.WINGS_LIST_REQUEST, function(m)
  m:done()
  send(MSG.WINGS_LIST, wings_ints(1, wings.number))
end)
on(MSG.WINGS_STATE_REQUEST, function(m)
  wings_asked(m)
  send(MSG.WINGS_STATE, wings_ints(wings.base, wings.level, wings.growth))
end)
on(MSG.WINGS_TASKS_REQUEST, function(m)
  wings_asked(m)
  send(MSG.WINGS_TASKS, function(w)
    if wings.level >= 5 then return end
    for k = 1, WINGS_TASKS[wings.level] do w:int(wings.tasks[k]) end
  end)
end)
on(MSG.WINGS_EXTRA_REQUEST, function(m)
  wings_asked(m)
  send(MSG.WINGS_EXTRA, function(w)
    if wings.level >= 5 then return end
    w:int(wings.extra[1]):int(wings.extra[2])
  end)
end)
on(MSG.WINGS_COMPLETE, function(m)
  m:int("wings", wings.number)
  local task = m:int("task")
  m:done()
  local done = 0
  if task == 12 then
    for k = 1, WINGS_TASKS[wings.level] or 0 do
      if wings.tasks[k] == 1 then wings.tasks[k] = 2 done = done + 1 end
    end
  elseif task >= 10 and wings.extra[task - 9] == 1 then
    wings.extra[task - 9] = 2 done = 1
  elseif task < 10 and wings.tasks[task + 1] == 1 then
    wings.tasks[task + 1] = 2 done = 1
  end
  wings.growth = wings.growth + 60 * done
  send(MSG.WINGS_COMPLETE_ACK, wings_ints(done > 0 and 0 or 2))
end)
on(MSG.WINGS_BUY, function(m)
  m:int("wings", wings.number)
  local extra = m:int("extra")
  m:done()
  local bought = wings.extra[extra + 1] == 0
  if bought then wings.extra[extra + 1] = 1 end
  send(MSG.WINGS_BUY_ACK, wings_ints(bought and 0 or 2))
end)
on(MSG.WINGS_LEVEL_UP, function(m)
  wings_asked(m)
  if wings.level >= 5 or wings.growth < WINGS_NEEDED[wings.level] then
    send(MSG.WINGS_LEVEL_UP_ACK, wings_ints(1))
    return
  end
  wings.growth = wings.growth - WINGS_NEEDED[wings.level]
  wings.level = wings.level + 1
  wings.tasks, wings.extra = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0}
  send(MSG.WINGS_LEVEL_UP_ACK, wings_ints(0, wings.base))
end)

-- --- puzzle pieces --------------------------------------------------------------------------

local PIECES_PRICES = {10, 20, 30, 40, 50, 60}
local PIECES_TRANSFORM_PRICES = {100, 110, 120, 130, 140, 150, 160}
local PIECES_ELEMENT = 101162
local piece_task = {key = 1, state = 0, progress = 0, accepted = 0}
-- Raw codes by key (the raw code's tens digit is not part of the key) and the copies owned.
local piece_counts = {[100001] = 1, [100002] = 2, [100004] = 1,
                      [200001] = 5, [200002] = 1, [200003] = 1, [200004] = 1}

local function piece_raw(key) return math.floor(key / 100) * 100 + 10 * (key % 10) + key % 10 end
local function piece_key(raw) return math.floor(raw / 100) * 100 + raw % 10 end
local function piece_block(w)
  w:int(piece_task.key):int(piece_task.state):int(piece_task.progress)
end
local function pieces_result(id, result, rest)
  send(id, function(w) w:int(result) if result == 0 and rest then rest(w) end end)
end

on(MSG.PIECE_TASK_REQUEST, function(m)
  m:done()
  send(MSG.PIECE_TASK, function(w)
    w:int(0) piece_block(w) w:int(piece_task.accepted)
    for _, price in ipairs(PIECES_PRICES) do w:int(price) end
  end)
end)
on(MSG.PIECES_REQUEST, function(m)
  m:done()
  send(MSG.PIECES, function(w)
    local keys = {}
    for key, count in pairs(piece_counts) do if count > 0 then keys[#keys + 1] = key end end
    table.sort(keys)
    w:int(0):dword(#keys)
    for _, key in ipairs(keys) do w:dword(piece_raw(key)):dword(0):dword(piece_counts[key]) end
  end)
end)
on(MSG.PIECE_PRICES_REQUEST, function(m)
  m:done()
  send(MSG.PIECE_PRICES, function(w)
    w:int(0)
    for _, price in ipairs(PIECES_TRANSFORM_PRICES) do w:int(price) end
  end)
end)
on(MSG.PIECE_TASK_ACCEPT, function(m)
  m:done()
  if piece_task.accepted >= 10 then pieces_result(MSG.PIECE_TASK_ACCEPT_ACK, 2) return end
  -- Finished at once, so that it can be handed in when the dialog opens again.
  piece_task.accepted = piece_task.accepted + 1
  piece_task.state, piece_task.progress = 2, 1
  pieces_result(MSG.PIECE_TASK_ACCEPT_ACK, 0)
end)
on(MSG.PIECE_TASK_SUBMIT, function(m)
  m:done()
  piece_counts[100003] = (piece_counts[100003] or 0) + 1
  piece_task.key = piece_task.key % 17 + 1
  piece_task.state, piece_task.progress = 0, 0
  pieces_result(MSG.PIECE_TASK_SUBMIT_ACK, 0, piece_block)
end)
on(MSG.PIECE_TASK_ABANDON, function(m)
  m:done()
  piece_task.state, piece_task.progress = 0, 0
  pieces_result(MSG.PIECE_TASK_ABANDON_ACK, 0, piece_block)
end)
on(MSG.PIECE_TASK_CHANGE, function(m)
  m:done()
  piece_task.key = piece_task.key % 17 + 1
  pieces_result(MSG.PIECE_TASK_CHANGE_ACK, 0, piece_block)
end)
on(MSG.PIECE_TO_ELEMENT, function(m)
  local key = piece_key(m:int("raw piece"))
  m:done()
  if (piece_counts[key] or 0) < 5 then pieces_result(MSG.PIECE_TO_ELEMENT_ACK, 2) return end
  piece_counts[key] = piece_counts[key] - 5
  pieces_result(MSG.PIECE_TO_ELEMENT_ACK, 0, function(w) w:int(PIECES_ELEMENT) end)
end)
on(MSG.PIECE_TRANSFORM, function(m)
  local key = piece_key(m:int("raw piece"))
  local target = m:int("target")
  m:done()
  if (piece_counts[key] or 0) < 5 then pieces_result(MSG.PIECE_TRANSFORM_ACK, 2) return end
  piece_counts[key] = piece_counts[key] - 5
  local puzzle = target == 255 and 1 or target
  local new = puzzle * 100000 + 3
  piece_counts[new] = (piece_counts[new] or 0) + 1
  pieces_result(MSG.PIECE_TRANSFORM_ACK, 0, function(w) w:int(piece_raw(new)) end)
end)
on(MSG.PUZZLE_EXCHANGE, function(m)
  m:int("puzzle")
  m:done()
  pieces_result(MSG.PUZZLE_EXCHANGE_ACK, 0)
end)
