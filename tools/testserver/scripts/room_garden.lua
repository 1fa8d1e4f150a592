-- A house room's garden: house room 3 (scene 40) with Ann at seat 0 and the player at seat 1;
-- the player clicks a pot (13041, place 0) and the garden's answer leads on. params.case:
--   water    pot 1 grows (type 3); the list (13042, mode 0) asks to water; the player's Yes
--            sends 13043 (action 4), the care answer (13044) comes, then Ann waters (13073)
--   harvest  pot 2 is ripe (type 8); the list (mode 1) asks to harvest; the Yes sends 13050,
--            the harvest (13051) opens the harvested plant and the reward (13083) its dialog
--   plant    pot 1 is empty; the list (mode 1, price level 2) opens the plant dialog; the
--            server plants (13040, 80 M), the pot grows (13062), the pots go up a level
--            (13086, 101054) and the plant goes (13063)
--   co       Ann invites to grow together (13065); the player's Yes (13064) starts the worm game
--            (13047) whose double result (13049) comes; the player's own invitation is
--            sent (13045) and withdrawn with Cancel (13071)

take_room_periodic_asks()
local case = params.case or "water"

local pots = {
  water = {{1, 3, 2}},
  harvest = {{2, 8, 3}},
  plant = {},
  co = {{1, 3, 2}},
}
enter_house_room_3(pots[case])
expect_room_entry()

local function garden_list(mode, price, entries)
  send(MSG.GARDEN, function(w)
    w:int(0):int(#entries)
    for _, p in ipairs(entries) do house_pot(w, p[1], p[2], p[3]) end
    w:byte(mode):byte(price):byte(1):byte(0):byte(0)
  end)
end

if case == "water" then
  expect(MSG.GARDEN_REQUEST, function(m) m:byte("place", 0) m:done() end)
  garden_list(0, 0, pots.water)
  expect(MSG.GARDEN_CARE, function(m)
    m:byte("pot", 1) m:byte("action", 4) m:byte("place", 0) m:byte("zero", 0)
    m:string("nickname", "player") m:byte("care 1", 0) m:byte("care 2", 0) m:done()
  end)
  send(MSG.GARDEN_CARED, {"int", 0, "byte", 1, "byte", 4, "int", 10, "int", 20, "byte", 1,
                          "byte", 3, "byte", 0, "byte", 0})
  send(MSG.GARDEN_WATERED, {"string", "Ann", "byte", 1})
elseif case == "harvest" then
  expect(MSG.GARDEN_REQUEST, function(m) m:byte("place", 0) m:done() end)
  garden_list(1, 0, pots.harvest)
  expect(MSG.GARDEN_HARVEST, function(m)
    m:string("nickname", "player") m:byte("pot", 2) m:byte("type", 8) m:int("place", 0) m:done()
  end)
  send(MSG.GARDEN_HARVESTED, {"int", 0, "byte", 2, "byte", 8, "byte", 0, "byte", 0})
  send(MSG.GARDEN_REWARD, {"int", 0, "int", 5})
elseif case == "plant" then
  expect(MSG.GARDEN_REQUEST, function(m) m:byte("place", 0) m:done() end)
  garden_list(1, 2, {})
  send(MSG.GARDEN_PLANTED, function(w)
    w:int(0)
    house_pot(w, 1, 3, 1)
    w:int(80):byte(1):byte(0)
  end)
  send(MSG.GARDEN_POT_CHANGED, function(w)
    w:byte(1):byte(3):byte(2):int(300):byte(1):byte(1):byte(1):byte(1)
    w:int(0):byte(0):byte(1):byte(0)
  end)
  send(MSG.GARDEN_POT_LEVEL, {"int", 101054})
  send(MSG.GARDEN_PLANT_REMOVED, {"int", 0, "byte", 1, "byte", 0})
elseif case == "co" then
  send(MSG.GARDEN_CO_INVITE, {"byte", 4, "byte", 5})
  expect(MSG.GARDEN_CO_ANSWER, function(m)
    m:byte("accepted", 1) m:byte("first", 4) m:byte("second", 5) m:done()
  end)
  send(MSG.GARDEN_CO_START, {"int", 0, "byte", 7, "byte", 1})
  send(MSG.GARDEN_CO_RESULT, {"int", 0, "byte", 1, "byte", 1, "byte", 1, "byte", 0, "int", 10,
                              "int", 20, "byte", 3, "byte", 0, "byte", 0})
  send(MSG.GARDEN_CO_INVITED, {"int", 0})
  expect(MSG.GARDEN_CO_CANCEL, function(m) m:done() end)
end
release_room_periodic_asks()
