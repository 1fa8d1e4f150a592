# MARIVO_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every target.
# MARIVO_FUZZ: the same build also links the fuzz program; libFuzzer's coverage is on the code
# that reads outside bytes (cmake/FuzzCoverage.cmake).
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
  # glm's small functions (a vector's product, a matrix's) inlined even where the optimiser would
  # not: called out of line and checked, they were a twentieth of a walk's time.
  add_compile_definitions(GLM_FORCE_INLINE)
endif()

# Under the sanitizers, the screens' libraries compile unoptimised. They are half of the
# build's compile time, and optimised they compile twice as slowly, while a walk spends little
# of its time in them: it draws, mixes, animates and lays out in the libraries below, which
# keep the build's optimisation.
set(MRV_SANITIZE_UNOPTIMISED mrv_dialog mrv_state)
function(mrv_sanitize_unoptimised)
  foreach(library ${MRV_SANITIZE_UNOPTIMISED})
    target_compile_options(${library} PRIVATE -O0)
  endforeach()
endfunction()
if(MARIVO_SANITIZE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mrv_sanitize_unoptimised)
endif()
