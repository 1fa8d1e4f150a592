-- The mall with a pet: the pet discount is granted at 8.5 (5022: status 0, value 85), then
-- refused twice within six seconds (status 1), which shows one notice; the pet status request
-- (11018), due 300000 ms after the last, is answered (11019: satiety 30, mood 80).

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.ITEM_LIST_NEXT, MSG.SHOP_BALANCE_REQUEST, MSG.FLASH_SALE_POLL,
                     MSG.BAG_BULLETIN_REQUEST, MSG.VOUCHER_COUNT_REQUEST}) do
  on(id, skip_rest)
end

send(MSG.PET_DISCOUNT, {"byte", 0, "int", 85})
send(MSG.PET_DISCOUNT, {"byte", 1, "int", 85})
send(MSG.PET_DISCOUNT, {"byte", 1, "int", 85})
expect(MSG.PET_STATE_REQUEST, function(m) m:done() end)
send(MSG.PET_STATE, {"byte", 0, "int", 0, "short", 30, "short", 80, "short", 0})
