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
