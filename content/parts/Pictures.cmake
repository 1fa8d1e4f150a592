# A part of the sample installation folder (content/BuildGame.cmake):
# the pack's picture sets and cursors.

# A set's picture names start at the folder of the pack the client reads it through: the UI
# pack's folder for the sets below Datas/UI, the set's own folder for the others.
# The sets are many and each run of the tool starts slowly, so the part runs in SHARES shares side
# by side: share SHARE makes every SHARES-th set, and the first also the cursors.
file(GLOB_RECURSE picsets RELATIVE ${SOURCE}/picsets ${SOURCE}/picsets/*.picset)
set(index 0)
foreach(picset ${picsets})
  math(EXPR share "${index} % ${SHARES} + 1")
  math(EXPR index "${index} + 1")
  if(NOT share EQUAL SHARE)
    continue()
  endif()
  get_filename_component(folder ${picset} DIRECTORY)
  if(folder MATCHES "^Datas/UI/(.+)$")
    run(${PICSETC} ${SOURCE}/picsets/${picset} ${STAGE}/pack/Datas/UI ${CMAKE_MATCH_1})
  else()
    run(${PICSETC} ${SOURCE}/picsets/${picset} ${STAGE}/pack/${folder})
  endif()
endforeach()
if(NOT SHARE EQUAL 1)
  return()
endif()
# The cursor pictures: the cursor manager reads each of its cursor list names ("cs.an",
# "humer.an") as one BMP picture, and the hammer kind "humer.bmp".
set(cursors ${STAGE}/pack/Datas/Cursor)
run(${PICSETC} cursor arrow EAF2FA 2B3A55 ${cursors}/cs.an)
run(${PICSETC} cursor hammer F2A541 8A6A3A ${cursors}/humer.an)
file(COPY_FILE ${cursors}/humer.an ${cursors}/humer.bmp)
