# The layer check of cmake/Layers.cmake on small graphs of its own, on the build's real links
# (LINKS, the file the configuration writes) and on what the files of src/ include (SOURCES).
# Run as
#   cmake -DLINKS=<build>/layers/links.txt -DSOURCES=<checkout>/src -P LayerCheckTest.cmake
# and fails with the cases that came out wrong.

cmake_minimum_required(VERSION 3.25)  # script mode: the policies of the build
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Layers.cmake)

set(failures)

# expect(<case> <expected error pattern or "none"> LAYERS ... UPWARD ... EDGES ...)
function(expect name pattern)
  mrv_layer_errors(errors ${ARGN})
  list(JOIN errors " | " text)
  if(pattern STREQUAL "none")
    if(errors)
      set(failures ${failures} "${name}: expected no error, got: ${text}" PARENT_SCOPE)
    endif()
  elseif(NOT text MATCHES "${pattern}")
    set(failures ${failures} "${name}: expected \"${pattern}\", got: ${text}" PARENT_SCOPE)
  endif()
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
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layer check:\n  ${text}")
endif()
message(STATUS "layer check: all cases hold")
