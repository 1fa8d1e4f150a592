# The layer check of cmake/Layers.cmake on small graphs of its own, on the build's real links
# (LINKS, the file the configuration writes) and on what the files of src/ include (SOURCES):
# the libraries' includes against the layers, the root files' against MRV_ROOT_ORDER.
# Run as
#   cmake -DLINKS=<build>/layers/links.txt -DSOURCES=<checkout>/src -P LayerCheckTest.cmake
# and fails with the cases that came out wrong.

cmake_minimum_required(VERSION 3.25)  # script mode: the policies of the build
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Layers.cmake)

set(failures)

# Inside a case's function: its errors (the list variable ERRORS) against the pattern expected,
# or "none"; a miss goes to the caller's failures.
macro(check_errors name pattern errors)
  list(JOIN ${errors} " | " text)
  if("${pattern}" STREQUAL "none")
    if(${errors})
      set(failures ${failures} "${name}: expected no error, got: ${text}" PARENT_SCOPE)
    endif()
  elseif(NOT text MATCHES "${pattern}")
    set(failures ${failures} "${name}: expected \"${pattern}\", got: ${text}" PARENT_SCOPE)
  endif()
endmacro()

# expect(<case> <expected error pattern or "none"> LAYERS ... UPWARD ... EDGES ...)
function(expect name pattern)
  mrv_layer_errors(errors ${ARGN})
  check_errors("${name}" "${pattern}" errors)
endfunction()

set(three "low: a" "middle: b c" "high: d")

expect("links down pass" none
       LAYERS ${three} EDGES "b -> a" "c -> a" "d -> b" "d -> a")
expect("a deliberate upward link is refused" "a links d, a layer above it"
       LAYERS ${three} EDGES "b -> a" "a -> d")
expect("a link within a layer is refused" "b links c of its own layer"
       LAYERS ${three} EDGES "b -> c")
expect("an upward link with its reason passes" none
       LAYERS ${three} UPWARD "a -> d: the fixture needs it" EDGES "a -> d" "d -> a")
expect("an allowed link no library needs is refused" "b -> d is allowed upward, but no library"
       LAYERS ${three} UPWARD "b -> d: once needed" EDGES "b -> a")
expect("an allowed line without its reason is refused" "is not written"
       LAYERS ${three} UPWARD "a -> d" EDGES "a -> d")
expect("a library of no layer is refused" "e stands in no layer"
       LAYERS ${three} EDGES "e -> a")

# expect_loops(<case> <libraries on loops, sorted, or "none"> EDGES ...)
function(expect_loops name expected)
  mrv_layer_loops(looped ${ARGN})
  list(SORT looped)
  if(NOT looped)
    set(looped none)
  endif()
  if(NOT "${looped}" STREQUAL "${expected}")
    set(failures ${failures} "${name}: expected loops through ${expected}, got ${looped}" PARENT_SCOPE)
  endif()
endfunction()

expect_loops("a chain has no loop" none EDGES "d -> b" "b -> a" "d -> a")
expect_loops("a loop of three is found" "a;b;d" EDGES "a -> b" "b -> d" "d -> a" "a -> c")
expect_loops("what only leads into a loop is not on it" "a;b" EDGES "c -> a" "a -> b" "b -> a" "b -> d")

# expect_root(<case> <expected error pattern or "none"> ORDER ... FILES ... EDGES ...)
function(expect_root name pattern)
  mrv_root_order_errors(errors ${ARGN})
  check_errors("${name}" "${pattern}" errors)
endfunction()

set(order ORDER Low Mid High FILES Low.h Low.cpp Mid.h Mid.cpp High.h High.cpp High_Part.cpp)
expect_root("root includes down and a file's parts beside it pass" none ${order}
            EDGES "Mid.cpp -> Low.h" "High.cpp -> Mid.h" "High_Part.cpp -> High.h"
                  "High_Part.cpp -> Low.h" "Low.cpp -> Low.h")
expect_root("a deliberate upward root include is refused"
            "src/Low.cpp includes Mid.h, which stands above it" ${order} EDGES "Low.cpp -> Mid.h")
expect_root("a part includes no more than its file" "src/Mid_Part.cpp includes High.h"
            ORDER Low Mid High FILES Low.h Mid.h Mid_Part.cpp High.h EDGES "Mid_Part.cpp -> High.h")
expect_root("a root file of no place is refused" "src/Stray.cpp stands in no place"
            ORDER Low FILES Low.h Stray.cpp EDGES "Stray.cpp -> Low.h")
expect_root("a place no file has is refused" "Gone stands in MRV_ROOT_ORDER, but no file"
            ORDER Low Gone FILES Low.h EDGES)

# The scan on a small tree: bare quoted names of src/ are root files; a library's header, an
# outside one and a name src/ lacks are not.
set(tree ${CMAKE_CURRENT_BINARY_DIR}/layer-check-root)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/Low.h "#pragma once\n#include <string>\n")
file(WRITE ${tree}/Low.cpp "#include \"Low.h\"\n#include \"High.h\"\n#include \"lib/Low.h\"\n")
file(WRITE ${tree}/High.h "#pragma once\n#include \"Low.h\"\n#include \"Missing.h\"\n")
file(WRITE ${tree}/lib/Low.h "#pragma once\n#include \"High.h\"\n")
mrv_root_includes(files edges ${tree})
if(NOT "${files}" STREQUAL "High.h;Low.cpp;Low.h")
  list(APPEND failures "the root scan: expected the files High.h;Low.cpp;Low.h, got ${files}")
endif()
if(NOT "${edges}" STREQUAL "High.h -> Low.h;Low.cpp -> Low.h;Low.cpp -> High.h")
  list(APPEND failures "the root scan: expected its three includes, got ${edges}")
endif()
file(REMOVE_RECURSE ${tree})

# The build's own links against the map: what the configuration checked, checked again here so
# that the suite says it too.
if(DEFINED LINKS)
  file(STRINGS ${LINKS} real)
  list(LENGTH real count)
  if(count LESS 20)
    list(APPEND failures "the build's links (${LINKS}) hold ${count} lines; expected the whole graph")
  endif()
  mrv_layer_errors(errors LAYERS ${MRV_LAYERS} UPWARD ${MRV_UPWARD_LINKS} EDGES ${real})
  foreach(error IN LISTS errors)
    list(APPEND failures "the build: ${error}")
  endforeach()
  # The links that go down alone never loop, whatever the upward ones still do.
  set(down)
  foreach(edge IN LISTS real)
    set(upward FALSE)
    foreach(line IN LISTS MRV_UPWARD_LINKS)
      if(line MATCHES "^${edge}:")
        set(upward TRUE)
      endif()
    endforeach()
    if(NOT upward)
      list(APPEND down "${edge}")
    endif()
  endforeach()
  expect_loops("the build's links but the allowed upward ones" none EDGES ${down})
  if(NOT MRV_UPWARD_LINKS)
    expect_loops("the build's links" none EDGES ${real})
  endif()
endif()

# The includes: a header of a higher layer would tie the libraries as a link does, only unseen by
# the linker.
if(DEFINED SOURCES)
  mrv_include_edges(included ${SOURCES})
  list(LENGTH included count)
  if(count LESS 20)
    list(APPEND failures "the sources under ${SOURCES} include across ${count} pairs of libraries; expected the whole graph")
  endif()
  mrv_layer_errors(errors LAYERS ${MRV_LAYERS} UPWARD ${MRV_UPWARD_LINKS} EDGES ${included})
  foreach(error IN LISTS errors)
    list(APPEND failures "the includes: ${error}")
  endforeach()

  # The root's own files stand in one order.
  mrv_root_includes(files edges ${SOURCES})
  list(LENGTH edges count)
  if(count LESS 10)
    list(APPEND failures "the root files under ${SOURCES} include one another ${count} times; expected the whole graph")
  endif()
  mrv_root_order_errors(errors ORDER ${MRV_ROOT_ORDER} FILES ${files} EDGES ${edges})
  foreach(error IN LISTS errors)
    list(APPEND failures "the root's includes: ${error}")
  endforeach()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layer check:\n  ${text}")
endif()
message(STATUS "layer check: all cases hold")
