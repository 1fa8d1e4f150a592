# Every target of ours compiles warning-clean at this level, with gcc and with clang. Outside
# text is never a format string: -Wformat=2 catches a non-literal one. scripts/test.sh builds
# with CMAKE_COMPILE_WARNING_AS_ERROR, so a warning fails CI without stopping a local build.
add_library(mrv_warnings INTERFACE)
target_compile_options(mrv_warnings INTERFACE -Wall -Wextra -Wformat=2 -Wformat-security)
