-- The match lobby's panel and notices: the own record (2001, built by params: level 196), the
-- grade for the local player, the bonus, the leave lock, a level prize, the five match texts
-- (the second refused), the mail list (one unread) with the item requests it leads to, an
-- empty item page that says more follow (the owned list's next-page request only), the item
-- panel's end and a pet's item list with one item and a pet's outing that brings nothing but
-- 150 G.

-- The screen asks for the local player's grade while it is built.
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "") m:done() end)

send(MSG.EVENT_VALUE, {"int", 0, "int", 0, "int", 7, "string", ""})
send(MSG.MATCH_BONUS, {"dword", 1200})
send(MSG.MATCH_LEAVE_LOCK)
send(MSG.LEVEL_PRIZE, {"int", 20})
send(MSG.MATCH_TEXTS, {"int", 0, "string", gbk("第一轮"), "int", -1, "int", 0, "string", "c",
                       "int", 0, "string", "d", "int", 0, "string", "e"})
send(MSG.MAIL_LIST, {"int", 1, "byte", 0, "int", 11, "string", "Bob", "string", "hi",
                     "string", "2026", "int", 0, "byte", 0})
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("first", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
-- A page without items that says more follow: the owned-item list asks for the next page by
-- code 0, and the lobby asks nothing more.
send(MSG.ITEM_LIST, {"int", 0, "byte", 1, "byte", 1})
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("last code", 0) m:done() end)
send(MSG.ITEM_LIST_APPEND, {"int", 0, "byte", 0, "int", 0})
send(MSG.PET_ITEM_LIST, {"int", 1, "word", 2, "dword", 1102, "word", 1, "byte", 0, "string", "",
                         "byte", 0, "string", gbk("小帽"), "word", 0})
send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 0, "int", 150})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
