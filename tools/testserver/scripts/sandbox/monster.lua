-- Monster hunting in the sandbox: the book shows the first two monsters caught (one ready to
-- tame under a name, one to tame for time) and three seen, and one more monster is seen after
-- every song; taming is always taken. The first hall entry after a song brings a delay card
-- (params.delay_card = 0 leaves it out).

monster_songs = 0
local delay_card_sent = params.delay_card == "0"

function monster_after_hall_entry()
  if delay_card_sent or monster_songs == 0 then return end
  delay_card_sent = true
  after(2000, function() send(MSG.MONSTER_DELAY_CARD, {}) end)
end

on(MSG.MONSTER_BOOK_REQUEST, function(m)
  m:done()
  local seen = math.min(5 + monster_songs, 23)
  send(MSG.MONSTER_BOOK, function(w)
    for id = 1, 23 do
      if id == 1 then w:short(100)
      elseif id == 2 then w:short(40)
      elseif id <= seen then w:short(0)
      else w:short(-1) end
    end
  end)
end)

on(MSG.MONSTER_TAME, function(m)
  log("tame monster " .. m:byte("monster"))
  send(MSG.MONSTER_TAME_ACK, {"int", 0})
end)
