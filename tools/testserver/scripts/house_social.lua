-- The shared house's social exchanges, after the player enters as resident 0 beside Ann (as in
-- shared_house.lua). In turn: a friend added (2034); Cid's stage invitation to stage 7 (2058),
-- accepted (3002); Ann's wish for close-friend ring 6 (6507), accepted (6510); the outcome of the
-- player's own ring change (6511), then the record (2000, flag 0); Ann's close-friend request
-- (6501), accepted (6504); the outcome of the player's own couple request (6505), then 2000; the
-- dissolve, held under the security password (2155, then 13008) and answered (13009); its
-- withdrawal (13010, answered by 13011); the pet's outing with a coin bag (11013), then 2000; the
-- rainbow task's state (63301) once the player asks for it (63300); and the companions: Ann's
-- pet values (13059), baby (13088) and fairy (56017) and an emote (13069); the script ends once
-- they are sent.

local PASSWORD = params.password or "secret"

send(MSG.HOUSE_DESCRIPTION, function(w)
  w:int(77):byte(3):byte(2):string("2026-12-15"):string(""):string("Ann"):byte(0):int(3)
  w:byte(0)  -- no photo
end)
send(MSG.COHABIT_HOUSE_READY, function(w)
  w:int(0):byte(1):string(gbk("爱的小屋")):byte(2):byte(0):int(400102):int(400202)
  w:byte(0):byte(1):byte(1)  -- the player is resident 0; resident 1 follows
  house_resident(w, "Ann", 0)
  w:int(0)  -- no pots planted
end)

expect(MSG.MAIL_LIST_REQUEST, function(m) m:byte("own mail", 1) m:done() end)
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
expect(MSG.ITEM_SHOW_REQUEST, function(m) m:done() end)
send(MSG.ITEM_SHOW, {"byte", 0, "byte", 0, "int", 0})

-- The item show's asks still in flight are taken with what the player does next.
local function expect_after_show(id, check)
  local seen = false
  while not seen do
    expect({MSG.ITEM_SHOW_REQUEST, id}, function(m)
      seen = m:id() == id
      if seen then check(m) else m:done() end
    end)
  end
end

send(MSG.FRIEND_ADDED, {"string", "Ann", "int", 0})

send(MSG.ROOM_INVITE, {"string", "Cid", "byte", 7, "byte", 2})
expect_after_show(MSG.ROOM_JOIN, function(m)
  m:byte("room", 7) m:string("password", "") m:byte("one", 1) m:done()
end)

send(MSG.RING_CHANGE_ASK, {"int", 1, "byte", 1, "byte", 6})
expect(MSG.RING_CHANGE_ANSWER, function(m)
  m:byte("accept", 1) m:byte("ring", 6) m:byte("kind", 1) m:done()
end)
send(MSG.RING_CHANGE_RESULT, {"byte", 1, "byte", 1, "int", 1, "byte", 6})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)

send(MSG.COUPLE_APPLY_ASK, {"byte", 1, "int", 1, "string", "Ann", "byte", 3,
                            "string", gbk("一起跳舞")})
expect(MSG.COUPLE_APPLY_ANSWER, function(m)
  m:byte("accept", 1) m:string("applicant", "Ann") m:byte("ring", 3) m:byte("kind", 1)
  m:string("vow", gbk("一起跳舞")) m:done()
end)
send(MSG.COUPLE_APPLY_RESULT, {"byte", 1, "byte", 1, "int", 1, "string", "Ann"})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)

-- Dissolving costs 1000 M: nothing goes before the password.
expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account", "acct")
  m:string("digest", md5_hex(PASSWORD))
  m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(MSG.HOUSE_DISSOLVE, function(m) m:done() end)
send(MSG.HOUSE_DISSOLVE_REPLY, {"int", 0})
expect(MSG.HOUSE_DISSOLVE_CANCEL, function(m) m:done() end)
send(MSG.HOUSE_DISSOLVE_CANCEL_REPLY, {"int", 0})

send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 1, "int", 100729, "int", 150})
expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
expect(MSG.RAINBOW_REQUEST, function(m) m:done() end)
send(MSG.RAINBOW_TASK, {"int", 0, "byte", 1, "byte", 2, "byte", 3, "byte", 4,
                        "int", 5, "int", 6, "int", 7})

send(MSG.HOUSE_PET_VALUES, {"byte", 1, "short", 70, "short", 80})
send(MSG.HOUSE_RESIDENT_BABY, {"byte", 1, "int", 44, "string", "Bao", "int", 1100001,
                               "byte", 1, "short", 2, "byte", 3, "byte", 4})
send(MSG.SEAT_FAIRY_STATE, {"byte", 1, "byte", 12})
send(MSG.HOUSE_EMOTE, {"byte", 1, "byte", 100})
