# Run after a test program is built: lists its GoogleTest suites and writes one CTest test for
# each, which CTest includes when it runs.
# -DEXE=program -DOUTPUT=file.cmake -DENVIRONMENT=a=1|b=2 -DSERIAL=TRUE|FALSE -DCOST=n -DTIMEOUT=seconds
execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT ${TIMEOUT})
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
string(REPLACE ";" "\\;" environment "${environment}")
string(REPLACE "\n" ";" lines "${listing}")
set(text "")
foreach(line IN LISTS lines)
  # Suites start a line and end with a dot; tests are indented under them.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND text
           "add_test([==[${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT \"${environment}\""
           " RUN_SERIAL ${SERIAL} COST ${COST})\n")
  endif()
endforeach()
if(text STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test suite")
endif()
file(WRITE "${OUTPUT}" "${text}")
