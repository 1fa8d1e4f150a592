# Every target of ours compiles warning-clean at this level, with gcc and with clang. Outside
# text is never a format string: -Wformat=2 catches a non-literal one. scripts/test.sh builds
# with CMAKE_COMPILE_WARNING_AS_ERROR, so a warning fails CI without stopping a local build.
add_library(mrv_warnings INTERFACE)
target_compile_options(mrv_warnings INTERFACE -Wall -Wextra -Wformat=2 -Wformat-security)
# A unity build includes each .cpp into a merged unit, so gcc takes a test fixture in an
# anonymous namespace for a header's type and warns about the tests derived from it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND MARIVO_UNITY)
  target_compile_options(mrv_warnings INTERFACE -Wno-subobject-linkage)
endif()
