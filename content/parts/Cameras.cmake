# A part of the sample installation folder (content/BuildGame.cmake):
# the pack's camera tracks and sets.

# Camera tracks and camera sets through camerac, both as .cdt files of the camera pack.
file(MAKE_DIRECTORY ${STAGE}/pack/Datas/Camera)
# The couples' camera tracks, which the states open by their own names ("Couple\\X.cv").
# One run of the tool a kind: its start costs more than a file.
file(MAKE_DIRECTORY ${STAGE}/pack/Datas/Camera/Couple)
file(GLOB couple_tracks ${SOURCE}/cameras/Couple/*.track)
foreach(pair "track;track" "set;camset")
  list(GET pair 0 kind)
  list(GET pair 1 extension)
  file(GLOB sources ${SOURCE}/cameras/*.${extension})
  set(cameras "")
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    list(APPEND cameras ${source} ${STAGE}/pack/Datas/Camera/${name}.cdt)
  endforeach()
  if(kind STREQUAL "track")
    foreach(source ${couple_tracks})
      get_filename_component(name ${source} NAME_WE)
      list(APPEND cameras ${source} ${STAGE}/pack/Datas/Camera/Couple/${name}.cv)
    endforeach()
  endif()
  if(cameras)
    run(${CAMERAC} ${kind} ${cameras})
  endif()
endforeach()
