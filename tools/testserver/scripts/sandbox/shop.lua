-- The sandbox's mall: the moneys and the H-coin balance it asks for as it opens (5028: 2087
-- and 5029), the voucher count (63442: 63443, two vouchers) and the flash sale, which is over
-- for the day (59004: 59005, phase 8). The bag's bulletin (5023) is the hall's, the item list
-- (7000) the player's. The pet discount is granted at 8.5 as the mall opens (5022), and the
-- pet's status (11018, from any screen) is hungry and glad: satiety 30, mood 80 (11019).

on(MSG.SHOP_BALANCE_REQUEST, function(m)
  m:done()
  send(MSG.MONEY, {"int", 0, "int", 120, "int", 8800, "int", 35})
  send(MSG.SHOP_BALANCE, {"int", 0, "int", 60})
  send(MSG.PET_DISCOUNT, {"byte", 0, "int", 85})
end)

on(MSG.PET_STATE_REQUEST, function(m)
  m:done()
  send(MSG.PET_STATE, {"byte", 0, "int", 0, "short", 30, "short", 80, "short", 0})
end)

on(MSG.VOUCHER_COUNT_REQUEST, function(m)
  m:done()
  send(MSG.VOUCHER_COUNT, {"int", 0, "byte", 2})
end)

on(MSG.FLASH_SALE_POLL, function(m)
  m:done()
  send(MSG.FLASH_SALE_STATE, {"int", 0, "byte", 8})
end)

-- The buy and gift dialogs' requests, each answered with its success once the client has sent
-- it (behind the security password, when the sandbox has one): a purchase (5002: 5003) and a
-- flash-sale purchase (59000: 59001) with 15 fame and the bought item's code for the question
-- whether to wear it, a list (5020: 5021) and a gift (5008: 5009, 59006: 59007) with 15 fame.
-- A bill (5016: 5017) is accepted when 小白 is to pay it, else the name is wrong. Wearing the
-- bought item (7002) succeeds (7003, no records); the refreshes (2086, 5025) need no answer.
-- Nothing is kept: the moneys stay as they are.
local FAME = 15

local function code_of(id)
  for _, it in ipairs(CATALOGUE.items) do
    if it.id == id then
      return it.code
    end
  end
  return 0
end

local function bought(reply)
  return function(m)
    local id = m:int("option")
    m:bytes(m:left())
    m:done()
    send(reply, {"int", 0, "int", FAME, "int", code_of(id)})
  end
end

local function succeed(reply)
  return function(m)
    m:bytes(m:left())
    m:done()
    send(reply, {"int", 0, "int", FAME})
  end
end

on(MSG.SHOP_BUY, bought(MSG.SHOP_BOUGHT))
on(MSG.FLASH_SALE_BUY, bought(MSG.FLASH_SALE_BOUGHT))
on(MSG.BAG_BUY, succeed(MSG.BAG_BOUGHT))
on(MSG.SHOP_GIFT, succeed(MSG.SHOP_GIVEN))
on(MSG.FLASH_SALE_GIFT, succeed(MSG.FLASH_SALE_GIVEN))

on(MSG.SHOP_BILL, function(m)
  local payer = m:string("payer")
  m:bytes(m:left())
  m:done()
  send(MSG.SHOP_BILLED, {"int", payer == gbk("小白") and 0 or 1})
end)

on(MSG.ITEM_USE, function(m)
  m:int("code")
  m:done()
  send(MSG.ITEM_USED, {"int", 0, "int", 0})
end)

for _, id in ipairs({MSG.PURCHASE_REFRESH, MSG.ITEM_USED_SEEN}) do
  on(id, function(m) m:done() end)
end
