-- The sandbox's alchemy. The player holds what two recipes need (蘑菇滴滴: six friend badges
-- twice over; 炼金手杖: copper, gold powder and angel thread) and stones of every kind. The
-- materials (2139) are kept here; a synthesis (2136) succeeds and fails in turn and counts down
-- as the client does. Stones bought (5002 with a stone's code) add one each until the fifth,
-- which is refused with -18; any other purchase is the shop's.

local REFINE_BADGE, REFINE_COPPER, REFINE_GOLD, REFINE_THREAD = 25, 8, 17, 16
local REFINE_STONE_CODES = {[101183] = 20, [101184] = 21, [101185] = 22, [101186] = 23,
                            [101199] = 24}
local REFINE_NEEDS = {[48] = {{REFINE_BADGE, 6}},
                      [41] = {{REFINE_COPPER, 1}, {REFINE_GOLD, 20}, {REFINE_THREAD, 20}}}

local refine = {
  held = {[REFINE_BADGE] = 12, [REFINE_COPPER] = 2, [REFINE_GOLD] = 40, [REFINE_THREAD] = 40,
          [0] = 12, [3] = 4, [11] = 6, [18] = 2,
          [20] = 3, [21] = 2, [22] = 2, [23] = 1, [24] = 1},
  progress = 2,
  next_success = true,
  stones_bought = 0,
}

local function refine_less(kind, n)
  refine.held[kind] = math.max(0, (refine.held[kind] or 0) - n)
end

on(MSG.REFINE_INFO_REQUEST, function(m)
  m:done()
  send(MSG.REFINE_INFO, function(w)
    local count = 0
    for _ in pairs(refine.held) do count = count + 1 end
    w:byte(refine.progress):byte(count)
    for kind, n in pairs(refine.held) do w:byte(kind):byte(n) end
  end)
end)

on(MSG.REFINE, function(m)
  m:dword("item")
  local low, middle, high = m:byte("low"), m:byte("middle"), m:byte("high")
  local protection, k, recipe = m:byte("protection"), m:byte("multiplier"), m:byte("recipe")
  m:done()
  local success = refine.next_success
  refine.next_success = not success
  if success or protection ~= 1 then
    refine_less(20, low) refine_less(21, middle) refine_less(22, high)
  end
  if protection == 1 then refine_less(23, 1) elseif protection == 2 then refine_less(24, 1) end
  if success or protection ~= 2 then
    for _, need in ipairs(REFINE_NEEDS[recipe] or {}) do refine_less(need[1], need[2] * (k + 1)) end
  end
  if success then refine.progress = math.min(49, refine.progress + 1) end
  send(MSG.REFINE_ACK, {"int", success and 0 or 5, "byte", recipe, "byte", success and 1 or 0,
                        "byte", refine.progress})
end)

-- The shop's purchases come here first (shop.lua): a stone is the alchemy's to answer, within
-- the day's limit and paid by `pay` (the purchase's result code).
function alchemy_stone_purchase(id, pay)
  local kind = REFINE_STONE_CODES[id]
  if kind == nil then
    return false
  end
  if refine.stones_bought + 1 >= 5 then
    refine.stones_bought = refine.stones_bought + 1
    send(MSG.SHOP_BOUGHT, {"int", -18})
    return true
  end
  local result = pay()
  if result == 0 then
    refine.stones_bought = refine.stones_bought + 1
    refine.held[kind] = (refine.held[kind] or 0) + 1
  end
  answer_payment(MSG.SHOP_BOUGHT, result, {"int", 0, "int", 15, "int", id})
  return true
end
