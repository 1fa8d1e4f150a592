-- The cup game after a partner song: the pick of cup 1 (4115) is answered with 5000 G coins
-- (4116); the room master's report (4119) and the captain's answer (4117, stop) come in; the
-- server then sends the client to the server selection (1010).

expect(MSG.CUP_PICK, function(m) m:byte("result byte", 1) m:done() end)
send(MSG.CUP_PRIZE, {"int", 3, "int", 5000})
expect(MSG.PARTNER_UNDECIDED, function(m) m:done() end)
expect(MSG.PARTNER_CONTINUE, function(m) m:int("go on", 0) m:done() end)
send(MSG.SERVER_MOVED)
