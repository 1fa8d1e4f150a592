-- The shared house's items and tasks: the player enters as resident 0 beside Ann (resident 1),
-- then one flow. params.case picks it:
--   items  Ann's item show (14006, a heart of six frames), the owned items in two pages (7001;
--          the client's item list asks for the second with the first page's last code, 7000,
--          and nothing asks after the last), the item counters (7018) and Ann's new outfit
--          (13057), then the leave
--   tasks  the day's tasks (13032, 13034): 501 accepted (13035, 13036, then 13033 answered by
--          13034), 601 handed in (13037, 13038, then 13033 and 2000); then the guide chain's
--          last task (the client holds it): accepted (13027, 13028), done (13061) and handed in
--          (13029, 13030), after which the client asks for the tasks, the house and its record
--          (13031, 13020, 2000); then the leave
--   guide  the player has just moved in: before the house, the tasks name guide task 1 (13032),
--          which puts the client into the guide chain; the task dialog greets the player and
--          task 1 is accepted (13027, 13028), done (13061) and handed in (13029, 13030, then
--          2000); task 2 follows and is accepted; then the leave

local case = params.case or "items"

send(MSG.HOUSE_DESCRIPTION, function(w)
  w:int(77):byte(3):byte(2):string("2026-12-15"):string(""):string("Ann"):byte(0):int(3)
  w:byte(0)  -- no photo
end)
if case == "guide" then
  send(MSG.HOUSE_TASKS, {"int", 1, "int", 0, "int", 0})
end
send(MSG.COHABIT_HOUSE_READY, function(w)
  w:int(0):byte(1):string(gbk("爱的小屋")):byte(2):byte(0):int(400102):int(400202)
  w:byte(0):byte(1):byte(1)  -- the player is resident 0; resident 1 follows
  house_resident(w, "Ann", 0)
  w:int(0)  -- no pots planted
end)

-- The next message that is not the item show's ask, which comes every frame until answered.
local function next_message(id, check)
  while true do
    local seen = false
    expect({MSG.ITEM_SHOW_REQUEST, id}, function(m)
      seen = m:id() == id
      if seen and check then
        check(m)
      end
      m:done()
    end)
    if seen then
      return
    end
  end
end

next_message(MSG.MAIL_LIST_REQUEST, function(m) m:byte("own mail", 1) end)
next_message(MSG.PLAYER_INFO_REQUEST)
next_message(MSG.ITEM_LIST_MORE)

-- One owned item: place, code, count, a byte, validity, currency, name, level, equipped.
local function owned(w, place, code, count, equipped)
  w:word(place):int(code):word(count):byte(0):string(gbk("永久")):byte(0):string("")
  w:short(1):byte(equipped)
end

if case == "items" then
  send(MSG.ITEM_SHOW, {"byte", 1, "byte", 1, "int", 101314})
  send(MSG.ITEM_LIST, function(w)
    w:int(2):byte(1)
    owned(w, 65535, 16569, 1, 1)  -- a hand prop, worn
    owned(w, 0, 21743, 1, 0)      -- wings in the bag
    w:byte(1)
  end)
  next_message(MSG.ITEM_LIST_NEXT, function(m) m:int("last code", 21743) end)
  send(MSG.ITEM_LIST, function(w)
    w:int(1):byte(0)
    owned(w, 65535, 17379, 1, 1)  -- wings, worn: the hand prop goes down
    w:byte(0)
  end)
  send(MSG.ITEM_LIST_APPEND, function(w)
    w:int(0):byte(0):int(2)
    owned(w, 0, 100931, 2, 0)
    owned(w, 60, 100933, 1, 1)
  end)
  send(MSG.HOUSE_RESIDENT_DRESS, function(w)
    w:byte(1):byte(3):byte(2):int(900008):int(900009):int(900010):int(900012)
    w:int(1):int(22434)
  end)
elseif case == "tasks" then
  send(MSG.ITEM_SHOW, {"byte", 0, "byte", 0, "int", 0})
  send(MSG.HOUSE_TASKS, {"int", 501, "int", 601, "int", 701})
  send(MSG.HOUSE_TASK_STATES, {"byte", 3, "int", 501, "byte", 255, "int", 601, "byte", 1,
                               "int", 701, "byte", 2})
  next_message(MSG.HOUSE_TASK_ACCEPT, function(m) m:int("task", 501) end)
  send(MSG.HOUSE_TASK_ACCEPT_REPLY, {"int", 0})
  next_message(MSG.HOUSE_TASK_STATES_REQUEST)
  send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", 501, "byte", 0})
  next_message(MSG.HOUSE_TASK_HAND_IN, function(m) m:int("task", 601) end)
  send(MSG.HOUSE_TASK_HAND_IN_REPLY, {"int", 0})
  next_message(MSG.HOUSE_TASK_STATES_REQUEST)
  next_message(MSG.PLAYER_INFO_REQUEST)
  send(MSG.HOUSE_TASK_STATES, {"byte", 1, "int", 601, "byte", 2})
  next_message(MSG.HOUSE_GUIDE_TASK_ACCEPT, function(m) m:int("task", 3) end)
  send(MSG.HOUSE_GUIDE_TASK_ACCEPT_REPLY, {"int", 0})
  send(MSG.HOUSE_TASK_DONE_B, {"int", 3})
  next_message(MSG.HOUSE_GUIDE_TASK_HAND_IN, function(m) m:int("task", 3) end)
  send(MSG.HOUSE_GUIDE_TASK_HAND_IN_REPLY, {"int", 0})
  next_message(MSG.HOUSE_TASKS_REQUEST)
  next_message(MSG.HOUSE_INFO_REQUEST)
  next_message(MSG.PLAYER_INFO_REQUEST)
elseif case == "guide" then
  next_message(MSG.HOUSE_GUIDE_TASK_ACCEPT, function(m) m:int("task", 1) end)
  send(MSG.HOUSE_GUIDE_TASK_ACCEPT_REPLY, {"int", 0})
  send(MSG.HOUSE_TASK_DONE_B, {"int", 1})
  next_message(MSG.HOUSE_GUIDE_TASK_HAND_IN, function(m) m:int("task", 1) end)
  send(MSG.HOUSE_GUIDE_TASK_HAND_IN_REPLY, {"int", 0})
  next_message(MSG.PLAYER_INFO_REQUEST)
  next_message(MSG.HOUSE_GUIDE_TASK_ACCEPT, function(m) m:int("task", 2) end)
  send(MSG.HOUSE_GUIDE_TASK_ACCEPT_REPLY, {"int", 0})
end

next_message(MSG.HOUSE_LEAVE)
send(MSG.HOUSE_LEAVE_REPLY, {"int", 0})
