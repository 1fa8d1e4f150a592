-- The agency's shop dialogs. The customer dialog asks for the kinds (63054): an error first,
-- then none, then twelve. The satisfaction purchase (63092) waits for the security password
-- (2156) and is answered with each of its codes (63093) in turn, the later ones bought without
-- the password. The daily grades (63074) come three times: no day, three days (one without a
-- denominator) and thirty days.

local PASSWORD = params.password or "secret"

local function ints(w, values)
  for _, v in ipairs(values) do w:int(v) end
end

expect(MSG.AGENCY_CUSTOMER_KINDS_REQUEST, function(m) m:done() end)
send(MSG.AGENCY_CUSTOMER_KINDS, {"int", 1})
send(MSG.AGENCY_CUSTOMER_KINDS, {"int", 0, "int", 0})
send(MSG.AGENCY_CUSTOMER_KINDS, function(w)
  w:int(0):int(12)
  for key = 0, 11 do ints(w, {key, 10 * key, key % 4 + 1}) end
end)

expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account", "acct")
  m:string("digest", md5_hex(PASSWORD))
  m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(MSG.AGENCY_BUY_SATISFACTION, function(m)
  m:byte("package", 0)
  m:done()
end)
send(MSG.AGENCY_SATISFACTION_BOUGHT, {"int", 0, "byte", 0, "int", 150, "int", 60})
for code = 1, 3 do
  expect(MSG.AGENCY_BUY_SATISFACTION, function(m)
    m:byte("package", code - 1)
    m:done()
  end)
  send(MSG.AGENCY_SATISFACTION_BOUGHT, {"int", code})
end

local function day(w, numerator, denominator, gross)
  local quarter = math.floor(gross / 4)
  ints(w, {numerator, denominator, gross, gross - 2 * quarter, quarter, quarter})
  w:string("")
end
for _, days in ipairs({0, 3, 30}) do
  expect(MSG.AGENCY_DAILY_GRADE_REQUEST, function(m) m:done() end)
  send(MSG.AGENCY_DAILY_GRADE, function(w)
    w:int(days)
    for i = 1, days do
      day(w, 95, i == 2 and 0 or 100, 20000 * i)
    end
  end)
end
