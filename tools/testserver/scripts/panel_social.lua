-- The player panel's friend, blacklist and radar buttons on "Xiao", each answered: the friend
-- added and removed, blacklisted and taken off again (2062 carries its result first), and the
-- radar finding Xiao offline. The panel's opening requests are taken as they come.

for _, id in ipairs({MSG.PANEL_BACKGROUND_REQUEST, MSG.BAG_BULLETIN_REQUEST,
                     MSG.ACHIEVEMENT_REQUEST, MSG.EVENT_REQUEST, MSG.PARTNER_RECORD_REQUEST}) do
  on(id, function(m) end)
end

expect(MSG.FRIEND_ADD, function(m) m:string("name", "Xiao") m:done() end)
send(MSG.FRIEND_ADDED, {"string", "Xiao", "int", 0})

expect(MSG.FRIEND_REMOVE, function(m) m:string("nickname", "Xiao") m:done() end)
send(MSG.FRIEND_REMOVED, {"string", "Xiao", "int", 0})

expect(MSG.BLACKLIST_ADD, function(m) m:string("name", "Xiao") m:done() end)
send(MSG.BLACKLIST_ADDED, {"int", 0, "string", "Xiao"})

expect(MSG.BLACKLIST_REMOVE, function(m) m:string("nickname", "Xiao") m:done() end)
send(MSG.BLACKLIST_REMOVED, {"string", "Xiao", "int", 0})

expect(MSG.RADAR_SEARCH, function(m) m:string("nickname", "Xiao") m:done() end)
send(MSG.RADAR_RESULT, {"string", "Xiao", "int", 1})

close()
