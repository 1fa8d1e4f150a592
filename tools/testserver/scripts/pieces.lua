-- The puzzle-piece dialog, every request checked byte by byte and every reply it reads, in the
-- order the task chains' script test makes them (opened as the carnival hub's code 7 opens it).
-- The paid requests come behind the security password (2155/2156) and are held by the client
-- until it is accepted:
--   the task (62003/62004): task 11 finished, four taken today, the six prices 10 .. 60; then the
--   pieces (62001/62002: all seven of puzzle 1, piece 1 five times, and one of puzzle 2), the
--   player's record (2000/2001) and the transform prices (62017/62018)
--   the task handed in (62007/62008) and the pieces again; the offered task changed (62011,
--   refused 1, then 62012); the fifth task accepted (62005, refused 1, then 62006) and
--   abandoned (62009/62010); the sixth accepted at the first price (62005 behind the password)
--   piece 1 turned into an element (62015/62016: an unknown code, a refusal, then 101162)
--   piece 1 turned into a random piece (62019 255/62020: a refusal, then piece 3 of puzzle 2)
--   puzzle 1 exchanged (62021/62022: a refusal, then done), the record and the pieces again
--   the first title worn (4092/4093)

local function password()
  expect(MSG.SECURITY_PASSWORD, function(m) m:string("account") m:string("digest") m:done() end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
end
local function ints(...)
  local body = {}
  for _, v in ipairs({...}) do body[#body + 1] = "int" body[#body + 1] = v end
  return body
end
local function none(id)
  expect(id, function(m) m:done() end)
end
-- Raw codes carry a tens digit that is not part of the piece's key.
local function pieces(extra)
  send(MSG.PIECES, function(w)
    local list = {{100011, 5}}
    for n = 2, 7 do list[#list + 1] = {100000 + 10 * n + n, 1} end
    list[#list + 1] = {200011, 1}
    for _, e in ipairs(extra or {}) do list[#list + 1] = e end
    w:int(0):dword(#list)
    for _, e in ipairs(list) do w:dword(e[1]):dword(0):dword(e[2]) end
  end)
end

none(MSG.PIECE_TASK_REQUEST)
send(MSG.PIECE_TASK, ints(0, 11, 2, 3, 4, 10, 20, 30, 40, 50, 60))
none(MSG.PIECES_REQUEST)
none(MSG.PLAYER_INFO_REQUEST)
none(MSG.PIECE_PRICES_REQUEST)
pieces()
send(MSG.PLAYER_INFO, {})
send(MSG.PIECE_PRICES, ints(0, 101, 102, 103, 104, 105, 106, 107))

none(MSG.PIECE_TASK_SUBMIT)
send(MSG.PIECE_TASK_SUBMIT_ACK, ints(0, 12, 0, 0))
none(MSG.PIECES_REQUEST)
pieces()

password()
none(MSG.PIECE_TASK_CHANGE)
send(MSG.PIECE_TASK_CHANGE_ACK, ints(1))
send(MSG.PIECE_TASK_CHANGE_ACK, ints(0, 13, 0, 0))

none(MSG.PIECE_TASK_ACCEPT)
send(MSG.PIECE_TASK_ACCEPT_ACK, ints(1))
send(MSG.PIECE_TASK_ACCEPT_ACK, ints(0))
none(MSG.PIECE_TASK_ABANDON)
send(MSG.PIECE_TASK_ABANDON_ACK, ints(0, 13, 0, 0))
password()
none(MSG.PIECE_TASK_ACCEPT)
send(MSG.PIECE_TASK_ACCEPT_ACK, ints(0))

expect(MSG.PIECE_TO_ELEMENT, function(m) m:int("raw piece", 100011) m:done() end)
send(MSG.PIECE_TO_ELEMENT_ACK, ints(0, 999999))
send(MSG.PIECE_TO_ELEMENT_ACK, ints(1))
send(MSG.PIECE_TO_ELEMENT_ACK, ints(0, 101162))
none(MSG.PIECES_REQUEST)
pieces()

password()
expect(MSG.PIECE_TRANSFORM, function(m)
  m:int("raw piece", 100011) m:int("target", 255)
  m:done()
end)
send(MSG.PIECE_TRANSFORM_ACK, ints(1))
send(MSG.PIECE_TRANSFORM_ACK, ints(0, 200033))
none(MSG.PIECES_REQUEST)
pieces({{200033, 1}})

expect(MSG.PUZZLE_EXCHANGE, function(m) m:int("puzzle", 1000) m:done() end)
send(MSG.PUZZLE_EXCHANGE_ACK, ints(1))
send(MSG.PUZZLE_EXCHANGE_ACK, ints(0))
none(MSG.PLAYER_INFO_REQUEST)
none(MSG.PIECES_REQUEST)
send(MSG.PLAYER_INFO, {})
pieces({{200033, 1}})

expect(MSG.TITLE_CHOOSE, function(m) m:int("kind", 100054) m:int("title", 1) m:done() end)
send(MSG.OWN_TITLE, {})
