-- The catalogue exchange. The client sends its cached stamp (5012); the server answers with
-- its own (5013) and whether the client must download. A download pages the items (5014 with
-- the last record id, answered by 5015) and then the sets (5010 with the page, answered by
-- 5011).
--
-- params: mode     "download" (default), "equal" or "nodownload"
--         stamp    the stamp the client must send (default 0)
--         server   the server's stamp (default 900)

local MODE = params.mode or "download"
local CLIENT_STAMP = tonumber(params.stamp) or 0
local SERVER_STAMP = tonumber(params.server) or 900

local function record(w, id, code, currency, price, name)
  w:int(id):byte(1):int(code):byte(currency):int(price):string(name)
  w:short(-1):short(-1):word(1):byte(100)
end

expect(MSG.CATALOGUE_STAMP_CHECK, function(m) m:int("stamp", CLIENT_STAMP) m:done() end)

if MODE == "equal" then
  send(MSG.CATALOGUE_STAMP, {"int", CLIENT_STAMP, "int", 0, "int", 1, "int", 0})
elseif MODE == "nodownload" then
  send(MSG.CATALOGUE_STAMP, {"int", SERVER_STAMP, "int", 0, "int", 0, "int", 0})
else
  send(MSG.CATALOGUE_STAMP, {"int", SERVER_STAMP, "int", 0, "int", 1, "int", 0})
  expect(MSG.CATALOGUE_PAGE_REQUEST, function(m) m:int("cursor", 0) m:done() end)
  send(MSG.CATALOGUE_PAGE, function(w)
    w:int(2):byte(1)
    record(w, 11, 2201, 0, 500, gbk("最新") .. "%" .. gbk("夹克"))
    record(w, 12, 2201, 0, 300, gbk("夹克"))
  end)
  expect(MSG.CATALOGUE_PAGE_REQUEST, function(m) m:int("cursor", 12) m:done() end)
  send(MSG.CATALOGUE_PAGE, function(w)
    w:int(2):byte(0)
    record(w, 13, 1201, 1, 80, gbk("时尚") .. "@" .. gbk("连衣裙"))
    record(w, 14, 645001, 0, 2000, gbk("套装"))
  end)
  expect(MSG.CATALOGUE_SETS_REQUEST, function(m) m:int("page", 0) m:done() end)
  send(MSG.CATALOGUE_SETS, function(w)
    w:int(0):int(1):byte(1)
    w:int(645001)
    for _, code in ipairs({2201, 1201, 0, 0, 0, 0}) do
      w:int(code):short(-1):short(-1)
    end
  end)
  expect(MSG.CATALOGUE_SETS_REQUEST, function(m) m:int("page", 1) m:done() end)
  send(MSG.CATALOGUE_SETS, {"int", 1, "int", 0, "byte", 0})
end

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
