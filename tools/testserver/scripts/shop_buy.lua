-- The mall's buy and gift dialogs: a purchase paid with H coins first (5002), a bill a friend
-- pays (5016), a gift (5008), a flash-sale purchase (59000), a flash-sale gift (59006) and a
-- list purchase of what the try-on figure wears (5020), each answered with its success; then,
-- with the security password on, a purchase paid with M coins alone is held until the password
-- (2155) is accepted (2156 with 0) and arrives once. The bag's bulletin request (5023) is
-- answered with a 90 % discount from 100 M on.

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.SHOP_BALANCE_REQUEST, MSG.FLASH_SALE_POLL,
                     MSG.VOUCHER_COUNT_REQUEST, MSG.PET_STATE_REQUEST, MSG.ITEM_LIST_NEXT,
                     MSG.PURCHASE_REFRESH}) do
  on(id, skip_rest)
end
on(MSG.BAG_BULLETIN_REQUEST, function(m)
  m:done()
  send(MSG.BAG_BULLETIN, {"byte", 90, "int", 100, "string", gbk("本周九折")})
end)

local OPTION, PRODUCT = 11, 7002

expect(MSG.SHOP_BUY, function(m)
  m:int("option", OPTION) m:byte("from the strip", 0) m:byte("voucher", 0) m:int("use H", 1)
  m:done()
end)
send(MSG.SHOP_BOUGHT, {"int", 0, "int", 0})

expect(MSG.SHOP_BILL, function(m) m:string("payer", "ann") m:int("option", OPTION) m:done() end)
send(MSG.SHOP_BILLED, {"int", 0})

expect(MSG.SHOP_GIFT, function(m)
  m:string("to", "ann") m:string("title", "hi") m:string("message", "for you")
  m:int("option", OPTION) m:byte("end", 0)
  m:done()
end)
send(MSG.SHOP_GIVEN, {"int", 0, "int", 0})

expect(MSG.FLASH_SALE_BUY, function(m) m:int("product", PRODUCT) m:done() end)
send(MSG.FLASH_SALE_BOUGHT, {"int", 0, "int", 0})

expect(MSG.FLASH_SALE_GIFT, function(m)
  m:string("to", "ann") m:string("title", "hi") m:string("message", "for you")
  m:int("product", PRODUCT)
  m:done()
end)
send(MSG.FLASH_SALE_GIVEN, {"int", 0, "int", 0})

expect(MSG.BAG_BUY, function(m) m:int("count", 1) m:int("option", OPTION) m:done() end)
send(MSG.BAG_BOUGHT, {"int", 0, "int", 0})

expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account", "acct")
  m:string("digest", md5_hex("123456"))
  m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(MSG.SHOP_BUY, function(m)
  m:int("option", OPTION) m:byte("from the strip", 0) m:byte("voucher", 0) m:int("use H", 0)
  m:done()
end)
send(MSG.SHOP_BOUGHT, {"int", 0, "int", 0})
