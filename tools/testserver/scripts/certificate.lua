-- The certificate: the owner's, on a still background, saved three times (done, failed, a
-- database error that closes it); then another's on the animated background, and the three
-- refusals, each of which closes the dialog.

local function person(w, nick, gender)
  w:string(nick):byte(gender):byte(1):byte(1)
  w:int(0):int(0):int(0):int(0)
  w:int(1):int(gender == 1 and 2201 or 1201)
end

local function certificate(w, item, ring)
  w:int(0):int(1314):int(item):byte(ring)
  w:string(gbk("小美和小白")):string(gbk("我们的故事"))
  person(w, gbk("小白"), 1)
  person(w, gbk("小美"), 0)
end

expect(MSG.CERTIFICATE_REQUEST, function(m) m:string("target", gbk("小美")) m:done() end)
send(MSG.CERTIFICATE, function(w) certificate(w, 101271, 1) end)
for _, code in ipairs({0, 2, 1}) do
  expect(MSG.CERTIFICATE_NAMES, function(m)
    m:string("line", gbk("小美和小白")) m:string("content", gbk("我们的故事")) m:done()
  end)
  send(MSG.CERTIFICATE_NAMES_RESULT, {"int", code})
end

expect(MSG.CERTIFICATE_REQUEST, function(m) m:string("target", gbk("小白")) m:done() end)
send(MSG.CERTIFICATE, function(w) certificate(w, 101297, 12) end)
for _, code in ipairs({1, 2, 3}) do
  expect(MSG.CERTIFICATE_REQUEST, function(m) m:string("target", gbk("小白")) m:done() end)
  send(MSG.CERTIFICATE, {"int", code})
end
