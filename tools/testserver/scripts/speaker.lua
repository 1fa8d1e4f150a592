-- The loudspeaker and banner dialog. Opened from the chat (2153 {1}), it learns the prices and
-- counts (2154 kind 1: 100 M, the small loudspeaker at 10 with 2 owned, the large at 30, the
-- green pen at 5 with 1 owned); two lines in the green pen go out (2045) and each is echoed
-- (2046), which lowers the dialog's count to 0. The banner tab (2153 {2}, 2031) brings the banner
-- data (2154 kind 2). A spring banner waits behind 99 others (2160 0, 99) and is refused for want
-- of money (2161 -2); next the queue is full (2160 0, 100) and nothing goes; then the queue is
-- free (2160 1): a banner goes at once and the queue refuses it (2161 1); the last goes and is
-- sent (2161 0), which the dialog follows with a refresh (2153 {2}).

local FRIEND = gbk("小白")
local TEXT = gbk("新年快乐")
local GREEN_PEN = 100072

expect(MSG.BANNER_OPENED, function(m) m:int("kind", 1) m:done() end)
send(MSG.LOUDSPEAKER_INFO, function(w)
  w:int(0):byte(1):int(100)
  w:int(10):int(2):int(30):int(0)
  w:int(5):int(1):int(6):int(0):int(7):int(0):int(8):int(0)
end)
for _ = 1, 2 do
  expect(MSG.SMALL_LOUDSPEAKER, function(m)
    m:int("pen", GREEN_PEN)
    m:string("line", "hi")
    m:int("one", 1)
    m:done()
  end)
  send(MSG.SMALL_LOUDSPEAKER_LINE, {"int", 0, "string", "Me", "int", GREEN_PEN, "string", "hi",
                                    "byte", 0})
end

expect(MSG.BANNER_OPENED, function(m) m:int("kind", 2) m:done() end)
expect(MSG.FRIEND_LIST_REQUEST, function(m) m:done() end)
send(MSG.LOUDSPEAKER_INFO, function(w)
  w:int(0):byte(2):int(100)
  w:int(0):int(1):int(0):int(0)
  w:int(20):int(25):int(30):int(35)
end)

local function banner()
  expect(MSG.BANNER_REQUEST, function(m)
    m:int("banner", 100887)
    m:string("recipient", FRIEND)
    m:string("text", TEXT)
    m:byte("end", 1)
    m:done()
  end)
end

expect(MSG.BANNER_QUEUE_REQUEST, function(m) m:done() end)
send(MSG.BANNER_QUEUE_POSITION, {"int", 0, "int", 99})
banner()
send(MSG.BANNER_SENT, {"int", -2})

expect(MSG.BANNER_QUEUE_REQUEST, function(m) m:done() end)
send(MSG.BANNER_QUEUE_POSITION, {"int", 0, "int", 100})

expect(MSG.BANNER_QUEUE_REQUEST, function(m) m:done() end)
send(MSG.BANNER_QUEUE_POSITION, {"int", 1})
banner()
send(MSG.BANNER_SENT, {"int", 1})

expect(MSG.BANNER_QUEUE_REQUEST, function(m) m:done() end)
send(MSG.BANNER_QUEUE_POSITION, {"int", 1})
banner()
send(MSG.BANNER_SENT, {"int", 0})
expect(MSG.BANNER_OPENED, function(m) m:int("kind", 2) m:done() end)
