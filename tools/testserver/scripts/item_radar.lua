-- The inventory's veviv radar: four searches, each answered by its result (2051) and followed
-- by the client's requests for its profile (2000) and its item lists (7017). Bob is found on
-- the first server's first channel, Ann is offline, Nobody is not found, and the last search
-- finds the radar used up.

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)

local SEARCHES = {
  {"Bob", {"int", 0, "int", 0, "int", 0}},
  {"Ann", {"int", 1}},
  {"Nobody", {"int", 2}},
  {"Bob", {"int", 3}},
}
for _, search in ipairs(SEARCHES) do
  local name, result = search[1], search[2]
  expect(MSG.RADAR_SEARCH, function(m) m:string("nickname", name) m:done() end)
  send(MSG.RADAR_RESULT, function(w)
    w:string(name)
    for i = 2, #result, 2 do
      w:int(result[i])
    end
  end)
  expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
  expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
end
