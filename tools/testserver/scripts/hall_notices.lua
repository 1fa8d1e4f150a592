-- The hall's notices, against the hall's panel test: a level reward (2074) and an online one
-- (2076), a mail list with an unread mail (6001) whose first answer asks for the item lists
-- (7000 with 0, then 7017 with 0), the item list that shows the level reward (7018), the
-- settings texts (2118), then the activity button's requests (2090, 2120) and the rainbow
-- button's (63300).

send(MSG.LEVEL_PRIZE, {"int", 12})
send(MSG.ONLINE_TIME_PRIZE, {"int", 60})
send(MSG.MAIL_LIST, function(w)
  w:int(1):byte(0)
  w:int(1):string(gbk("小白")):string(gbk("今晚八点见")):string("2026-12-14 18:30"):int(0):byte(0)
end)
expect(MSG.ITEM_LIST_NEXT, function(m) m:int("zero", 0) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:int("zero", 0) m:done() end)
send(MSG.ITEM_LIST_APPEND, {"int", 0, "byte", 0, "int", 0})
send(MSG.SETTING_TEXTS, {"byte", 1, "string", gbk("100%中奖"), "string", "second"})

expect(MSG.ACT_PROGRESS_REQUEST, function(m) m:done() end)
expect(MSG.ACT_PLAY_COUNT_REQUEST, function(m) m:done() end)
expect(MSG.RAINBOW_REQUEST, function(m) m:done() end)
