# A part of the sample installation folder (content/BuildGame.cmake):
# the pack's plain files and its layouts.

# Plain files as they are.
file(COPY ${SOURCE}/pack/ DESTINATION ${STAGE}/pack)
# Layouts are written in UTF-8 and read as GBK, as the game's own are.
# Tables go to GBK in batches, one run of the tool for many: its start costs more than a table.
file(GLOB_RECURSE layouts RELATIVE ${SOURCE}/pack ${SOURCE}/pack/*.xml)
set(to_gbk "")
foreach(layout ${layouts})
  list(APPEND to_gbk ${SOURCE}/pack/${layout} ${STAGE}/pack/${layout})
endforeach()
if(to_gbk)
  run(${TABLEBUILDER} gbk ${to_gbk})
endif()
# Layouts with numbered controls: each list under layouts/ gives the blocks of the layout of the
# same path under Datas/UI, written out once per number.
file(GLOB_RECURSE numbered RELATIVE ${SOURCE}/layouts ${SOURCE}/layouts/*.txt)
foreach(list ${numbered})
  string(REGEX REPLACE "\\.txt$" ".xml" layout ${list})
  run(${TABLEBUILDER} layout ${SOURCE}/pack/Datas/UI/${layout} ${SOURCE}/layouts/${list}
      ${STAGE}/pack/Datas/UI/${layout})
endforeach()
