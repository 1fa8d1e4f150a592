-- The mall's way back to the hall through the information menu's "婚礼堂" entry (Formal_Pop2):
-- the item list from its start (7000 {0}) follows.

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.SHOP_BALANCE_REQUEST, MSG.FLASH_SALE_POLL, MSG.BAG_BULLETIN_REQUEST,
                     MSG.VOUCHER_COUNT_REQUEST, MSG.PET_STATE_REQUEST}) do
  on(id, skip_rest)
end

expect(MSG.ITEM_LIST_NEXT, function(m) m:int("start", 0) m:done() end)
