# A part of the sample installation folder (content/BuildGame.cmake):
# the pack's stages and loading pictures.

# Stages: props, scenes, their textures and walk masks, as stages/stages.txt lists them.
file(STRINGS ${SOURCE}/stages/stages.txt stage_lines REGEX "^[^#]")
set(props ${SOURCE}/stages/prop.skel)
set(prop_hrcs "")  # every prop's bones and motions, written in one run each after the list
set(prop_mots "")
set(same_folders "")  # pairs of folders: the one to fill, the one it copies
foreach(line ${stage_lines})
  separate_arguments(f UNIX_COMMAND "${line}")
  list(GET f 0 kind)
  if("stage_${kind}" STREQUAL "stage_figure")
    list(GET f 1 figure)
    run(${MODELC} msh ${props} ${SOURCE}/stages/${figure}.figure ${STAGE}/stages/${figure})
    continue()
  endif()
  list(GET f 1 a)
  list(GET f 2 b)
  set(c "")
  list(LENGTH f count)
  if(count GREATER 3)
    list(GET f 3 c)
  endif()
  if("stage_${kind}" STREQUAL "stage_mesh")
    file(COPY ${STAGE}/stages/${a}/${b} DESTINATION ${STAGE}/pack/${c})
  elseif("stage_${kind}" STREQUAL "stage_hrc")
    list(APPEND prop_hrcs ${STAGE}/pack/${a}/${b})
  elseif("stage_${kind}" STREQUAL "stage_mot")
    list(APPEND prop_mots ${SOURCE}/stages/${b}.motion ${STAGE}/pack/${a}/${c})
  elseif("stage_${kind}" STREQUAL "stage_mask")
    set(size "")  # optional: the mask's width and height in cells
    if(count GREATER 4)
      list(SUBLIST f 4 -1 size)
    endif()
    run(${STAGEC} mask ${SOURCE}/stages/${b}.grid ${STAGE}/pack/${a}/${c} ${size})
  elseif("stage_${kind}" STREQUAL "stage_tex")
    list(SUBLIST f 3 -1 args)
    run(${STAGEC} texture ${STAGE}/pack/${a}/${b} ${args})
  elseif("stage_${kind}" STREQUAL "stage_frames")
    list(SUBLIST f 2 -1 args)
    run(${STAGEC} frames ${STAGE}/pack/${a} ${args})
  elseif("stage_${kind}" STREQUAL "stage_same")
    list(APPEND same_folders ${a} ${b})
  endif()
endforeach()
if(prop_hrcs)
  run(${MODELC} hrc ${props} ${prop_hrcs})
endif()
if(prop_mots)
  run(${MODELC} mot ${props} ${prop_mots})
endif()
# Folders that hold what another holds, copied once the hierarchies and motions are written.
while(same_folders)
  list(POP_FRONT same_folders to from)
  file(GLOB made ${STAGE}/pack/${from}/*)
  file(COPY ${made} DESTINATION ${STAGE}/pack/${to})
endwhile()
# The play state's loading pictures, one drawn at random for a song: slate rings, each a step
# further out than the last.
run(${STAGEC} frames ${STAGE}/pack/Datas/Loading 200 150 rings FF2B3A55 FF3E4F6E
    Loading_{2..18}.png)
# The mall's loading pictures, one drawn at random as it opens: rose rings.
run(${STAGEC} frames ${STAGE}/pack/Datas/Loading 200 150 rings FFD9577A FFE88BA3
    LoadingS_{1..4}.png)
# The tutorial's loading picture, the first ring.
run(${STAGEC} frames ${STAGE}/pack/Datas/Loading 200 150 rings FF2B3A55 FF3E4F6E Loading_1.png)
