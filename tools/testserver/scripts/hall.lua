-- The community hall's server side. params.case picks the run:
--   selection  the hall entered from the server selection: the entry request (7589), the
--              event value (57009), the start requests, then the item lists and the garden
--              (7000, 7017, 13041) and the setting texts (2117); the family items enable the
--              screen; after the walk back to the server selection the client leaves (1009)
--   room       the hall entered from a room: the start requests, then the lobby page's own
--              requests once, answered by the users (2011) and the end of the wait (7018); the
--              player is back on the page, so no activity hub asks for anything
-- params.tasks = "1" when the client's player manager still asks for its task lists.

local case = params.case or "selection"

local function empty(id)
  expect(id, function(m) m:done() end)
end

empty(MSG.HALL_ENTER)
expect(MSG.EVENT_REQUEST, function(m) m:string("tag", "") m:done() end)
empty(MSG.PLAYER_INFO_REQUEST)
empty(MSG.ITEM_LIST_MORE)
empty(MSG.HOUSE_INFO_REQUEST)
if params.tasks == "1" then
  empty(MSG.TASK_LIST_REQUEST)
  empty(MSG.TASK_MARKS_REQUEST)
  empty(MSG.HOUSE_TASKS_REQUEST)
  empty(MSG.HOUSE_TASK_STATES_REQUEST)
end
empty(MSG.BABY_LIST_REQUEST)
empty(MSG.BABY_ITEMS_REQUEST)
empty(MSG.CHANNEL_USERS_REQUEST)
empty(MSG.FRIEND_LIST_REQUEST)
expect(MSG.SERVER_CONFIG_REQUEST, function(m) m:string("tag") m:int("version") m:done() end)

if case == "room" then
  -- The lobby page's start-up, once.
  empty(MSG.PLAYER_INFO_REQUEST)
  empty(MSG.ITEM_LIST_MORE)
  empty(MSG.REWARD_CHECK)
  empty(MSG.CHANNEL_USERS_REQUEST)
  empty(MSG.ROOM_LIST_REQUEST)
  empty(MSG.FRIEND_LIST_REQUEST)
  expect(MSG.SERVER_CONFIG_REQUEST, function(m) m:string("tag") m:int("version") m:done() end)
  expect(MSG.ACT_PRIZE_REQUEST, function(m) m:string("tag", "") m:done() end)
  empty(MSG.ACTIVITY_FLAG_REQUEST)
  empty(MSG.ACT_PROGRESS_REQUEST)
  empty(MSG.ACT_PLAY_COUNT_REQUEST)
  empty(MSG.BLACKLIST_REQUEST)
  expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("kind", 0) m:done() end)
  empty(MSG.SETTING_TEXTS_REQUEST)
  send(MSG.CHANNEL_USERS, function(w)
    w:int(1):byte(0)
    w:string("Dancer"):short(12):byte(1):byte(1):byte(255):int(0):byte(0):byte(0):int(60):int(0)
  end)
  send(MSG.ITEM_LIST_APPEND, {"int", 0, "byte", 0, "int", 0})
  expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Dancer") m:done() end)
  -- Nothing more is asked for: no hub's summary (62135) nor its materials and offer, a second
  -- page-4 entry within the visit sends nothing, and the client's leave (1009, on its way back
  -- to the server selection) is the next message.
  empty(MSG.SERVER_LEAVE)
  return
end

expect(MSG.ITEM_LIST_NEXT, function(m) m:int("last", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:int("zero", 0) m:done() end)
expect(MSG.GARDEN_REQUEST, function(m) m:byte("kind", 1) m:done() end)
empty(MSG.SETTING_TEXTS_REQUEST)
send(MSG.FAMILY_ITEMS, {"int", 0, "int", 0})
-- The walk back to the server selection ends with one leave message.
empty(MSG.SERVER_LEAVE)
