# Compiles go through ccache where the machine has it (scripts/packages.txt installs it), so that
# a fresh clone in any folder reuses what an earlier build on the same machine compiled. For a
# hit from another folder nothing compiled may name the checkout's absolute path: ccache rewrites
# paths under the checkout on the command line into relative ones (its base folder), __FILE__ is
# mapped to a path from the checkout's top, and the tests ask one generated file for their
# folders (tests/support/TestPaths.h). The cache itself lives outside the clone, in ccache's own
# folder. Precompiled headers need the cache's sloppiness for their time stamps and defines.
option(MARIVO_CCACHE "Compile through ccache when it is installed" ON)
find_program(MRV_CCACHE ccache)
if(MARIVO_CCACHE AND MRV_CCACHE)
  set(launcher ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${MRV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# The log's source locations read "src/platform/LogMgr.cpp", wherever the checkout is.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
