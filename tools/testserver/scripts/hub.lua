-- The activity hub against the server. Built, it asks for its summary (62135); created, for the
-- materials (2139), the offer's phase (59002) and the offer's state (59004). It is told, in
-- this order: a refused summary (result 3), then one at level index 22 with 8200 experience,
-- two friends online, three fruits, a dress and two items run out, four tasks, two activities,
-- a match in 185 s ("周末擂台", a round of 16 for 4 places); materials for one recipe (six
-- friend badges) besides a kind past the table (40) and one without a kind (255); an offer of
-- product 49 at 300 with 12 pieces left; its state: phase 7 with 90 s and 11 pieces. Then a
-- refused offer (result 1) and a refused state (result 2) change nothing. The PK planet button
-- sends 1009.

expect(MSG.ACTIVE_DEGREE_REQUEST, function(m) m:done() end)
expect(MSG.REFINE_INFO_REQUEST, function(m) m:done() end)
expect(MSG.FLASH_SALE_PHASE_SEEN, function(m) m:done() end)
expect(MSG.FLASH_SALE_POLL, function(m) m:done() end)

send(MSG.ACTIVE_DEGREE_INFO, {"int", 3})
send(MSG.ACTIVE_DEGREE_INFO, {"int", 0, "int", 8200, "word", 22,
  "byte", 2, "byte", 3, "byte", 9, "byte", 1, "byte", 2, "byte", 0, "byte", 4, "byte", 2,
  "int", 185, "string", gbk("周末擂台"), "int", 16, "int", 4})
send(MSG.REFINE_INFO, {"byte", 1, "byte", 3, "byte", 25, "byte", 6, "byte", 40, "byte", 9,
                       "byte", 255, "byte", 7})
send(MSG.FLASH_SALE_INFO, {"int", 0, "byte", 7, "dword", 49, "dword", 12, "dword", 2,
                           "dword", 50, "dword", 300, "dword", 50, "dword", 30, "dword", 1,
                           "dword", 480})
send(MSG.FLASH_SALE_STATE, {"int", 0, "byte", 7, "int", 90, "dword", 49, "dword", 11})
send(MSG.FLASH_SALE_INFO, {"int", 1})
send(MSG.FLASH_SALE_STATE, {"int", 2})

expect(MSG.SERVER_LEAVE, function(m) m:done() end)
