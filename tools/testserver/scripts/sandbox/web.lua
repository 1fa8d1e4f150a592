-- The web and ranking state. The ranking screen's page and own-place requests are taken (their
-- lists are not built yet); the Integrate row total is answered, and a moment later
-- (params.rank_invite_ms, default 2000; 0: never) 阿星 invites the player to share a house
-- (13002; the answer is the family part's).
local RANK_INVITE_MS = tonumber(params.rank_invite_ms) or 2000
on(MSG.RANK_INTEGRATE_PAGE, function(m) m:int("page") m:done() end)
on(MSG.RANK_OWN_PLACE_REQUEST, function(m) m:int("kind") m:done() end)
on(MSG.RANK_TOTAL_REQUEST, function(m)
  m:done()
  send(MSG.RANK_TOTAL, {"int", 1234})
  if RANK_INVITE_MS > 0 then
    after(RANK_INVITE_MS, function()
      send(MSG.COHABIT_INVITE, {"string", gbk("阿星"), "byte", 2})
    end)
  end
end)
