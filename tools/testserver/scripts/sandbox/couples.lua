-- The sandbox's couples: a proposal is taken and, to the online friend 小白, accepted two
-- seconds later (params.couple_ms), after which she asks to change the ring; a divorce without the potion is
-- refused; a ring change is taken; the intimate friends' couple page and honours answer; the
-- certificate of 小白 has the animated background, every other the still one, and a save is
-- taken.

local COUPLE_FRIEND = gbk("小白")
local ACCEPT_MS = tonumber(params.couple_ms) or 2000
local RING_QUESTION_MS = tonumber(params.couple_ms) or 3000

on(MSG.COUPLE_APPLY, function(m)
  local target = m:string("target")
  m:string("vow")
  local ring = m:byte("ring")
  local kind = m:int("kind")
  m:done()
  send(MSG.COUPLE_APPLY_ASK, function(w) w:byte(kind):int(0) end)
  if target == COUPLE_FRIEND then
    after(ACCEPT_MS, function()
      send(MSG.COUPLE_APPLY_RESULT, function(w) w:byte(1):byte(kind):int(1):string(target) end)
      after(RING_QUESTION_MS, function()
        send(MSG.RING_CHANGE_ASK, function(w) w:int(1):byte(kind):byte(ring % 10 + 1) end)
      end)
    end)
  end
end)

on(MSG.COUPLE_BREAK, function(m)
  m:string("empty")
  m:done()
  send(MSG.COUPLE_BREAK_RESULT, function(w) w:byte(0):int(-1) end)
end)

on(MSG.RING_CHANGE, function(m)
  m:bytes(m:left())
  m:done()
  send(MSG.RING_CHANGE_ASK, {"int", 0})
end)

on(MSG.COUPLE_INFO_REQUEST, function(m)
  m:done()
  send(MSG.COUPLE_INFO, function(w)
    w:int(0):int(1314):byte(0):byte(2):int(0):byte(12):string(gbk("一起跳到天亮")):string("")
    w:byte(0):byte(0):byte(0):int(0):int(0):int(0):int(0):int(0)
    w:int(0)
    w:string(COUPLE_FRIEND):byte(0):byte(0):byte(0):int(0)
    w:int(0):int(0):int(0):int(0)
    w:int(2):int(1201):int(1301)
  end)
end)

on(MSG.COUPLE_HONOUR, function(m)
  local badge = m:byte("badge")
  m:done()
  send(MSG.COUPLE_HONOUR_RESULT, function(w) w:int(0):byte(badge) end)
end)

local function certificate_person(w, nick, gender, worn)
  w:string(nick):byte(gender):byte(1):byte(1):int(0):int(0):int(0):int(0)
  w:int(#worn)
  for _, code in ipairs(worn) do w:int(code) end
end

on(MSG.CERTIFICATE_REQUEST, function(m)
  local target = m:string("target")
  m:done()
  local animated = target == COUPLE_FRIEND
  send(MSG.CERTIFICATE, function(w)
    w:int(0):int(520):int(animated and 101297 or 101271):byte(1)
    w:string(gbk("小白和阿星")):string(gbk("在舞池里相遇，在音乐里相爱。"))
    certificate_person(w, gbk("阿星"), 1, {2201, 2301})
    certificate_person(w, COUPLE_FRIEND, 0, {1201, 1301})
  end)
end)

on(MSG.CERTIFICATE_NAMES, function(m)
  m:string("line")
  m:string("content")
  m:done()
  send(MSG.CERTIFICATE_NAMES_RESULT, {"int", 0})
end)
