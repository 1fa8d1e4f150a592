-- The worm game's result (13048), byte by byte: first a game with the partner on normal, lost
-- and closed (plant slot 4, two-player 1, won 0, difficulty 2, in the own house 1, a partner
-- cultivation 1); then a game alone on hard, won (slot 2, two-player 0, won 1, difficulty 3,
-- outside the house 0, no partner cultivation 0). Each gets the cultivation's result (13049).

expect(MSG.GARDEN_GAME_RESULT, function(m)
  m:byte("slot", 4) m:byte("game", 1) m:byte("two-player", 1) m:byte("won", 0)
  m:byte("difficulty", 2) m:byte("location", 1) m:byte("partner", 1)
  m:done()
end)
send(MSG.GARDEN_CO_RESULT, {"int", 0, "byte", 4, "byte", 1, "byte", 1, "byte", 0, "int", 1,
                            "int", 301, "byte", 0, "byte", 0, "byte", 0})

expect(MSG.GARDEN_GAME_RESULT, function(m)
  m:byte("slot", 2) m:byte("game", 1) m:byte("two-player", 0) m:byte("won", 1)
  m:byte("difficulty", 3) m:byte("location", 0) m:byte("partner", 0)
  m:done()
end)
send(MSG.GARDEN_CO_RESULT, {"int", 0, "byte", 2, "byte", 1, "byte", 0, "byte", 0, "int", 3,
                            "int", 303, "byte", 0, "byte", 0, "byte", 0})
