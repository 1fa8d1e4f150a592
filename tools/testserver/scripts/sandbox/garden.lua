-- The garden of the sandbox's shared house (room 8, "爱的小屋", scene 40): four pots, an apple
-- tree growing, a ripe peach tree and two empty pots. A click on a pot (13041 with place 0) gets
-- the garden (13042, the visitors' mode 0: a growing plant asks for water, a ripe one says so);
-- the watering is answered (13044) and a while later 小美 waters too (13073); a harvest is
-- answered (13051) and empties its pot. Every minute each growing plant grows a stage (13062).
-- The hall asks with place 1 and gets the player's own garden, as the own house does. With `--param garden_mode=1` the
-- garden answers as to a resident: an empty pot opens the seed dialog (a planting, 13039, is
-- answered with a sprout, 13040), a growing plant the care dialog (destroying it, 13074, empties
-- the pot, 13063; inviting the partner, 13046, is sent and 小美 declines, 13045 and 13047), and
-- a harvest's product is collected for 300 (13082, 13083).

local GROW_MS = 60000
local PARTNER = gbk("小美")
local garden = {
  {pot = 1, kind = 3, stage = 2},
  {pot = 2, kind = 8, stage = 3},
}

local function garden_pot(w, p)
  w:byte(p.pot):byte(p.kind):byte(p.stage):int(p.kind * 100)
  for _ = 1, 4 do w:byte(0) end
end

local function find_pot(pot)
  for _, p in ipairs(garden) do
    if p.pot == pot then return p end
  end
end

-- The house part of the house room's entry reply: pot level 0, house 77, the room set (scene
-- 38 + set), the first wallpaper and decoration, the title, the pots and the couple photo
-- (sandbox/house.lua).
function garden_house_part(w, set, title)
  w:byte(1):byte(0):int(77):byte(0):byte(set):int(400101):int(400201):string(title)
  w:int(#garden)
  for _, p in ipairs(garden) do garden_pot(w, p) end
  house_photo(w)
end

-- The player's own garden (asked with place 1 from the own house and from the hall;
-- sandbox/own_house.lua tells the two apart): a ripe apple tree in its one pot, which a harvest
-- empties and a sowing or a removal with the in-house byte 1 fills or empties; the visit log's
-- nine lines and seven friends' trees, two of them to water and one ripe.
local own_tree = {pot = 1, kind = 3, stage = 3}
local VISITORS = {"小美", "阿明", "小丽", "大伟", "小芳", "阿杰", "小雪", "阿强", "小红"}
local FRIENDS = {{"小美", 1, 0, 40}, {"阿明", 1, 1, 100}, {"小丽", 0, 0, 70},
                 {"大伟", 0, 1, 100}, {"小芳", 0, 0, 20}, {"阿杰", 0, 0, 55}, {"小雪", 0, 0, 90}}

local function send_own_garden()
  send(MSG.GARDEN, function(w)
    if own_tree.kind == 0 then
      w:int(0):int(0)
    else
      w:int(0):int(1)
      garden_pot(w, own_tree)
      w:int(0):byte(3)  -- the wetness pair of the own garden
    end
    -- a byte, full price, the sow option, a byte, pot level 0, four seed counters
    w:byte(0):byte(0):byte(1):byte(0):byte(0):int(1):int(0):int(2):int(0)
  end)
end

on(MSG.GARDEN_LOG_REQUEST, function(m)
  m:done()
  send(MSG.GARDEN_LOG, function(w)
    w:int(#VISITORS)
    for i, name in ipairs(VISITORS) do
      w:string(""):byte(i % 3 == 0 and 19 or 3):byte(i % 4 == 0 and 1 or 0):string(gbk(name))
    end
  end)
end)

on(MSG.GARDEN_FRIENDS_REQUEST, function(m)
  m:done()
  send(MSG.GARDEN_FRIENDS, function(w)
    w:int(#FRIENDS)
    for _, f in ipairs(FRIENDS) do
      w:string(gbk(f[1])):byte(f[2]):byte(f[3]):int(f[4])
    end
  end)
end)

on(MSG.GARDEN_REQUEST, function(m)
  local place = m:byte("place")
  m:done()
  if place == 1 then
    -- the own house's entry rides on its ask; the hall's ask gets the same own garden
    if own_house_asks_garden ~= nil then own_house_asks_garden() end
    send_own_garden()
    return
  end
  if place ~= 0 then return end
  send(MSG.GARDEN, function(w)
    w:int(0):int(#garden)
    for _, p in ipairs(garden) do garden_pot(w, p) end
    -- the mode, full price, the wealth-tree flag 1, then pot level 0
    w:byte(tonumber(params.garden_mode) or 0):byte(0):byte(1):byte(0):byte(0)
  end)
end)

on(MSG.GARDEN_CARE, function(m)
  local pot = m:byte("pot")
  local action = m:byte("action")
  local place = m:byte("place")
  m:byte("zero")
  local name = m:string("nickname")
  m:byte("care 1") m:byte("care 2")
  m:done()
  if place == 1 then
    -- A friend's tree watered from the own house: its growth, the wetness and the friend.
    send(MSG.GARDEN_CARED, {"int", 0, "byte", pot, "byte", action, "int", 5, "int", 60,
                            "byte", 0, "byte", 1, "byte", 0, "byte", 0, "byte", 3,
                            "string", name})
    return
  end
  local p = find_pot(pot)
  if p == nil or p.stage == 3 then
    send(MSG.GARDEN_CARED, {"int", p == nil and -3 or -6})
    return
  end
  send(MSG.GARDEN_CARED, {"int", 0, "byte", pot, "byte", action, "int", 1, "int", 0, "byte", 0,
                          "byte", 0, "byte", 0, "byte", 0})
  after(1000, function() send(MSG.GARDEN_WATERED, {"string", PARTNER, "byte", pot}) end)
end)

on(MSG.GARDEN_HARVEST, function(m)
  m:string("nickname")
  local pot = m:byte("pot")
  local kind = m:byte("type")
  local place = m:int("place")
  if place == 1 and m:left() > 0 then
    -- From the own house: a friend's tree (two zero bytes) or the own tree (the own nickname).
    if m:left() == 2 then
      m:byte("zero") m:byte("zero")
      m:done()
      send(MSG.GARDEN_HARVESTED, {"int", 0, "byte", pot, "byte", kind, "byte", 0, "byte", 0,
                                  "string", ""})
      return
    end
    m:string("own nickname")
    m:done()
    if own_tree.stage ~= 3 then
      send(MSG.GARDEN_HARVESTED, {"int", -2})
      return
    end
    send(MSG.GARDEN_HARVESTED, {"int", 0, "byte", pot, "byte", own_tree.kind, "byte", 0,
                                "byte", 0, "string", ""})
    own_tree.kind, own_tree.stage = 0, 0
    return
  end
  m:done()
  local p = find_pot(pot)
  if p == nil or p.stage ~= 3 then
    send(MSG.GARDEN_HARVESTED, {"int", p == nil and -1 or -2})
    return
  end
  send(MSG.GARDEN_HARVESTED, {"int", 0, "byte", pot, "byte", kind, "byte", 0, "byte", 0})
  p.kind, p.stage = 0, 0
end)

on(MSG.GARDEN_CO_CANCEL, function(m) m:done() end)

-- A plant grows a stage a minute until it is ripe; the house room shows the step.
every(GROW_MS, function()
  if current_room == nil or current_room.house == nil then return end
  for _, p in ipairs(garden) do
    if p.kind ~= 0 and p.stage < 3 then
      local previous = p.stage
      p.stage = p.stage + 1
      send(MSG.GARDEN_POT_CHANGED, function(w)
        w:byte(p.pot):byte(p.kind):byte(p.stage):int(p.kind * 100):byte(0):byte(0):byte(0):byte(0)
        w:int(0):byte(0):byte(previous):byte(0)
      end)
    end
  end
end)

-- A planting fills an empty pot with a sprout; the mystery seed (255) grows an apple tree.
on(MSG.GARDEN_PLANT, function(m)
  local kind = m:byte("kind")
  local pot = m:byte("pot")
  local payment = m:byte("payment")
  local in_house = m:byte("in-house")
  m:done()
  if in_house == 1 then
    -- The own house sows its one pot.
    if own_tree.kind ~= 0 then
      send(MSG.GARDEN_PLANTED, {"int", -2})
      return
    end
    own_tree.kind, own_tree.stage = kind == 255 and 3 or kind, 1
    send(MSG.GARDEN_PLANTED, function(w)
      w:int(0)
      garden_pot(w, own_tree)
      w:int(0):byte(payment):byte(0)
    end)
    return
  end
  if find_pot(pot) ~= nil and find_pot(pot).kind ~= 0 then
    send(MSG.GARDEN_PLANTED, {"int", -2})
    return
  end
  local p = find_pot(pot)
  if p == nil then
    p = {pot = pot}
    garden[#garden + 1] = p
  end
  p.kind, p.stage = kind == 255 and 3 or kind, 1
  send(MSG.GARDEN_PLANTED, function(w)
    w:int(0)
    garden_pot(w, p)
    w:int(0):byte(payment):byte(0)
  end)
end)

on(MSG.GARDEN_REMOVE, function(m)
  local pot = m:byte("pot")
  local in_house = m:byte("in-house")
  m:done()
  local p = in_house == 1 and own_tree or find_pot(pot)
  if p == nil or p.kind == 0 then
    send(MSG.GARDEN_PLANT_REMOVED, {"int", -1, "byte", pot, "byte", 0})
    return
  end
  p.kind, p.stage = 0, 0
  send(MSG.GARDEN_PLANT_REMOVED, {"int", 0, "byte", pot, "byte", 0})
end)

on(MSG.GARDEN_CO_ASK, function(m)
  m:byte("pot") m:byte("action")
  m:done()
  send(MSG.GARDEN_CO_INVITED, {"int", 0})
  after(1500, function() send(MSG.GARDEN_CO_START, {"int", -4}) end)
end)

on(MSG.GARDEN_COLLECT, function(m)
  m:byte("plant") m:byte("shared")
  m:done()
  send(MSG.GARDEN_REWARD, {"int", 0, "int", 300})
end)

on(MSG.GARDEN_REWARD_ANSWER, function(m)
  m:byte("collect") m:byte("in-house")
  m:done()
end)

-- The shared house (state 26) takes the same pots. A cheer-up care plays the flower-pot game
-- and catching the insects the worm game (with `--param garden_mode=1`, the care dialog's
-- fourth kind); either result (13048) gets the care's result (13049, the game's care kind: 3
-- growth when won, 1 when lost); a while
-- after the player enters, 小美 invites the player to care for the apple tree together (13065),
-- and a Yes (13064) starts the game for both (13047, game 2).
local CO_INVITE_MS = tonumber(params.garden_co_invite) or 20000
local co_invite_armed = false

function garden_pots(w)
  w:int(#garden)
  for _, p in ipairs(garden) do garden_pot(w, p) end
end

function garden_shared_house_entered()
  if co_invite_armed or CO_INVITE_MS <= 0 then return end
  co_invite_armed = true
  after(CO_INVITE_MS, function()
    unasked(function() send(MSG.GARDEN_CO_INVITE, {"byte", 1, "byte", 2}) end)
  end)
end

on(MSG.GARDEN_CO_ANSWER, function(m)
  local accepted = m:byte("accepted")
  m:byte("first") m:byte("second")
  m:done()
  if accepted == 1 then
    send(MSG.GARDEN_CO_START, {"int", 0, "byte", 1, "byte", 2})
  end
end)

on(MSG.GARDEN_GAME_RESULT, function(m)
  local pot = m:byte("pot")
  local action = m:byte("action")
  local double = m:byte("double")
  local won = m:byte("won")
  m:byte("difficulty") m:byte("place") m:byte("pending")
  m:done()
  local p = find_pot(pot)
  if p == nil or p.kind == 0 then
    send(MSG.GARDEN_CO_RESULT, {"int", -1})
    return
  end
  local gained = won == 1 and 3 or 1
  send(MSG.GARDEN_CO_RESULT, {"int", 0, "byte", pot, "byte", action, "byte", double, "byte", 0,
                              "int", gained, "int", p.kind * 100 + gained, "byte", 0, "byte", 0,
                              "byte", 0})
end)
