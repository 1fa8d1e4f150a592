# MARIVO_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every target.
# MARIVO_FUZZ: the same build also links the fuzz program, whose code and copies of the libraries
# carry libFuzzer's coverage (cmake/FuzzCoverage.cmake); the tests' libraries do not.
if(MARIVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MARIVO_FUZZ needs clang (libFuzzer)")
  endif()
  if(NOT MARIVO_SANITIZE)
    message(FATAL_ERROR "MARIVO_FUZZ needs MARIVO_SANITIZE, through which fuzzing finds faults")
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/FuzzCoverage.cmake)
endif()

if(MARIVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Programs at fixed addresses: the sanitizers' and the fuzzer's tables would otherwise give
  # each of the hundreds of test processes a run starts some 700,000 relocations to apply.
  add_link_options(-no-pie)
endif()
