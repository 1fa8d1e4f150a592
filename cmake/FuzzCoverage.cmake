# libFuzzer's coverage (-fsanitize=fuzzer-no-link: a counter on every edge and a call on every
# comparison) only feeds the fuzzer, and under it the sanitizer build's tests took a quarter to
# a half more processor time. So the libraries the tests link are built without it, and the fuzz
# program links copies of them, mrv_<name>_fuzz, compiled from the same sources with the same
# settings plus the coverage. A cold build compiles the libraries twice; a warm one takes both
# from the compiler cache.

# mrv_fuzz_link_instrumented(program): once every folder is read, the program links the
# instrumented copies of the libraries it links, and of theirs.
function(mrv_fuzz_link_instrumented program)
  get_target_property(direct ${program} LINK_LIBRARIES)
  # The libraries of ours reached from the program, through both kinds of link.
  set(pending ${direct})
  set(libraries "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT item MATCHES "^mrv_" OR NOT TARGET ${item} OR item IN_LIST libraries)
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND libraries ${item})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${item} ${property})
      if(links)
        list(APPEND pending ${links})
      endif()
    endforeach()
  endwhile()

  foreach(library ${libraries})
    mrv_fuzz_instrumented_copy(${library} "${libraries}")
  endforeach()
  mrv_fuzz_map_links(links "${direct}" "${libraries}")
  set_property(TARGET ${program} PROPERTY LINK_LIBRARIES ${links})
  target_compile_options(${program} PRIVATE -fsanitize=fuzzer-no-link)
endfunction()

# mrv_fuzz_map_links(out items libraries): the items with each of the libraries replaced by its
# copy; the markers of a link made from another folder (::@...) are dropped with them.
function(mrv_fuzz_map_links out items libraries)
  set(mapped "")
  foreach(item ${items})
    if(item MATCHES "^::@")
      continue()
    endif()
    foreach(library ${libraries})
      if(item STREQUAL library)
        set(item ${library}_fuzz)
      elseif(item STREQUAL "$<LINK_ONLY:${library}>")
        set(item "$<LINK_ONLY:${library}_fuzz>")
      endif()
    endforeach()
    list(APPEND mapped "${item}")
  endforeach()
  set(${out} "${mapped}" PARENT_SCOPE)
endfunction()

# mrv_fuzz_instrumented_copy(library libraries): library_fuzz, the library's sources compiled
# with its settings, its files' own settings (which units they share, their own options) and
# the coverage, linking the copies of the libraries it links.
function(mrv_fuzz_instrumented_copy library libraries)
  get_target_property(folder ${library} SOURCE_DIR)
  get_target_property(sources ${library} SOURCES)
  set(copy ${library}_fuzz)
  set(absolute "")
  set(generated OFF)
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE "${source}")
      set(source ${folder}/${source})
    endif()
    list(APPEND absolute ${source})
    get_source_file_property(made ${source} TARGET_DIRECTORY ${library} GENERATED)
    if(made)
      set(generated ON)
    endif()
  endforeach()
  add_library(${copy} STATIC ${absolute})
  # A file the library's folder generates is made by the library's build first.
  if(generated)
    add_dependencies(${copy} ${library})
  endif()
  foreach(source ${absolute})
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS
                     INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} TARGET_DIRECTORY ${library} ${property})
      if(NOT value STREQUAL "NOTFOUND")
        set_source_files_properties(${source} TARGET_DIRECTORY ${copy}
                                    PROPERTIES ${property} "${value}")
      endif()
    endforeach()
  endforeach()
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES
                   INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
                   INTERFACE_COMPILE_OPTIONS INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                   UNITY_BUILD UNITY_BUILD_BATCH_SIZE)
    get_target_property(value ${library} ${property})
    if(value)
      set_property(TARGET ${copy} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${library} ${property})
    if(value)
      mrv_fuzz_map_links(mapped "${value}" "${libraries}")
      set_property(TARGET ${copy} PROPERTY ${property} "${mapped}")
    endif()
  endforeach()
  target_compile_options(${copy} PRIVATE -fsanitize=fuzzer-no-link)
endfunction()
