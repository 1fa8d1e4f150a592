-- The player menu, the master's clicks, promoter questions and the pet action menu in room 3:
-- Ann at seat 0, the player at seat 1. params.case:
--   menu      the player, master, adds Ann as a friend (2033) and to the blacklist (2061), then
--             kicks her by a double click on her seat (3008, a byte) and by a pick of her figure
--             (3008, 32 bits)
--   promoter  Teacher invites the player (4504), who agrees (4505 0); the answer is passed on
--             (4506); Pupil applies (4514), the player declines (4515 1, 4516); the results of
--             the player's own requests come back refused (4507 reason 1, 4517 reason 2) and
--             Ann's promoter bytes change (4528)
--   pet       the player's pet 77 plays action 7 (11028: i32 pet, i32 action; the chat's mount
--             word sends the same id with a byte after the pet, five bytes in all)

take_room_periodic_asks()

local case = params.case or "menu"
enter_room_3(1, case == "menu" and 1 or 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()

if case == "menu" then
  expect(MSG.FRIEND_ADD, function(m) m:string("nickname", "Ann") m:done() end)
  expect(MSG.BLACKLIST_ADD, function(m) m:string("nickname", "Ann") m:done() end)
  expect(MSG.ROOM_KICK, function(m) m:byte("seat", 0) m:done() end)
  expect(MSG.ROOM_KICK, function(m) m:int("seat", 0) m:done() end)
elseif case == "promoter" then
  send(MSG.PROMOTER_INVITE, {"string", "Teacher", "int", 42})
  expect(MSG.PROMOTER_INVITE_ANSWER, function(m)
    m:byte("answer", 0) m:string("promoter", "Teacher") m:int("value", 42) m:done()
  end)
  send(MSG.PROMOTER_ANSWER_SENT)
  send(MSG.STUDENT_APPLY_ASK, {"string", "Pupil"})
  expect(MSG.STUDENT_APPLY_ANSWER, function(m) m:byte("answer", 1) m:string("student", "Pupil") m:done() end)
  send(MSG.STUDENT_ANSWER_SENT)
  send(MSG.STUDENT_ENLIST_RESULT, {"string", "Pupil", "byte", 0, "byte", 1})
  send(MSG.STUDENT_APPLY_RESULT, {"string", "Teacher", "byte", 0, "byte", 2})
  send(MSG.PROMOTER_FLAGS, {"string", "Ann", "byte", 1, "byte", 0})
elseif case == "pet" then
  expect(MSG.MOUNT_WORD, function(m)
    assert(m:left() == 8, "the pet menu's request is two 32-bit fields")
    m:int("pet", 77) m:int("action", 7) m:done()
  end)
end
release_room_periodic_asks()
