-- The local player's profile (2001) and what the client asks for after it: the player's badges
-- (14000, answered with 14001), the star list (63003; 63004 and 63006 follow), the family by
-- name and by id (7545, 7549). A second profile that lists no family must ask for nothing.
--
-- params: nickname (default "Dancer")

local NICK = params.nickname or "Dancer"

local function pet(w, id, name, kind, current, level)
  w:int(id):string(name):int(kind):string("pet title"):byte(current):byte(level)
  w:int(1):short(2):short(3):short(4):byte(1)
  for i = 0, 12 do
    w:int(600000 + i)
  end
  w:byte(6):int(8):int(9)
end

-- opts: family (text or nil), pets (list), baby (id or nil), team (id or nil)
local function profile(opts)
  return function(w)
    w:int(0):int(4321):string(NICK)
    w:byte(1):byte(3):string("Lover"):byte(2):string("Friend"):int(11):byte(1):int(200)
    w:int(13):int(14):int(15):int(16):byte(17):byte(18):int(19):int(20):int(21):int(22)
    w:int(5000):int(600):short(24):short(25):int(26):byte(2):byte(3):int(29)
    w:byte(30):int(900002):int(900003):int(900004):int(900006)
    w:int(2):int(15100):int(17380)
    w:string(opts.family or "")
    if opts.family then
      w:int(777):short(255):byte(9):int(1234):byte(1):string("family text"):byte(4)
    end
    w:int(300):int(41):short(42):int(43):short(44)
    for i = 1, 7 do
      w:short(50 + i)
    end
    w:short(45):int(46):byte(#opts.pets)
    for _, p in ipairs(opts.pets) do
      pet(w, p[1], p[2], p[3], p[4], p[5])
    end
    w:int(opts.baby or -1)
    if opts.baby then
      w:string("Baby"):int(1100001):byte(2):short(3):byte(4):byte(5)
    end
    w:byte(7):byte(29):int(30):byte(181):int(15):int(18):int(16):int(17)
    w:int(opts.team or 0)
    if opts.team then
      w:string("Team"):short(1):byte(1):short(2):short(3):int(5):string("Mate")
    end
    w:byte(2):byte(1):byte(3):byte(4):byte(5):int(31):byte(32)
    w:int(33):int(2):int(7):byte(3):int(9):byte(9)
    w:int(22):int(30)
  end
end

send(MSG.PLAYER_INFO, profile({
  family = "Crew",
  pets = {{1, "Rex", 1000003, 0, 2}, {2, "Tom", 1000009, 1, 3}},
  baby = 88,
  team = 5,
}))

expect(MSG.BADGE_REQUEST, function(m) m:string("nickname", NICK) m:done() end)
send(MSG.BADGE_LIST, function(w)
  w:int(0):string(NICK):byte(1):int(2)
  w:int(100120):int(3):byte(1):int(10)
  w:int(100130):int(10):byte(0):int(10)
end)
expect(MSG.STAR_LIST_REQUEST, function(m) m:done() end)
expect(MSG.FAMILY_BY_NAME, function(m) m:string("family", "Crew") m:done() end)
expect(MSG.FAMILY_MEMBERS, function(m) m:int("family id", 777) m:done() end)

-- One star; the list came with the profile, so the client asks for the stars' dress.
send(MSG.STAR_LIST, function(w)
  w:int(0):int(1):int(31):string("Nova")
  for _ = 1, 6 do w:float(1.0) end
  w:int(1):int(2):int(10):int(0)
end)
expect(MSG.STAR_DRESS_REQUEST, function(m) m:done() end)
send(MSG.STAR_DRESS, function(w)
  for _, v in ipairs({0, 950001, 950005, 950006, 950007, 950003, 950008, 950004, 950009, 0}) do
    w:int(v)
  end
end)

-- The second profile: the player left the family and has one pet and no baby.
send(MSG.PLAYER_INFO, profile({pets = {{4, "Ace", 1000003, 0, 1}}}))
send(MSG.WORN_BADGES, function(w)
  w:string(NICK):byte(0):int(1):int(100168):int(0):byte(1):int(0)
end)
-- The keep-alive's answer must be the next message: nothing was asked in between.
send(MSG.KEEP_ALIVE)
expect(MSG.KEEP_ALIVE_ACK, function(m) m:done() end)
