-- The mall opens and, while its grid fills a page, the server announces catalogue pages twice
-- (5001, no fields); each notice starts the page's fill passes again, and the page still fills.

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.PET_STATE_REQUEST, MSG.ITEM_LIST_NEXT}) do
  on(id, skip_rest)
end

expect(MSG.SHOP_BALANCE_REQUEST, function(m) m:done() end)
expect(MSG.FLASH_SALE_POLL, function(m) m:done() end)
expect(MSG.BAG_BULLETIN_REQUEST, function(m) m:done() end)
expect(MSG.VOUCHER_COUNT_REQUEST, function(m) m:done() end)
send(MSG.CATALOGUE_OTHER)
send(MSG.CATALOGUE_OTHER)
