-- The login and the server selection. params.case picks the run:
--   good         login, the go-ahead, names, script, list, options, entry, 2157
--   wrong        the password is wrong (-2)
--   banned       the account is banned (-4)
--   full         the chosen channel is full (-1)
--   close_login  the link closes right after the login request
--   close_list   the link closes after the first part of the channel list
--   token        the server asks for the token's code first
--   card         the server asks for three matrix-card cells first
-- params.password, when given, is the password the request must carry.

local case = params.case or "good"

local request = expect(MSG.LOGIN_REQUEST)
request:string("account", params.account or "player")
request:string("password", params.password)
request:word("version major", 10)
request:word("version minor", 211)
request:byte("reserved", 0)
request:done()

if case == "close_login" then
  close()
  return
end
if case == "wrong" or case == "banned" then
  send(MSG.LOGIN_REPLY, {"int", case == "wrong" and -2 or -4})
  expect_close()
  return
end
if case == "token" then
  send(MSG.LOGIN_TOKEN_ASK)
  expect(MSG.LOGIN_TOKEN, function(m) m:string("code", "998877") m:done() end)
elseif case == "card" then
  send(MSG.LOGIN_CARD_ASK, {"string", "A1B2C3"})
  expect(MSG.LOGIN_CARD, function(m)
    m:string("cells", "A1B2C3")
    m:string("codes", "123456")
    m:done()
  end)
end

send(MSG.LOGIN_REPLY, function(w)
  w:int(0):word(10):word(211):byte(0):byte(1):string("player"):byte(1):byte(0)
end)
expect(MSG.LOGIN_ENTERED, function(m) m:done() end)
send(MSG.LOGIN_GO_AHEAD, {"byte", 0})
if case == "token" or case == "card" then
  return
end

-- The server selection asks for names, the judge script, the list and the options.
expect(MSG.SERVER_NAMES_REQUEST, function(m) m:done() end)
send(MSG.SERVER_NAMES, function(w)
  w:string(gbk("星光服务器"))
  for _ = 2, 50 do w:string("") end
end)
expect(MSG.JUDGE_SCRIPT_REQUEST, function(m) m:done() end)
expect(MSG.CHANNEL_LIST_REQUEST, function(m) m:done() end)
send(MSG.CHANNEL_LIST, function(w)
  w:int(1):byte(1)
  w:short(0):word(0):string(gbk("新手频道")):int(100):int(10):int(1):int(0)
  w:string(gbk("沙盒区"))
end)
if case == "close_list" then
  close()
  return
end
send(MSG.CHANNEL_LIST, function(w)
  w:int(1):byte(0)
  w:short(0):word(1):string(gbk("竞技频道")):int(100):int(100):int(1):int(0)
  w:string(gbk("沙盒区"))
end)
expect(MSG.OPTIONS_REQUEST, function(m) m:done() end)
expect(MSG.INPUT_DEVICE, function(m) m:byte("device", 1) m:done() end)

local enter = expect(MSG.CHANNEL_ENTER)
enter:word("server", 0)
local channel = enter:word("channel")
enter:done()
if case == "full" then
  send(MSG.CHANNEL_ENTER_REPLY, {"int", -1, "int", -1})
  close()
  return
end
send(MSG.CHANNEL_ENTER_REPLY, {"int", 0})
expect(MSG.SECURITY_PASSWORD_ON_OFF, function(m) m:byte("enabled") m:done() end)
