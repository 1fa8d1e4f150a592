-- After a festive song: the turn plate (4026) gives seat 1 ceremony pose 12; the friendship
-- entries (58002) list seven friends, of which the client keeps five; the client's result
-- screen is open, so gift records with none in them (2111 with n 0) only let the player close
-- it; the first records (2116: three envelopes of value 3 from P0 to P1 and one of m 0 that adds
-- none) close the screen and stage reveal A; a choice (57018) that follows only waits; and once
-- no screen is left an empty message (2111 with n 0) fades to the room. The client is P0 of
-- P0..P2.

send(MSG.PLAY_TURN_PLATE, {"byte", 255, "byte", 12, "byte", 255})

local friends = {"dword", 7}
for i = 1, 7 do
  friends[#friends + 1] = "string"
  friends[#friends + 1] = "F" .. i
  friends[#friends + 1] = "byte"
  friends[#friends + 1] = i
end
send(MSG.FRIENDSHIPS, friends)

send(MSG.GIFT_RECORDS, {"dword", 0})
send(MSG.GIFT_RECORDS_REPEATED, {"dword", 2,
  "dword", 100965, "string", "P0", "string", "P1", "dword", 3,
  "dword", 100966, "string", "P2", "string", "P0", "dword", 0})
send(MSG.GIFT_CHOICES, {"dword", 1, "string", "P1", "string", "P2"})
send(MSG.GIFT_RECORDS, {"dword", 0})

send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
