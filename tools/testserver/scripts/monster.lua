-- The monster-hunting manager's requests and replies, in the order the monster script test makes
-- them:
--   ball 1 equipped four times (3057): taken with 7 balls left, then refused -1, -2 and -3
--   taming monster 6 nine times (12307), the last with a name: taken, then 1 and -1 to -7
--   the book asked twice (12309): first monsters 1 and 2 seen, then monster 3 as well
--   a delay card (12311)

for _, code in ipairs({0, -1, -2, -3}) do
  expect(MSG.CATCH_BALL_CHOICE, function(m) m:dword("ball", 101033) m:done() end)
  if code == 0 then
    send(MSG.HUNT_UPDATE, {"int", 0, "int", 7})
  else
    send(MSG.HUNT_UPDATE, {"int", code})
  end
end

for i, code in ipairs({0, 1, -1, -2, -3, -4, -5, -6, -7}) do
  expect(MSG.MONSTER_TAME, function(m)
    m:byte("monster", 6)
    if i == 9 then m:string("name", gbk("小象")) end
    m:done()
  end)
  send(MSG.MONSTER_TAME_ACK, {"int", code})
end

local function book(seen)
  return function(w)
    for id = 1, 23 do w:short(id <= seen and 0 or -1) end
  end
end
expect(MSG.MONSTER_BOOK_REQUEST, function(m) m:done() end)
send(MSG.MONSTER_BOOK, book(2))
expect(MSG.MONSTER_BOOK_REQUEST, function(m) m:done() end)
send(MSG.MONSTER_BOOK, book(3))

send(MSG.MONSTER_DELAY_CARD, {})
