-- The partner pet and the daily tasks, against the hall's panel test: an outing that brought
-- back two items and 150 coins (11013; the client asks for its record again, 2000), the pet's
-- state (11019), its display byte (11025) and a switch (11015), then the daily tasks (12101)
-- and their states (12103). The test's keep-alive answer says it has seen them.

send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 2, "int", 1090100, "int", 1090101,
                          "int", 150})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
send(MSG.PET_ADVENTURE, {"int", 0, "int", 0, "int", 2})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
send(MSG.PET_STATE, {"byte", 1, "int", 77, "short", 30, "short", 95, "short", 2})
send(MSG.PET_LEVEL, {"int", 0, "int", 41, "byte", 1})
send(MSG.PET_ITEM_LIST, {"int", 0})
send(MSG.TASK_LIST, {"int", 5, "int", 117, "int", 402, "byte", 1})
send(MSG.MISSION_STATES, {"byte", 2, "int", 117, "byte", 0, "int", 402, "byte", 2})
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
