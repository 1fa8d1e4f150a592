-- The sandbox's result screen: its festive gifts, the gift reveal that follows them, the
-- friendship entries, the partner challenge's question and a lover song's winners. The results
-- themselves answer the song's last report (sandbox/play.lua).
--
-- The festive activity is the client's own setting (its settings' festive_kind); the sandbox
-- learns it from the phase-over message the client sends: 2108 red envelopes (1), 2115
-- chocolates and roses (2), 57017 priced roses (3). The sample players seated beside the player
-- give gifts after the results; the phase-over message brings every gift of the screen as gift
-- records (2111, kinds 1 and 3) or as who chose whom (57018, kind 2), which stage a reveal.
local REVEAL_FIRST  = {[1] = 100965, [2] = 202102, [3] = 202102}  -- small envelope, rose
local REVEAL_SECOND = {[1] = 100966, [2] = 202103, [3] = 202103}  -- fat envelope, chocolate
local song_gifts = {}  -- {first, code, from, to} of this result screen

-- `code` when the client named the item, else the first or second kind of the activity.
local function gift(first, from, to, code)
  song_gifts[#song_gifts + 1] = {first = first, code = code, from = from, to = to}
end

-- After every result (4018): the sample players seated with the player are its friends, closer
-- the further they sit (58002); each gives the player a gift, and the second also gives the
-- first one, should the client's screen have a gift phase.
function after_results()
  local seated = {}
  for _, seat in ipairs(current_room and current_room.seats or {}) do
    if seat[2] ~= PROFILE_NICKNAME then seated[#seated + 1] = seat[2] end
  end
  send(MSG.FRIENDSHIPS, function(w)
    w:dword(#seated)
    for i, name in ipairs(seated) do
      if i <= 5 then w:string(name):byte(i) end
    end
  end)
  song_gifts = {}
  for i, name in ipairs(seated) do gift(i % 2 == 1, name, PROFILE_NICKNAME) end
  if #seated >= 2 then gift(false, seated[2], seated[1]) end
end

-- The phase is over: every gift of the screen goes out at once.
local function reveal_gifts(kind, what)
  log(what)
  if kind == 2 then
    send(MSG.GIFT_CHOICES, function(w)
      w:dword(#song_gifts)
      for _, g in ipairs(song_gifts) do w:string(g.from):string(g.to) end
    end)
  else
    send(MSG.GIFT_RECORDS, function(w)
      w:dword(#song_gifts)
      for _, g in ipairs(song_gifts) do
        local code = g.code or (g.first and REVEAL_FIRST[kind] or REVEAL_SECOND[kind])
        w:dword(code):string(g.from):string(g.to):byte(1)
      end
    end)
  end
  log(string.format("%d gifts revealed", #song_gifts))
  song_gifts = {}
end

-- The result screen's festive gifts: every gift is taken (the chocolate count answered from a
-- stock of ten) and kept for the reveal; the partner challenge's question is logged.
local sandbox_gifts = 10
on(MSG.GIFT_ENVELOPE, function(m)
  local item, to = m:dword("item"), m:string("to")
  m:done()
  log(string.format("red envelope %d to %s", item, to))
  gift(item == 100965, PROFILE_NICKNAME, to, item)
  send(MSG.GIFT_ENVELOPE_ANSWER)
end)
on(MSG.GIFT_CHOCOLATE, function(m)
  local item, to, count = m:dword("item"), m:string("to"), m:dword("count")
  m:done()
  log(string.format("chocolate %d x%d to %s", item, count, to))
  gift(false, PROFILE_NICKNAME, to)
  sandbox_gifts = math.max(sandbox_gifts - count, 0)
  send(MSG.GIFT_COUNT, {"int", 0, "int", sandbox_gifts})
end)
on(MSG.GIFT_ROSE, function(m)
  -- The price that follows the name differs by the room's price kind: only the name is read.
  local to = m:string("to")
  log("rose to " .. to)
  gift(true, PROFILE_NICKNAME, to)
  send(MSG.GIFT_ROSE_ANSWER, {"int", 0})
end)
for id, over in pairs({[MSG.GIFT_ENVELOPE_OVER] = {1, "red envelopes over"},
                       [MSG.GIFT_CHOCOLATE_OVER] = {2, "chocolates over"},
                       [MSG.GIFT_ROSE_OVER] = {3, "roses over"}}) do
  on(id, function(m) m:done() reveal_gifts(over[1], over[2]) end)
end
-- A lover song's results are read with its winners (4042): a byte a seat, 254 for a winner.
on(MSG.LOVER_WINNERS, function(m)
  local seats = {}
  for seat = 0, 5 do seats[#seats + 1] = m:byte("seat " .. seat) == 254 and "won" or "-" end
  m:done()
  log("lover winners: " .. table.concat(seats, " "))
end)
