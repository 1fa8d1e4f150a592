-- Expressions and poses in room 3: Ann at seat 0, the player at seat 1. Ann shows the monkey
-- expression 2-7 (3039), the player the one-digit expression 4 (3054); a refused expression
-- (3039, result 1) shows nothing; the player's pose request is granted (3035) and Ann strikes
-- pose 5 (3036).

take_room_periodic_asks()

enter_room_3(1, 0, {[0] = {"Ann", 0}, [1] = {"player", 1}})
expect_room_entry()

send(MSG.MONKEY_EXPRESSION_SHOWN, {"int", 0, "string", "Ann", "byte", 2, "byte", 7})
send(MSG.ZAZAR_ERADU_EXPRESSION_SHOWN, {"int", 0, "string", "player", "byte", 4})
send(MSG.MONKEY_EXPRESSION_SHOWN, {"int", 1})
send(MSG.OWN_POSE, {"int", 0, "byte", 3})
send(MSG.SEAT_POSE, {"byte", 0, "byte", 5})
release_room_periodic_asks()
