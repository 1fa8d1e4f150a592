-- The shared house (state 26): the house is made ready for the player, who enters as resident 0
-- beside Ann, resident 1, in a house of level 2 (scene 40); then the house's entry requests and
-- one flow. params.case picks it:
--   entry     the entry's mail list (6000, 1), own record (2000) and item counters (7017); the
--             item show (14007) asked every frame until the answer (14006), then a leave (13022:
--             Escape's, or the activity hub's go-shopping), answered (13023)
--   broadcast after the entry, a message no handler names (13200) and a routed one (13026) for
--             the open dialogs, then the leave

local case = params.case or "entry"

send(MSG.HOUSE_DESCRIPTION, function(w)
  w:int(77):byte(3):byte(2):string("2026-12-15"):string(""):string("Ann"):byte(0):int(3)
  w:byte(0)  -- no photo
end)
send(MSG.COHABIT_HOUSE_READY, function(w)
  w:int(0):byte(1):string(gbk("爱的小屋")):byte(2):byte(0):int(400102):int(400202)
  w:byte(0):byte(1):byte(1)  -- the player is resident 0; resident 1 follows
  house_resident(w, "Ann", 0)
  w:int(0)  -- no pots planted
end)

expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("own mail", 1) m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
-- The item show is asked each frame until it is answered; two asks show it repeats.
expect(MSG.ITEM_SHOW_REQUEST, function(m) m:done() end)
expect(MSG.ITEM_SHOW_REQUEST, function(m) m:done() end)
send(MSG.ITEM_SHOW, {"byte", 0, "byte", 0, "int", 0})

if case == "broadcast" then
  send(13200, {"byte", 42})  -- no handler of the house names it
  send(MSG.HOUSE_RESIDENT_MOVE, {"byte", 1, "byte", 0, "byte", 1, "float", 1, "float", 0, "float", 2})
end

-- Asks of the item show still in flight when the answer went are taken with the leave.
local leave_seen = false
while not leave_seen do
  expect({MSG.ITEM_SHOW_REQUEST, MSG.HOUSE_LEAVE}, function(m)
    leave_seen = m:id() == MSG.HOUSE_LEAVE
    m:done()
  end)
end
send(MSG.HOUSE_LEAVE_REPLY, {"int", 0})
