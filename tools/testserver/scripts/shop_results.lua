-- What the mall's dialogs make of their results: every code of the purchase (5003), flash-sale
-- purchase (59001), gift (5009), bill (5017) and list purchase (5021) replies, one request each;
-- a purchase that succeeds with 15 fame and the bought item's code (5003: 5028, 63442, 2086,
-- then 7002 after Yes to wearing it, answered by 7003, seen with 5025); a flash-sale success
-- (59001: 2086 alone); a list success (5021: 2086); and a friend-pays list of three bills whose
-- second is refused, so no third comes.

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.SHOP_BALANCE_REQUEST, MSG.FLASH_SALE_POLL, MSG.BAG_BULLETIN_REQUEST,
                     MSG.VOUCHER_COUNT_REQUEST, MSG.PET_STATE_REQUEST, MSG.ITEM_LIST_NEXT}) do
  on(id, skip_rest)
end

local OPTION, PRODUCT, CODE = 11, 7002, 30002

local PURCHASE = {-1, -2, -3, -4, -5, -8, -9, -10, -11, -12, -13, -14, -16, -17, -19, -20, -21,
                  -22, -23, -24, -30, -31, -32, -33, -34, -35, -36, -37, -38, 7}
for _, code in ipairs(PURCHASE) do
  expect(MSG.SHOP_BUY, skip_rest)
  send(MSG.SHOP_BOUGHT, {"int", code})
end

local FLASH = {-1, -9, -16, -19, -102, -103, 7}
for _, code in ipairs(FLASH) do
  expect(MSG.FLASH_SALE_BUY, skip_rest)
  send(MSG.FLASH_SALE_BOUGHT, {"int", code})
end

local GIFT = {1, 4, -1, -3, -5, -6, -12, 99}
for _, code in ipairs(GIFT) do
  expect(MSG.SHOP_GIFT, skip_rest)
  send(MSG.SHOP_GIVEN, {"int", code})
end
expect(MSG.FLASH_SALE_GIFT, skip_rest)
send(MSG.FLASH_SALE_GIVEN, {"int", -102})

local BILL = {0, 1, -2, -1, -4, -5, -6, -7, 99}
for _, code in ipairs(BILL) do
  expect(MSG.SHOP_BILL, skip_rest)
  send(MSG.SHOP_BILLED, {"int", code})
end

local LIST = {-1, -2, -3, -4, -5, -8, -9, -13, -14, -17, -20}
for _, code in ipairs(LIST) do
  expect(MSG.BAG_BUY, skip_rest)
  send(MSG.BAG_BOUGHT, {"int", code})
end

-- The successes, whose refreshes are read in order from here.
on(MSG.SHOP_BALANCE_REQUEST, nil)
on(MSG.VOUCHER_COUNT_REQUEST, nil)
expect(MSG.SHOP_BUY, function(m)
  m:int("option", OPTION) m:byte("from the strip", 0) m:byte("voucher", 0) m:int("use H", 1)
  m:done()
end)
send(MSG.SHOP_BOUGHT, {"int", 0, "int", 15, "int", CODE})
expect(MSG.SHOP_BALANCE_REQUEST, function(m) m:done() end)
expect(MSG.VOUCHER_COUNT_REQUEST, function(m) m:done() end)
expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)
expect(MSG.ITEM_USE, function(m) m:int("code", CODE) m:done() end)
-- The item result's answer may come behind the next purchase.
local results_seen = 0
on(MSG.ITEM_USED_SEEN, function(m) m:done() results_seen = results_seen + 1 end)
send(MSG.ITEM_USED, {"int", 0, "int", 0})

expect(MSG.FLASH_SALE_BUY, function(m) m:int("product", PRODUCT) m:done() end)
send(MSG.FLASH_SALE_BOUGHT, {"int", 0, "int", 15})
expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)

expect(MSG.BAG_BUY, skip_rest)
send(MSG.BAG_BOUGHT, {"int", 0, "int", 15})
expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)

-- The friend-pays list: the next bill only after the last was accepted, none past a refusal.
for i, answer in ipairs({0, -7}) do
  expect(MSG.SHOP_BILL, function(m) m:string("payer", "") m:int("option", 20 + i) m:done() end)
  send(MSG.SHOP_BILLED, {"int", answer})
end
if results_seen ~= 1 then
  error("the item result was answered " .. results_seen .. " times")
end
