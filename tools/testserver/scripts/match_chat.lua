-- Chat while dancing in a match, the client named "me": a plain line goes to the room (3011), a
-- whisper to its player (2017, mode 0). The friend list comes twice (2032: "ann" offline,
-- "bob" online); with the friends' list shown a line goes to the player's own name first and
-- then once to the friend online (2017, mode 1).

expect(MSG.CHAT_ROOM, function(m) m:string("text", "hello") m:done() end)
expect(MSG.WHISPER, function(m)
  m:string("target", "amy") m:string("text", "hi") m:byte("mode", 0) m:done()
end)
for _ = 1, 2 do
  send(MSG.FRIEND_LIST, function(w)
    w:int(0):int(2)
    for _, name in ipairs({"ann", "bob"}) do w:string(name):byte(0):byte(0):int(0) end
  end)
end
send(10000)
expect(10001, function(m) m:done() end)
for _, name in ipairs({"me", "bob"}) do
  expect(MSG.WHISPER, function(m)
    m:string("target", name) m:string("text", "hey") m:byte("mode", 1) m:done()
  end)
end
send(10000)
expect(10001, function(m) m:done() end)
