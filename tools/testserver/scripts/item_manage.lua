-- Managing the inventory's items. The bag (7018) holds a tool, the trade-in card 101035, the
-- lucky-bag card 100970 and the third growth fruit 202095; the player has a security password.
-- In turn: item space bought after OK and the password (2155, then 7008 with 400 and the
-- profile request 2000, answered by 7009); the tool deleted after the password (7019, answered
-- by 7020, after which the lists are asked for again); the tool's sale price (5007) and the sale
-- of its slot (5004, answered by 5005); the trade-in card's clothes (7000, then a page 7001) and
-- the conversion of the M-coin piece after Yes (4121, answered by 4122, then 7017); the second
-- lucky bag (2112, prize 2113, then 7017); the fruit's use (7002, answered by 7003) and its draw
-- (13096, answered by 13097).

local PASSWORD = params.password or "secret"

local function item(w, slot, code, currency, validity, name)
  w:word(slot):int(code):word(1):byte(0):string(gbk(validity)):byte(currency)
  w:string(gbk(name)):word(1):byte(0)
end

local function password()
  expect(MSG.SECURITY_PASSWORD, function(m)
    m:string("account", "acct")
    m:string("digest", md5_hex(PASSWORD))
    m:done()
  end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
end

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
send(MSG.ITEM_LIST_APPEND, function(w)
  w:int(0):byte(0):int(4)
  item(w, 101, 100729, 0, "永久", "信纸")
  item(w, 102, 101035, 0, "永久", "以旧换新卡")
  item(w, 103, 100970, 0, "永久", "福袋兑换卡")
  item(w, 104, 202095, 0, "永久", "成长果实")
end)

-- Item space: nothing before the password, then both requests.
password()
expect(MSG.STORAGE_EXPAND, function(m) m:int("kind", 400) m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
send(MSG.STORAGE_EXPANDED, {"int", 400, "int", 0, "int", 1000, "int", 48})

-- Deletion of the tool.
password()
expect(MSG.ITEM_DELETE, function(m) m:int("code", 100729) m:done() end)
send(MSG.ITEM_DISCARDED, {"byte", 0})
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)

-- The sale of the tool's slot.
send(MSG.ITEM_SALE_PRICE, {"int", 0, "string", gbk("信纸"), "int", 300})
expect(MSG.ITEM_SELL, function(m) m:word("slot", 101) m:done() end)
send(MSG.ITEM_SOLD, {"word", 101, "int", 0})

-- The trade-in: the clothes, then the M-coin piece after Yes.
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
send(MSG.ITEM_LIST, function(w)
  w:int(2):byte(1)
  item(w, 0xFFFF, 1101, 0, "永久", "清爽短发")
  item(w, 0xFFFF, 1201, 1, "30天", "轻盈连衣裙")
  w:byte(0)
end)
expect(MSG.CLOTHES_TRADE_IN, function(m) m:int("code", 1201) m:done() end)
send(MSG.CLOTHES_TRADED_IN, {"int", 0})
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)

-- The second lucky bag.
expect(MSG.LUCKY_BAG_EXCHANGE, function(m) m:byte("bag", 1) m:done() end)
send(MSG.LUCKY_BAG_PRIZE, {"int", 0, "int", 100966})
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)

-- The growth fruit: used, then drawn.
expect(MSG.ITEM_USE, function(m) m:int("code", 202095) m:done() end)
send(MSG.ITEM_USED, {"int", 0, "int", 0})
expect(MSG.GROW_LOTTERY_DRAW, function(m) m:int("fruit", 202095) m:done() end)
send(MSG.GROW_LOTTERY_RESULT, {"int", 0, "int", 1})
