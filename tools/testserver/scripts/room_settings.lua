-- The waiting room's settings dialogs. The client sits in seat 0 as master of room 9; its room
-- record already holds the room. params.case picks the flow:
--   song     the song dialog's OK: formation (3025, "surround"), scene 5 (4002), the normal mode
--            (4006), song 1 on normal (4000) and eight spectator places (3027); the server
--            echoes each as the room record takes it (3026, 4003, 4007, 4001) and closes the two
--            watch seats the eight places leave (3009)
--   random   the song dialog's OK on the random tab in team mode 1 (boys against girls): the
--            room record's random pick asks for a song of levels 1-9 (4000 with range 1)
--   mode     the mode dialog's OK in a monster-hunt room: the new name, password and mode 0
--            (3000), echoed as the room's title (3001), and the random scene the mode needs
--            (4002, scene 3 of the list) echoed as 4003

local case = params.case or "song"
local MARK = 0xFFFFFF

if case == "song" or case == "random" then
  -- The dialog asks for the favourites first: song 1 is one.
  expect(MSG.ROOM_SONG_FAVOURITES_REQUEST, function(m) m:done() end)
  send(MSG.ROOM_SONG_FAVOURITES, {"int", 1, "int", 1 + MARK})
end

if case == "song" then
  local formation = expect(MSG.ROOM_FORMATION_REQUEST)
  formation:int("formation", 4)
  formation:done()
  local scene = expect(MSG.ROOM_SCENE_REQUEST)
  scene:dword("scene", 5)
  scene:byte("random", 0)
  scene:done()
  local mode = expect(MSG.ROOM_MODE_REQUEST)
  mode:byte("kind", 0)
  mode:byte("team mode", 0)
  mode:byte("play style", 0)
  mode:byte("team mode 4", 0)
  mode:done()
  local song = expect(MSG.ROOM_SONG_REQUEST)
  song:byte("kind", 0)
  song:int("song", 1 + MARK)
  song:byte("difficulty", 1)
  song:int("level range", 255)
  song:done()
  local places = expect(MSG.ROOM_SPECTATORS_REQUEST)
  places:int("places", 8)
  places:done()
  send(MSG.ROOM_FORMATION, {"int", 4})
  send(MSG.ROOM_SCENE, {"int", 5, "byte", 0})
  send(MSG.ROOM_MODE, {"byte", 0, "byte", 0, "byte", 0, "byte", 0})
  send(MSG.ROOM_SONG, {"int", 1 + MARK, "byte", 1, "byte", 255})
  send(MSG.ROOM_SEAT_STATE, {"byte", 14, "byte", 2})
  send(MSG.ROOM_SEAT_STATE, {"byte", 15, "byte", 2})
  return
end

if case == "random" then
  expect(MSG.ROOM_FORMATION_REQUEST, function(m) m:int("formation", 0) m:done() end)
  expect(MSG.ROOM_SCENE_REQUEST, function(m) m:dword("scene", 5) m:byte("random", 0) m:done() end)
  local mode = expect(MSG.ROOM_MODE_REQUEST)
  mode:byte("kind", 0)
  mode:byte("team mode", 1)
  mode:byte("play style", 0)
  mode:byte("team mode 4", 0)
  mode:done()
  local song = expect(MSG.ROOM_SONG_REQUEST)
  song:byte("kind", 0)
  local picked = song:int("song")
  song:byte("difficulty")
  song:int("level range", 1)
  song:done()
  expect(MSG.ROOM_SPECTATORS_REQUEST, function(m) m:int("places", 10) m:done() end)
  send(MSG.ROOM_MODE, {"byte", 0, "byte", 1, "byte", 0, "byte", 0})
  send(MSG.ROOM_SONG, {"int", picked, "byte", 0, "byte", 1})
  return
end

if case == "mode" then
  local settings = expect(MSG.ROOM_SETTINGS_REQUEST)
  settings:string("name", gbk("新的舞台"))
  settings:string("password", "abc")
  settings:byte("mode", 0)
  settings:done()
  local scene = expect(MSG.ROOM_SCENE_REQUEST)
  scene:dword("scene", 3)
  scene:byte("random", 1)
  scene:done()
  send(MSG.ROOM_TITLE, {"string", gbk("新的舞台"), "byte", 0, "string", ""})
  send(MSG.ROOM_SCENE, {"int", 3, "byte", 1})
  return
end

error("unknown case " .. tostring(case))
