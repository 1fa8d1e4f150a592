-- The house's media and information dialogs. params.case picks the flow:
--   player      the record player asks for the favourites (3019): songs 1, 2 and 77 (which the
--               client does not know) come back (3020), then a music key reply (2070) with one
--               key pair
--   decoration  the purchase of house effect 3002 (13052: section 1, wallpaper and effect ids)
--               goes through (13053 with the new look, 13070 for the house), and the client
--               asks for its record again (2000)
--   info        the information dialog asks for Host's house (2080): a villa with three plants
--               in pots 2, 4 and 6 and 589 harvests (2081); then for Host's record and the
--               partner's (2037 twice), answered with two records (2038)

local case = params.case or "player"
local MARK = 0xFFFFFF

local function record(w, name, male)
  w:int(0):string(name)
  w:byte(male):string(""):byte(0):string(""):int(0):byte(0)
  w:string(""):int(0):byte(0):byte(0):int(0)
  w:int(0):int(1000):int(200)
  w:int(0):byte(0):int(0):byte(0):byte(0)
  for _ = 1, 10 do w:int(3) end
  w:byte(0):byte(0):int(0):int(0):int(0):word(0)
  w:int(900002):int(900003):int(900004):int(900006)
  w:int(0)
  w:string("")
  w:byte(1):byte(1):byte(1)
  w:byte(0):string(""):string(""):string("")
  w:int(0)
  for _ = 1, 8 do w:word(0) end
  w:int(0):word(0):byte(0):byte(0)
  w:int(0):int(0):int(0):int(0)
  w:byte(0)
  w:int(-1)
  w:byte(0):int(0):int(0):byte(0):int(0)
  w:int(0):int(0):int(0):int(0)
  w:int(0)
end

if case == "player" then
  expect(MSG.ROOM_SONG_FAVOURITES_REQUEST, function(m) m:done() end)
  send(MSG.ROOM_SONG_FAVOURITES, {"int", 3, "int", 1 + MARK, "int", 2 + MARK, "int", 77 + MARK})
  send(MSG.REPLAY_NOTES, function(w)
    w:int(0):byte(1)
    for i = 1, 8 do w:byte(i) end
    for _ = 1, 512 do w:byte(0) end
  end)
elseif case == "decoration" then
  local buy = expect(MSG.HOUSE_STYLE_BUY)
  buy:dword("section 1", 0)
  buy:dword("wallpaper", 0)
  buy:dword("effect", 3002)
  buy:done()
  send(MSG.HOUSE_DECORATION_REPLY, {"int", 0, "byte", 2, "int", 2147483647, "int", 3002})
  send(MSG.HOUSE_DECORATION, {"byte", 2, "int", 2147483647, "int", 3002})
  expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
elseif case == "info" then
  local ask = expect(MSG.COHABIT_HOUSE_INFO_REQUEST)
  ask:string("nickname", "Host")
  ask:done()
  send(MSG.COHABIT_HOUSE_INFO, function(w)
    w:int(0):int(7)
    w:byte(2):string(gbk("爱的小屋")):string("2026-12-01"):byte(2):string("Mate")
    w:byte(0):int(65535)
    w:int(3)
    w:byte(2):byte(3):byte(2):int(420):byte(0):byte(0):byte(0):byte(1)
    w:byte(4):byte(1):byte(1):int(60):byte(1):byte(0):byte(0):byte(0)
    w:byte(6):byte(8):byte(3):int(800):byte(0):byte(0):byte(0):byte(0)
    w:int(589)
  end)
  local first = expect(MSG.PARTNER_RECORD_REQUEST)
  first:string("nickname", "Host")
  first:done()
  send(MSG.PLAYER_RECORD, function(w) record(w, "Host", 1) end)
  local second = expect(MSG.PARTNER_RECORD_REQUEST)
  second:string("nickname", "Mate")
  second:done()
  send(MSG.PLAYER_RECORD, function(w) record(w, "Mate", 0) end)
end
