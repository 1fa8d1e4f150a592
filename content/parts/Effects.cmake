# A part of the sample installation folder (content/BuildGame.cmake):
# the pack's effect archive and dance sequences.

# The effect archive: effect files and textures through eftc, the two list files as they are.
set(effects ${STAGE}/pack/Datas/3DEft)
file(MAKE_DIRECTORY ${effects}/generic ${effects}/xmesh)
file(COPY ${SOURCE}/effects/generic/list.txt DESTINATION ${effects}/generic)
file(COPY ${SOURCE}/effects/xmesh/list.txt DESTINATION ${effects}/xmesh)
file(GLOB sources ${SOURCE}/effects/*.eft.txt)
foreach(source ${sources})
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.txt$" "" name ${name})
  run(${EFTC} eft ${source} ${effects}/${name})
endforeach()
# The trails of the rounds' swap walks: soft glows, the plain ones amber, the last three
# (head, body, tail) rose.
run(${STAGEC} frames ${effects}/locus 32 32 glow FFFFC870 00FFC870 locus.png locus{1..3}.png)
run(${STAGEC} frames ${effects}/locus 32 32 glow FFFF8FB0 00FF8FB0 locus_h.png locus_b.png
    locus_z.png)
file(STRINGS ${SOURCE}/effects/textures.txt textures REGEX "^[^#]")
foreach(texture ${textures})
  separate_arguments(fields UNIX_COMMAND "${texture}")
  list(GET fields 0 name)
  list(GET fields 1 shape)
  list(GET fields 2 size)
  run(${EFTC} tga ${shape} ${size} ${effects}/${name}.tga)
endforeach()
# Dance sequences through dpsc, into the dance pack.
file(MAKE_DIRECTORY ${STAGE}/pack/Datas/Dance)
file(GLOB sequences ${SOURCE}/dance/*.dps.txt)
foreach(source ${sequences})
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.txt$" "" name ${name})
  run(${DPSC} ${source} ${STAGE}/pack/Datas/Dance/${name})
endforeach()
# A match's dancers draw their show routines by number (easy 1..6, normal and hard 1..8); the
# sample has one routine a level, so every number of a level dances it under its own name.
file(MAKE_DIRECTORY ${STAGE}/dance-numbers)
foreach(entry "E;6" "N;8" "H;8")
  list(GET entry 0 level)
  list(GET entry 1 last)
  file(READ ${SOURCE}/dance/breaking_${level}_1.dps.txt routine)
  foreach(n RANGE 2 ${last})
    string(REPLACE "name breaking_${level}_1" "name breaking_${level}_${n}" numbered "${routine}")
    file(WRITE ${STAGE}/dance-numbers/breaking_${level}_${n}.dps.txt "${numbered}")
    run(${DPSC} ${STAGE}/dance-numbers/breaking_${level}_${n}.dps.txt
        ${STAGE}/pack/Datas/Dance/breaking_${level}_${n}.dps)
  endforeach()
endforeach()
# The pets' and monsters' own dances, into the pet dance pack: the hunt's sample monster (kind
# 1000147) hops its dance motion through 51 groups of four beats (it dances from group 4 on).
file(MAKE_DIRECTORY ${STAGE}/pack/Datas/PetDance ${STAGE}/pet-dances)
set(monster_dance "version 3\nheader 4\nname 1000147_pdance\n")
foreach(n RANGE 0 50)
  string(APPEND monster_dance "group 0 4\nstep 1000147_dance.mot 0 60 2.0\n")
endforeach()
file(WRITE ${STAGE}/pet-dances/1000147_pdance.dps.txt "${monster_dance}")
run(${DPSC} ${STAGE}/pet-dances/1000147_pdance.dps.txt ${STAGE}/pack/Datas/PetDance/1000147_pdance.dps)
