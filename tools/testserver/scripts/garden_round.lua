-- A garden round in the shared house (state 26): the player is resident 0 beside Ann in a
-- house of level 2 (scene 40, four pots); pot 1 is empty, pot 2 grows (type 3), pot 3 is ripe
-- (type 8). After the entry's requests, params.case picks the round:
--   plant    the player clicks pot 1 (13041, place 0); the list (13042, price step 2) opens the
--            seed dialog; a refusal (13040 -3) then the planting (13040, 80 M), the pot's growth
--            (13062), the stages (13089) and a better pot (13086 101054)
--   care     the player clicks pot 2; the list opens the care dialog; refusals of the care
--            (13044 -2) and of its result (13049 -2), then fertilising (13044 action 3) and its
--            result (13049)
--   co       Ann's invitation (13065) answered Yes (13064); the partner's withdrawal
--            (13047 -6); the game together (13047 0, game 2) whose close sends the result
--            (13048, double 1); the player's own invitation (13045) withdrawn (13071)
--   harvest  the player clicks pot 3; the list asks to harvest and the Yes sends 13050 (the
--            short form); a refusal (13051 -1), the harvest (13051), the reward (13083 -1,
--            then 0), the removal's refusal (13063 -2) and the removal (13063)
--   refuse   the list's refusals (13042 -1, -2) after a click on pot 1
-- 13050 comes in the short form here and with a second nickname from the machine harvest; both
-- are taken.

local case = params.case or "plant"

send(MSG.HOUSE_DESCRIPTION, function(w)
  w:int(77):byte(3):byte(2):string("2026-12-15"):string(""):string("Ann"):byte(0):int(3)
  w:byte(0)  -- no photo
end)
send(MSG.COHABIT_HOUSE_READY, function(w)
  w:int(0):byte(1):string(gbk("爱的小屋")):byte(2):byte(0):int(400102):int(400202)
  w:byte(0):byte(1):byte(1)  -- the player is resident 0; resident 1 follows
  house_resident(w, "Ann", 0)
  w:int(2)
  house_pot(w, 2, 3, 2)
  house_pot(w, 3, 8, 3)
end)

expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("own mail", 1) m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
expect(MSG.ITEM_SHOW_REQUEST, function(m) m:done() end)
send(MSG.ITEM_SHOW, {"byte", 0, "byte", 0, "int", 0})

-- The next request of `id`, past the item show's asks still in flight.
local function expect_past_asks(id, check)
  local seen = false
  while not seen do
    expect({MSG.ITEM_SHOW_REQUEST, id}, function(m)
      if m:id() == id then
        seen = true
        check(m)
      else
        m:done()
      end
    end)
  end
end

local function garden_list(price, pots)
  send(MSG.GARDEN, function(w)
    w:int(0):int(#pots)
    for _, p in ipairs(pots) do house_pot(w, p[1], p[2], p[3]) end
    w:byte(0):byte(price):byte(1):byte(0):byte(0)
    w:int(0):int(0):int(0):int(0)
  end)
end

local pots = {{2, 3, 2}, {3, 8, 3}}
local function asked(pot_place)
  expect_past_asks(MSG.GARDEN_REQUEST, function(m) m:byte("place", pot_place) m:done() end)
end

if case == "plant" then
  asked(0)
  garden_list(2, pots)
  send(MSG.GARDEN_PLANTED, {"int", -3})
  send(MSG.GARDEN_PLANTED, function(w)
    w:int(0)
    house_pot(w, 1, 3, 1)
    w:int(80):byte(1):byte(0)
  end)
  send(MSG.GARDEN_POT_CHANGED, function(w)
    w:byte(1):byte(3):byte(2):int(300):byte(0):byte(0):byte(0):byte(0)
    w:int(0):byte(0):byte(1):byte(0)
  end)
  send(MSG.GARDEN_PLANT_STAGES, {"byte", 2, "byte", 1, "byte", 2, "byte", 2, "byte", 3})
  send(MSG.GARDEN_POT_LEVEL, {"int", 101054})
elseif case == "care" then
  asked(0)
  garden_list(0, pots)
  send(MSG.GARDEN_CARED, {"int", -2})
  send(MSG.GARDEN_CO_RESULT, {"int", -2})
  send(MSG.GARDEN_CARED, {"int", 0, "byte", 2, "byte", 3, "int", 10, "int", 310, "byte", 0,
                          "byte", 0, "byte", 0, "byte", 0})
  send(MSG.GARDEN_CO_RESULT, {"int", 0, "byte", 2, "byte", 3, "byte", 0, "byte", 0, "int", 10,
                              "int", 320, "byte", 0, "byte", 0, "byte", 0})
elseif case == "co" then
  send(MSG.GARDEN_CO_INVITE, {"byte", 4, "byte", 5})
  expect_past_asks(MSG.GARDEN_CO_ANSWER, function(m)
    m:byte("accepted", 1) m:byte("first", 4) m:byte("second", 5) m:done()
  end)
  send(MSG.GARDEN_CO_START, {"int", -6})
  send(MSG.GARDEN_CO_START, {"int", 0, "byte", 2, "byte", 2})
  expect_past_asks(MSG.GARDEN_GAME_RESULT, function(m)
    m:byte("pot", 2) m:byte("action", 2) m:byte("double", 1) m:byte("won", 0)
    m:byte("difficulty", 1) m:byte("place", 0) m:byte("pending", 0) m:done()
  end)
  send(MSG.GARDEN_CO_INVITED, {"int", 0})
  expect_past_asks(MSG.GARDEN_CO_CANCEL, function(m) m:done() end)
elseif case == "harvest" then
  asked(0)
  garden_list(0, pots)
  expect_past_asks(MSG.GARDEN_HARVEST, function(m)
    m:string("nickname", "player") m:byte("pot", 3) m:byte("type", 8) m:int("place", 0)
    if m:left() > 0 then m:string("machine nickname") end
    m:done()
  end)
  send(MSG.GARDEN_HARVESTED, {"int", -1})
  send(MSG.GARDEN_HARVESTED, {"int", 0, "byte", 3, "byte", 8, "byte", 0, "byte", 0})
  send(MSG.GARDEN_REWARD, {"int", -1})
  send(MSG.GARDEN_REWARD, {"int", 0, "int", 5})
  send(MSG.GARDEN_PLANT_REMOVED, {"int", -2})
  send(MSG.GARDEN_PLANT_REMOVED, {"int", 0, "byte", 3, "byte", 0})
elseif case == "refuse" then
  asked(0)
  send(MSG.GARDEN, {"int", -1})
  send(MSG.GARDEN, {"int", -2})
end

-- The round ends with the player's leave.
expect_past_asks(MSG.HOUSE_LEAVE, function(m) m:done() end)
send(MSG.HOUSE_LEAVE_REPLY, {"int", 0})
