-- The ranking screen's nine rankings, page by page, over three visits of the web state.
-- Visit 1 (Integrate total 137): page 0 with ten rows and the own place 5th (9th before);
-- LastPage asks for page 9, RightPage for page 13 (seven rows). Each other tab then asks for its
-- own place and its page 0: Level and Admire have three rows, Online none, the others ten; the
-- own places alternate ranked and not. Each tab clicked again asks only for its own place
-- (the page is kept), answered the other way, the Integrate tab last; its row menu sends a
-- friend request (2033) for the second row's player. Visit 2 (total 140): LastPage asks for
-- page 10. Visit 3 (total 30): RightPage asks for page 2 and nothing asks for a page below 0.
-- Names are "k<kind>r<rank>".

local REQUESTS = {
  [0] = {MSG.RANK_INTEGRATE_PAGE, MSG.RANK_INTEGRATE_PAGE_ACK},
  [1] = {MSG.RANK_LEVEL_PAGE, MSG.RANK_LEVEL_PAGE_ACK},
  [2] = {MSG.RANK_ANGEL_PAGE, MSG.RANK_ANGEL_PAGE_ACK},
  [3] = {MSG.RANK_WIN_PAGE, MSG.RANK_WIN_PAGE_ACK},
  [4] = {MSG.RANK_CHARM_PAGE, MSG.RANK_CHARM_PAGE_ACK},
  [5] = {MSG.RANK_ONLINE_PAGE, MSG.RANK_ONLINE_PAGE_ACK},
  [6] = {MSG.RANK_FAMOUS_PAGE, MSG.RANK_FAMOUS_PAGE_ACK},
  [7] = {MSG.RANK_ADMIRE_PAGE, MSG.RANK_ADMIRE_PAGE_ACK},
  [8] = {MSG.RANK_INTIMATE_PAGE, MSG.RANK_INTIMATE_PAGE_ACK},
}
local FIRST_PAGE_ROWS = {[1] = 3, [5] = 0, [7] = 3}

local function name17(name)
  return name .. string.rep("\0", 17 - #name)
end

local function row(w, kind, rank, previous)
  local name = "k" .. kind .. "r" .. rank
  if kind == 0 then
    w:bytes(name17(name)):byte(1):bytes("\0\0"):int(1)
    for i = 1, 7 do w:int(i == 3 and 0 or rank * 10 + i) end
    w:int(rank):int(previous or rank)
  elseif kind == 1 then
    w:int(rank):bytes(name17(name)):byte(0):bytes("\0\0"):int(rank * 100):int(1)
  elseif kind == 8 then
    w:int(rank):string(name):string("partner"):byte(1):int(1):int(rank * 30)
  else
    w:int(rank):bytes(name17(name)):byte(rank % 2):bytes("\0\0"):int(1):int(rank * 15)
    if kind == 2 or kind == 3 then w:int(rank) end
  end
end

local function page(kind, index, rows)
  expect(REQUESTS[kind][1], function(m) m:int("page", index) m:done() end)
  send(REQUESTS[kind][2], function(w)
    if kind == 8 then w:int(rows) else w:byte(rows) end
    for i = 1, rows do row(w, kind, index * 10 + i) end
  end)
end

local function own_place(kind, place, previous)
  expect(MSG.RANK_OWN_PLACE_REQUEST, function(m) m:int("kind", kind) m:done() end)
  send(MSG.RANK_OWN_PLACE, function(w)
    if place == nil then
      w:int(1)
    else
      w:int(0)
      row(w, kind, place, previous)
    end
  end)
end

local function visit(total, ranked)
  page(0, 0, 10)
  own_place(0, ranked and 5 or nil, 9)
  expect(MSG.RANK_TOTAL_REQUEST, function(m) m:done() end)
  send(MSG.RANK_TOTAL, {"int", total})
end

-- Visit 1.
visit(137, true)
page(0, 9, 10)
page(0, 13, 7)
for kind = 1, 8 do
  own_place(kind, kind % 2 == 1 and kind + 1 or nil)
  page(kind, 0, FIRST_PAGE_ROWS[kind] or 10)
end
for kind = 1, 8 do
  own_place(kind, kind % 2 == 0 and 17 or nil)
end
own_place(0, nil)
expect(MSG.FRIEND_ADD, function(m) m:string("name", "k0r2") m:done() end)

-- Visit 2.
visit(140, false)
page(0, 10, 10)

-- Visit 3.
visit(30, true)
page(0, 2, 10)
