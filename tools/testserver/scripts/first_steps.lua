-- A new player's first steps: the first look and the options. params.case picks the run:
--   new_player  two 1015 carrying the look params.look names ("tone,body,hair,coat,pants,shoes";
--               default the female first choices), then 1016, which nothing follows
--   options     one 2039 whose 44 bytes params.block names (comma separated)
--   password    the options' security password: 2157 switching it on, then the answer 2156
--               with 0 (as to the password typed to switch it off), which 2157 with 0 follows

local case = params.case or "new_player"

local function numbers(text)
  local list = {}
  for n in string.gmatch(text, "[^,]+") do list[#list + 1] = tonumber(n) end
  return list
end

if case == "new_player" then
  local look = numbers(params.look or "0,1,4596,1253,1255,358")
  for _ = 1, 2 do
    expect(MSG.NEW_PLAYER_LOOK, function(m)
      m:byte("tone", look[1])
      m:byte("body", look[2])
      m:dword("hair", look[3])
      m:dword("coat", look[4])
      m:dword("pants", look[5])
      m:dword("shoes", look[6])
      m:done()
    end)
  end
  send(MSG.NEW_PLAYER_LOOK_SET)
elseif case == "options" then
  local block = numbers(params.block)
  expect(MSG.OPTIONS_SAVE, function(m)
    for i = 1, 44 do m:byte("option " .. i, block[i]) end
    m:done()
  end)
elseif case == "password" then
  expect(MSG.SECURITY_PASSWORD_ON_OFF, function(m) m:byte("enabled", 1) m:done() end)
  send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
  expect(MSG.SECURITY_PASSWORD_ON_OFF, function(m) m:byte("enabled", 0) m:done() end)
end
