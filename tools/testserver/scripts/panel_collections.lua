-- The player panel's collections on the local player "Me": the opening requests, then the
-- emblem list the filled profile asks for (7597, twelve emblems), an honour put on (14002,
-- taken, after which the client asks for its badges again with 14000) and a puzzle combined
-- after its question (3502, answered 0: the client asks for its mail list and its own record).

expect(MSG.PANEL_BACKGROUND_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
send(MSG.PANEL_BACKGROUND, {"int", 0})
expect(MSG.BAG_BULLETIN_REQUEST, function(m) m:done() end)
send(MSG.BAG_BULLETIN, {"byte", 90, "int", 1000, "string", ""})
expect(MSG.ACHIEVEMENT_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "") m:done() end)
send(MSG.EVENT_VALUE, {"int", 0, "int", 1, "int", 2, "string", ""})
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Me") m:done() end)

expect(MSG.EMBLEM_LIST_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
send(MSG.EMBLEM_LIST, function(w)
  w:int(0):int(12)
  for i = 0, 11 do
    w:byte(i):word(i + 1)
  end
end)

expect(MSG.BADGE_EQUIP, function(m) m:int("code", 100201) m:byte("equip", 1) m:done() end)
send(MSG.BADGE_EQUIPPED, {"int", 0, "int", 100201, "byte", 1})
expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", "Me") m:done() end)

expect(MSG.PUZZLE_MERGE, function(m) m:byte("puzzle", 1) m:done() end)
send(MSG.PUZZLE_MERGED, {"int", 0})
expect(MSG.MAIL_LIST_REQUEST, function(m) m:int("start", 0) m:done() end)
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Me") m:done() end)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
