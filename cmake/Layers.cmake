# The layers of the client's libraries, from the bottom up. A library links only libraries of
# the layers below its own; a link upward, or within one layer, is refused at configure time, so
# the links cannot loop. An upward link the code still needs would stand in MRV_UPWARD_LINKS,
# with why: a new one cannot come in without being written there, and every loop left would run
# through one of them. None is left. docs/architecture.md draws the same order.
#
# Used two ways: the top CMakeLists.txt calls mrv_check_layers() once every target exists, and
# tests/docs/LayerCheckTest.cmake runs mrv_layer_errors() and mrv_layer_loops() in script mode,
# on graphs of its own, on the links the configuration wrote and on what the sources include
# (mrv_include_edges()), which may go up no more than the links.

set(MRV_LAYERS
  "platform_core: mrv_platform_core"
  "avatar_tables: mrv_avatar_tables"
  "platform: mrv_platform"
  "engine: mrv_net mrv_system"
  "script: mrv_script"
  "sound: mrv_sound"
  "gamedata: mrv_gamedata"
  "world: mrv_world"
  "avatar: mrv_avatar"
  "controls: mrv_2DControl"
  "note: mrv_note"
  "dialog: mrv_dialog"
  "state: mrv_state"
  "root: mrv_root")

# The files of the root library (src/ itself), from the bottom up; docs/architecture.md says what
# each holds. A root file includes only root files of its own place or below: a lower one reaches
# a higher one through an interface declared below it (IGameMgr.h, the hosts of the dialog and
# state layers) or what it is handed, never through the higher one's header. A file's place is
# its name without the extension and without a "_part" suffix: StateMgr_Router.cpp stands with
# StateMgr. LayerCheckTest.cmake checks what the files include (mrv_root_includes()).
set(MRV_ROOT_ORDER
  IGameMgr
  MrvUIMgr
  BackgroundMgr
  StateMgr
  SysRoot
  MrvGameMgr
  ConfigSinks
  Entry
  main)

# "from -> to: why". Each is a loop of the code that is yet to be cut; one that the code no
# longer needs is refused too, so that the list only shrinks. Empty: the links form no loop.
set(MRV_UPWARD_LINKS)

# mrv_layer_errors(<out> LAYERS <layer lines> UPWARD <allowed lines> EDGES <"a -> b" ...>)
# Sets <out> to the list of what breaks the map: a library of no layer, a link that goes up or
# sideways without an allowed line, an allowed line no link needs. With every link going down,
# the links cannot loop; the loops that remain run through the allowed lines.
function(mrv_layer_errors out)
  cmake_parse_arguments(L "" "" "LAYERS;UPWARD;EDGES" ${ARGN})
  set(errors)
  set(rank 0)
  foreach(line IN LISTS L_LAYERS)
    string(REGEX REPLACE "^[^:]*:[ ]*" "" members "${line}")
    string(REPLACE " " ";" members "${members}")
    foreach(lib IN LISTS members)
      if(lib STREQUAL "")
        continue()
      endif()
      set(rank_${lib} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  set(allowed)
  foreach(line IN LISTS L_UPWARD)
    string(REGEX MATCH "^([^ ]+) -> ([^ :]+):" match "${line}")
    if(NOT match)
      list(APPEND errors "the upward link \"${line}\" is not written \"from -> to: why\"")
      continue()
    endif()
    list(APPEND allowed "${CMAKE_MATCH_1} -> ${CMAKE_MATCH_2}")
  endforeach()

  set(used)
  foreach(edge IN LISTS L_EDGES)
    string(REGEX MATCH "^([^ ]+) -> ([^ ]+)$" match "${edge}")
    set(from ${CMAKE_MATCH_1})
    set(to ${CMAKE_MATCH_2})
    foreach(lib ${from} ${to})
      if(NOT DEFINED rank_${lib})
        list(APPEND errors "${lib} stands in no layer of MRV_LAYERS (cmake/Layers.cmake)")
        set(rank_${lib} -1)
      endif()
    endforeach()
    if(rank_${from} EQUAL -1 OR rank_${to} EQUAL -1)
      continue()
    endif()
    if(rank_${to} LESS rank_${from})
      continue()
    endif()
    if("${from} -> ${to}" IN_LIST allowed)
      list(APPEND used "${from} -> ${to}")
      continue()
    endif()
    if(rank_${to} EQUAL rank_${from})
      list(APPEND errors "${from} links ${to} of its own layer")
    else()
      list(APPEND errors "${from} links ${to}, a layer above it")
    endif()
  endforeach()
  foreach(edge IN LISTS allowed)
    if(NOT edge IN_LIST used)
      list(APPEND errors "${edge} is allowed upward, but no library links so: strike it from MRV_UPWARD_LINKS")
    endif()
  endforeach()

  set(${out} "${errors}" PARENT_SCOPE)
endfunction()

# mrv_layer_loops(<out> EDGES <"a -> b" ...>): the libraries that lie on a loop of the links,
# empty for none. Takes away, again and again, every library that no remaining link leaves or
# none enters; what stays lies on a loop (or on a path between two).
function(mrv_layer_loops out)
  cmake_parse_arguments(L "" "" "EDGES" ${ARGN})
  set(nodes)
  foreach(edge IN LISTS L_EDGES)
    string(REGEX MATCH "^([^ ]+) -> ([^ ]+)$" match "${edge}")
    list(APPEND nodes ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    list(APPEND out_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    list(APPEND in_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  endforeach()
  list(REMOVE_DUPLICATES nodes)
  set(left ${nodes})
  set(progress TRUE)
  while(progress)
    set(progress FALSE)
    foreach(node IN LISTS left)
      set(leaves FALSE)
      foreach(next IN LISTS out_${node})
        if(next IN_LIST left)
          set(leaves TRUE)
          break()
        endif()
      endforeach()
      set(entered FALSE)
      foreach(prev IN LISTS in_${node})
        if(prev IN_LIST left)
          set(entered TRUE)
          break()
        endif()
      endforeach()
      if(NOT leaves OR NOT entered)
        list(REMOVE_ITEM left ${node})
        set(progress TRUE)
      endif()
    endforeach()
  endwhile()
  set(${out} "${left}" PARENT_SCOPE)
endfunction()

# mrv_include_edges(<out> <src folder>): what the files of each library of src/ include of the
# others, as "a -> b" between their libraries: a file of src/<folder>/ belongs to mrv_<folder>
# (src/platform/ to mrv_platform), a file of src/ itself to mrv_root. A quoted include is read
# as the compiler does: beside the including file first, then from src/.
function(mrv_include_edges out src)
  file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.h ${src}/*.cpp)
  set(edges)
  foreach(file IN LISTS files)
    string(REGEX MATCH "^[^/]+/" top "${file}")
    if(top)
      string(REGEX REPLACE "/$" "" folder "${top}")
      set(from mrv_${folder})
    else()
      set(folder "")
      set(from mrv_root)
    endif()
    get_filename_component(dir ${src}/${file} DIRECTORY)
    file(STRINGS ${src}/${file} lines REGEX "^#include \"")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^#include \"([^\"]+)\"" match "${line}")
      set(name ${CMAKE_MATCH_1})
      if(EXISTS ${dir}/${name})
        continue()  # beside the file: its own library
      endif()
      string(REGEX MATCH "^[^/]+/" first "${name}")
      if(first AND IS_DIRECTORY ${src}/${first})
        string(REGEX REPLACE "/$" "" to_folder "${first}")
        set(to mrv_${to_folder})
      elseif(NOT first AND EXISTS ${src}/${name})
        set(to mrv_root)
      else()
        continue()  # a library's own or an outside header
      endif()
      if(NOT to STREQUAL from)
        list(APPEND edges "${from} -> ${to}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES edges)
  set(${out} "${edges}" PARENT_SCOPE)
endfunction()

# The links between the libraries of the map as "a -> b", from the targets as they stand.
function(mrv_layer_edges out)
  set(edges)
  set(libraries)
  foreach(line IN LISTS MRV_LAYERS)
    string(REGEX REPLACE "^[^:]*:[ ]*" "" members "${line}")
    string(REPLACE " " ";" members "${members}")
    list(APPEND libraries ${members})
  endforeach()
  foreach(lib IN LISTS libraries)
    if(NOT TARGET ${lib})
      continue()
    endif()
    set(links)
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${lib} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(usage ${lib} INTERFACE_LINK_LIBRARIES)
    if(usage)
      list(APPEND links ${usage})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "^mrv_" AND TARGET ${link} AND NOT link STREQUAL lib)
        get_target_property(link_type ${link} TYPE)
        if(link_type STREQUAL "STATIC_LIBRARY" OR link IN_LIST libraries)
          list(APPEND edges "${lib} -> ${link}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES edges)
  set(${out} "${edges}" PARENT_SCOPE)
endfunction()

# Every static library made under src/, so that a new one cannot stand outside the map.
function(mrv_source_libraries out dir)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    mrv_source_libraries(more ${sub})
    list(APPEND found ${more})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Refuses the configuration when the libraries break the map, and writes the links found to
# layers/links.txt in the build folder, where the layer test reads them again.
function(mrv_check_layers)
  mrv_layer_edges(edges)
  mrv_source_libraries(sources ${PROJECT_SOURCE_DIR}/src)
  set(errors)
  string(REPLACE ";" " " mapped " ${MRV_LAYERS} ")
  foreach(lib IN LISTS sources)
    if(NOT mapped MATCHES " ${lib} ")
      list(APPEND errors "${lib} is a library of src/ that stands in no layer of MRV_LAYERS")
    endif()
  endforeach()
  mrv_layer_errors(found LAYERS ${MRV_LAYERS} UPWARD ${MRV_UPWARD_LINKS} EDGES ${edges})
  list(APPEND errors ${found})
  mrv_layer_loops(looped EDGES ${edges})
  if(looped)
    list(JOIN looped ", " names)
    message(STATUS "Layers: the allowed upward links still close loops through ${names}")
  endif()
  list(JOIN edges "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/layers/links.txt "${text}\n")
  if(errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "The libraries break the layer map of cmake/Layers.cmake:\n  ${text}")
  endif()
endfunction()

# mrv_root_includes(<files out> <edges out> <src folder>): the files directly in src/ and what
# each of them includes of the others, as "StateMgr.cpp -> MrvUIMgr.h". A quoted include of a bare
# name is a root file when src/ holds it.
function(mrv_root_includes files_out edges_out src)
  file(GLOB files RELATIVE ${src} ${src}/*.h ${src}/*.cpp)
  list(SORT files)
  set(edges)
  foreach(file IN LISTS files)
    file(STRINGS ${src}/${file} lines REGEX "^#include \"")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^#include \"([^\"/]+)\"" match "${line}")
      if(match AND NOT CMAKE_MATCH_1 STREQUAL file AND EXISTS ${src}/${CMAKE_MATCH_1})
        list(APPEND edges "${file} -> ${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  set(${files_out} "${files}" PARENT_SCOPE)
  set(${edges_out} "${edges}" PARENT_SCOPE)
endfunction()

# mrv_root_order_errors(<out> ORDER <places> FILES <names> EDGES <"a.cpp -> b.h" ...>): a file
# of no place, a place no file has, and an include of a file that stands higher.
function(mrv_root_order_errors out)
  cmake_parse_arguments(R "" "" "ORDER;FILES;EDGES" ${ARGN})
  set(errors)
  set(rank 0)
  foreach(place IN LISTS R_ORDER)
    set(rank_${place} ${rank})
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(held)
  foreach(file IN LISTS R_FILES)
    string(REGEX REPLACE "[._].*$" "" place "${file}")
    if(DEFINED rank_${place})
      list(APPEND held ${place})
    else()
      list(APPEND errors "src/${file} stands in no place of MRV_ROOT_ORDER (cmake/Layers.cmake)")
    endif()
  endforeach()
  foreach(place IN LISTS R_ORDER)
    if(NOT place IN_LIST held)
      list(APPEND errors "${place} stands in MRV_ROOT_ORDER, but no file of src/ is of it")
    endif()
  endforeach()
  foreach(edge IN LISTS R_EDGES)
    string(REGEX MATCH "^([^ ]+) -> ([^ ]+)$" match "${edge}")
    set(from ${CMAKE_MATCH_1})
    set(to ${CMAKE_MATCH_2})
    string(REGEX REPLACE "[._].*$" "" from_place "${from}")
    string(REGEX REPLACE "[._].*$" "" to_place "${to}")
    if(DEFINED rank_${from_place} AND DEFINED rank_${to_place} AND
       rank_${to_place} GREATER rank_${from_place})
      list(APPEND errors "src/${from} includes ${to}, which stands above it in MRV_ROOT_ORDER")
    endif()
  endforeach()
  set(${out} "${errors}" PARENT_SCOPE)
endfunction()
