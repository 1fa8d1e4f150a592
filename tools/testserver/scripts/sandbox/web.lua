-- The web and ranking state. The ranking screen's nine rankings are served page by page: 137
-- Integrate rows and 500 rows in each other ranking, ten to a page (a page past the end comes
-- empty). The player's own places: 5th overall (9th before), 17th in Win (a row of the second
-- Win page carries the player's name), not ranked in Charm or Intimate, placed in the others.
-- The Integrate row total is answered, and a moment later (params.rank_invite_ms, default 2000;
-- 0: never) 阿星 invites the player to share a house (13002; the answer is the family part's).
local RANK_INVITE_MS = tonumber(params.rank_invite_ms) or 2000
local RANK_NAMES = {"阿星", "小美", "晴天", "流星", "花火", "小鱼", "阿杰", "云朵", "糖糖", "舞友"}
local RANK_INTEGRATE_ROWS, RANK_ROWS = 137, 500
-- Per kind: its page request and reply, and the player's own place (nil: not ranked).
local RANK_KINDS = {
  [0] = {MSG.RANK_INTEGRATE_PAGE, MSG.RANK_INTEGRATE_PAGE_ACK, 5},
  [1] = {MSG.RANK_LEVEL_PAGE, MSG.RANK_LEVEL_PAGE_ACK, 42},
  [2] = {MSG.RANK_ANGEL_PAGE, MSG.RANK_ANGEL_PAGE_ACK, 3},
  [3] = {MSG.RANK_WIN_PAGE, MSG.RANK_WIN_PAGE_ACK, 17},
  [4] = {MSG.RANK_CHARM_PAGE, MSG.RANK_CHARM_PAGE_ACK, nil},
  [5] = {MSG.RANK_ONLINE_PAGE, MSG.RANK_ONLINE_PAGE_ACK, 120},
  [6] = {MSG.RANK_FAMOUS_PAGE, MSG.RANK_FAMOUS_PAGE_ACK, 88},
  [7] = {MSG.RANK_ADMIRE_PAGE, MSG.RANK_ADMIRE_PAGE_ACK, 1},
  [8] = {MSG.RANK_INTIMATE_PAGE, MSG.RANK_INTIMATE_PAGE_ACK, nil},
}
-- Experience of the Level ranking's first rows: two super levels, then the five signs.
local RANK_TOP_EXPERIENCE = {55000000, 47000000, 44000000, 43000000, 42000000, 41000000, 40000000}

local function rank_name(kind, rank)
  if rank == RANK_KINDS[kind][3] then return PROFILE_NICKNAME end
  return gbk(RANK_NAMES[(rank - 1) % #RANK_NAMES + 1]) .. rank
end

-- A 17-byte name field, its zero included.
local function name17(name)
  name = name:sub(1, 16)
  return name .. string.rep("\0", 17 - #name)
end

local function rank_row(w, kind, rank)
  local name, head = rank_name(kind, rank), rank % 2
  if kind == 0 then
    w:bytes(name17(name)):byte(head):bytes("\0\0"):int(1)
    for i = 1, 7 do
      w:int((rank + i) % 9 == 0 and 0 or 5000 - rank * 30 + i * 7)
    end
    w:int(rank):int(rank == 5 and 9 or math.max(1, rank + (rank % 7) - 3))
  elseif kind == 1 then
    local experience = RANK_TOP_EXPERIENCE[rank] or math.max(0, 39000000 - rank * 75000)
    if name == PROFILE_NICKNAME then experience = PROFILE_EXPERIENCE end
    w:int(rank):bytes(name17(name)):byte(head):bytes("\0\0"):int(experience):int(1)
  elseif kind == 8 then
    w:int(rank):string(name):string(gbk(RANK_NAMES[rank % #RANK_NAMES + 1]))
    w:byte(head):int(1):int(math.max(0, 7600 - rank * 15))
  else
    local values = {[2] = 2000 - rank * 3, [3] = 3000 - rank * 5, [4] = 99500 - rank * 190,
                    [5] = 5000 - rank * 9, [6] = 730000 - rank * 1400, [7] = 900 - rank}
    w:int(rank):bytes(name17(name)):byte(head):bytes("\0\0"):int(1):int(values[kind])
    if kind == 2 or kind == 3 then w:int(values[kind] * 2) end
  end
end

for kind, wire in pairs(RANK_KINDS) do
  on(wire[1], function(m)
    local page = m:int("page")
    m:done()
    local total = kind == 0 and RANK_INTEGRATE_ROWS or RANK_ROWS
    local rows = math.max(0, math.min(10, total - page * 10))
    send(wire[2], function(w)
      if kind == 8 then w:int(rows) else w:byte(rows) end
      for i = 1, rows do rank_row(w, kind, page * 10 + i) end
    end)
  end)
end

on(MSG.RANK_OWN_PLACE_REQUEST, function(m)
  local kind = m:int("kind")
  m:done()
  local place = RANK_KINDS[kind] and RANK_KINDS[kind][3]
  send(MSG.RANK_OWN_PLACE, function(w)
    if place == nil then
      w:int(1)
    else
      w:int(0)
      rank_row(w, kind, place)
    end
  end)
end)

on(MSG.RANK_TOTAL_REQUEST, function(m)
  m:done()
  send(MSG.RANK_TOTAL, {"int", RANK_INTEGRATE_ROWS})
  if RANK_INVITE_MS > 0 then
    after(RANK_INVITE_MS, function()
      send(MSG.COHABIT_INVITE, {"string", gbk("阿星"), "byte", 2})
    end)
  end
end)
