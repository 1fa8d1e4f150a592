-- The shared house's record: the house room's entry gives its pots; then every house message
-- the record reads, in one flow. params.case:
--   record   13006 (the house, Ann as resident 1, the player as resident 0, pots 1 and 6),
--            13007 (Bob enters as resident 1), 13024 (resident 1 leaves), 13021 (the
--            description, id 77, with a photo), 13053 (a decoration reply), 13070 (its
--            broadcast), 13042 (the garden: pot 2 only), 13023 (the leave reply)
--   refusals 13006, 13023 and 13053 refused, an impossible pot count in 13006, a resident
--            index of 2 in 13007: none of them changes the record

take_room_periodic_asks()
local case = params.case or "record"
enter_house_room_3({{1, 3, 2}})
expect_room_entry()

local function photo(w)
  w:byte(1)
  for i = 1, 12 do w:float(i) end
  w:byte(1):byte(0):int(7):int(8):int(9)
  for i = 1, 20 do w:int(100 + i) end
  w:byte(1):byte(2):byte(3):byte(0):byte(1):byte(2)
end

if case == "record" then
  send(MSG.COHABIT_HOUSE_READY, function(w)
    w:int(0):byte(1):string(gbk("爱的小屋")):byte(2):byte(0):int(400102):int(400202)
    w:byte(0):byte(1):byte(1)
    house_resident(w, "Ann", 0)
    w:int(2)
    house_pot(w, 1, 3, 2)
    house_pot(w, 6, 8, 3)
  end)
  send(MSG.HOUSE_RESIDENT_ENTERED, function(w) w:byte(1) house_resident(w, "Bob", 1) end)
  send(MSG.HOUSE_RESIDENT_LEFT, {"byte", 1})
  send(MSG.HOUSE_DESCRIPTION, function(w)
    w:int(77):byte(1):byte(2):string("2026-12-15"):string(""):string("Ann"):byte(0):int(3)
    photo(w)
  end)
  send(MSG.HOUSE_DECORATION_REPLY, {"int", 0, "byte", 3, "int", 400103, "int", 400203})
  send(MSG.HOUSE_DECORATION, {"byte", 1, "int", 400104, "int", 400204})
  send(MSG.GARDEN, function(w)
    w:int(0):int(1)
    house_pot(w, 2, 9, 1)
    w:byte(0):byte(0):byte(0):byte(0):byte(1)
  end)
  send(MSG.HOUSE_LEAVE_REPLY, {"int", 0})
elseif case == "refusals" then
  send(MSG.COHABIT_HOUSE_READY, {"int", -1})
  send(MSG.COHABIT_HOUSE_READY, function(w)
    w:int(0):byte(1):string("x"):byte(2):byte(0):int(0):int(0):byte(0):byte(0)
    w:int(1000)  -- more pots than the body holds
    house_pot(w, 1, 5, 1)
  end)
  send(MSG.HOUSE_RESIDENT_ENTERED, {"byte", 2})
  send(MSG.HOUSE_DECORATION_REPLY, {"int", -2, "byte", 3, "int", 1, "int", 1})
  send(MSG.HOUSE_LEAVE_REPLY, {"int", -1})
end
-- The client tells the script it has seen everything.
expect(MSG.HOUSE_INFO_REQUEST, function(m) m:done() end)
release_room_periodic_asks()
