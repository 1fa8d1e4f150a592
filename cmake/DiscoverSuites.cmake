# Run after a test program is built: lists its GoogleTest suites and writes the CTest tests that
# run them, which CTest includes when it runs.
# -DEXE=program -DOUTPUT=file.cmake -DENVIRONMENT=a=1|b=2 -DCOST=n -DTIMEOUT=seconds
execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT ${TIMEOUT})
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
# A list: in the quoted property value below each entry is a variable of its own (an escaped
# semicolon would make the first variable hold all the others).
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
string(REPLACE "\n" ";" lines "${listing}")
set(text "")
# add_suites(COST SUITE...): one CTest test that runs the suites in one process. A suite alone
# names its test; a group is named after its program and labelled with its suites
# (`ctest -L Suite`).
get_filename_component(program "${EXE}" NAME)
set(groups 0)
# A process of short suites or a walk (on its test clock, drawn as fast as it comes) keeps a core
# busy and weighs two of CTest's processor slots; a script or a server suite waits on real time
# most of its run and weighs one, so that `ctest -j` twice the cores runs two walks, or one walk
# and two scripts, on two cores.
function(add_suites cost processors)
  list(LENGTH ARGN count)
  set(labels "")
  if(count EQUAL 1)
    set(name "${ARGN}")
  else()
    math(EXPR groups "${groups} + 1")
    set(groups ${groups} PARENT_SCOPE)
    set(name "${program}#${groups}")
    list(APPEND labels ${ARGN})
  endif()
  if(labels)
    set(labels " LABELS \"${labels}\"")
  endif()
  list(TRANSFORM ARGN APPEND ".*")
  list(JOIN ARGN ":" filter)
  string(APPEND text
         "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT \"${environment}\""
         " COST ${cost} PROCESSORS ${processors}${labels})\n")
  set(text "${text}" PARENT_SCOPE)
endfunction()
# Starting a test program (its shared libraries, the sanitizers' set-up and leak check) costs
# more than most suites' tests: short suites run SHARD to a process. A walk, a script or a server
# suite runs the client or the test server for tens of seconds and keeps a process, and a test of
# its own, started before the short ones so that none of them ends the run alone.
set(SHARD 8)
set(long_cost ${COST})
if(long_cost LESS 100)
  set(long_cost 100)
endif()
# A walk of several tests runs each test as a process and a CTest test of its own (`Suite.Test`),
# so that they wait for the client and the server side by side rather than one after another.
function(add_long_suite suite)
  list(LENGTH ARGN count)
  if(count LESS 2 OR NOT suite MATCHES "Walk$")
    set(processors 1)
    if(suite MATCHES "Walk$")
      set(processors 2)
    endif()
    add_suites(${long_cost} ${processors} ${suite})
  else()
    set(labels ${suite})
    foreach(test IN LISTS ARGN)
      set(name "${suite}.${test}")
      string(APPEND text
             "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${name}]==])\n"
             "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT \"${environment}\""
             " COST ${long_cost} PROCESSORS 2 LABELS \"${labels}\")\n")
    endforeach()
  endif()
  set(text "${text}" PARENT_SCOPE)
endfunction()
# A group's cost is its number of tests: on a clean clone, with no timings of its own yet, CTest
# starts the larger groups first, so that a large one does not end the run alone.
set(group "")
set(group_tests 0)
set(long_suite "")
set(long_tests "")
foreach(line IN LISTS lines)
  # Suites start a line and end with a dot; tests are indented under them.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(LENGTH group count)
    if(count EQUAL SHARD)
      add_suites(${group_tests} 2 ${group})
      set(group "")
      set(group_tests 0)
    endif()
    if(long_suite)
      add_long_suite(${long_suite} ${long_tests})
      set(long_suite "")
      set(long_tests "")
    endif()
    if(suite MATCHES "(Walk|Script|Server)$" OR COST GREATER 0)
      set(long_suite "${suite}")
    else()
      list(APPEND group ${suite})
    endif()
  elseif(line MATCHES "^  ([^ ]+)")
    if(long_suite)
      list(APPEND long_tests "${CMAKE_MATCH_1}")
    else()
      math(EXPR group_tests "${group_tests} + 1")
    endif()
  endif()
endforeach()
if(long_suite)
  add_long_suite(${long_suite} ${long_tests})
endif()
if(group)
  add_suites(${group_tests} 2 ${group})
endif()
if(text STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test suite")
endif()
file(WRITE "${OUTPUT}" "${text}")
