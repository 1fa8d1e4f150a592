# Makes one part of the sample installation folder from content/ with the project's tools, or
# joins the parts into it. The parts run side by side, so each writes only below its own folder,
# STAGE/parts/PART: what goes into the pack under pack/, the installation's loose files under
# game/. The part "Game" joins them: the pack trees, in the order of GAME_PARTS (a later tree's
# file replaces an earlier one's), into STAGE/pack, which packbuilder turns into the pack, and
# the loose trees into GAME.
# Called with: PART, SOURCE (content/), STAGE (scratch folder), GAME (the installation folder),
# GAME_PARTS (the parts' folder names), SHARE and SHARES for a part that runs in shares, and the
# tools the part runs: CHARTS (the built sample charts), PICSETC,
# PACKBUILDER, MUSICPACK, TABLEBUILDER, MODELC, CAMERAC, STAGEC, EFTC, DPSC, BANKBUILDER.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}")
  endif()
endfunction()

if(PART STREQUAL "Game")
  file(REMOVE_RECURSE ${STAGE}/pack ${GAME})
  file(MAKE_DIRECTORY ${STAGE}/pack ${GAME})
  foreach(part ${GAME_PARTS})
    file(COPY ${STAGE}/parts/${part}/pack/ DESTINATION ${STAGE}/pack)
  endforeach()
  run(${PACKBUILDER} ${GAME} ${STAGE}/pack)
  foreach(part ${GAME_PARTS})
    file(COPY ${STAGE}/parts/${part}/game/ DESTINATION ${GAME})
  endforeach()
  return()
endif()

# A part that runs in shares (SHARE of SHARES) has a folder a share.
set(STAGE ${STAGE}/parts/${PART}${SHARE})
set(GAME ${STAGE}/game)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/pack ${GAME}/music)
include(${SOURCE}/parts/${PART}.cmake)
