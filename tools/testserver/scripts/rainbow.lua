-- The rainbow task dialog, every request checked byte by byte and every reply it reads, in the
-- order the task chains' script test makes them. The paid requests come behind the security
-- password (2155/2156) and are held by the client until it is accepted:
--   the state (63300/63301): colour 2, not accepted, a 1-minute cooldown
--   progress kept (63312/63313), then every refusal of 63313
--   a free transform (63308 kind 0) to colour 3, then the cooldown (63314/63315); a G-money
--   transform (kind 1) refused with every code, each refusal followed by a cooldown request
--   the cooldown skipped (63310/63311), then every refusal of 63311
--   colour 3 accepted (63302/63303) after every refusal of 63303
--   the task reset (63306/63307) after every refusal, then colour 0 accepted
--   the fast completion (63304 fast) after every refusal of 63305
--   the balance asked for on closing (2086)

local function password()
  expect(MSG.SECURITY_PASSWORD, function(m) m:string("account") m:string("digest") m:done() end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
end
local function refusals(id, from, to)
  for code = from, to, -1 do send(id, {"int", code}) end
end

expect(MSG.RAINBOW_REQUEST, function(m) m:done() end)
send(MSG.RAINBOW_TASK, {"int", 0, "byte", 2, "byte", 0, "byte", 0, "byte", 0,
                        "int", 10, "int", 3, "int", 1})

password()
expect(MSG.RAINBOW_KEEP, function(m) m:done() end)
send(MSG.RAINBOW_KEEP_ACK, {"int", 0})
refusals(MSG.RAINBOW_KEEP_ACK, -1, -4)

expect(MSG.RAINBOW_PAY, function(m) m:int("kind", 0) m:done() end)
send(MSG.RAINBOW_PAY_ACK, {"int", 0, "byte", 0, "byte", 3, "int", 5, "int", 1})
expect(MSG.RAINBOW_COOLDOWN_REQUEST, function(m) m:done() end)
send(MSG.RAINBOW_COOLDOWN, {"int", 1})

password()
expect(MSG.RAINBOW_PAY, function(m) m:int("kind", 1) m:done() end)
for code = -1, -8, -1 do
  send(MSG.RAINBOW_PAY_ACK, {"int", code})
  expect(MSG.RAINBOW_COOLDOWN_REQUEST, function(m) m:done() end)
end
send(MSG.RAINBOW_COOLDOWN, {"int", 1})

password()
expect(MSG.RAINBOW_SKIP_WAIT, function(m) m:done() end)
send(MSG.RAINBOW_SKIP_WAIT_ACK, {"int", 0})
refusals(MSG.RAINBOW_SKIP_WAIT_ACK, -1, -3)

expect(MSG.RAINBOW_ACCEPT, function(m) m:byte("colour", 3) m:done() end)
refusals(MSG.RAINBOW_ACCEPT_ACK, -1, -4)
send(MSG.RAINBOW_ACCEPT_ACK, {"int", 0, "byte", 3})

password()
expect(MSG.RAINBOW_RESET, function(m) m:done() end)
refusals(MSG.RAINBOW_RESET_ACK, -1, -4)
send(MSG.RAINBOW_RESET_ACK, {"int", 0})

expect(MSG.RAINBOW_ACCEPT, function(m) m:byte("colour", 0) m:done() end)
send(MSG.RAINBOW_ACCEPT_ACK, {"int", 0, "byte", 0})

password()
expect(MSG.RAINBOW_SUBMIT, function(m)
  m:byte("colour", 0) m:byte("fast", 1) m:byte("ring", 0)
  m:done()
end)
refusals(MSG.RAINBOW_SUBMIT_ACK, -1, -9)
send(MSG.RAINBOW_SUBMIT_ACK, {"int", 0, "byte", 0, "byte", 1, "byte", 0})

expect(MSG.PURCHASE_REFRESH, function(m) m:done() end)
