# libFuzzer's coverage (-fsanitize=fuzzer-no-link: a counter on every edge and a call on every
# comparison) only feeds the fuzzer. On every library, the sanitizer build's tests took a quarter
# to a half more processor time; on copies of the libraries kept for the fuzz program alone, a
# cold build compiled the client twice. So one build serves both, and the coverage goes where the
# fuzz targets read outside bytes: the libraries of messages, tables, charts, scripts and the
# screens' handlers, the data tools that fuzz targets reach, and in the libraries that draw, mix
# and animate each frame (where the walks spend their time) only the files of their readers.
set(MRV_FUZZ_COVERED_LIBRARIES
    mrv_platform_core mrv_net mrv_system mrv_script mrv_sound mrv_gamedata mrv_note
    mrv_dialog mrv_state mrv_root
    mrv_chartc mrv_dpsc mrv_modelc mrv_packbuilder mrv_testserver)
set(MRV_FUZZ_COVERED_SOURCES
    src/platform/AudioDecoder.cpp src/platform/DdsReader.cpp src/platform/VideoReader.cpp
    src/platform/WavReader.cpp
    src/2DControl/CtlBeatupNote.cpp src/2DControl/XMLInterfacePharse.cpp
    src/2DControl/XMLInterfacePharse_Controls.cpp src/2DControl/XmlValue.cpp
    src/world/EftFile.cpp src/world/WalkMask.cpp
    src/avatar/DanceSequence.cpp src/avatar/ItemEffectTables.cpp)

# mrv_fuzz_cover(): once every folder is read, the coverage on the listed libraries and files.
# A file given options of its own compiles outside the merged units.
function(mrv_fuzz_cover)
  foreach(library ${MRV_FUZZ_COVERED_LIBRARIES})
    if(NOT TARGET ${library})
      message(FATAL_ERROR "The fuzz coverage names ${library}, which is no library")
    endif()
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
  foreach(source ${MRV_FUZZ_COVERED_SOURCES})
    get_filename_component(folder ${CMAKE_SOURCE_DIR}/${source} DIRECTORY)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${source})
      message(FATAL_ERROR "The fuzz coverage names ${source}, which is no file")
    endif()
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/${source} DIRECTORY ${folder}
                 APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
  endforeach()
endfunction()
