-- The player's own house (state 15). Its entry asks for the mail with the own-mail byte (6000
-- {1}, answered by sandbox/notices.lua), for the record and its items (2000, sandbox/player.lua),
-- for the function items (7017, sandbox/items.lua) and for the garden with place 1 (13041,
-- sandbox/garden.lua). The shared house asks for its mail the same way but for its garden with
-- place 0, and the hall asks with place 1 after a mail list of its own (byte 0): so a garden
-- asked with place 1 after a house's mail list is the own house's, and the first one is its
-- entry. The own house then gets, besides the garden's ripe apple tree:
--   - the wings put on (7001, a page that keeps the list: a special item, so the figure stands
--     as a winged one does),
--   - in the function items (while in a house): the two interaction cards the house counts,
--     three partner items (one equipped) and two more hunting items (one worn; the bag wears
--     the first card),
--   - `house_items` later (default 2500; 0: none), as in the shared house, a gift pack shown over
--     the head (14006),
--   - `invite_ms` later (default 40000; 0: none), 阿明's invitation into the diamond room (2058),
--     whose Yes the rooms answer (sandbox/rooms.lua).

local INVITE_MS = tonumber(params.invite_ms) or 40000
local PACK_MS = tonumber(params.house_items) or 2500
local WINGS = 21023
local PACK = 101314

local in_house = false  -- the last mail list asked for was a house's
local entered = false   -- the own house's entry has been answered since

-- The functions the other parts call.

-- A mail list asked for with its byte: 1 a house's, 0 any other screen's. The mail dialog asks
-- without one and changes nothing.
function own_house_mail_asked(own)
  in_house = own
  entered = false
end

-- The garden asked for with place 1: whether the own house asks (else the hall does). The first
-- time after the house's mail list the rest of the entry comes with it.
function own_house_asks_garden()
  if not in_house then return false end
  if not entered then
    entered = true
    own_house_entered()
  end
  return true
end

-- What the function items (7018) hold besides the bag while the player is in a house: slot
-- kind, code, count, name, worn.
local HOUSE_ITEMS = {
  {126, 101291, 3, "就是欺负你", 0},
  {127, 101292, 2, "你最漂亮", 0},
  {48, 100922, 1, "伙伴光环", 1},
  {48, 100925, 1, "伙伴翅膀", 0},
  {48, 100930, 1, "伙伴头饰", 0},
  {50, 101024, 1, "捕虫网", 0},
  {51, 101029, 1, "额外攻击卡", 1},
}
function own_house_function_items()
  return in_house and HOUSE_ITEMS or {}
end

function own_house_entered()
  -- The wings, worn from the wardrobe (position 0xFFFF).
  send(MSG.ITEM_LIST, function(w)
    w:int(1):byte(0)
    w:word(0xFFFF):int(WINGS):short(-1):byte(0):string(gbk("永久")):byte(1)
    w:string(gbk("天使之翼")):word(1):byte(1)
    w:byte(0)
  end)
  local function later(ms, fn)
    if ms > 0 then
      after(ms, function()
        if in_house then fn() end
      end)
    end
  end
  later(PACK_MS, function() send(MSG.ITEM_SHOW, {"byte", 0, "byte", 1, "int", PACK}) end)
  later(INVITE_MS, function()
    send(MSG.ROOM_INVITE, {"string", gbk("阿明"), "byte", 3, "byte", 0})
  end)
end
