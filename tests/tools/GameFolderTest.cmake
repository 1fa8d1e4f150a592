# The join of the sample installation's parts (content/BuildGame.cmake, part "Game") with a
# stand-in pack builder that looks at the installation folder while the new pack is written: the
# last folder is still there whole, as a client started meanwhile reads it; after the join the
# folder is the new one, and nothing of the last one or of the making is left beside it.
# Called with BUILD_GAME (the script) and SCRATCH (a folder of its own).

cmake_minimum_required(VERSION 3.25)  # script mode: the policies of the build

file(REMOVE_RECURSE ${SCRATCH})
set(stage ${SCRATCH}/stage)
set(game ${SCRATCH}/game)
file(WRITE ${stage}/parts/a/pack/UI/new.txt "new")
file(WRITE ${stage}/parts/a/game/music/new.ogg "new")
file(WRITE ${game}/Datas.sai "last index")
file(WRITE ${game}/last.txt "last")

# Run as: cmake -DSEEN=<installation folder> -P packbuilder.cmake <output folder> <pack tree>.
file(WRITE ${SCRATCH}/packbuilder.cmake [=[
if(NOT EXISTS "${SEEN}/Datas.sai" OR NOT EXISTS "${SEEN}/last.txt")
  message(FATAL_ERROR "the installation folder is not whole while its pack is made")
endif()
file(WRITE "${CMAKE_ARGV4}/Datas.sai" "new index")
]=])

execute_process(
  COMMAND ${CMAKE_COMMAND} -DPART=Game -DGAME_PARTS=a -DSTAGE=${stage} -DGAME=${game}
          "-DPACKBUILDER=${CMAKE_COMMAND};-DSEEN=${game};-P;${SCRATCH}/packbuilder.cmake"
          -P ${BUILD_GAME}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(SEND_ERROR "the join failed: ${out}")
endif()
file(READ ${game}/Datas.sai index)
if(NOT index STREQUAL "new index")
  message(SEND_ERROR "the folder holds the index \"${index}\"")
endif()
if(NOT EXISTS ${game}/music/new.ogg)
  message(SEND_ERROR "the parts' loose files are missing")
endif()
if(EXISTS ${game}/last.txt)
  message(SEND_ERROR "the last folder's files are left in the new one")
endif()
file(GLOB beside RELATIVE ${SCRATCH} ${SCRATCH}/game*)
if(NOT beside STREQUAL "game")
  message(SEND_ERROR "beside the folder: ${beside}")
endif()
