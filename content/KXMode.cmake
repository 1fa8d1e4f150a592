# The beat-battle display's pictures ("Datas\KXMode.bin") in the sample palette: the beat bar,
# the move boards and their glows, the arrows of the ten key directions with their idle, push
# and hit frames, the pet's arrows, the level and finish indicators, the count-ins and icons.
# The arrows are many pictures of a few shapes, so their picture-set source is written here and
# compiled with picsetc like the hand-written sets. The client reads a picture by its content,
# so the pictures the display asks for as ".dds" are PNG placeholders (which picsetc paints and
# writes on) kept under those names.
# Called from BuildGame.cmake with STAGE and PICSETC set.

set(kx_source ${STAGE}/KXMode.picset)
set(kx_lines "# Written by content/KXMode.cmake.")

function(kx_line)
  string(JOIN " " line ${ARGN})
  set(kx_lines ${kx_lines} "${line}" PARENT_SCOPE)
endfunction()

# A 32 x 32 key tile: a rounded tile and the key's direction on it. Direction d follows the
# keypad (8 up, 2 down, 4 left, 6 right, the diagonals as wedges); 5 and 0 are a dot.
function(kx_arrow name d tile mark)
  set(lines "texture ${name} 32 32 00000000")
  list(APPEND lines "paint 1 1 31 31 ${tile} round 7")
  if(d EQUAL 8)
    list(APPEND lines "paint 7 5 25 27 ${mark} arrow up")
  elseif(d EQUAL 2)
    list(APPEND lines "paint 7 5 25 27 ${mark} arrow down")
  elseif(d EQUAL 4)
    list(APPEND lines "paint 5 7 27 25 ${mark} arrow left")
  elseif(d EQUAL 6)
    list(APPEND lines "paint 5 7 27 25 ${mark} arrow right")
  elseif(d EQUAL 9)
    list(APPEND lines "paint -1 -1 33 33 ${mark} sector 1 8" "paint 11 11 21 21 ${mark} round 5")
  elseif(d EQUAL 3)
    list(APPEND lines "paint -1 -1 33 33 ${mark} sector 3 8" "paint 11 11 21 21 ${mark} round 5")
  elseif(d EQUAL 1)
    list(APPEND lines "paint -1 -1 33 33 ${mark} sector 5 8" "paint 11 11 21 21 ${mark} round 5")
  elseif(d EQUAL 7)
    list(APPEND lines "paint -1 -1 33 33 ${mark} sector 7 8" "paint 11 11 21 21 ${mark} round 5")
  else()
    list(APPEND lines "paint 11 11 21 21 ${mark} round 5")
  endif()
  set(kx_lines ${kx_lines} ${lines} PARENT_SCOPE)
endfunction()

# The beat bar: a slate track the ball runs along, the light over its middle.
kx_line(texture JudgeBar.dds 168 24 F01C2740 round 10)
kx_line(paint 10 10 158 14 FF3E4F6E round 2)
kx_line(texture JudgeLight.dds 56 8 FFFFE6B0 round 4)
kx_line(texture JudgeBall.dds 24 24 00000000)
kx_line(paint 2 2 22 22 FFFFC870 round 10)

# The move boards: a left half and a short right half a row, their colour and light glows a
# few pixels larger (tinted by the display), and the crazy level's rose boards.
foreach(kind "SkillBoard;C01C2740;FF3E4F6E" "SkillBoard11;C0402035;FF6E3E5A")
  list(GET kind 0 prefix)
  list(GET kind 1 fill)
  list(GET kind 2 rim)
  kx_line(texture ${prefix}_Normal0.dds 256 48 ${fill} round 10)
  kx_line(paint 4 44 252 46 ${rim})
  kx_line(texture ${prefix}_Normal1.dds 64 48 ${fill} round 10)
  kx_line(paint 4 44 60 46 ${rim})
  foreach(glow Color Light)
    kx_line(texture ${prefix}_${glow}0.dds 262 50 00000000)
    kx_line(paint 0 0 262 50 80FFFFFF round 12)
    kx_line(paint 6 4 256 46 00000000 round 10)
    kx_line(texture ${prefix}_${glow}1.dds 70 50 00000000)
    kx_line(paint 0 0 70 50 80FFFFFF round 12)
    kx_line(paint 6 4 64 46 00000000 round 10)
  endforeach()
endforeach()

# The arrows: idle frames (the marked ones amber) that brighten and fade, push frames that
# flash from white, hit frames in green; the eight-key kinds blue.
set(idle_tiles E02B3A55 E0314262 E0384A6E E03E4F6E E03E4F6E E0384A6E E0314262 E02B3A55)
set(push_tiles FFFFFFFF FFF2F6FA FFE4ECF5 FFD2DFEE FFBFD0E5 FFAABFDA FF95AECF)
set(hit_tiles FF2F6B4A FF357552 FF3B805B FF428A63 FF428A63 FF3B805B FF357552 FF2F6B4A)
foreach(d RANGE 9)
  foreach(t RANGE 1 8)
    math(EXPR i "${t} - 1")
    list(GET idle_tiles ${i} idle)
    list(GET hit_tiles ${i} hit)
    kx_arrow("notes\\normal_${d}${t}.dds" ${d} ${idle} FFEAF2FA)
    kx_arrow("notes\\normal_c${d}${t}.dds" ${d} ${idle} FFFFC870)
    kx_arrow("notes\\hit_${d}${t}.dds" ${d} ${hit} FFEAF2FA)
    kx_arrow("notes\\hit_8${d}${t}.dds" ${d} ${hit} FF9CC2FF)
  endforeach()
  foreach(t RANGE 1 7)
    math(EXPR i "${t} - 1")
    list(GET push_tiles ${i} push)
    kx_arrow("notes\\push_${d}${t}.dds" ${d} ${push} FF2B3A55)
    kx_arrow("notes\\push_8${d}${t}.dds" ${d} ${push} FF2F5FBF)
    kx_arrow("notes\\push_c${d}${t}.dds" ${d} ${push} FFD08A1E)
    kx_arrow("notes\\push_c8${d}${t}.dds" ${d} ${push} FFB0641E)
  endforeach()
  # The pet's keys: rose for the second key group, mint for the keys marked for the pet.
  foreach(t RANGE 0 6)
    list(GET push_tiles ${t} push)
    kx_arrow("PetNotes\\PetHardPush${d}${t}.png" ${d} ${push} FFD9577A)
    kx_arrow("PetNotes\\PetNormalPush${d}${t}.png" ${d} ${push} FF3E9C7A)
  endforeach()
  kx_arrow("PetNotes\\PetHardHit${d}.png" ${d} FFD9577A FFFFFFFF)
  kx_arrow("PetNotes\\PetHardNormal${d}.png" ${d} E02B3A55 FFFF8FB0)
  kx_arrow("PetNotes\\PetNormalHit${d}.png" ${d} FF3E9C7A FFFFFFFF)
  kx_arrow("PetNotes\\PetNormalNormal${d}.png" ${d} E02B3A55 FF8FE0C0)
endforeach()

# The level and finish indicators; the level numbers filled by the gauge from the left.
kx_line(texture finish_move.dds 132 34 FFFFC870 round 10 text FF2B3A55 18 bold "\"必杀舞步\"")
kx_line(texture FreeStyle_Back.png 132 34 C01C2740 round 10)
kx_line(texture FreeStyle_Front.png 132 34 FFFF8FB0 round 10)
kx_line(texture free_style.dds 132 34 FFFF8FB0 round 10 text FFFFFFFF 18 bold "\"自由舞\"")
kx_line(texture Level.dds 48 26 FFEAF2FA round 8 text FF2B3A55 14 bold "\"等级\"")
foreach(n RANGE 1 11)
  kx_line(texture Level_${n}.dds 40 40 00000000 text FFFFFFFF 30 bold "\"${n}\"")
endforeach()
kx_line(texture PETROUND.png 80 26 FFEAF2FA round 8 text FFD9577A 14 bold "\"宠物回合\"")

# The count-ins: ready and start, the three counts, and the crazy level's own. Ready and start
# end above the level number's picture, which starts 56 pixels below them.
kx_line(texture ready.dds 260 52 E02B3A55 round 14 text FFFFC870 32 bold "\"准备\"")
kx_line(texture start.dds 260 52 E02B3A55 round 14 text FFFFFFFF 32 bold "\"开始\"")
foreach(n RANGE 1 3)
  kx_line(texture start_${n}.dds 126 80 00000000 text FFFFC870 64 bold "\"${n}\"")
  kx_line(texture "crazy\\level10count_font${n}.dds" 126 80 00000000 text FFFF8FB0 64 bold "\"${n}\"")
endforeach()
kx_line(texture "crazy\\level10count_ready.dds" 260 64 E0402035 round 14 text FFFF8FB0 36 bold "\"疯狂准备\"")
kx_line(texture "crazy\\level10count_start.dds" 260 64 E0402035 round 14 text FFFFFFFF 36 bold "\"疯狂开始\"")
kx_line(texture "crazy\\crazydancetime.dds" 460 60 E0402035 round 14 text FFFF8FB0 32 bold "\"疯狂舞动时间\"")

# Icons: four or eight keys, and the chance of a marked move.
kx_line(texture 4key.png 40 40 FF3E4F6E round 8 text FFEAF2FA 22 bold "\"4\"")
kx_line(texture 8key.png 40 40 FF2F5FBF round 8 text FFEAF2FA 22 bold "\"8\"")
kx_line(texture chance.png 40 40 FFFFC870 round 8 text FF2B3A55 22 bold "\"!\"")

list(JOIN kx_lines "\n" kx_text)
string(REGEX REPLACE "(texture [^ ]+)\\.dds " "\\1.dds.png " kx_text "${kx_text}")
file(WRITE ${kx_source} "${kx_text}\n")
set(kx_out ${STAGE}/pack/Datas/KXMode)
run(${PICSETC} ${kx_source} ${kx_out})
file(GLOB_RECURSE kx_pictures ${kx_out}/*.dds.png)
foreach(picture ${kx_pictures})
  string(REGEX REPLACE "\\.png$" "" named ${picture})
  file(RENAME ${picture} ${named})
endforeach()
file(RENAME ${kx_out}/finish_move.dds "${kx_out}/finish move.dds")
