-- The player's own house (state 15): the entry's four requests in their order (the mail list
-- with its own-mail byte, the own record, the item pages, the garden with place 1), then
-- params.case:
--   harvest  the garden holds a ripe apple tree in the one pot; the player's click on the pot
--            asks for the garden again, and the harvest goes out with the own nickname twice
--            and the in-house field 1; it is answered with the apples (13051)
--   refused  the entry's garden is refused (13042 -1); the pot's click gets the ripe tree, and
--            the harvest is refused as already taken (13051 -4)
--   hub      the message box's activity hub asks for its summary (62135), then, created, for
--            the materials, the offer's phase and its state (2139, 59002, 59004); the summary
--            alone is answered. Its match button opens the house's event inquiry, which asks for
--            the contests (61002: one not begun). A second hub asks for its summary again.

local case = params.case or "harvest"
local NICK = "p1"

expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("own mail", 1) m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
expect(MSG.GARDEN_REQUEST, function(m) m:byte("place", 1) m:done() end)

local function ripe_garden()
  send(MSG.GARDEN, function(w)
    w:int(0):int(1)
    w:byte(1):byte(3):byte(3):int(300):byte(0):byte(0):byte(0):byte(0)
    w:int(0):byte(3)  -- the wetness pair of the own garden
    w:byte(0):byte(0):byte(1):byte(0):byte(0):int(1):int(0):int(2):int(0)
  end)
end

if case == "refused" then
  send(MSG.GARDEN, {"int", -1})
else
  ripe_garden()
end

if case == "hub" then
  local function summary()
    send(MSG.ACTIVE_DEGREE_INFO, {"int", 0, "int", 8200, "word", 22,
      "byte", 2, "byte", 3, "byte", 0, "byte", 1, "byte", 2, "byte", 0, "byte", 4, "byte", 2,
      "int", -1, "string", "", "int", 0, "int", 0})
  end
  expect(MSG.ACTIVE_DEGREE_REQUEST, function(m) m:done() end)
  summary()
  expect(MSG.REFINE_INFO_REQUEST, function(m) m:done() end)
  expect(MSG.FLASH_SALE_PHASE_SEEN, function(m) m:done() end)
  expect(MSG.FLASH_SALE_POLL, function(m) m:done() end)
  expect(MSG.EVENT_CONTEST_LIST_REQUEST, function(m) m:done() end)
  send(MSG.EVENT_CONTEST_LIST, function(w)
    w:int(600):int(0):int(1)
    w:int(301):string("Ann"):string("Bob"):string(""):int(1210):int(0):int(100):int(0):string("")
  end)
  expect(MSG.ACTIVE_DEGREE_REQUEST, function(m) m:done() end)
  summary()
  return
end

-- The click on the pot.
expect(MSG.GARDEN_REQUEST, function(m) m:byte("place", 1) m:done() end)
ripe_garden()

expect(MSG.GARDEN_HARVEST, function(m)
  m:string("nickname", NICK)
  m:byte("pot", 1)
  m:byte("type", 3)
  m:int("place", 1)
  m:string("owner", NICK)
  m:done()
end)
if case == "refused" then
  send(MSG.GARDEN_HARVESTED, {"int", -4})
else
  send(MSG.GARDEN_HARVESTED, {"int", 0, "byte", 1, "byte", 3, "byte", 0, "byte", 0,
                              "string", ""})
end
