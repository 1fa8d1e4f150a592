-- The result screen after a song: the song's results (4018) in each form the room gives them,
-- and what the screen sends as it opens (4016, 2090, 2120) and as it fills the player's own
-- row (4076, the key-press count). The client is P0 in seat 0 of six seats P0..P5. In order:
-- results that come before the screen has run (a solo song), six rows in teams, a pet room, a
-- degree room, a certification, lover mode (4042), the stage match's choice (4056), the
-- angel-badge challenge's leave (3005), the partner challenge's question (4119, 4117), the
-- red envelopes (2106, 2107, 2162) and roses (57024 behind the security password, 57025) of the
-- festive activities, and
-- results without rows; 1010 and 4118 end screens.

-- An entry's head: seat, PERFECT COOL BAD MISS, highest combo, score, place, two 16-bit values.
local function head(w, seat, perfect, miss, combo, score, place)
  w:byte(seat):dword(perfect):dword(0):dword(0):dword(miss):dword(combo):dword(score)
  w:byte(place):word(0):short(0)
end

-- The rest of an entry of a plain room: experience, money, level-up, spare, show-task, the
-- online-time notice turned off, online minutes, lucky number, bonus C, award, the unused
-- byte, then what the degree room adds, then the activity byte.
local function plain_tail(w, exp, degree)
  w:dword(exp):dword(300):byte(0):dword(0):byte(0)
  w:byte(1):dword(0):dword(0):dword(0):byte(0)
  if degree then w:int(degree) end
  w:byte(0):byte(255)
end

local function trailer(w) w:dword(0):byte(0):byte(0) end

-- What the screen sends as it opens; the match channels ask for no money or boss.
local function shown(third, match)
  expect(MSG.PLAY_DANCE_END, function(m)
    m:byte("shown", 0) m:byte("level passed", 1)
    if third then m:byte("third byte", third) end
    m:done()
  end)
  if match then return end
  expect(MSG.ACT_PROGRESS_REQUEST, function(m) m:done() end)
  expect(MSG.ACT_PLAY_COUNT_REQUEST, function(m) m:done() end)
end

local function key_presses()
  expect(MSG.KEY_PRESS_COUNT, function(m) m:word("presses", 640) m:done() end)
end

-- Early: the results are there before the screen, which takes them once it has run.
send(MSG.PLAY_RESULTS, function(w)
  w:int(1)
  head(w, 0, 62, 2, 52, 123456, 1)
  plain_tail(w, 120)
  trailer(w)
end)
shown(96)
key_presses()
send(MSG.SERVER_MOVED)

-- A screen that opens before its results: what it sends as it opens, the results (`count`
-- entries written by `entries`; a certification's entry has no trailer), its own row's key
-- presses, and its end: a message that ends it, or what the player's choice sends.
local function screen(opts, count, entries, ending)
  shown(opts.third, opts.match)
  send(MSG.PLAY_RESULTS, function(w)
    w:int(count)
    entries(w)
    if opts.lover then
      w:dword(0):byte(0)  -- lover mode has no last byte
    elseif not opts.certification then
      trailer(w)
    end
  end)
  if opts.winners then opts.winners() end
  key_presses()
  if type(ending) == "function" then ending() else send(ending) end
end

-- The player's own solo entry of a plain room.
local function solo(w)
  head(w, 0, 30, 0, 30, 5000, 1)
  plain_tail(w, 120)
end

-- Six rows in teams: seats 0, 2, 4 against 1, 3, 5; the second team holds place 1.
screen({third = 96}, 6, function(w)
  local places = {4, 1, 5, 2, 6, 3}
  for seat = 0, 5 do
    head(w, seat, 10 * (seat + 1), 1, 5, 1000 - places[seat + 1], places[seat + 1])
    plain_tail(w, 50)
  end
end, MSG.MATCH_LOBBY_RETURN)

-- A pet room: the pet's figures replace the player's experience, and no bonus C or activity.
screen({third = 3}, 1, function(w)
  head(w, 0, 30, 0, 30, 5000, 1)
  w:dword(33):dword(80):byte(0):dword(4):dword(9):byte(12)
  w:byte(1):dword(0):dword(0):byte(0):byte(0)
end, MSG.SERVER_MOVED)

-- A degree room: the player's total of 15 at degree level 1 loses 10 and keeps the level's 20.
screen({}, 1, function(w)
  head(w, 0, 30, 0, 30, 5000, 1)
  plain_tail(w, 120, -10)
end, MSG.SERVER_MOVED)

-- A certification, passed: one entry of its own form and nothing after it.
screen({certification = true}, 1, function(w)
  w:byte(0):byte(1)
  w:dword(40):dword(1):dword(0):dword(3):dword(40):dword(7000):byte(1)
  w:word(0):short(4):dword(90):dword(50):byte(0):dword(0):byte(0)
end, MSG.SERVER_MOVED)

-- Lover mode: two seats, the player wins; the winners (4042) come as the results are read.
screen({lover = true, winners = function()
  expect(MSG.LOVER_WINNERS, function(m)
    m:byte("seat 0", 254)
    for seat = 1, 5 do m:byte("seat " .. seat, 255) end
    m:done()
  end)
end}, 2, function(w)
  for seat = 0, 1 do
    head(w, seat, 20, 0, 20, 4000 - seat, seat + 1)
    w:dword(60):dword(300):byte(0):dword(0):byte(0)
    w:byte(1):dword(0):dword(0):dword(0):byte(0)
    w:byte(0):byte(255)
  end
end, MSG.SERVER_MOVED)

-- The stage match: the player lets the ten seconds run out, which stops (4056 with 0).
screen({third = 96, match = true}, 1, solo, function()
  expect(MSG.STAGE_DECISION, function(m) m:byte("go on", 0) m:done() end)
end)

-- The angel-badge challenge: OK leaves the room (3005).
screen({}, 1, solo, function()
  expect(MSG.ROOM_LEAVE, function(m) m:done() end)
end)

-- The partner challenge with nobody placed: the player is the team's decider and the room's
-- master, so the screen tells the server (4119) and the player's answer goes on (4117 with 1).
screen({third = 96}, 1, function(w)
  head(w, 0, 30, 0, 30, 5000, 255)
  plain_tail(w, 0)
end, function()
  expect(MSG.PARTNER_UNDECIDED, function(m) m:done() end)
  expect(MSG.PARTNER_CONTINUE, function(m) m:dword("go on", 1) m:done() end)
  send(MSG.SERVER_MOVED)
end)

-- The gift screens' rows: the player first, P1 second.
local function gift_rows(w)
  head(w, 0, 30, 0, 30, 5000, 1)
  plain_tail(w, 120)
  head(w, 1, 20, 0, 20, 4000, 2)
  plain_tail(w, 120)
end

-- Red envelopes: the player gives a small one to P1 (2106); the server's answer is ignored
-- (2107) and a refusal of the gift count (2162 with 2) shows in the message box.
screen({third = 96}, 2, gift_rows, function()
  expect(MSG.GIFT_ENVELOPE, function(m) m:dword("item", 100965) m:string("to", "P1") m:done() end)
  send(MSG.GIFT_ENVELOPE_ANSWER)
  send(MSG.GIFT_COUNT, function(w) w:int(2) end)
  send(MSG.SERVER_MOVED)
end)

-- Roses at the free price: one to P1 (57024 with the byte 50); a rose is paid for, so it waits
-- for the player's security password ("secret", 2155 answered by 2156 with 0), then goes; the
-- server takes it (57025).
screen({third = 96}, 2, gift_rows, function()
  expect(MSG.SECURITY_PASSWORD, function(m)
    m:string("account", "acct")
    m:string("digest", md5_hex("secret"))
    m:done()
  end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
  expect(MSG.GIFT_ROSE, function(m) m:string("to", "P1") m:byte("free", 50) m:done() end)
  send(MSG.GIFT_ROSE_ANSWER, function(w) w:int(0) end)
  send(MSG.SERVER_MOVED)
end)

-- No rows: nothing to reveal, no own row; only the server ends this screen.
shown(96)
send(MSG.PLAY_RESULTS, function(w) w:int(0) trailer(w) end)
send(MSG.SERVER_MOVED)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
