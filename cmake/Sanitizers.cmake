# MARIVO_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every target.
# MARIVO_FUZZ: also libFuzzer's coverage on every target, so that the same build runs the tests
# and links the fuzz targets (tests/CMakeLists.txt adds the fuzzer main to those only).
if(MARIVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MARIVO_FUZZ needs clang (libFuzzer)")
  endif()
  if(NOT MARIVO_SANITIZE)
    message(FATAL_ERROR "MARIVO_FUZZ needs MARIVO_SANITIZE, through which fuzzing finds faults")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(MARIVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Programs at fixed addresses: the sanitizers' and the fuzzer's tables would otherwise give
  # each of the hundreds of test processes a run starts some 700,000 relocations to apply.
  add_link_options(-no-pie)
endif()
