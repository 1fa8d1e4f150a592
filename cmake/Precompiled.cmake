# Precompiled headers, under gcc only: the standard headers that nearly every unit includes are
# parsed once for all the libraries instead of once a unit. Not under clang: its precompiled
# header records the build folder, so no object compiled against it could come from the compiler
# cache of another clone. Each library reuses the header of one empty library built with the
# same flags; gcc checks them (-Winvalid-pch, an error where warnings are), and an executable's
# code (-fPIE) cannot share it.
set(MRV_PCH OFF)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(MRV_PCH ON)
endif()
# The standard headers most units include; a header of ours would rebuild every library when it
# changes.
set(MRV_PCH_HEADERS
    <algorithm> <array> <atomic> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <ctime>
    <deque> <filesystem> <functional> <list> <map> <memory> <mutex> <optional> <set> <span>
    <string> <string_view> <thread> <type_traits> <unordered_map> <utility> <vector>)

if(MRV_PCH)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/LibraryPch.cpp
       CONTENT "// The unit of the library that compiles the precompiled header the others reuse.\n")
  add_library(mrv_library_pch STATIC ${CMAKE_BINARY_DIR}/pch/LibraryPch.cpp)
  target_link_libraries(mrv_library_pch PRIVATE mrv_warnings)
  target_precompile_headers(mrv_library_pch PRIVATE ${MRV_PCH_HEADERS})
endif()

# mrv_reuse_library_pch(target...): the static libraries of the client reuse the shared header.
function(mrv_reuse_library_pch)
  if(NOT MRV_PCH)
    return()
  endif()
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_precompile_headers(${target} REUSE_FROM mrv_library_pch)
    endif()
  endforeach()
endfunction()
