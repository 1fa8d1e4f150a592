# Copies the sample installation's skeletons, motions, meshes, cameras and walk masks into the
# seed folders of their readers' fuzz targets. Called with: STAGE (the game's scratch folder), SEEDS.
foreach(pair "hrc;fuzz_hierarchy" "mot;fuzz_motion" "msh;fuzz_mesh" "cdt;fuzz_camera"
       "msk;fuzz_walk_mask")
  list(GET pair 0 extension)
  list(GET pair 1 fuzzer)
  file(GLOB_RECURSE files ${STAGE}/pack/*.${extension})
  file(MAKE_DIRECTORY ${SEEDS}/${fuzzer})
  file(COPY ${files} DESTINATION ${SEEDS}/${fuzzer})
endforeach()
# The effect archive's effect files and its two list files.
file(GLOB_RECURSE files ${STAGE}/pack/Datas/3DEft/*.eft)
file(MAKE_DIRECTORY ${SEEDS}/fuzz_eft ${SEEDS}/fuzz_effect_lists)
file(COPY ${files} DESTINATION ${SEEDS}/fuzz_eft)
file(COPY ${STAGE}/pack/Datas/3DEft/xmesh/list.txt DESTINATION ${SEEDS}/fuzz_effect_lists)
file(COPY_FILE ${STAGE}/pack/Datas/3DEft/generic/list.txt ${SEEDS}/fuzz_effect_lists/generic.txt)
# The sample dance sequences.
file(GLOB_RECURSE files ${STAGE}/pack/Datas/Dance/*.dps)
file(MAKE_DIRECTORY ${SEEDS}/fuzz_dance_sequence)
file(COPY ${files} DESTINATION ${SEEDS}/fuzz_dance_sequence)
