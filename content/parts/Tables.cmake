# A part of the sample installation folder (content/BuildGame.cmake):
# the pack's text and typed tables.

# Text tables: UTF-8 sources to GBK; the item texts to proifo.idx and proifo.dat; typed tables
# to .dom files.
file(GLOB_RECURSE tables RELATIVE ${SOURCE}/tables ${SOURCE}/tables/*.txt)
set(to_gbk "")
foreach(table ${tables})
  get_filename_component(folder ${table} DIRECTORY)
  get_filename_component(name ${table} NAME)
  if(name STREQUAL "proifo.txt")
    run(${TABLEBUILDER} proifo ${SOURCE}/tables/${table} ${STAGE}/pack/${folder}/proifo.idx
        ${STAGE}/pack/${folder}/proifo.dat)
  elseif(name MATCHES "^(.+\\.dom)\\.txt$")
    # Typed tables ("music.dom", "Step_Info.dom") through the dom command.
    run(${TABLEBUILDER} dom ${SOURCE}/tables/${table} ${STAGE}/pack/${folder}/${CMAKE_MATCH_1})
  elseif(name STREQUAL "CohabitHouseSet.txt")
    # The house decorations, a fixed-field file.
    run(${TABLEBUILDER} houseset ${SOURCE}/tables/${table} ${STAGE}/pack/${folder}/CohabitHouseSet.dat)
  else()
    list(APPEND to_gbk ${SOURCE}/tables/${table} ${STAGE}/pack/${table})
  endif()
endforeach()
if(to_gbk)
  run(${TABLEBUILDER} gbk ${to_gbk})
endif()
