-- The mall's flash sale through its phases: a wait of one second (59005, sent as -1) as the mall
-- opens, which the client acknowledges (59002), and the sale's state (59003); the countdown
-- runs out, so the client asks (59004) and the sale begins with a minute to go and four pieces
-- left; then it ends (phase 8). Each phase change is acknowledged once. With the sale over, the
-- client still polls every 15 s.

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.SHOP_BALANCE_REQUEST, MSG.BAG_BULLETIN_REQUEST, MSG.VOUCHER_COUNT_REQUEST,
                     MSG.PET_STATE_REQUEST}) do
  on(id, skip_rest)
end

local PRODUCT, NEXT = 100, 101
local SELLING = {"int", 0, "byte", 7, "int", 60, "dword", PRODUCT, "dword", 4}
local OVER = {"int", 0, "byte", 8}

expect(MSG.FLASH_SALE_POLL, function(m) m:done() end)
send(MSG.FLASH_SALE_STATE, {"int", 0, "byte", 3, "int", -1})
expect(MSG.FLASH_SALE_PHASE_SEEN, function(m) m:done() end)
send(MSG.FLASH_SALE_INFO, {"int", 0, "byte", 3, "dword", PRODUCT, "dword", 6, "dword", 2,
                           "dword", 10, "dword", 80, "dword", NEXT, "dword", 5, "dword", 3,
                           "dword", 40})

-- Past 0 the client asks once a second until the phase changes.
expect(MSG.FLASH_SALE_POLL, function(m) m:done() end)
on(MSG.FLASH_SALE_POLL, function(m) m:done() send(MSG.FLASH_SALE_STATE, SELLING) end)
send(MSG.FLASH_SALE_STATE, SELLING)
expect(MSG.FLASH_SALE_PHASE_SEEN, function(m) m:done() end)

on(MSG.FLASH_SALE_POLL, nil)
send(MSG.FLASH_SALE_STATE, OVER)
expect(MSG.FLASH_SALE_PHASE_SEEN, function(m) m:done() end)
expect(MSG.FLASH_SALE_POLL, {timeout = 20000}, function(m) m:done() end)
on(MSG.FLASH_SALE_POLL, function(m) m:done() send(MSG.FLASH_SALE_STATE, OVER) end)
send(MSG.FLASH_SALE_STATE, OVER)
