-- The server notices over every screen: a system text for the strip and one for the bulletin
-- board (with a link), a banner the player sent, a call and a veviv call. The player's own
-- banner is reported when it has run (2056). Then the message box's storage panels: the
-- wardrobe's expansion (7008 with 200), the item bar's (7008 with 400) and the fresh profile
-- it asks for (2000).

send(MSG.SYSTEM_TEXT, {"byte", 0, "string", gbk("系统维护将于今晚十点开始")})
send(MSG.SYSTEM_TEXT, {"byte", 1, "string", gbk("新活动  www.marivo.example  详见官网")})
send(MSG.BANNER, {"int", 0, "int", 3, "string", "Me", "string", "Pal", "string", gbk("大家好")})
send(MSG.CALL, {"int", 0, "string", "Pal", "string", "Me", "byte", 0, "byte", 1,
                "string", gbk("来玩吧")})
send(MSG.VEVIV_CALL, {"int", 0, "string", "Pal", "string", "Me", "byte", 1, "byte", 2,
                      "string", gbk("快来")})

expect(MSG.BANNER_DONE, function(m) m:done() end)
expect(MSG.STORAGE_EXPAND, function(m) m:dword("size", 200) m:done() end)
expect(MSG.STORAGE_EXPAND, function(m) m:dword("size", 400) m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
