# Makes one part of the sample installation folder from content/ with the project's tools, or
# joins the parts into it. The parts run side by side, so each writes only below its own folder,
# STAGE/parts/PART: what goes into the pack under pack/, the installation's loose files under
# game/. The part "Game" joins them: the pack trees, in the order of GAME_PARTS (a later tree's
# file replaces an earlier one's), into STAGE/pack, which packbuilder turns into the pack, and
# the loose trees into GAME.
# Called with: PART, SOURCE (content/), STAGE (scratch folder), GAME (the installation folder),
# GAME_PARTS (the parts' folder names), SHARE and SHARES for a part that runs in shares, and the
# tools the part runs: CHARTS (the built sample charts, read when USES_CHARTS), PICSETC,
# PACKBUILDER, MUSICPACK, TABLEBUILDER, MODELC, CAMERAC, STAGEC, EFTC, DPSC, BANKBUILDER.
#
# The tools make the same bytes from the same inputs, so a part's folder is kept, as the compiler
# cache keeps objects, under a key of everything it is made from: every file of content/, the
# charts it reads, its tools' own bytes, the shared libraries they load, the fonts installed and
# the CMake that runs the parts. Another clone of the same sources takes it from there instead of
# running the tools again. The cache is MARIVO_DATA_CACHE (a folder; "off" for none), else
# ~/.cache/marivo/game-parts; it keeps the newest few folders of each part.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}")
  endif()
endfunction()

# The cache's functions keep the policies of the build; the parts' scripts keep theirs.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(CACHE_KEPT 3)  # folders of each part the cache keeps
set(TOOL_VARIABLES PICSETC PACKBUILDER MUSICPACK TABLEBUILDER MODELC CAMERAC STAGEC EFTC DPSC
    BANKBUILDER)

function(cache_folder out)
  set(folder "$ENV{MARIVO_DATA_CACHE}")
  if(folder STREQUAL "" AND NOT "$ENV{HOME}" STREQUAL "")
    set(folder "$ENV{HOME}/.cache/marivo/game-parts")
  endif()
  if(folder STREQUAL "off")
    set(folder "")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Appends "name hash" lines for every file below `folder` to the caller's variable `to`.
function(hash_tree to folder)
  set(lines "")
  file(GLOB_RECURSE names RELATIVE ${folder} ${folder}/*)
  list(SORT names)
  foreach(name ${names})
    file(SHA256 ${folder}/${name} hash)
    string(APPEND lines "${name} ${hash}\n")
  endforeach()
  set(${to} "${${to}}${lines}" PARENT_SCOPE)
endfunction()

# The key of this part's folder: what the tools read and what they are.
function(part_key out)
  set(text "game part 1 ${CMAKE_VERSION}\n${PART} ${SHARE} ${SHARES}\n")
  hash_tree(text ${SOURCE})
  if(USES_CHARTS)
    hash_tree(text ${CHARTS})
  endif()
  set(libraries "")
  foreach(variable ${TOOL_VARIABLES})
    if(DEFINED ${variable})
      file(SHA256 ${${variable}} hash)
      string(APPEND text "${variable} ${hash}\n")
      execute_process(COMMAND ldd ${${variable}} OUTPUT_VARIABLE loads ERROR_QUIET)
      string(REGEX MATCHALL "=> /[^ ]+" loads "${loads}")
      list(TRANSFORM loads REPLACE "^=> " "")
      list(APPEND libraries ${loads})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  list(SORT libraries)
  foreach(library ${libraries})
    file(SHA256 ${library} hash)
    string(APPEND text "${library} ${hash}\n")
  endforeach()
  find_program(FC_LIST fc-list)
  if(FC_LIST)
    execute_process(COMMAND ${FC_LIST} --format "%{file} %{fontversion}\n" OUTPUT_VARIABLE fonts)
    string(REPLACE "\n" ";" fonts "${fonts}")
    list(SORT fonts)
    string(APPEND text "${fonts}\n")
  endif()
  string(SHA256 key "${text}")
  set(${out} ${key} PARENT_SCOPE)
endfunction()

# Takes the part's folder from the cache when it holds it; true then.
function(take_from_cache found cache name key)
  set(${found} FALSE PARENT_SCOPE)
  set(entry ${cache}/${name}-${key}.tar)
  if(cache STREQUAL "" OR NOT EXISTS ${entry})
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${entry} WORKING_DIRECTORY ${STAGE}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)  # a damaged entry is made again
    file(REMOVE_RECURSE ${STAGE})
    file(MAKE_DIRECTORY ${STAGE})
    file(REMOVE ${entry})
    return()
  endif()
  file(TOUCH_NOCREATE ${entry})  # the newest are kept
  set(${found} TRUE PARENT_SCOPE)
endfunction()

# Keeps the part's folder in the cache, and only the newest few of the part's.
function(keep_in_cache cache name key)
  if(cache STREQUAL "")
    return()
  endif()
  file(MAKE_DIRECTORY ${cache})
  # Another build may keep the same part at the same moment: each writes a file of its own.
  string(TIMESTAMP now "%s%f")
  string(SHA256 unique "${STAGE} ${now}")
  set(partial ${cache}/.${name}-${unique}.tar)
  file(GLOB kept RELATIVE ${STAGE} ${STAGE}/*)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${partial} -- ${kept}
                  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    file(REMOVE ${partial})
    return()
  endif()
  file(RENAME ${partial} ${cache}/${name}-${key}.tar RESULT renamed)  # whole or not at all
  if(NOT renamed EQUAL 0)
    file(REMOVE ${partial})
    return()
  endif()
  file(GLOB entries ${cache}/${name}-*.tar)
  set(dated "")
  foreach(entry ${entries})
    file(TIMESTAMP ${entry} time "%Y%m%d%H%M%S")
    list(APPEND dated "${time}|${entry}")
  endforeach()
  # What a build stopped while keeping its part left goes after a day.
  file(GLOB partials ${cache}/.${name}-*.tar)
  string(TIMESTAMP today "%s")
  foreach(stray ${partials})
    file(TIMESTAMP ${stray} made "%s")
    if(made)
      math(EXPR age "${today} - ${made}")
      if(age GREATER_EQUAL 86400)
        file(REMOVE ${stray})
      endif()
    endif()
  endforeach()
  list(SORT dated ORDER DESCENDING)
  list(LENGTH dated count)
  if(count GREATER CACHE_KEPT)
    list(SUBLIST dated ${CACHE_KEPT} -1 old)
    list(TRANSFORM old REPLACE "^[0-9]+\\|" "")
    file(REMOVE ${old})
  endif()
endfunction()
cmake_policy(POP)

if(PART STREQUAL "Game")
  # The folder is made beside the last one and takes its place whole: a client started while
  # the parts are joined reads the last folder, never a pack whose volume is still being written
  # (its index would promise entries past the volume's end).
  set(next ${GAME}.next)
  set(last ${GAME}.last)
  file(REMOVE_RECURSE ${STAGE}/pack ${next} ${last})
  file(MAKE_DIRECTORY ${STAGE}/pack ${next})
  foreach(part ${GAME_PARTS})
    file(COPY ${STAGE}/parts/${part}/pack/ DESTINATION ${STAGE}/pack)
  endforeach()
  run(${PACKBUILDER} ${next} ${STAGE}/pack)
  foreach(part ${GAME_PARTS})
    file(COPY ${STAGE}/parts/${part}/game/ DESTINATION ${next})
  endforeach()
  if(EXISTS ${GAME})
    file(RENAME ${GAME} ${last})
  endif()
  file(RENAME ${next} ${GAME})
  file(REMOVE_RECURSE ${last})
  return()
endif()

# A part that runs in shares (SHARE of SHARES) has a folder a share. The cache's names are the
# part's own, as the part's script may use any other.
set(cached_part_name ${PART}${SHARE})
set(STAGE ${STAGE}/parts/${cached_part_name})
set(GAME ${STAGE}/game)
file(REMOVE_RECURSE ${STAGE} ${STAGE}.from-cache)
file(MAKE_DIRECTORY ${STAGE})
cache_folder(cached_part_folder)
if(NOT cached_part_folder STREQUAL "")
  part_key(cached_part_key)
  take_from_cache(found "${cached_part_folder}" ${cached_part_name} ${cached_part_key})
  if(found)
    file(TOUCH ${STAGE}.from-cache)  # counted by scripts/test.sh
    return()
  endif()
endif()
file(MAKE_DIRECTORY ${STAGE}/pack ${GAME}/music)
include(${SOURCE}/parts/${PART}.cmake)
if(NOT cached_part_folder STREQUAL "")
  keep_in_cache("${cached_part_folder}" ${cached_part_name} ${cached_part_key})
endif()
