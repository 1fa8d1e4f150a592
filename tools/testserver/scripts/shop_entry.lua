-- The mall opens: its balance request (5028), its flash-sale poll (59004), the bag's bulletin
-- (5023) and the voucher count (63442) arrive in that order; the server then sends the
-- player's record (2001) and what the player wears (5026): a pate (kind 59) and a woman's coat
-- (kind 102) of the test's dress table.

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.PET_STATE_REQUEST, MSG.ITEM_LIST_NEXT}) do
  on(id, skip_rest)
end

expect(MSG.SHOP_BALANCE_REQUEST, function(m) m:done() end)
expect(MSG.FLASH_SALE_POLL, function(m) m:done() end)
expect(MSG.BAG_BULLETIN_REQUEST, function(m) m:done() end)
expect(MSG.VOUCHER_COUNT_REQUEST, function(m) m:done() end)
send(MSG.PLAYER_INFO)
send(MSG.SHOP_WORN_ITEMS, {"int", 2, "int", 30001, "int", 30002})
