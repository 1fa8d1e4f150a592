-- The constellation page played through on the local player's own panel ("Me"): his record,
-- his stars
-- (白羊 one star short, five trials passed), the last star of 白羊 lit, its trial looked up,
-- accepted, completed and claimed (the sixth), its guardian and then the small angel summoned.
-- The panel's other opening requests are taken as they come.

local function skip(m) m:bytes(m:left()) m:done() end
local opening = {MSG.PANEL_BACKGROUND_REQUEST, MSG.BAG_BULLETIN_REQUEST, MSG.ACHIEVEMENT_REQUEST,
                 MSG.EVENT_REQUEST}
for _, id in ipairs(opening) do on(id, skip) end

-- stars: the highest lit star by sign (255 none); the wire takes signs 8..11, 4..7, 0..3
local WIRE = {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}
local function constellation(stars, trials)
  send(MSG.CONSTELLATION_INFO, function(w)
    w:int(0):string("Me")
    for _, sign in ipairs(WIRE) do w:byte(stars[sign] or 255) end
    for sign = 0, 11 do w:byte(trials[sign] or 0) end
    w:byte(255):int(50)
  end)
end
local function asked(sign)
  expect(MSG.TRIAL_QUERY, function(m) m:byte("sign", sign) m:done() end)
end
local function trial(state, hours)
  send(MSG.TRIAL_INFO, {"int", 0, "byte", 0, "byte", state, "int", hours})
end
local function refresh()
  expect(MSG.CONSTELLATION_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
end

-- His record: the filled profile asks for his emblems, then for his stars.
expect(MSG.PARTNER_RECORD_REQUEST, function(m) m:string("nickname", "Me") m:done() end)
send(MSG.PLAYER_RECORD, function(w) player_record(w, {name = "Me", male = 1}) end)
expect(MSG.EMBLEM_LIST_REQUEST, function(m) m:string("nickname", "Me") m:done() end)

local passed = {[1] = 1, [2] = 1, [3] = 1, [4] = 1, [5] = 1}
refresh()
constellation({[0] = 6, [1] = 9, [2] = 9, [3] = 7, [4] = 9, [5] = 9}, passed)

expect(MSG.STAR_LIGHT, function(m) m:byte("sign", 0) m:byte("star", 7) m:done() end)
send(MSG.STAR_LIT, {"int", 0, "byte", 0, "byte", 7})
refresh()
local lit = {[0] = 7, [1] = 9, [2] = 9, [3] = 7, [4] = 9, [5] = 9}
constellation(lit, passed)

asked(0)
trial(0, 12)
expect(MSG.TRIAL_ACCEPT, function(m) m:byte("sign", 0) m:done() end)
send(MSG.TRIAL_ACCEPTED, {"int", 0})
asked(0)
trial(2, 30)

expect(MSG.TRIAL_CLAIM, function(m) m:byte("sign", 0) m:done() end)
send(MSG.TRIAL_PASSED, {"int", 0, "byte", 6})
asked(0)
trial(3, 30)
refresh()
passed[0] = 1
constellation(lit, passed)

expect(MSG.SUMMON, function(m) m:byte("sign", 0) m:done() end)
send(MSG.CONSTELLATION_MARK, {"int", 0, "byte", 0})
expect(MSG.SUMMON, function(m) m:int("angel", 12) m:done() end)
send(MSG.CONSTELLATION_MARK, {"int", 0, "byte", 12})

close()
