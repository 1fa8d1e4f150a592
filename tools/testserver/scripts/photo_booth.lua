-- The shared house's photo booth: the house is made ready for the player (resident 0, a man)
-- beside Ann (resident 1). params.case picks the flow:
--   invite   the player asks for the booth (13101, answered 0 by 13102), Ann accepts (13106)
--            and the booth opens for the inviter; each change the player makes is answered
--            (try-on 13107/13108, pose 13110/13111, background 13113/13114, move 13119/13120,
--            turn round 13125/13126, turn 13128/13129) and Ann's own changes come as notices
--            (13109, 13112, 13115, 13121, 13127, 13130); the photo (13116, whole) is answered
--            0 (13117), and after the box the house asks for its description again (13020),
--            which now carries the photo
--   invited  Ann invites the player (13103), who accepts (13104 1) and is let in (13105 0); Ann
--            leaves the booth (13118) and the house asks again (13020); a second booth is left
--            by the player (13131), and the server's two closings (13132, 13133) come after

local case = params.case or "invite"
local NO_ITEM = 2147483647

local function photo_block(w, present)
  if not present then
    w:byte(0)
    return
  end
  w:byte(1)
  w:float(-13):float(-5):float(0):float(23):float(-5):float(0)
  w:float(0):float(0):float(1):float(0):float(0):float(1)
  w:byte(0):byte(0):int(5):int(5):int(1)
  for _ = 1, 20 do w:int(NO_ITEM) end
  w:byte(1):byte(110):byte(1):byte(0):byte(90):byte(1)
end

local function description(present)
  send(MSG.HOUSE_DESCRIPTION, function(w)
    w:int(77):byte(3):byte(2):string("2026-12-15"):string(""):string("Ann"):byte(0):int(3)
    photo_block(w, present)
  end)
end

description(false)
send(MSG.COHABIT_HOUSE_READY, function(w)
  w:int(0):byte(1):string(gbk("爱的小屋")):byte(2):byte(0):int(400102):int(400202)
  w:byte(0):byte(1):byte(1)  -- the player is resident 0; resident 1 follows
  house_resident(w, "Ann", 0)
  w:int(0)  -- no pots planted
end)
on(MSG.MAIL_LIST_REQUEST, function(m) m:byte("own mail", 1) m:done() end)
on(MSG.PLAYER_INFO_REQUEST, function(m) m:done() end)
on(MSG.ITEM_SHOW_REQUEST, function(m) m:done() send(MSG.ITEM_SHOW, {"byte", 0, "byte", 0, "int", 0}) end)
-- The house has entered once it asks for its item counters.
expect(MSG.ITEM_LIST_MORE, function(m) m:done() end)

if case == "invite" then
  expect(MSG.PHOTO_BOOTH_REQUEST, function(m) m:done() end)
  send(MSG.HOUSE_PHOTO_BOOTH_REPLY, {"int", 0})
  send(MSG.HOUSE_PHOTO_ANSWER, {"string", "Ann", "byte", 1})

  expect(MSG.PHOTO_TRY_ON, function(m) m:int("slot", 2) m:int("code", 2202) m:done() end)
  send(MSG.PHOTO_TRY_ON_ACK, {"int", 0})
  send(MSG.PHOTO_TRY_ON_SEEN, {"int", 3, "int", 3201})
  expect(MSG.PHOTO_POSE, function(m) m:int("pose", 6) m:done() end)
  send(MSG.PHOTO_POSE_ACK, {"int", 0})
  send(MSG.PHOTO_POSE_SEEN, {"int", 3})
  expect(MSG.PHOTO_BACKGROUND, function(m) m:int("background", 1) m:done() end)
  send(MSG.PHOTO_BACKGROUND_ACK, {"int", 0})
  send(MSG.PHOTO_BACKGROUND_SEEN, {"int", 2})
  expect(MSG.PHOTO_MOVE, function(m) m:float("x", -13) m:float("y", -4) m:float("z", 0) m:done() end)
  send(MSG.PHOTO_MOVE_ACK, {"int", 0})
  send(MSG.PHOTO_MOVE_SEEN, {"float", 20, "float", -5, "float", 1})
  expect(MSG.PHOTO_FLIP, function(m) m:byte("flag", 1) m:done() end)
  send(MSG.PHOTO_FLIP_ACK, {"int", 0})
  send(MSG.PHOTO_FLIP_SEEN, {"byte", 1})
  expect(MSG.PHOTO_TURN, function(m) m:float() m:float() m:float() m:done() end)
  send(MSG.PHOTO_TURN_ACK, {"int", 0})
  send(MSG.PHOTO_TURN_SEEN, {"float", 0.5, "float", 0, "float", 1})

  expect(MSG.PHOTO_TAKE, function(m)
    m:float("host x", -13) m:float("host y", -4) m:float("host z", 0)
    m:float("partner x", 20) m:float("partner y", -5) m:float("partner z", 1)
    m:float() m:float() m:float()
    m:float("partner yaw", 0.5) m:float() m:float()
    m:byte("own flag", 1) m:byte("other flag", 1)
    m:int("own pose", 6) m:int("other pose", 3) m:int("background", 2)
    m:int() m:int() m:int("own coat tried on", 2202)
    for _ = 4, 10 do m:int() end
    m:int() m:int() m:int()
    m:int("other trousers tried on", 3201)
    for _ = 5, 10 do m:int() end
    m:byte("own gender", 1) m:byte() m:byte()
    m:byte("other gender", 0) m:byte() m:byte()
    m:done()
  end)
  send(MSG.PHOTO_TAKE_ACK, {"int", 0})
  expect(MSG.HOUSE_INFO_REQUEST, function(m) m:done() end)
  description(true)
else
  send(MSG.HOUSE_PHOTO_INVITE, {"string", "Ann"})
  expect(MSG.PHOTO_INVITE_ANSWER, function(m) m:byte("accepted", 1) m:done() end)
  send(MSG.HOUSE_PHOTO_BOOTH_OPEN, {"int", 0})
  send(MSG.PHOTO_PARTNER_LEFT, {})
  expect(MSG.HOUSE_INFO_REQUEST, function(m) m:done() end)
  description(false)
  send(MSG.HOUSE_PHOTO_BOOTH_OPEN, {"int", 0})
  expect(MSG.PHOTO_LEAVE, function(m) m:done() end)
  send(MSG.PHOTO_CLOSED, {})
  send(MSG.PHOTO_CLOSED_B, {})
end

expect(MSG.HOUSE_LEAVE, function(m) m:done() end)
send(MSG.HOUSE_LEAVE_REPLY, {"int", 0})
close()  -- the entry's handlers would keep the session open
