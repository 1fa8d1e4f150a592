-- The beat-battle result screen: it reads no message of the server; this is what it sends. As
-- it opens: 4016 (shown, level passed), the key-press count (4076), then the money and boss
-- requests (2090, 2120). In the chocolate activity the client P0 (a woman, seat 0) gives P2 a
-- chocolate: 2114 with the item and the receiver and no count, which the server counts (2162)
-- as for the song's result screen; at the end of the phase 2115 goes once.

expect(MSG.PLAY_DANCE_END, function(m) m:byte("shown", 0) m:byte("level passed", 0) m:done() end)
expect(MSG.KEY_PRESS_COUNT, function(m) m:word("presses", 640) m:done() end)
expect(MSG.ACT_PROGRESS_REQUEST, function(m) m:done() end)
expect(MSG.ACT_PLAY_COUNT_REQUEST, function(m) m:done() end)

expect(MSG.GIFT_CHOCOLATE, function(m)
  m:dword("item", 202103) m:string("to", "P2") m:done()
end)
send(MSG.GIFT_COUNT, function(w) w:int(0):int(1) end)
expect(MSG.GIFT_CHOCOLATE_OVER, function(m) m:done() end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
