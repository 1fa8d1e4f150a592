-- The sandbox's result screen: its festive gifts and the partner challenge's question. The
-- results themselves answer the song's last report (sandbox/play.lua).

-- The result screen's festive gifts: every gift is taken (the chocolate count answered from a
-- stock of ten), the phase-over messages and the partner challenge's question are logged.
local sandbox_gifts = 10
on(MSG.GIFT_ENVELOPE, function(m)
  local item, to = m:dword("item"), m:string("to")
  m:done()
  log(string.format("red envelope %d to %s", item, to))
  send(MSG.GIFT_ENVELOPE_ANSWER)
end)
on(MSG.GIFT_CHOCOLATE, function(m)
  local item, to, count = m:dword("item"), m:string("to"), m:dword("count")
  m:done()
  log(string.format("chocolate %d x%d to %s", item, count, to))
  sandbox_gifts = math.max(sandbox_gifts - count, 0)
  send(MSG.GIFT_COUNT, {"int", 0, "int", sandbox_gifts})
end)
on(MSG.GIFT_ROSE, function(m)
  -- The price that follows the name differs by the room's price kind: only the name is read.
  log("rose to " .. m:string("to"))
  send(MSG.GIFT_ROSE_ANSWER, {"int", 0})
end)
for id, what in pairs({[MSG.GIFT_ENVELOPE_OVER] = "red envelopes over",
                       [MSG.GIFT_CHOCOLATE_OVER] = "chocolates over",
                       [MSG.GIFT_ROSE_OVER] = "roses over",
                       [MSG.PARTNER_UNDECIDED] = "partner challenge undecided"}) do
  on(id, function(m) m:done() log(what) end)
end
on(MSG.PARTNER_CONTINUE, function(m)
  log(string.format("partner challenge: go on %d", m:dword("go on")))
  m:done()
end)
