-- The alchemy dialog against the server. The client asks for its materials (2139) and is told
-- 12 friend badges, one stone of each kind (two low ones), an entry without a kind (255) and one
-- of a kind past the table. It then sends, in this order:
--   a synthesis (2136) of recipe 48 with one low stone: answered 0 with the long result
--   (progress 4), then the balance request (2086);
--   a synthesis of recipe 48 under the keep stone: answered 5, then unasked a success with the
--   short result and progress 255 (then 2086), 6, 10, 7 (no box) and 11;
--   a purchase (5002) of each of the five stones: answered 0 with the stone's code (then 2086);
--   a sixth purchase: answered -18, then every other refusal code of the shop in turn.

local BADGE, LOW, MIDDLE, HIGH, PERFECT, KEEP = 25, 20, 21, 22, 23, 24
local STONES = {101183, 101184, 101185, 101186, 101199}

expect(MSG.REFINE_INFO_REQUEST, function(m) m:done() end)
send(MSG.REFINE_INFO, {"byte", 3, "byte", 8,
  "byte", BADGE, "byte", 12, "byte", 255, "byte", 40, "byte", 40, "byte", 9,
  "byte", LOW, "byte", 2, "byte", MIDDLE, "byte", 1, "byte", HIGH, "byte", 1,
  "byte", PERFECT, "byte", 1, "byte", KEEP, "byte", 1})

local function synthesis(low, protection)
  expect(MSG.REFINE, function(m)
    m:dword("item", 1000203)
    m:byte("low", low) m:byte("middle", 0) m:byte("high", 0)
    m:byte("protection", protection) m:byte("multiplier", 0) m:byte("recipe", 48)
    m:done()
  end)
end

synthesis(1, 0)
send(MSG.REFINE_ACK, {"int", 0, "byte", 48, "byte", 1, "byte", 4})
expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)

synthesis(0, 2)
send(MSG.REFINE_ACK, {"int", 5, "byte", 48, "byte", 0, "byte", 5})
send(MSG.REFINE_ACK, {"int", 0, "byte", 48, "byte", 0, "byte", 255})
for _, result in ipairs({6, 10, 7, 11}) do
  send(MSG.REFINE_ACK, {"int", result, "byte", 48, "byte", 0, "byte", 5})
end
expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)

local function purchase(item)
  expect(MSG.SHOP_BUY, function(m)
    m:dword("item", item) m:byte("zero", 0) m:byte("zero", 0) m:dword("zero", 0)
    m:done()
  end)
end
for _, item in ipairs(STONES) do
  purchase(item)
  send(MSG.SHOP_BOUGHT, {"int", 0, "int", 7, "dword", item})
  expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)
end
purchase(STONES[5])
for _, code in ipairs({-18, -1, -2, -3, -4, -5, -8, -13, -14, -30, -31, -32, -33, -34, -35, -36,
                       -37, -99, -38}) do
  send(MSG.SHOP_BOUGHT, {"int", code})
end
