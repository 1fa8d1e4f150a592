-- What reaches the mall while the player shops, and what the mall answers. The moneys with the
-- gold leaves (2087), the H-coin balance (5029), no coupon (5027), a bought item space (7009),
-- the partner's outing with one item and 150 G (11013: 2000), an intimate friend's quiet result
-- (6505: 2000) and a ring changed (6511: 2000), item results (7003: 7017, then 5025) and the
-- pet's status (11019). Then the questions, which the player answers Yes, No, Yes, No, Yes, Yes
-- and OK: a couple application (6501: 6504), a ring change (6507: 6510), a promoter's
-- invitation (4504: 4505, passed on with 4506) and a student's application (4514: 4515), with
-- the results of the player's own (4507, 4517); a shared-house invitation (13002: 13003), the
-- consent to the player's own (13001: 13005) and the answer that follows (13056: 13005); a stage
-- invitation (2058: 3002) refused as full (3003); and last the shared house that is ready
-- (13006), for which the mall leaves (13020).

local function skip_rest(m) m:bytes(m:left()) m:done() end
for _, id in ipairs({MSG.SHOP_BALANCE_REQUEST, MSG.BAG_BULLETIN_REQUEST, MSG.FLASH_SALE_POLL,
                     MSG.PET_STATE_REQUEST}) do
  on(id, skip_rest)
end
on(MSG.VOUCHER_COUNT_REQUEST, function(m) m:done() send(MSG.VOUCHER_COUNT, {"int", 0, "byte", 2}) end)

local function record_asked() expect(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end) end

send(MSG.MONEY, {"int", 0, "int", 120, "int", 8800, "int", 35, "int", 44})
send(MSG.SHOP_BALANCE, {"int", 0, "int", 60})
send(MSG.COUPON_OFFER, {"byte", 0})
send(MSG.STORAGE_EXPANDED, {"int", 400, "int", 0, "int", 100, "int", 40})
send(MSG.PET_ADVENTURE, {"int", 0, "int", 1, "int", 1, "int", 1090001, "int", 150})
record_asked()
send(MSG.COUPLE_APPLY_RESULT, {"byte", 0, "byte", 1, "int", 0})
record_asked()
send(MSG.RING_CHANGE_RESULT, {"byte", 1, "byte", 1, "int", 1, "byte", 3})
record_asked()
send(MSG.ITEM_USED, {"int", 11})
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)
send(MSG.ITEM_USED, {"int", 0, "int", 0})
expect(MSG.ITEM_USED_SEEN, function(m) m:done() end)
send(MSG.PET_STATE, {"byte", 3, "int", 0, "short", 30, "short", 80, "short", 0})

send(MSG.COUPLE_APPLY_ASK, {"byte", 0, "int", 1, "string", gbk("阿星"), "byte", 3,
                            "string", gbk("愿意和我一起跳每一支舞吗？")})
expect(MSG.COUPLE_APPLY_ANSWER, function(m)
  m:byte("accept", 1) m:string("applicant", gbk("阿星")) m:byte("ring", 3) m:byte("kind", 0)
  m:string("vow", gbk("愿意和我一起跳每一支舞吗？")) m:done()
end)
send(MSG.RING_CHANGE_ASK, {"int", 1, "byte", 1, "byte", 4})
expect(MSG.RING_CHANGE_ANSWER, function(m)
  m:byte("accept", 0) m:byte("ring", 4) m:byte("kind", 1) m:done()
end)

send(MSG.PROMOTER_INVITE, {"string", gbk("小林"), "int", 7})
expect(MSG.PROMOTER_INVITE_ANSWER, function(m)
  m:byte("refused", 0) m:string("promoter", gbk("小林")) m:int("value", 7) m:done()
end)
send(MSG.PROMOTER_ANSWER_SENT)
send(MSG.STUDENT_APPLY_ASK, {"string", gbk("小红")})
expect(MSG.STUDENT_APPLY_ANSWER, function(m)
  m:byte("refused", 1) m:string("student", gbk("小红")) m:done()
end)
send(MSG.STUDENT_ENLIST_RESULT, {"string", gbk("小红"), "byte", 0, "byte", 0})
send(MSG.STUDENT_APPLY_RESULT, {"string", gbk("小林"), "byte", 1})

send(MSG.COHABIT_INVITE, {"string", gbk("小白"), "byte", 2})
expect(MSG.COHABIT_INVITE_ANSWER, function(m)
  m:byte("accept", 1) m:string("inviter", gbk("小白")) m:byte(2) m:done()
end)
send(MSG.COHABIT_INVITE_RESULT, {"int", 0, "string", gbk("小白")})
expect(MSG.COHABIT_ENTER, function(m) m:done() end)
send(MSG.COHABIT_JOINED, {"int", 0})
expect(MSG.COHABIT_ENTER, function(m) m:done() end)

send(MSG.ROOM_INVITE, {"string", gbk("小白"), "byte", 3, "byte", 1})
expect(MSG.ROOM_JOIN, function(m) m:byte("room", 3) m:string("password", "") m:byte(1) m:done() end)
send(MSG.ROOM_ENTER_REPLY, {"int", 1, "int", -2})

send(MSG.COHABIT_HOUSE_READY, {"int", 0})
expect(MSG.HOUSE_INFO_REQUEST, function(m) m:done() end)
