-- The mall's star section buys an item for a star: the client asks first and sends nothing on
-- No or a closed box; on Yes the request waits for the security password (2155, answered with
-- 0), then 63019 {star name, product id} arrives once and 63020 answers it: bought, for the
-- star "Ann", product 1.

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.ITEM_LIST_NEXT, MSG.SHOP_BALANCE_REQUEST, MSG.FLASH_SALE_POLL,
                     MSG.BAG_BULLETIN_REQUEST, MSG.VOUCHER_COUNT_REQUEST, MSG.PET_STATE_REQUEST}) do
  on(id, skip_rest)
end

expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account", "acct")
  m:string("digest", md5_hex("secret"))
  m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(MSG.STAR_ITEM_BUY, function(m)
  m:string("star", "Ann")
  m:dword("product", 1)
  m:done()
end)
send(MSG.STAR_ITEM_BUY_RESULT, function(w)
  w:int(0):string("Ann"):int(1):int(1):int(1):int(30)
end)
