-- The item battle between two players. The first client sits on seat 0, the second on seat 1.
-- The first uses item 3 on the second (4048); the second is told it was struck (4049) and must
-- face the attack, the first that its item struck (4053), then that the item's effect on seat 1
-- has ended (4051). Each is told its own dodge and reflect counts (4055): the first's dodge is
-- used up (2, then 1), the second gets a reflect (0, then 1). Each client says it is done with
-- its ready message.

local USER, TARGET, ITEM = 0, 1, 3

-- Whether client n has a session; the second client may still be in its handshake when the
-- first one's item arrives.
local function connected(n)
  for _, c in ipairs(clients()) do
    if c == n then return true end
  end
  return false
end

if client == 1 then
  send(MSG.PLAY_DEFENCE_COUNT, {"byte", 0, "byte", 2, "byte", 2})
  expect(MSG.PLAY_ITEM_REWARD, {timeout = 20000}, function(m)
    m:byte("user", USER) m:byte("target", TARGET) m:byte("item", ITEM) m:byte("flag", 0)
    m:done()
  end)
  for _ = 1, 2000 do
    if connected(2) then break end
    sleep(10)
  end
  if not send_to(2, MSG.PLAY_ITEM_USED, {"byte", USER, "byte", TARGET, "byte", ITEM, "byte", 0}) then
    fail("the second client is gone")
  end
  send(MSG.PLAY_ITEM_STRUCK, {"byte", USER, "byte", TARGET, "byte", ITEM, "byte", 0})
  send(MSG.PLAY_ITEM_ENDED, {"byte", TARGET, "byte", ITEM})
  send(MSG.PLAY_DEFENCE_COUNT, {"byte", 0, "byte", 2, "byte", 1})
  expect(MSG.PLAY_READY, {timeout = 20000}, function(m) m:done() end)
else
  send(MSG.PLAY_DEFENCE_COUNT, {"byte", 1, "byte", 3, "byte", 0})
  send(MSG.PLAY_DEFENCE_COUNT, {"byte", 1, "byte", 3, "byte", 1})
  expect(MSG.PLAY_READY, {timeout = 20000}, function(m) m:done() end)
end
