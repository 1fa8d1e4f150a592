-- The sandbox's mall: the moneys with the gold leaves and the H-coin balance it asks for as it
-- opens and after a purchase (5028: 2087 and 5029), the voucher count (63442: 63443) and the
-- flash sale. The bag's bulletin (5023) is the hall's, the item list (7000) the player's. The
-- pet discount is granted at 8.5 as the mall opens (5022) until a purchase has used it; the
-- next balance request hears, once, that it was used within 24 hours, and later ones nothing.
-- The pet's status (11018, from any screen) is hungry and glad: satiety 30, mood 80 (11019).
--
-- The flash sale (not with params.flash_sale = "0", which keeps it over for the day) cycles
-- from the session's first poll: 90 s (params.flash_wait_s) waiting for the start, 180 s
-- selling the catalogue's product 50, a women's dress the sample player may buy (a piece goes
-- to other buyers every 4 s from params.flash_stock, 50; the player's own purchases and gifts
-- take theirs, two a sale at most), 60 s with no sale, and again; every poll (59004) and every
-- phase the client has seen change (59002) is answered with the phase (59005) and the sale
-- (59003). The mall's news (not with params.mall_news = "0"):
-- three seconds after the mall first opens a coupon of 1.5 (5027) is offered, and twenty
-- seconds after, a sample player applies to be the player's couple (6501; the hall's handler
-- takes the answer).
local MALL_NEWS = params.mall_news ~= "0"
local FLASH_SALE = params.flash_sale ~= "0"
local FLASH_WAIT_S = tonumber(params.flash_wait_s) or 90
local FLASH_SELL_S, FLASH_OVER_S = 180, 60
local FLASH_PRODUCT, FLASH_NEXT = 50, 49
local FLASH_TOTAL = tonumber(params.flash_stock) or 50
local FLASH_CAN_BUY, FLASH_PRICE = 2, 480
local FLASH_NEXT_LEFT, FLASH_NEXT_COUNT, FLASH_NEXT_PRICE = 30, 1, 120
local SOLD_OUT, OVER_THE_LIMIT = -102, -103
local flash_start = nil
-- The player's pieces of a sale, by the sale's number.
local flash_taken = {}

local FAME = 15
local NOT_ENOUGH_MONEY, NO_SUCH_OFFER, G_GIFT, NO_VOUCHERS = -3, -1, -6, -21
local PURSES = {[0] = "g", [1] = "m", [4] = "p", [6] = "leaves"}
local VOUCHER_VALUES = {[1] = 500, [2] = 1000}
local PET_DISCOUNT, PET_DISCOUNT_USED = 85, 1
local shop = {pet_discount_used = false, pet_discount_told = false, vouchers = 2}

-- The phase, the seconds to its end, the pieces left and the sale's number.
local function flash_now()
  if not FLASH_SALE then
    return 8, 0, 0, 0
  end
  flash_start = flash_start or clock()
  local cycle = FLASH_WAIT_S + FLASH_SELL_S + FLASH_OVER_S
  local elapsed = math.floor(((clock() - flash_start) % 4294967296) / 1000)
  local t, sale = elapsed % cycle, math.floor(elapsed / cycle)
  if t < FLASH_WAIT_S then
    return 3, FLASH_WAIT_S - t, FLASH_TOTAL, sale
  end
  if t < FLASH_WAIT_S + FLASH_SELL_S then
    local sold = math.floor((t - FLASH_WAIT_S) / 4) + (flash_taken[sale] or 0)
    return 7, FLASH_WAIT_S + FLASH_SELL_S - t, math.max(FLASH_TOTAL - sold, 0), sale
  end
  return 8, 0, 0, sale
end

local function send_flash()
  local phase, left, pieces = flash_now()
  if phase > 7 then
    send(MSG.FLASH_SALE_STATE, {"int", 0, "byte", phase})
    send(MSG.FLASH_SALE_INFO, {"int", 0, "byte", phase})
    return
  end
  if phase == 7 then
    send(MSG.FLASH_SALE_STATE, {"int", 0, "byte", 7, "int", left, "dword", FLASH_PRODUCT,
                                "dword", pieces})
  else
    send(MSG.FLASH_SALE_STATE, {"int", 0, "byte", phase, "int", left})
  end
  send(MSG.FLASH_SALE_INFO, {"int", 0, "byte", phase, "dword", FLASH_PRODUCT, "dword", pieces,
                             "dword", FLASH_CAN_BUY, "dword", FLASH_TOTAL, "dword", FLASH_PRICE,
                             "dword", FLASH_NEXT, "dword", FLASH_NEXT_LEFT,
                             "dword", FLASH_NEXT_COUNT, "dword", FLASH_NEXT_PRICE})
end

local mall_news_sent = false
on(MSG.SHOP_BALANCE_REQUEST, function(m)
  m:done()
  send_money(true)
  send(MSG.SHOP_BALANCE, {"int", 0, "int", PLAYER_MONEY.h})
  -- The discount while it stands; once used, that it is, once: the mall's notice says it.
  if not shop.pet_discount_used then
    send(MSG.PET_DISCOUNT, {"byte", 0, "int", PET_DISCOUNT})
  elseif not shop.pet_discount_told then
    shop.pet_discount_told = true
    send(MSG.PET_DISCOUNT, {"byte", PET_DISCOUNT_USED, "int", PET_DISCOUNT})
  end
  pace_unasked_in("mall")  -- sandbox.lua
  if MALL_NEWS and not mall_news_sent then
    mall_news_sent = true
    unasked(function() send(MSG.COUPON_OFFER, {"byte", 15}) end)
    after(20000, function()
      unasked(function()
        send(MSG.COUPLE_APPLY_ASK, {"byte", 0, "int", 1, "string", gbk("小月"), "byte", 2,
                                    "string", gbk("逛街的时候想到了你，做我的情侣好吗？")})
      end)
    end)
  end
end)

-- The carried 小白 stays at her level 1; she is hungry and glad.
on(MSG.PET_STATE_REQUEST, function(m)
  m:done()
  send(MSG.PET_STATE, {"byte", 1, "int", 0, "short", 30, "short", 80, "short", 0})
end)

on(MSG.VOUCHER_COUNT_REQUEST, function(m)
  m:done()
  send(MSG.VOUCHER_COUNT, {"int", 0, "byte", shop.vouchers})
end)

on(MSG.FLASH_SALE_POLL, function(m)
  m:done()
  send_flash()
end)
on(MSG.FLASH_SALE_PHASE_SEEN, function(m)
  m:done()
  send_flash()
end)

-- The buy and gift dialogs' requests, each paid from the player's purse (PLAYER_MONEY) in the
-- currency of the offer the catalogue lists under its option id, once the client has sent it
-- (behind the security password, when the sandbox has one), at the price the dialog showed: a
-- purchase (5002: 5003) and a flash-sale purchase (59000: 59001, at the sale's price) with 15
-- fame and the bought item's code for the question whether to wear it, a list (5020: 5021, all
-- or nothing) and a gift (5008: 5009, 59006: 59007) with 15 fame. A purse short of the price
-- refuses with -3, which every dialog shows as not enough money, and takes nothing; an option
-- the catalogue does not list is refused with -1, a gift or bill of a G-priced offer with -6.
-- Each payment is followed by the moneys (2087), as they now are. A bill (5016: 5017) is
-- accepted when 小白 is to pay it, else the name is wrong. Wearing the bought item (7002)
-- succeeds (7003, no records); the refreshes (2086, 5025) need no answer.
--
-- The prices, as the dialogs work them out for the sample player (no discount card, no upgrade
-- discount, level 11, 小白 at her side): while it stands, the pet's discount (5022: 85, so 8.5)
-- takes 15 % off an M-priced look (clothes, hair, faces) bought for oneself and off a package
-- given, cut toward zero, and is then used up. Props, pets and their goods, outfits and the
-- packages bought, other gifts, and whatever is priced in G, points or gold leaves keep their
-- price. A voucher (1: 500 M, 2: 1000 M, which takes two of the player's count; too few: -21)
-- pays its value of the full price and gives no change. A list reaching the bag's threshold
-- (hall.lua's 5024: 1000 M) is paid at the bag's percent (90), row by row. The coupon the mall offers
-- changes no price the dialogs show.
local function offer_of(id)
  for _, it in ipairs(CATALOGUE.items) do
    if it.id == id then
      return it
    end
  end
  return nil
end

-- What the client makes of an item code: a pet or a pet's good, a prop, an outfit or a package
-- (both sold as packs), else a look.
local function kind_of(code)
  if (code >= 1000000 and code < 1010000) or (code >= 1030000 and code < 1050000) or
     (code >= 1051000 and code < 1054000) or (code >= 1090000 and code < 1100000) then
    return "pet"
  end
  if (code >= 100000 and code < 1000000) or (code >= 1120000 and code < 1130000) then
    if code < 300000 or code >= 1120000 then
      return "prop"
    end
    return code < 600000 and "outfit" or "package"
  end
  return "look"
end

-- An offer's price, at the pet's discount while it stands when it is of `kind`; and whether it
-- took the discount.
local function bought_price(offer, kind)
  if not shop.pet_discount_used and offer.currency == 1 and kind_of(offer.code) == kind then
    return math.floor(offer.price * PET_DISCOUNT / 100), true
  end
  return offer.price, false
end

-- The costs of the offers by purse, each at `price_of` (offer); nil when an offer is not in the
-- catalogue.
local function costs_of(ids, price_of)
  local costs = {}
  for _, id in ipairs(ids) do
    local offer = offer_of(id)
    local purse = offer and PURSES[offer.currency]
    if purse == nil then
      return nil
    end
    costs[purse] = (costs[purse] or 0) + math.max(price_of(offer), 0)
  end
  return costs
end

-- Takes the costs out of the purse when every one is there, H coins first for the M price when
-- the player chose them; else takes nothing. The result code for the reply.
local function pay(costs, use_h)
  if costs == nil then
    return NO_SUCH_OFFER
  end
  local money = PLAYER_MONEY
  local h = use_h and math.min(money.h, costs.m or 0) or 0
  for purse, amount in pairs(costs) do
    if amount > money[purse] + (purse == "m" and h or 0) then
      return NOT_ENOUGH_MONEY
    end
  end
  for purse, amount in pairs(costs) do
    money[purse] = money[purse] - amount + (purse == "m" and h or 0)
  end
  money.h = money.h - h
  return 0
end

local function listed_price(offer)
  return offer.price
end

-- Answers a payment and logs it, with the M coins it leaves: "mall buy 32: 0, 2745 M".
local function answer(reply, what, id, result, fields)
  log(string.format("mall %s %d: %d, %d M", what, id, result, PLAYER_MONEY.m))
  answer_payment(reply, result, fields)
end

-- 5002: the option, the recommendation and voucher bytes, then, without a voucher, whether H
-- coins pay, and for a pet its partner's name.
on(MSG.SHOP_BUY, function(m)
  local id = m:int("option")
  m:byte("from recommendation")
  local voucher = m:byte("voucher")
  local use_h = m:left() >= 4 and m:int("H coins") == 1
  m:bytes(m:left())
  m:done()
  local offer = offer_of(id)
  local discounted = false
  local costs = costs_of({id}, function(it)
    if VOUCHER_VALUES[voucher] then
      return it.price - VOUCHER_VALUES[voucher]
    end
    local price
    price, discounted = bought_price(it, "look")
    return price
  end)
  if VOUCHER_VALUES[voucher] and costs and shop.vouchers < voucher then
    answer(MSG.SHOP_BOUGHT, "buy", id, NO_VOUCHERS)
    return
  end
  if alchemy_stone_purchase and
     alchemy_stone_purchase(id, function() return pay(costs, use_h) end) then
    return
  end
  local result = pay(costs, use_h)
  if result == 0 and VOUCHER_VALUES[voucher] then
    shop.vouchers = shop.vouchers - voucher
  end
  if result == 0 and discounted then
    shop.pet_discount_used = true
  end
  answer(MSG.SHOP_BOUGHT, "buy", id, result,
         {"int", 0, "int", FAME, "int", offer and offer.code or 0})
end)

on(MSG.BAG_BUY, function(m)
  local ids = {}
  for i = 1, m:int("count") do
    ids[i] = m:int("option")
  end
  m:done()
  local costs = costs_of(ids, listed_price)
  if costs and (costs.m or 0) >= BAG_THRESHOLD then
    costs = costs_of(ids, function(it) return math.floor(it.price * BAG_PERCENT / 100) end)
  end
  answer(MSG.BAG_BOUGHT, "list", #ids, pay(costs), {"int", 0, "int", FAME})
end)

-- A gift names its recipient, title and words before what it gives; what is sold for G coins
-- cannot be given. `paid` (id) pays it and answers the result code.
local function given(reply, what, paid)
  return function(m)
    m:string("recipient")
    m:string("title")
    m:string("words")
    local id = m:int("option")
    m:bytes(m:left())
    m:done()
    local offer = offer_of(id)
    local result = offer and offer.currency == 0 and G_GIFT or paid(id)
    answer(reply, what, id, result, {"int", 0, "int", FAME})
  end
end

on(MSG.SHOP_GIFT, given(MSG.SHOP_GIVEN, "gift", function(id)
  local discounted = false
  local result = pay(costs_of({id}, function(it)
    local price
    price, discounted = bought_price(it, "package")
    return price
  end))
  if result == 0 and discounted then
    shop.pet_discount_used = true
  end
  return result
end))

-- A flash sale's product goes at the sale's price while it sells and pieces are left, two to a
-- player a sale, given or bought.
local function flash_paid(id)
  local phase, _, pieces, sale = flash_now()
  if id ~= FLASH_PRODUCT or phase ~= 7 or pieces <= 0 then
    return SOLD_OUT
  end
  if (flash_taken[sale] or 0) >= FLASH_CAN_BUY then
    return OVER_THE_LIMIT
  end
  local result = pay(costs_of({id}, function() return FLASH_PRICE end))
  if result == 0 then
    flash_taken[sale] = (flash_taken[sale] or 0) + 1
  end
  return result
end

on(MSG.FLASH_SALE_BUY, function(m)
  local id = m:int("product")
  m:done()
  answer(MSG.FLASH_SALE_BOUGHT, "flash buy", id, flash_paid(id),
                 {"int", 0, "int", FAME, "int", offer_of(id) and offer_of(id).code or 0})
end)
on(MSG.FLASH_SALE_GIFT, given(MSG.FLASH_SALE_GIVEN, "flash gift", flash_paid))

on(MSG.SHOP_BILL, function(m)
  local payer = m:string("payer")
  local offer = offer_of(m:int("option"))
  m:bytes(m:left())
  m:done()
  if offer and offer.currency == 0 then
    send(MSG.SHOP_BILLED, {"int", G_GIFT})
    return
  end
  send(MSG.SHOP_BILLED, {"int", payer == gbk("小白") and 0 or 1})
end)


for _, id in ipairs({MSG.PURCHASE_REFRESH, MSG.ITEM_USED_SEEN}) do
  on(id, function(m) m:done() end)
end
