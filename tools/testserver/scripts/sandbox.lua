-- The sandbox: the game server's side of a session, as far as the client has grown. Each
-- client gets its own copy of this script's globals; `shared` is common to all of them. This
-- entry holds the keep-alive and what the areas of the game share; each area is a file of its
-- own under sandbox/, included below.
--
-- params: keepalive  milliseconds between keep-alives (default 20000)
--         invite_ms  milliseconds from the first room list to the session's invitation, and
--                    from the own house's entry to its invitation (sandbox/own_house.lua)
--                    (default 8000; 0: none, for walks whose clicks a question would catch)
--         visitor_ms milliseconds from the first channel user list to the visitor, who leaves
--                    14 seconds later (default 6000; 0: none)
--         notices    0: none of the server's timed notices early in the session (for walks
--                    that compare screens with references)
--         guests     sample players (0..5, default 0) seated beside a lone player as its song
--                    starts, each with its companion (sandbox/room.lua)
--         key_mode   the play style of the rooms the player creates: 0 (default) four keys,
--                    3 move-up, which plays the move-up sample song and logs its segment reports
--         game_kind  the game kind of the rooms the player creates: 0 (default) normal, 5 the
--                    item battle, 1 a PK and 7 a family battle in rounds, 2 lover mode (the
--                    room-mode dialog sets it too), 4 ShowTime (the song dialog's mode picker
--                    sets it too), 11 free mode (with guests, the results show its bonus)
--         round_players the dancers of a PK or family battle: 4 (default) or 6
--         lover_players the dancers of a lover room the player creates: 6 (default), three
--                    couples, or 4
--         strike_ms  milliseconds after an item battle's first report when another seat
--                    strikes the player (default 8000)
--         room_kind  the kind of the rooms the player creates: 0 (default) normal, 2 the monster
--                    hunt (the room-mode dialog sets it too), whose songs a monster joins
--         lobby_mail 0: the mail list holds no unread mail, so the room-list lobby asks
--                    nothing at its item list's end (for walks whose clicks it would catch)
--         room_notices_ms milliseconds from the first room entry to the room's mail, pet
--                    outing and pet level (default 20000; 0: none)
--         match_room_ms milliseconds from the match lobby's entry to its room (the accounts
--                    "match", "matcher" and "stager": sandbox/match_lobby.lua; default 3000)
--         match_walk_ms milliseconds between the match room's walkers' turns (default 1500;
--                    0: they stand)
--         couple_ms  milliseconds from a proposal to 小白 to her acceptance, and from
--                    there to her ring question (sandbox/couples.lua; default 2000 and 3000)
--         idle_check 1: the anti-idle check is put to the player as it enters its first room
--                    (the account "idle" has it without the parameter; sandbox/room.lua)
--         stage_guest_ms milliseconds from the first room entry to a sample player coming to
--                    watch (default 20000, or 0 with room_notices_ms=0; 0: none);
--                    stage_guest_stay_ms how long it stays (default 8000)
--         partner_invite_ms milliseconds into a song at which 小白 invites the player to her
--                    partner team (sandbox/partner.lua; default 0: none)
--         spouse     the player's marriage partner, a sample player's name (default none)
--         mount      1000122 or 1000123: the player rides that voiced mount in place of 小白
--
-- CATALOGUE, the shop catalogue and the sample player's owned items, is made by catalogbuilder
-- from content/catalogue.txt; the build puts it after this script, so only handlers read it.

local KEEPALIVE_MS = tonumber(params.keepalive) or 20000

-- What the areas of the game share, as this session's globals (each client has its own).
-- The player's nickname is the account name the client logged in with, once the login is
-- served; until then a fixed one.
PROFILE_NICKNAME = params.nickname or gbk("舞者")
-- The player as every reply describes it: the profile (2001), the channel's users, the seat
-- records, the player's record and the family's lists name one gender, one level and one look.
-- The level is the one the profile's experience makes (12,000: level 11).
PROFILE_EXPERIENCE = 12000
PROFILE_LEVEL = 11
PROFILE_GENDER = 0  -- a woman, as the newbie's first look is
PROFILE_WORN = {1101, 1201, 1301}  -- the sample dress table's clothes
-- The player's marriage partner (params.spouse; none by default): the profile names her as the
-- lover, and the server refuses to put her on the blacklist.
PROFILE_SPOUSE = params.spouse and gbk(params.spouse) or ""
PROFILE_TITLE = 181  -- the first puzzle title worn, "碎片收集者" (the profile counts 12 puzzles)
-- The pet the player walks: 小白, a bargaining kind at level 1, hungry and glad.
PROFILE_PET = {id = 1, name = gbk("小白"), kind = 1000006, level = 1, hunger = 30, mood = 80}
-- params.mount (1000122 the cat girl, 1000123 the little princess): the player rides a voiced
-- mount in its place, at its first level and grown once, so its words sound in the rooms.
-- The pet dialog lists it carried beside the three pets (sandbox/pets.lua).
MOUNT_PET = nil
if params.mount == "1000122" or params.mount == "1000123" then
  local kind = tonumber(params.mount)
  MOUNT_PET = {id = 4, name = gbk(kind == 1000122 and "猫女" or "小公主"), kind = kind, level = 1,
               stage = 1, hunger = 90, mood = 90}
  PROFILE_PET = MOUNT_PET
end
PROFILE_PARTS = {900008, 900009, 900010, 900012}  -- hair, coat, pants, shoes
-- The player's look: a new player's chosen one (sandbox/login.lua), else the sample player's.
function profile_look()
  local look = NEW_PLAYER_LOOK
  if look then
    return {body = look.body, tone = look.tone, parts = look.parts, worn = {}}
  end
  return {body = 0, tone = 2, parts = PROFILE_PARTS, worn = PROFILE_WORN}
end
-- The server's calendar (date(), the server's clock's moment as "YYYYMMDDhhmmss"): the day
-- `days` from today as "YYYYMMDD", or as "YYYY-MM-DD" with `dashed`.
function calendar_day(days, dashed)
  local day = date((days or 0) * 86400):sub(1, 8)
  if dashed then return day:sub(1, 4) .. "-" .. day:sub(5, 6) .. "-" .. day:sub(7, 8) end
  return day
end
-- The sample players' levels, the same in every list and seat record that names them.
SAMPLE_LEVELS = {[gbk("小美")] = 23, [gbk("阿强")] = 88, [gbk("小白")] = 196,
                 [gbk("阿杰")] = 12, [gbk("小丽")] = 150, [gbk("阿星")] = 45, [gbk("小蓝")] = 193}
-- Every room plays the play state's sample song (4, "play01"), or in move-up rooms the move-up
-- one (5, "moveup01"): its chart's header is what the start hands out as the note settings.
PLAY_STYLE = tonumber(params.key_mode) or 0
ROOM_SONG = PLAY_STYLE == 3 and 5 or 4
GAME_KIND = tonumber(params.game_kind) or 0
ROOM_KIND = tonumber(params.room_kind) or 0
-- The hunt's monster: a little pig of the sample models, with the life its start hands out.
HUNT_MONSTER_KIND, HUNT_MONSTER_LIFE = 1000147, 400
play_seat = 0  -- the player's seat in the room it created or joined
PLAYER_DEVICE = 1  -- 1 keyboard, 0 dance mat: the server selection's choice (1007)
-- The room the player is in, for the snapshot that seats it again after a song.
current_room = nil

-- The sample players' companions on the stage, a pet or a baby, and what they wear and trail,
-- by nickname. Seat records are written as the shared ones, with the companion's record in
-- place of "none" and the worn items in place of none; a trail comes with the outfit message
-- (sample_outfit), which the seat record has no room for.
local SAMPLE_PET = {kind = 1000005, level = 0, bow = 1040001}  -- the puppy with a bow
local SAMPLE_WINGS = 21023  -- wings a dancer keeps on the stage
local SAMPLE_STICKER = 100350  -- a photo sticker on her seat's plate
local NO_ITEM = 2147483647
local SAMPLE_COMPANIONS = {
  [gbk("小美")] = {baby = 1100000, trail = 100922, sticker = SAMPLE_STICKER},
  [gbk("小白")] = {pet = SAMPLE_PET, worn = {SAMPLE_WINGS}, trail = 100955},  -- bubbles
  [gbk("阿强")] = {pet = SAMPLE_PET, baby = 1100000, trail = 100954},  -- dances beside the baby
  [gbk("阿杰")] = {pet = SAMPLE_PET, worn = {SAMPLE_WINGS}, trail = 100953},
  [gbk("小丽")] = {trail = 101224, emote = 5},  -- her emote shows over her figure
}
-- A sample player's outfit on `seat`: its worn items and its hand trail (3024).
function sample_outfit(seat, nickname)
  local with = SAMPLE_COMPANIONS[nickname]
  if not (with and with.trail) then return end
  local worn = with.worn or {}
  send(MSG.ROOM_OUTFIT, function(w)
    w:byte(seat):byte(1):byte(0)
    w:int(with.trail):int(with.sticker or NO_ITEM):int(0):int(0)
    w:int(#worn)
    for _, code in ipairs(worn) do w:int(code) end
  end)
end
-- The player's own record is written as its profile describes it, whatever `male` says.
function seat_record(w, nickname, team, male, snapshot, fame)
  local with = SAMPLE_COMPANIONS[nickname] or {}
  local own = nickname == PROFILE_NICKNAME
  local device = own and PLAYER_DEVICE or 1
  local level = own and PROFILE_LEVEL or SAMPLE_LEVELS[nickname] or 20
  local look = own and profile_look() or nil
  if own then male = PROFILE_GENDER end
  w:string(nickname):short(level):byte(0):byte(male):byte(device):byte(team):byte(0)
  w:byte(look and look.body or 0):byte(look and look.tone or 1):byte(255)
  room_position(w, 1)
  w:byte(0):string(""):short(-1):byte(0):int(with.sticker or NO_ITEM):int(0):int(0)
  w:byte(own and PROFILE_TITLE or 255):int(fame or 100):int(0):int(0):int(0)
  w:byte(with.emote or 0):byte(255)  -- the emote, no furniture
  for _, part in ipairs(look and look.parts or {900002, 900003, 900004, 900006}) do w:int(part) end
  local worn = look and look.worn or with.worn or {}
  w:int(#worn)
  for _, code in ipairs(worn) do w:int(code) end
  if own then
    local pet = PROFILE_PET
    w:int(pet.id):string(pet.name):int(pet.kind):string(""):byte(1):byte(pet.level)
    w:int(0):short(pet.hunger):short(pet.mood):short(0):byte(pet.stage or 0)
    for _ = 1, 13 do w:int(NO_ITEM) end
  elseif with.pet then
    w:int(1):string(gbk("小狗")):int(with.pet.kind):string(""):byte(1):byte(with.pet.level)
    w:int(0):short(100):short(100):short(0):byte(0)
    w:int(with.pet.bow)  -- the head slot comes first
    for _ = 2, 13 do w:int(2147483647) end
  else
    w:int(-1)
  end
  if with.baby then
    w:int(1):string(gbk("宝宝")):int(with.baby):byte(0):short(0):byte(0):byte(0)
  else
    w:int(-1)
  end
  w:byte(0):byte(0):byte(0):byte(0)
  w:int(0)  -- an empty six-slot list
  -- After a song the snapshot says how each dancer did; the sample babies cheer (odd).
  if snapshot then w:int(with.baby and 1 or 0) end
  w:int(0):int(0):int(0)
end

-- Keep-alive: the server asks with 10000 (KEEP_ALIVE), the client answers with an empty 10001.
-- A client that stops answering is only noted: the sandbox is for looking at the client.
local unanswered = 0
every(KEEPALIVE_MS, function()
  unanswered = unanswered + 1
  if unanswered == 4 then
    log("no answer to the last three keep-alives")
  end
  send(MSG.KEEP_ALIVE)
end)

on(MSG.KEEP_ALIVE_ACK, function(m)
  m:done()
  unanswered = 0
end)

-- The questions and news nobody asked for (an invitation, a request, a coupon, a pet back from
-- its outing) come in the shared house and the mall as a server paces them: a minute and a half
-- apart, and only once the player has rested 10 s since the last request, so none comes over a
-- dialog the player has just opened. A part sends them with unasked(fn): at once elsewhere, else
-- when their turn comes; pace_unasked_in(place) names where the player is paced (nil: nowhere).
-- Once waiting, a question keeps its pace wherever the player goes.
local UNASKED_APART_MS, UNASKED_QUIET_MS = 90000, 10000
local paced_place, waiting_unasked = nil, {}
local last_request, last_unasked = clock(), nil
function pace_unasked_in(place) paced_place = place end
function unasked(fn)
  if paced_place == nil and #waiting_unasked == 0 then
    fn()
    return
  end
  waiting_unasked[#waiting_unasked + 1] = fn
end
local function since(stamp) return (clock() - stamp) % 4294967296 end
every(1000, function()
  if #waiting_unasked == 0 or since(last_request) < UNASKED_QUIET_MS or
     (last_unasked ~= nil and since(last_unasked) < UNASKED_APART_MS) then
    return
  end
  last_unasked = clock()
  table.remove(waiting_unasked, 1)()
end)

-- The areas of the game, built into the server with this file and run here in this session's
-- globals. A second part answering a message would silently replace the first one's answer, so
-- while the parts load each message may be answered once; a part that must answer for another
-- calls a function that part leaves (see the agency's upgrades). Every message a part answers,
-- but the keep-alive's and the heartbeat, is a request of the player's (for unasked()).
local answered_by_parts, answered_twice = {}, {}
local plain_on = on
local NOT_REQUESTS = {[MSG.KEEP_ALIVE_ACK] = true, [MSG.HEARTBEAT] = true}
on = function(id, fn)
  if fn ~= nil and answered_by_parts[id] then
    answered_twice[#answered_twice + 1] = id
  end
  answered_by_parts[id] = fn ~= nil or nil
  if fn ~= nil and not NOT_REQUESTS[id] then
    local answer = fn
    fn = function(m)
      last_request = clock()
      return answer(m)
    end
  end
  plain_on(id, fn)
end
include("sandbox/login.lua")
include("sandbox/player.lua")
include("sandbox/catalogue.lua")
include("sandbox/server_config.lua")
include("sandbox/chat.lua")
include("sandbox/speaker.lua")  -- the loudspeaker dialog's prices and counts
include("sandbox/notices.lua")
include("sandbox/hall.lua")
include("sandbox/daily.lua")  -- the daily tasks, the award exchange and the rank reward
include("sandbox/angels.lua")  -- the angel carnival and the babies
include("sandbox/pets.lua")
include("sandbox/shop.lua")
include("sandbox/family.lua")
include("sandbox/items.lua")
include("sandbox/panel_outfit.lua")
include("sandbox/panel_social.lua")
include("sandbox/panel_record.lua")
include("sandbox/panel_promoter.lua")
include("sandbox/panel_collections.lua")
include("sandbox/panel_nobles.lua")
include("sandbox/rooms.lua")
include("sandbox/match_lobby.lua")
include("sandbox/match_room.lua")
include("sandbox/room.lua")
-- The room's items, battle panel and buttons.
include("sandbox/room_items.lua")
include("sandbox/interact.lua")
-- A shared house's garden.
include("sandbox/garden.lua")
-- Its sofa, bed, babies and tasks.
include("sandbox/house.lua")
-- Its photo booth, between the two residents' clients.
include("sandbox/photo_booth.lua")
-- Its information and decoration.
include("sandbox/house_media.lua")
-- The own house: its entry and what tells its garden from the hall's.
include("sandbox/own_house.lua")
include("sandbox/play.lua")
include("sandbox/beat_battle.lua")
include("sandbox/results.lua")
include("sandbox/replay.lua")
include("sandbox/bangles.lua")
-- Couples: proposals, rings, the couple page and the certificate.
include("sandbox/couples.lua")
-- The treasure house.
include("sandbox/treasure.lua")
-- The love tree of the carnival hub.
include("sandbox/lovetree.lua")
-- The star agency: its company, stars, customers and the friends' companies.
include("sandbox/agency.lua")
-- The agency's productions and their speed-ups.
include("sandbox/agency_work.lua")
-- Its scouts, star record card and rankings (after it: they answer the scouts' upgrade).
include("sandbox/agency_stars.lua")
include("sandbox/agency_shop.lua")

-- Alchemy: the materials, the syntheses and the stones (the shop asks it about each purchase).
include("sandbox/alchemy.lua")
-- Monster hunting: the book that grows after songs, taming, the delay card.
include("sandbox/monster.lua")
-- Partner teams: creation, invitations, the contest and the emblem exchange.
include("sandbox/partner.lua")
-- The web and ranking state: the ranking screen's requests and an invitation there.
include("sandbox/web.lua")
-- The activity hub's summary and the event inquiry's PK contests.
include("sandbox/hub.lua")
-- The task chains: the rainbow task, the growth wings and the puzzle pieces.
include("sandbox/task_chains.lua")
on = plain_on
if #answered_twice > 0 then
  error("more than one sandbox part answers " .. table.concat(answered_twice, ", "))
end
