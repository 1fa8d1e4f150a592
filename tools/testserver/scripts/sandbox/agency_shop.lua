-- The agency's shop in the sandbox: twelve customer kinds of all four levels, so that the
-- customers a popularity of 100 brings walk in and buy; two minutes after the kinds a new
-- customer opens; thirty days of turnover for the daily grades; satisfaction bought at once.

local NEW_CUSTOMER_MS = 120000
local announced = false

local function ints(w, values)
  for _, v in ipairs(values) do w:int(v) end
end

on(MSG.AGENCY_CUSTOMER_KINDS_REQUEST, function(m)
  m:done()
  send(MSG.AGENCY_CUSTOMER_KINDS, function(w)
    w:int(0):int(12)
    for key = 0, 11 do ints(w, {key, 15 * key + 10, key % 4 + 1}) end
  end)
  if not announced then
    announced = true
    after(NEW_CUSTOMER_MS, function()
      send(MSG.AGENCY_NEW_CUSTOMER, function(w) ints(w, {0, 1, 12, 0}) w:byte(1) end)
    end)
  end
end)
on(MSG.AGENCY_BUY_SATISFACTION, function(m)
  local package = m:byte("package")
  m:done()
  send(MSG.AGENCY_SATISFACTION_BOUGHT, {"int", 0, "byte", 0, "int", 500 - 100 * package,
                                        "int", 10 + 40 * package})
end)
on(MSG.AGENCY_DAILY_GRADE_REQUEST, function(m)
  m:done()
  send(MSG.AGENCY_DAILY_GRADE, function(w)
    w:int(30)
    for i = 1, 30 do
      local gross = 8000 + ((i * 7919) % 40) * 60000
      local third = math.floor(gross / 3)
      ints(w, {60 + (i * 13) % 41, 100, gross, gross - 2 * third, third, third})
      w:string("")
    end
  end)
end)
