-- A song among six players: the server echoes every player's report to the room (4015) with
-- the score it keeps, a milestone picture (4045) and a hundred-combo rank (4036) of others, and
-- takes the hunters' strikes at the monster (12300). The client sits in seat 2; seat 5 is
-- knocked out, seat 1 leaves mid-song and seat 3's next echo finds its dancer in the closed gap.

expect(MSG.PLAY_READY, function(m) m:done() end)
-- A hunter's thirtieth and fiftieth combo with skills 3 and 4: a hard strike, then a second one.
expect(MSG.MONSTER_ATTACK, function(m) m:byte("kind", 2) m:done() end)
expect(MSG.MONSTER_ATTACK, function(m) m:byte("kind", 1) m:done() end)

-- Group 0 of every seat: the length of group 2, the score, the life, the counts.
local function echo(seat, group, next_s, score, life, p, c, b, miss)
  send(MSG.PLAY_ECHO, {"byte", seat, "dword", group, "float", next_s, "dword", score,
                       "int", life, "word", p, "word", c, "word", b, "word", miss})
end
echo(0, 0, 2.5, 3000, 700, 10, 2, 0, 0)
echo(1, 0, 2.0, 1200, 400, 4, 4, 2, 2)
echo(2, 0, 2.5, 4100, 800, 12, 0, 0, 0)  -- the client's own: the score it shows
echo(3, 0, 0.0, 900, 100, 2, 3, 3, 4)
echo(4, 0, 2.25, 4100, 650, 11, 1, 0, 0)
echo(5, 0, 0.0, 300, -150, 1, 1, 1, 9)
send(MSG.PLAY_SEAT_MILESTONE, {"byte", 4, "word", 4})
send(MSG.PLAY_SEAT_RANK, {"byte", 0, "word", 1})
send(MSG.ROOM_PLAYER_LEFT, {"byte", 1})
echo(3, 1, 1.8, 1500, 160, 6, 0, 0, 0)

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
