# Every target of ours compiles warning-clean at this level.
add_library(mrv_warnings INTERFACE)
target_compile_options(mrv_warnings INTERFACE -Wall -Wextra)
