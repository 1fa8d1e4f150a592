-- Family membership and offices, in this order:
--   founding: the create panel opens (7500: 7501 0), a taken name (7525: 7526 -1), the family
--   is founded (7502 with emblem 2: 7503 0)
--   applying (7510: 7511 0) and withdrawing (7531, no fields: 7532 0)
--   leaving as a member (7506: 7507 0); dismissing as the chief with the password off, refused
--   (7507 -2); with it on, a wrong password (2155: 2156 1) sends nothing, the right one
--   (2155: 2156 0) lets 7506 go (7507 0)
--   the offices: 小林 made vice chief (7565 {1}: 7566 0), 小月's demotion refused (7563 {0}:
--   7564 -2), a hand-over refused (7569: 7570 -3), 阿明 expelled (7512: 7513 0), 新人 approved
--   (7514 {1, 1}: 7515 1, decision 1), 新人二 rejected without the right (7514 {1, 0}: 7515 -1)
--   and 小月 titled 舞王 (7567: 7568 0)
-- The centre's entry requests and the profile refreshes are taken and not answered.
-- params: part "shop" plays the family shop instead: message board 201 bought from own money
-- (7595 {201, 0}: 7596 0), board 1 from the family bank (7595 {1, 1}: 7596 0), four refusals
-- of 202 from the bank (7595: 7596 1 to 4) and the family mail from the bank (7520: 7521 0,
-- bank 8800); the shop's refresh requests (7587, 7589, 7545) are taken and not answered.

local PASSWORD = params.password or "secret"

local function skip_rest(m) m:bytes(m:left()) m:done() end

if params.part == "shop" then
  for _, id in ipairs({MSG.FAMILY_ROOM_STYLES_REQUEST, MSG.HALL_ENTER, MSG.FAMILY_BY_NAME}) do
    on(id, skip_rest)
  end
  local function buy(item, payer, result)
    expect(MSG.FAMILY_SHOP_BUY, function(m) m:int("item", item) m:byte("payer", payer) m:done() end)
    if result == 0 then
      send(MSG.FAMILY_SHOP_BUY_ACK, {"int", 0, "int", item})
    else
      send(MSG.FAMILY_SHOP_BUY_ACK, {"int", result})
    end
  end
  buy(201, 0, 0)
  buy(1, 1, 0)
  for result = 1, 4 do buy(202, 1, result) end
  expect(MSG.FAMILY_MAIL_SEND, function(m)
    m:string("title", gbk("通知")) m:string("body", gbk("今晚跳舞")) m:byte("payer", 1)
    m:int("item", 601) m:done()
  end)
  send(MSG.FAMILY_MAIL_SENT, {"int", 0, "int", 0, "int", 8800})
  return
end
for _, id in ipairs({MSG.FAMILY_TOP_REQUEST, MSG.FAMILY_POPULARITY_RANKING_REQUEST,
                     MSG.FAMILY_HONOUR_RANKING_REQUEST, MSG.FAMILY_BY_NAME, MSG.FAMILY_MEMBERS,
                     MSG.FAMILY_APPLICANTS_REQUEST, MSG.PLAYER_INFO_REQUEST}) do
  on(id, skip_rest)
end

-- Founding.
expect(MSG.FAMILY_CREATE_OPEN, function(m) m:done() end)
send(MSG.FAMILY_CREATE_OPEN_ACK, {"int", 0})
expect(MSG.FAMILY_NAME_CHECK, function(m) m:string("name", gbk("星光家族")) m:done() end)
send(MSG.FAMILY_NAME_CHECK_ACK, {"int", -1})
expect(MSG.FAMILY_CREATE, function(m)
  m:string("name", gbk("新星")) m:string("slogan", gbk("一起跳")) m:string("intro", gbk("欢迎"))
  m:short("emblem", 2) m:done()
end)
send(MSG.FAMILY_CREATE_ACK, {"int", 0})

-- Applying and withdrawing.
expect(MSG.FAMILY_APPLY, function(m) m:string("family", gbk("星光家族")) m:done() end)
send(MSG.FAMILY_APPLY_ACK, {"int", 0})
expect(MSG.FAMILY_WITHDRAW, function(m) m:done() end)
send(MSG.FAMILY_WITHDRAW_ACK, {"int", 0})

-- Leaving and dismissing.
expect(MSG.FAMILY_LEAVE, function(m) m:done() end)
send(MSG.FAMILY_LEAVE_ACK, {"int", 0})
expect(MSG.FAMILY_LEAVE, function(m) m:done() end)
send(MSG.FAMILY_LEAVE_ACK, {"int", -2})
expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account") m:string("digest", md5_hex("wrong")) m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 1})
expect(MSG.SECURITY_PASSWORD, function(m)
  m:string("account") m:string("digest", md5_hex(PASSWORD)) m:done()
end)
send(MSG.SECURITY_PASSWORD_RESULT, {"byte", 0})
expect(MSG.FAMILY_LEAVE, function(m) m:done() end)
send(MSG.FAMILY_LEAVE_ACK, {"int", 0})

-- The offices.
expect(MSG.FAMILY_VICE_APPOINT, function(m)
  m:byte("appoint", 1) m:string("member", gbk("小林")) m:done()
end)
send(MSG.FAMILY_VICE_APPOINT_ACK, {"int", 0})
expect(MSG.FAMILY_ADMIN_APPOINT, function(m)
  m:byte("appoint", 0) m:string("member", gbk("小月")) m:done()
end)
send(MSG.FAMILY_ADMIN_APPOINT_ACK, {"int", -2})
expect(MSG.FAMILY_CHIEF_HANDOVER, function(m) m:string("member", gbk("小林")) m:done() end)
send(MSG.FAMILY_CHIEF_HANDOVER_ACK, {"int", -3})
expect(MSG.FAMILY_EXPEL, function(m) m:string("member", gbk("阿明")) m:done() end)
send(MSG.FAMILY_EXPEL_ACK, {"int", 0, "string", gbk("阿明")})
expect(MSG.FAMILY_DECIDE, function(m)
  m:short("count", 1) m:byte("approve", 1) m:string("applicant", gbk("新人")) m:done()
end)
send(MSG.FAMILY_DECIDE_ACK, {"int", 1, "byte", 1})
expect(MSG.FAMILY_DECIDE, function(m)
  m:short("count", 1) m:byte("approve", 0) m:string("applicant", gbk("新人二")) m:done()
end)
send(MSG.FAMILY_DECIDE_ACK, {"int", -1})
expect(MSG.FAMILY_TITLE, function(m)
  m:string("member", gbk("小月")) m:string("title", gbk("舞王")) m:done()
end)
send(MSG.FAMILY_TITLE_ACK, {"int", 0, "string", gbk("舞王")})
