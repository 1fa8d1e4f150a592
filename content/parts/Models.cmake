# A part of the sample installation folder (content/BuildGame.cmake):
# the pack's skeletons, motions and meshes.

# Every motion the motion library lists, made by its kind; models.txt's own motions follow.
run(${MODELC} lib ${SOURCE}/avatar/motionlib.txt ${SOURCE}/models/motionkinds.txt
    ${STAGE}/pack/Datas)

# Skeletons, motions and meshes through modelc, as models/models.txt lists them: gathered by
# skeleton and kind, and written in one run of the tool each (its start costs more than a file).
file(STRINGS ${SOURCE}/models/models.txt models REGEX "^[^#]")
# The sample pets' beat-battle dances under the names the play state asks for at each pet
# level: level 0's short and long moves and finish (shared by every kind, on the panda's bones),
# and for each growing kind (1000120 the angel bear, 1000121 the panda, 1000122 the cat girl,
# 1000123 the little girl: the names' 001 to 004) level 1's own three, level 2's game moves 1 to
# 51 and its two finishes.
foreach(name 000_Game_80_01 000_Game_80_02 000_Game_80_03 000_Game_160_01 000_Game_160_02
        000_Game_160_03 000_Game_320_0)
  list(APPEND models "mot KXMotion xiongmao_bone_3 pet_dance ${name}.mot")
endforeach()
foreach(pet "001;tianshixiong_bone_3" "002;xiongmao_bone_3" "003;maonv_bone_3"
        "004;girl_bone_3")
  list(GET pet 0 number)
  list(GET pet 1 bones)
  foreach(name ${number}_1_Game_80 ${number}_1_Game_160 ${number}_1_Game_320
          ${number}_2_game_101 ${number}_2_game_102)
    list(APPEND models "mot KXMotion ${bones} pet_dance ${name}.mot")
  endforeach()
  foreach(n RANGE 1 51)
    string(LENGTH "${n}" digits)
    math(EXPR zeros "3 - ${digits}")
    string(REPEAT "0" ${zeros} pad)
    list(APPEND models "mot KXMotion ${bones} pet_dance ${number}_2_Game_${pad}${n}.mot")
  endforeach()
endforeach()
set(skeletons "")
foreach(model ${models})
  separate_arguments(fields UNIX_COMMAND "${model}")
  list(GET fields 0 kind)
  list(GET fields 1 pack)
  list(GET fields 2 skeleton)
  set(out ${STAGE}/pack/Datas/${pack})
  string(MAKE_C_IDENTIFIER ${skeleton} id)
  list(FIND skeletons ${skeleton} known)
  if(known EQUAL -1)
    list(APPEND skeletons ${skeleton})
    set(hrc_${id} "")
    set(mot_${id} "")
    set(msh_${id} "")
  endif()
  file(MAKE_DIRECTORY ${out})
  if(kind STREQUAL "hrc")
    # An optional fourth field names the file: one skeleton under another name.
    list(LENGTH fields field_count)
    set(hrc_name ${skeleton})
    if(field_count GREATER 3)
      list(GET fields 3 hrc_name)
    endif()
    list(APPEND hrc_${id} ${out}/${hrc_name}.hrc)
  elseif(kind STREQUAL "mot")
    list(GET fields 3 motion)
    list(GET fields 4 file)
    list(APPEND mot_${id} ${SOURCE}/models/${motion}.motion ${out}/${file})
  else()
    list(GET fields 3 figure)
    list(APPEND msh_${id} ${SOURCE}/models/${figure}.figure ${out})
  endif()
endforeach()
foreach(skeleton ${skeletons})
  string(MAKE_C_IDENTIFIER ${skeleton} id)
  foreach(kind hrc mot msh)
    if(${kind}_${id})
      run(${MODELC} ${kind} ${SOURCE}/models/${skeleton}.skel ${${kind}_${id}})
    endif()
  endforeach()
endforeach()
# The avatar viewer's bare avatars (m0007 and w0007) wear the sample dancers' meshes.
foreach(part "hair;hair" "head;head" "upper;upper" "under;lower" "foot;feet" "glove;hands")
  list(GET part 0 slot)
  list(GET part 1 worn)
  file(COPY_FILE ${STAGE}/pack/Datas/Avatar/male_${worn}.msh ${STAGE}/pack/Datas/Avatar/m0007_${slot}.msh)
  file(COPY_FILE ${STAGE}/pack/Datas/Avatar/female_${worn}.msh ${STAGE}/pack/Datas/Avatar/w0007_${slot}.msh)
endforeach()
