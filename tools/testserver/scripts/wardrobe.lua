-- The house wardrobe. It asks for the item list (7000 with 0); the list comes in two pages
-- (7001: a worn coat, an expired hair, a permanent one-piece, then a gift pack), the owned-item
-- list asking for the second by the last code read, and the wardrobe ends it with 7017. In turn:
-- the coat taken off (7002, answered by 7003, after which the list is asked for again); the
-- wardrobe space (7008 with 200, answered by 7009); the hair's renewal by its price option
-- (7010, answered by 7011; then 7000, 7017 and 2086); a renewal offer (5007 while a renewal is
-- pending) accepted for the item's position (7010, answered by 7011 for another item); a sale
-- offer (5007) accepted for the selected item's position (5004, answered by 5005).

local WARDROBE, GIFT_BOX = 0xFFFF, 0xFFFE
local COAT, HAIR, ONE_PIECE, PACK = 60002, 60001, 60150, 620000
local OPTION = tonumber(params.option or "1")

local function item(w, position, code, expired, validity, worn)
  w:word(position):int(code):word(0xFFFF):byte(expired):string(gbk(validity)):byte(0)
  w:string(gbk("衣" .. code)):word(1):byte(worn)
end

local function first_page()
  send(MSG.ITEM_LIST, function(w)
    w:int(3):byte(1)
    item(w, WARDROBE, COAT, 0, "30天", 1)
    item(w, WARDROBE, HAIR, 1, "0天", 0)
    item(w, WARDROBE, ONE_PIECE, 0, "永久", 0)
    w:byte(1)
  end)
end

local function last_page()
  send(MSG.ITEM_LIST, function(w)
    w:int(1):byte(0)
    item(w, GIFT_BOX, PACK, 0, "永久", 0)
    w:byte(0)
  end)
end

-- The two pages after a fresh list was asked for.
local function pages()
  first_page()
  expect(MSG.ITEM_LIST_NEXT, function(m) m:int("after", ONE_PIECE) m:done() end)
  last_page()
  expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
end

local function fresh_list()
  expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
end

fresh_list()
pages()

-- The coat taken off.
expect(MSG.ITEM_USE, function(m) m:int("code", COAT) m:done() end)
send(MSG.ITEM_USED, {"int", 0, "int", 0})
fresh_list()
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
pages()

-- Space.
expect(MSG.STORAGE_EXPAND, function(m) m:dword("kind", 200) m:done() end)
send(MSG.STORAGE_EXPANDED, {"int", 200, "int", 0, "int", 1000, "int", 36})

-- The hair renewed by its price option.
expect(MSG.ITEM_RENEW, function(m) m:dword("option", OPTION) m:done() end)
send(MSG.ITEM_RENEWED, {"int", 0, "int", 2, "int", HAIR})
fresh_list()
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)
pages()

-- The renewal stays pending until an offer comes: this one renews for the item's position,
-- and its result names another item, which only closes the renewal window.
send(MSG.ITEM_SALE_PRICE, {"int", 0, "string", gbk("发型"), "int", 0, "short", 30,
                           "byte", 1, "int", 500})
expect(MSG.ITEM_RENEW, function(m) m:word("position", WARDROBE) m:done() end)
send(MSG.ITEM_RENEWED, {"int", 0, "int", 0, "int", COAT})

-- Then an offer is a sale offer, accepted for the selected item's position.
send(MSG.ITEM_SALE_PRICE, {"int", 0, "string", gbk("星光长裙"), "int", 300, "short", 0,
                           "byte", 0, "int", 0})
expect(MSG.ITEM_SELL, function(m) m:word("position", WARDROBE) m:done() end)
send(MSG.ITEM_SOLD, {"word", WARDROBE, "int", 0})
sleep(300)
