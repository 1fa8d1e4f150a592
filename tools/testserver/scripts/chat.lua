-- Chat: the requests a chat screen sends (channel, whisper, friend and family lines, fixed
-- expressions, interactions, mount words, loudspeakers, the banner, the key-press count), then
-- every chat message the server sends: channel lines of each screen, whispers and their
-- echoes, family lines, tips, loudspeakers, gains, the loudspeaker-dialog answer and the
-- friend list that the chat's friend mode reads.

expect(MSG.CHAT_ROOM, function(m) m:string("text", "hello") m:done() end)
expect(MSG.WHISPER, function(m) m:string("target", "Pal") m:string("text", "psst") m:byte("friend", 0) m:done() end)
expect(MSG.FAMILY_CHAT, function(m) m:string("family", "Stars") m:string("text", "hi all") m:done() end)
expect(MSG.ZAZAR_ERADU_EXPRESSION, function(m) m:byte("code", 2) m:done() end)
expect(MSG.SMALL_LOUDSPEAKER, function(m) m:int("colour", 100069) m:string("text", "loud") m:int(0) m:done() end)
expect(MSG.BANNER_OPENED, function(m) m:int(1) m:done() end)
expect(MSG.KEY_PRESS_COUNT, function(m) m:word("count", 60000) m:done() end)
expect(MSG.CHAT_LOBBY, function(m) m:string("text", "lobby line") m:done() end)
expect(MSG.FAMILY_ROOM_CHAT, function(m) m:string("text", "club line") m:done() end)
expect(MSG.HOUSE_CHAT, function(m) m:string("text", "house line") m:done() end)
-- In a room on a mount: the mount word, the interaction, the line; then a monkey expression.
expect(MSG.MOUNT_WORD, function(m) m:int("pet", 77) m:byte("word", 5) m:done() end)  -- "抱" is also a mount word
expect(MSG.INTERACTION, function(m) m:byte("code", 1) m:done() end)
expect(MSG.CHAT_ROOM, function(m) m:string("text", gbk("抱")) m:done() end)
expect(MSG.MONKEY_EXPRESSION, function(m) m:byte("set", 2) m:byte("item", 0) m:done() end)
-- Friend mode: to oneself, then to each known friend.
expect(MSG.WHISPER, function(m) m:string("target", "Me") m:string("text", "all friends") m:byte(1) m:done() end)
expect(MSG.WHISPER, function(m) m:string("target", "Pal") m:string("text", "all friends") m:byte(1) m:done() end)

send(MSG.FRIEND_LIST, {"int", 0, "int", 1, "string", "Pal", "byte", 1, "byte", 0, "int", 70})
send(MSG.FRIEND_ADDED, {"string", "Buddy", "int", 0})
send(MSG.FRIEND_REMOVED, {"string", "Buddy", "int", 0})
send(MSG.CHAT_LINE, {"string", "Pal", "string", "hi there"})
send(MSG.CHAT_ROOM_LINE, {"string", "Pal", "string", "room hi"})
send(MSG.HOUSE_CHAT_LINE, {"string", "Pal", "string", "house hi"})
send(MSG.FAMILY_ROOM_CHAT_LINE, {"string", "Pal", "string", "club hi"})
send(MSG.WHISPER_LINE, {"string", "Pal", "string", "secret"})
send(MSG.WHISPER_ECHO, {"int", 0, "string", "Pal", "string", "psst", "byte", 0})
send(MSG.WHISPER_ECHO, {"int", 1, "string", "Gone", "string", "psst", "byte", 0})
send(MSG.WHISPER_ECHO, {"int", 0, "string", "Me", "string", "all friends", "byte", 1})
send(MSG.FAMILY_CHAT_LINE, {"string", "Stars", "string", "Pal", "string", "family hi"})
send(MSG.CHAT_TIP, {"string", "tip", "byte", 4})
send(MSG.SMALL_LOUDSPEAKER_LINE, {"int", 0, "string", "Me", "int", 100070, "string", "loud", "byte", 0})
send(MSG.BIG_LOUDSPEAKER_LINE, {"int", 0, "string", "Pal", "int", 1, "string", "news", "byte", 2})
send(MSG.STAR_SPIRIT_GAIN, {"int", 0, "byte", 203, "int", 5, "int", 0, "int", 0})
send(MSG.INTIMACY_GAIN, {"string", "Pal", "int", 7})
send(MSG.LOUDSPEAKER_DIALOG, {"int", 0})

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
