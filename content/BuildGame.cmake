# Makes the sample installation folder from content/ with the project's tools.
# Called with: SOURCE (content/), STAGE (scratch folder), GAME (the installation folder),
# CHARTS (the built sample charts), PICSETC, PACKBUILDER, MUSICPACK, TABLEBUILDER, MODELC,
# CAMERAC, STAGEC, EFTC, DPSC, BANKBUILDER.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${STAGE} ${GAME})
file(MAKE_DIRECTORY ${STAGE}/pack ${GAME}/music)

# The pack: plain files as they are, picture sets through picsetc.
file(COPY ${SOURCE}/pack/ DESTINATION ${STAGE}/pack)
# Layouts are written in UTF-8 and read as GBK, as the game's own are.
# Tables go to GBK in batches, one run of the tool for many: its start costs more than a table.
file(GLOB_RECURSE layouts RELATIVE ${SOURCE}/pack ${SOURCE}/pack/*.xml)
set(to_gbk "")
foreach(layout ${layouts})
  list(APPEND to_gbk ${SOURCE}/pack/${layout} ${STAGE}/pack/${layout})
endforeach()
if(to_gbk)
  run(${TABLEBUILDER} gbk ${to_gbk})
endif()
# Layouts with numbered controls: each list under layouts/ gives the blocks of the layout of the
# same path under Datas/UI, written out once per number.
file(GLOB_RECURSE numbered RELATIVE ${SOURCE}/layouts ${SOURCE}/layouts/*.txt)
foreach(list ${numbered})
  string(REGEX REPLACE "\\.txt$" ".xml" layout ${list})
  run(${TABLEBUILDER} layout ${SOURCE}/pack/Datas/UI/${layout} ${SOURCE}/layouts/${list}
      ${STAGE}/pack/Datas/UI/${layout})
endforeach()
# A set's picture names start at the folder of the pack the client reads it through: the UI
# pack's folder for the sets below Datas/UI, the set's own folder for the others.
file(GLOB_RECURSE picsets RELATIVE ${SOURCE}/picsets ${SOURCE}/picsets/*.picset)
foreach(picset ${picsets})
  get_filename_component(folder ${picset} DIRECTORY)
  if(folder MATCHES "^Datas/UI/(.+)$")
    run(${PICSETC} ${SOURCE}/picsets/${picset} ${STAGE}/pack/Datas/UI ${CMAKE_MATCH_1})
  else()
    run(${PICSETC} ${SOURCE}/picsets/${picset} ${STAGE}/pack/${folder})
  endif()
endforeach()
# The cursor pictures: the cursor manager reads each of its cursor list names ("cs.an",
# "humer.an") as one BMP picture, and the hammer kind "humer.bmp".
set(cursors ${STAGE}/pack/Datas/Cursor)
run(${PICSETC} cursor arrow EAF2FA 2B3A55 ${cursors}/cs.an)
run(${PICSETC} cursor hammer F2A541 8A6A3A ${cursors}/humer.an)
file(COPY_FILE ${cursors}/humer.an ${cursors}/humer.bmp)
# Text tables: UTF-8 sources to GBK; the item texts to proifo.idx and proifo.dat; typed tables
# to .dom files.
file(GLOB_RECURSE tables RELATIVE ${SOURCE}/tables ${SOURCE}/tables/*.txt)
set(to_gbk "")
foreach(table ${tables})
  get_filename_component(folder ${table} DIRECTORY)
  get_filename_component(name ${table} NAME)
  if(name STREQUAL "proifo.txt")
    run(${TABLEBUILDER} proifo ${SOURCE}/tables/${table} ${STAGE}/pack/${folder}/proifo.idx
        ${STAGE}/pack/${folder}/proifo.dat)
  elseif(name MATCHES "^(.+\\.dom)\\.txt$")
    # Typed tables ("music.dom", "Step_Info.dom") through the dom command.
    run(${TABLEBUILDER} dom ${SOURCE}/tables/${table} ${STAGE}/pack/${folder}/${CMAKE_MATCH_1})
  elseif(name STREQUAL "CohabitHouseSet.txt")
    # The house decorations, a fixed-field file.
    run(${TABLEBUILDER} houseset ${SOURCE}/tables/${table} ${STAGE}/pack/${folder}/CohabitHouseSet.dat)
  else()
    list(APPEND to_gbk ${SOURCE}/tables/${table} ${STAGE}/pack/${table})
  endif()
endforeach()
# The item effect tables beside the dress tables.
file(GLOB avatar_tables ${SOURCE}/avatar/*.txt)
foreach(table ${avatar_tables})
  get_filename_component(name ${table} NAME)
  list(APPEND to_gbk ${table} ${STAGE}/pack/Datas/${name})
endforeach()
if(to_gbk)
  run(${TABLEBUILDER} gbk ${to_gbk})
endif()
# Every motion the motion library lists, made by its kind; models.txt's own motions follow.
run(${MODELC} lib ${SOURCE}/avatar/motionlib.txt ${SOURCE}/models/motionkinds.txt
    ${STAGE}/pack/Datas)

# Skeletons, motions and meshes through modelc, as models/models.txt lists them: gathered by
# skeleton and kind, and written in one run of the tool each (its start costs more than a file).
file(STRINGS ${SOURCE}/models/models.txt models REGEX "^[^#]")
# The sample pets' beat-battle dances under the names the play state asks for at each pet
# level: level 0's short and long moves and finish (shared by every kind, on the panda's bones),
# and for each growing kind (1000120 the angel bear, 1000121 the panda, 1000122 the cat girl,
# 1000123 the little girl: the names' 001 to 004) level 1's own three, level 2's game moves 1 to
# 51 and its two finishes.
foreach(name 000_Game_80_01 000_Game_80_02 000_Game_80_03 000_Game_160_01 000_Game_160_02
        000_Game_160_03 000_Game_320_0)
  list(APPEND models "mot KXMotion xiongmao_bone_3 pet_dance ${name}.mot")
endforeach()
foreach(pet "001;tianshixiong_bone_3" "002;xiongmao_bone_3" "003;maonv_bone_3"
        "004;girl_bone_3")
  list(GET pet 0 number)
  list(GET pet 1 bones)
  foreach(name ${number}_1_Game_80 ${number}_1_Game_160 ${number}_1_Game_320
          ${number}_2_game_101 ${number}_2_game_102)
    list(APPEND models "mot KXMotion ${bones} pet_dance ${name}.mot")
  endforeach()
  foreach(n RANGE 1 51)
    string(LENGTH "${n}" digits)
    math(EXPR zeros "3 - ${digits}")
    string(REPEAT "0" ${zeros} pad)
    list(APPEND models "mot KXMotion ${bones} pet_dance ${number}_2_Game_${pad}${n}.mot")
  endforeach()
endforeach()
set(skeletons "")
foreach(model ${models})
  separate_arguments(fields UNIX_COMMAND "${model}")
  list(GET fields 0 kind)
  list(GET fields 1 pack)
  list(GET fields 2 skeleton)
  set(out ${STAGE}/pack/Datas/${pack})
  string(MAKE_C_IDENTIFIER ${skeleton} id)
  list(FIND skeletons ${skeleton} known)
  if(known EQUAL -1)
    list(APPEND skeletons ${skeleton})
    set(hrc_${id} "")
    set(mot_${id} "")
    set(msh_${id} "")
  endif()
  file(MAKE_DIRECTORY ${out})
  if(kind STREQUAL "hrc")
    # An optional fourth field names the file: one skeleton under another name.
    list(LENGTH fields field_count)
    set(hrc_name ${skeleton})
    if(field_count GREATER 3)
      list(GET fields 3 hrc_name)
    endif()
    list(APPEND hrc_${id} ${out}/${hrc_name}.hrc)
  elseif(kind STREQUAL "mot")
    list(GET fields 3 motion)
    list(GET fields 4 file)
    list(APPEND mot_${id} ${SOURCE}/models/${motion}.motion ${out}/${file})
  else()
    list(GET fields 3 figure)
    list(APPEND msh_${id} ${SOURCE}/models/${figure}.figure ${out})
  endif()
endforeach()
foreach(skeleton ${skeletons})
  string(MAKE_C_IDENTIFIER ${skeleton} id)
  foreach(kind hrc mot msh)
    if(${kind}_${id})
      run(${MODELC} ${kind} ${SOURCE}/models/${skeleton}.skel ${${kind}_${id}})
    endif()
  endforeach()
endforeach()
# The avatar viewer's bare avatars (m0007 and w0007) wear the sample dancers' meshes.
foreach(part "hair;hair" "head;head" "upper;upper" "under;lower" "foot;feet" "glove;hands")
  list(GET part 0 slot)
  list(GET part 1 worn)
  file(COPY_FILE ${STAGE}/pack/Datas/Avatar/male_${worn}.msh ${STAGE}/pack/Datas/Avatar/m0007_${slot}.msh)
  file(COPY_FILE ${STAGE}/pack/Datas/Avatar/female_${worn}.msh ${STAGE}/pack/Datas/Avatar/w0007_${slot}.msh)
endforeach()
# Camera tracks and camera sets through camerac, both as .cdt files of the camera pack.
file(MAKE_DIRECTORY ${STAGE}/pack/Datas/Camera)
# The couples' camera tracks, which the states open by their own names ("Couple\\X.cv").
# One run of the tool a kind: its start costs more than a file.
file(MAKE_DIRECTORY ${STAGE}/pack/Datas/Camera/Couple)
file(GLOB couple_tracks ${SOURCE}/cameras/Couple/*.track)
foreach(pair "track;track" "set;camset")
  list(GET pair 0 kind)
  list(GET pair 1 extension)
  file(GLOB sources ${SOURCE}/cameras/*.${extension})
  set(cameras "")
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    list(APPEND cameras ${source} ${STAGE}/pack/Datas/Camera/${name}.cdt)
  endforeach()
  if(kind STREQUAL "track")
    foreach(source ${couple_tracks})
      get_filename_component(name ${source} NAME_WE)
      list(APPEND cameras ${source} ${STAGE}/pack/Datas/Camera/Couple/${name}.cv)
    endforeach()
  endif()
  if(cameras)
    run(${CAMERAC} ${kind} ${cameras})
  endif()
endforeach()
# Stages: props, scenes, their textures and walk masks, as stages/stages.txt lists them.
file(STRINGS ${SOURCE}/stages/stages.txt stage_lines REGEX "^[^#]")
set(props ${SOURCE}/stages/prop.skel)
set(prop_hrcs "")  # every prop's bones and motions, written in one run each after the list
set(prop_mots "")
set(same_folders "")  # pairs of folders: the one to fill, the one it copies
foreach(line ${stage_lines})
  separate_arguments(f UNIX_COMMAND "${line}")
  list(GET f 0 kind)
  if("stage_${kind}" STREQUAL "stage_figure")
    list(GET f 1 figure)
    run(${MODELC} msh ${props} ${SOURCE}/stages/${figure}.figure ${STAGE}/stages/${figure})
    continue()
  endif()
  list(GET f 1 a)
  list(GET f 2 b)
  set(c "")
  list(LENGTH f count)
  if(count GREATER 3)
    list(GET f 3 c)
  endif()
  if("stage_${kind}" STREQUAL "stage_mesh")
    file(COPY ${STAGE}/stages/${a}/${b} DESTINATION ${STAGE}/pack/${c})
  elseif("stage_${kind}" STREQUAL "stage_hrc")
    list(APPEND prop_hrcs ${STAGE}/pack/${a}/${b})
  elseif("stage_${kind}" STREQUAL "stage_mot")
    list(APPEND prop_mots ${SOURCE}/stages/${b}.motion ${STAGE}/pack/${a}/${c})
  elseif("stage_${kind}" STREQUAL "stage_mask")
    set(size "")  # optional: the mask's width and height in cells
    if(count GREATER 4)
      list(SUBLIST f 4 -1 size)
    endif()
    run(${STAGEC} mask ${SOURCE}/stages/${b}.grid ${STAGE}/pack/${a}/${c} ${size})
  elseif("stage_${kind}" STREQUAL "stage_tex")
    list(SUBLIST f 3 -1 args)
    run(${STAGEC} texture ${STAGE}/pack/${a}/${b} ${args})
  elseif("stage_${kind}" STREQUAL "stage_frames")
    list(SUBLIST f 2 -1 args)
    run(${STAGEC} frames ${STAGE}/pack/${a} ${args})
  elseif("stage_${kind}" STREQUAL "stage_same")
    list(APPEND same_folders ${a} ${b})
  endif()
endforeach()
if(prop_hrcs)
  run(${MODELC} hrc ${props} ${prop_hrcs})
endif()
if(prop_mots)
  run(${MODELC} mot ${props} ${prop_mots})
endif()
# Folders that hold what another holds, copied once the hierarchies and motions are written.
while(same_folders)
  list(POP_FRONT same_folders to from)
  file(GLOB made ${STAGE}/pack/${from}/*)
  file(COPY ${made} DESTINATION ${STAGE}/pack/${to})
endwhile()
# The play state's loading pictures, one drawn at random for a song: slate rings, each a step
# further out than the last.
run(${STAGEC} frames ${STAGE}/pack/Datas/Loading 200 150 rings FF2B3A55 FF3E4F6E
    Loading_{2..18}.png)
# The mall's loading pictures, one drawn at random as it opens: rose rings.
run(${STAGEC} frames ${STAGE}/pack/Datas/Loading 200 150 rings FFD9577A FFE88BA3
    LoadingS_{1..4}.png)
# The tutorial's loading picture, the first ring.
run(${STAGEC} frames ${STAGE}/pack/Datas/Loading 200 150 rings FF2B3A55 FF3E4F6E Loading_1.png)
# The effect archive: effect files and textures through eftc, the two list files as they are.
set(effects ${STAGE}/pack/Datas/3DEft)
file(MAKE_DIRECTORY ${effects}/generic ${effects}/xmesh)
file(COPY ${SOURCE}/effects/generic/list.txt DESTINATION ${effects}/generic)
file(COPY ${SOURCE}/effects/xmesh/list.txt DESTINATION ${effects}/xmesh)
file(GLOB sources ${SOURCE}/effects/*.eft.txt)
foreach(source ${sources})
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.txt$" "" name ${name})
  run(${EFTC} eft ${source} ${effects}/${name})
endforeach()
# The trails of the rounds' swap walks: soft glows, the plain ones amber, the last three
# (head, body, tail) rose.
run(${STAGEC} frames ${effects}/locus 32 32 glow FFFFC870 00FFC870 locus.png locus{1..3}.png)
run(${STAGEC} frames ${effects}/locus 32 32 glow FFFF8FB0 00FF8FB0 locus_h.png locus_b.png
    locus_z.png)
file(STRINGS ${SOURCE}/effects/textures.txt textures REGEX "^[^#]")
foreach(texture ${textures})
  separate_arguments(fields UNIX_COMMAND "${texture}")
  list(GET fields 0 name)
  list(GET fields 1 shape)
  list(GET fields 2 size)
  run(${EFTC} tga ${shape} ${size} ${effects}/${name}.tga)
endforeach()
# Dance sequences through dpsc, into the dance pack.
file(MAKE_DIRECTORY ${STAGE}/pack/Datas/Dance)
file(GLOB sequences ${SOURCE}/dance/*.dps.txt)
foreach(source ${sequences})
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.txt$" "" name ${name})
  run(${DPSC} ${source} ${STAGE}/pack/Datas/Dance/${name})
endforeach()
# A match's dancers draw their show routines by number (easy 1..6, normal and hard 1..8); the
# sample has one routine a level, so every number of a level dances it under its own name.
file(MAKE_DIRECTORY ${STAGE}/dance-numbers)
foreach(entry "E;6" "N;8" "H;8")
  list(GET entry 0 level)
  list(GET entry 1 last)
  file(READ ${SOURCE}/dance/breaking_${level}_1.dps.txt routine)
  foreach(n RANGE 2 ${last})
    string(REPLACE "name breaking_${level}_1" "name breaking_${level}_${n}" numbered "${routine}")
    file(WRITE ${STAGE}/dance-numbers/breaking_${level}_${n}.dps.txt "${numbered}")
    run(${DPSC} ${STAGE}/dance-numbers/breaking_${level}_${n}.dps.txt
        ${STAGE}/pack/Datas/Dance/breaking_${level}_${n}.dps)
  endforeach()
endforeach()
# The note board's picture lists and list files.
include(${SOURCE}/NoteBoard.cmake)
# The beat-battle display's pictures.
include(${SOURCE}/KXMode.cmake)
# The beat-battle gift panels' pictures, a set a sub-mode.
include(${SOURCE}/KXGifts.cmake)
run(${PACKBUILDER} ${GAME} ${STAGE}/pack)

# Song lists: one "Songlist.dat" per play mode, under the music folders.
file(GLOB_RECURSE songlists RELATIVE ${SOURCE}/songlists ${SOURCE}/songlists/*/Songlist.txt)
foreach(songlist ${songlists})
  get_filename_component(folder ${songlist} DIRECTORY)
  run(${TABLEBUILDER} songlist ${SOURCE}/songlists/${songlist} ${GAME}/${folder}/Songlist.dat)
endforeach()

# The family shop catalogue, a loose file of the installation folder.
run(${TABLEBUILDER} familyshop ${SOURCE}/family/FamilyShop.txt ${GAME}/FamilyShop.dat)

# The sample activity list in the form the server sends and the cache keeps; the tests read it,
# the client downloads its own copy.
run(${TABLEBUILDER} actprize ${SOURCE}/activity/ActAddPrizeFile.txt
    ${GAME}/samples/ActAddPrizeFile.dat)

# The reference judge script, as the server would send it.
file(COPY ${SOURCE}/scripts/judge.lua DESTINATION ${GAME}/script)

# The avatar viewer's list of part meshes, a loose file of the installation.
file(COPY ${SOURCE}/viewer/dress.txt DESTINATION ${GAME}/datas)

# Songs: the charts and banks beside scrambled music of generated tones.
file(GLOB charts ${CHARTS}/*)
file(COPY ${charts} DESTINATION ${GAME}/music)
file(STRINGS ${SOURCE}/songs.txt songs REGEX "^[^#]")
foreach(song ${songs})
  separate_arguments(fields UNIX_COMMAND "${song}")
  list(GET fields 0 name)
  list(GET fields 1 seconds)
  list(GET fields 2 key)
  run(${MUSICPACK} tone ${seconds} ${STAGE}/${name}.ogg)
  run(${MUSICPACK} pack ${STAGE}/${name}.ogg ${key} ${GAME}/music/${name}.vzm
      ${GAME}/music/${name}.lead)
  # The chart test plays the song as it is: it has no server to hand it the key.
  file(COPY ${STAGE}/${name}.ogg DESTINATION ${GAME}/music)
  # The song dialog's preview: a few seconds of the song under "music\exper\".
  file(MAKE_DIRECTORY ${GAME}/music/exper)
  run(${MUSICPACK} tone 8 ${GAME}/music/exper/${name}.ogg)
endforeach()

# The beat-battle songs of "music.dom": their music at the table's tempo, loose under "KXMusic\".
file(MAKE_DIRECTORY ${GAME}/KXMusic)
run(${MUSICPACK} song 66 ${GAME}/KXMusic/kx_sample01.ogg 120)
run(${MUSICPACK} song 24 ${GAME}/KXMusic/kx_sample02.ogg 120)

# The tutorial's lessons play their music as it is, at the tempo of their charts, and each
# lesson has three narration cues (its introduction, its pass and its fail) as short loops.
foreach(lesson "qelm0;12;100" "qelm1;13;110" "qelm2;16;120" "qelm3;15;128")
  list(GET lesson 0 name)
  list(GET lesson 1 seconds)
  list(GET lesson 2 tempo)
  run(${MUSICPACK} song ${seconds} ${GAME}/music/${name}.ogg ${tempo})
endforeach()
file(MAKE_DIRECTORY ${GAME}/BGM)
foreach(lesson 0 1 2 3)
  foreach(cue 00 11 10)
    run(${MUSICPACK} song 3 ${GAME}/BGM/BGM_TEACHING${lesson}${cue}.ogg)
  endforeach()
endforeach()

# The chat-word voices of the room avatars: a short rising tone per word, lower for men.
file(MAKE_DIRECTORY ${GAME}/SE)
foreach(n RANGE 6)
  math(EXPR man "196 + 22 * ${n}")
  math(EXPR woman "392 + 44 * ${n}")
  run(${BANKBUILDER} tone ${man} 400 ${GAME}/SE/MAN_${n}.wav)
  run(${BANKBUILDER} tone ${woman} 400 ${GAME}/SE/WOMAN_${n}.wav)
endforeach()

# The interface's sound effects on the way from the login to a song: short tones, high for a
# click, lower for a panel that closes than for one that opens, longer for a mail and the start,
# low for a warning; in a move-up song, a bright one as the pet cheers and a dull one for a
# missed segment.
foreach(effect "SE_0001;1320;40" "SE_0004;990;60" "Interfacein;660;90" "Interfaceout;520;90"
               "Frameextrude;780;70" "Frameround;740;120" "Mail;1180;150" "Start;880;250"
               "VOICE_0003;440;300" "VOICE_0018;550;300" "Warning;330;300" "petgo;1046;120"
               "MoveUpMiss;262;200"
               # Lover mode: the song's end, the camera's shutter and the best couples' chime.
               "SE_0025;784;400" "SE_0018;1568;60" "SE_0019;1046;500"
               # The stages' ambience during a song: a long low hum, now and then, by scene.
               "SE_0030;196;900" "SE_0031;175;900" "SE_0033;165;900" "VOICE_0017;147;900")
  list(GET effect 0 name)
  list(GET effect 1 hz)
  list(GET effect 2 ms)
  run(${BANKBUILDER} tone ${hz} ${ms} ${GAME}/SE/${name}.wav)
endforeach()

# The worm game: a low tone for a worm that got through, a bright one for a caught worm, a
# click for a lane key and a long soft tone that loops while the game lasts.
foreach(effect "m-miss;220;250" "spring;1320;90" "blank;880;30" "music_1;523;2000")
  list(GET effect 0 name)
  list(GET effect 1 hz)
  list(GET effect 2 ms)
  run(${BANKBUILDER} tone ${hz} ${ms} ${GAME}/SE/${name}.wav)
endforeach()

# The screens' background music: one short loop of drums, bass and chords under every name.
file(MAKE_DIRECTORY ${GAME}/BGM)
run(${MUSICPACK} song 8 ${GAME}/BGM/BMG_002.ogg)
foreach(n 3 4 5 6)
  file(COPY_FILE ${GAME}/BGM/BMG_002.ogg ${GAME}/BGM/BMG_00${n}.ogg)
endforeach()
