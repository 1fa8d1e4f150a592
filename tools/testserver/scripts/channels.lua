-- The channel list (1003): server 2 starts at channel 3, server 0 has two channels, server 9
-- is unknown; the wait box is closed first.

send(MSG.CHANNEL_LIST, function(w)
  w:int(4):byte(0)
  w:short(2):word(3):string(gbk("三频道")):int(10):int(20):int(30):int(0)
  w:short(0):word(0):string("one"):int(1):int(2):int(3):int(0)
  w:short(0):word(1):string("two"):int(1):int(2):int(3):int(0)
  w:short(9):word(0):string("far"):int(0):int(0):int(0):int(0)
  w:string(gbk("北区"))
end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
