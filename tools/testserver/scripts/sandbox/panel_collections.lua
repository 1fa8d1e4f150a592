-- The player panel's collections: a player's family emblems (7597, answered with twelve so the
-- grid scrolls), a badge put on or taken off (14002: the intimate-friend badge 100165 is
-- refused until the worn one comes off, every other code is taken and echoed) and a combined
-- puzzle (3502), whose reward goes to the mail box.
on(MSG.EMBLEM_LIST_REQUEST, function(m)
  m:string("nickname")
  m:done()
  send(MSG.EMBLEM_LIST, function(w)
    w:int(0):int(12)
    for i = 0, 11 do
      w:byte(i):word(i * 3 + 1)
    end
  end)
end)
on(MSG.BADGE_EQUIP, function(m)
  local code = m:int("code")
  local equip = m:byte("equip")
  m:done()
  if code == 100165 and equip == 1 then
    send(MSG.BADGE_EQUIPPED, {"int", -6, "int", 100164})
  else
    send(MSG.BADGE_EQUIPPED, {"int", 0, "int", code, "byte", equip})
  end
end)
on(MSG.PUZZLE_MERGE, function(m)
  m:byte("puzzle")
  m:done()
  send(MSG.PUZZLE_MERGED, {"int", 0})
end)
