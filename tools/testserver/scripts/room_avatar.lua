-- Room avatar: the lines the local player submits in its bubble. In the room on a mount, every
-- line first names its mount word (12 for none); then interaction, prop and dance-keyword
-- requests, and the line itself as room chat; in the house, house chat.

expect(MSG.MOUNT_WORD, function(m) m:int("pet", 77) m:byte("word", 12) m:done() end)
expect(MSG.CHAT_ROOM, function(m) m:string("text", "hello") m:done() end)
expect(MSG.MOUNT_WORD, function(m) m:int("pet", 77) m:byte("word", 5) m:done() end)
expect(MSG.INTERACTION, function(m) m:byte("kind", 1) m:done() end)
expect(MSG.CHAT_ROOM, function(m) m:string("text", gbk("抱")) m:done() end)
-- Without the mount, within 8000 ms of the interaction's start: no second interaction.
expect(MSG.CHAT_ROOM, function(m) m:string("text", gbk("抱抱")) m:done() end)
-- The mirror in hand: action 19 at the own seat, the only one occupied.
expect(MSG.PROP_ACTION, function(m) m:byte("action", 19) m:int("seats", 1) m:done() end)
expect(MSG.CHAT_ROOM, function(m) m:string("text", gbk("照妖")) m:done() end)
expect(MSG.ZAZAR_ERADU_EXPRESSION, function(m) m:byte("code", 2) m:done() end)
expect(MSG.MONKEY_EXPRESSION, function(m) m:byte("set", 2) m:byte("item", 0) m:done() end)
expect(MSG.HOUSE_CHAT, function(m) m:string("text", "house line") m:done() end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
