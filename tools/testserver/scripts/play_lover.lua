-- A lover song of four: the client is seat 0, the female of team 1 beside seat 1; team 2 is
-- seats 2 and 3. The echoes (4015) give the others' PERFECT counts: team 2 overtakes and comes
-- to the front; then seat 1 leaves (3007), the session moves seat 3's dancer into its slot, and
-- seat 3's next echo still lights its own couple's hearts.

expect(MSG.PLAY_READY, function(m) m:done() end)

local function echo(seat, group, perfect)
  send(MSG.PLAY_ECHO, {"byte", seat, "dword", group, "float", 2.0, "dword", perfect * 10,
                       "int", 500, "word", perfect, "word", 0, "word", 0, "word", 0})
end
echo(1, 0, 30)  -- team 1: 0.3
echo(2, 0, 20)
echo(3, 0, 20)  -- team 2: 0.4, the new leader
send(MSG.ROOM_PLAYER_LEFT, {"byte", 1})
echo(3, 1, 30)  -- team 2: 0.7; seat 3 now dances in slot 1

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
