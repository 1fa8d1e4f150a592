# Makes the sample installation folder from content/ with the project's tools.
# Called with: SOURCE (content/), STAGE (scratch folder), GAME (the installation folder),
# CHARTS (the built sample charts), PICSETC, PACKBUILDER, MUSICPACK, TABLEBUILDER, MODELC,
# CAMERAC.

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
file(GLOB_RECURSE picsets RELATIVE ${SOURCE}/picsets ${SOURCE}/picsets/*.picset)
foreach(picset ${picsets})
  get_filename_component(folder ${picset} DIRECTORY)
  run(${PICSETC} ${SOURCE}/picsets/${picset} ${STAGE}/pack/${folder})
endforeach()
# Text tables: UTF-8 sources to GBK; the item texts to proifo.idx and proifo.dat.
file(GLOB_RECURSE tables RELATIVE ${SOURCE}/tables ${SOURCE}/tables/*.txt)
foreach(table ${tables})
  get_filename_component(folder ${table} DIRECTORY)
  get_filename_component(name ${table} NAME)
  if(name STREQUAL "proifo.txt")
    run(${TABLEBUILDER} proifo ${SOURCE}/tables/${table} ${STAGE}/pack/${folder}/proifo.idx
        ${STAGE}/pack/${folder}/proifo.dat)
  else()
    run(${TABLEBUILDER} gbk ${SOURCE}/tables/${table} ${STAGE}/pack/${table})
  endif()
endforeach()
# Skeletons, motions and meshes through modelc, as models/models.txt lists them.
file(STRINGS ${SOURCE}/models/models.txt models REGEX "^[^#]")
foreach(model ${models})
  separate_arguments(fields UNIX_COMMAND "${model}")
  list(GET fields 0 kind)
  list(GET fields 1 pack)
  list(GET fields 2 skeleton)
  set(out ${STAGE}/pack/Datas/${pack})
  set(skel ${SOURCE}/models/${skeleton}.skel)
  file(MAKE_DIRECTORY ${out})
  if(kind STREQUAL "hrc")
    run(${MODELC} hrc ${skel} ${out}/${skeleton}.hrc)
  elseif(kind STREQUAL "mot")
    list(GET fields 3 motion)
    list(GET fields 4 file)
    run(${MODELC} mot ${skel} ${SOURCE}/models/${motion}.motion ${out}/${file})
  else()
    list(GET fields 3 figure)
    run(${MODELC} msh ${skel} ${SOURCE}/models/${figure}.figure ${out})
  endif()
endforeach()
# Camera tracks and camera sets through camerac, both as .cdt files of the camera pack.
file(MAKE_DIRECTORY ${STAGE}/pack/Datas/Camera)
foreach(pair "track;track" "set;camset")
  list(GET pair 0 kind)
  list(GET pair 1 extension)
  file(GLOB sources ${SOURCE}/cameras/*.${extension})
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    run(${CAMERAC} ${kind} ${source} ${STAGE}/pack/Datas/Camera/${name}.cdt)
  endforeach()
endforeach()
# The note board's picture lists and list files.
include(${SOURCE}/NoteBoard.cmake)
run(${PACKBUILDER} ${GAME} ${STAGE}/pack)

# Song lists: one "Songlist.dat" per play mode, under the music folders.
file(GLOB_RECURSE songlists RELATIVE ${SOURCE}/songlists ${SOURCE}/songlists/*/Songlist.txt)
foreach(songlist ${songlists})
  get_filename_component(folder ${songlist} DIRECTORY)
  run(${TABLEBUILDER} songlist ${SOURCE}/songlists/${songlist} ${GAME}/${folder}/Songlist.dat)
endforeach()

# The reference judge script, as the server would send it.
file(COPY ${SOURCE}/scripts/judge.lua DESTINATION ${GAME}/script)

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
endforeach()
