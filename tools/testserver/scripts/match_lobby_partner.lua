-- The partner channel's way out: the player, signed up, asks to cancel (12020); the first
-- answer refuses (-2, the text stays with the lobby), the second accepts (0) and the lobby
-- leaves for the server selection. params.case "left": the partner leaves the channel first
-- (12027), and the box's answer cancels the sign-up.

-- The screen asks for the local player's grade while it is built.
expect(MSG.EVENT_REQUEST, function(m) m:string("nickname", "") m:done() end)

local case = params.case or ""

if case == "left" then
  send(MSG.PARTNER_LEFT_CHANNEL)
end
expect(MSG.PARTNER_SIGN_UP_CANCEL, function(m) m:done() end)
send(MSG.PARTNER_CHALLENGE_END, {"int", -2})
expect(MSG.PARTNER_SIGN_UP_CANCEL, function(m) m:done() end)
send(MSG.PARTNER_CHALLENGE_END, {"int", 0})
