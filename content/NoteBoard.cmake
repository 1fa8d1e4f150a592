# The note board's picture lists, written beside the pictures of content/picsets/Datas/NoteImage
# and content/picsets/Datas/Effect: texture lists (.an, one picture a line), note image list
# files (.dgn, one texture list a line: receptors, notes, pressed receptors, lean extras) and
# effect list files (.dge, line k is the effect layer's animation k). Every skin name the
# board may pick gets a file, all showing the same sample pictures.
# Called from BuildGame.cmake with STAGE set.

set(note_dir ${STAGE}/pack/Datas/NoteImage)
set(effect_dir ${STAGE}/pack/Datas/Effect)
file(MAKE_DIRECTORY ${note_dir}/Lists ${note_dir}/Bubble ${effect_dir}/Lists)

# Writes a texture list of the given names with CR LF line ends.
function(write_list path)
  list(JOIN ARGN "\r\n" body)
  file(WRITE ${path} "${body}\r\n")
endfunction()

# Receptors: two idle shades a lane; five press frames a lane.
set(idle)
set(press)
foreach(lane RANGE 6)
  list(APPEND idle "Receptor\\Idle${lane}a.png" "Receptor\\Idle${lane}b.png")
  foreach(frame RANGE 4)
    list(APPEND press "Receptor\\Press${lane}.png")
  endforeach()
endforeach()
write_list(${note_dir}/Lists/Receptors.an ${idle})
write_list(${note_dir}/Lists/Press.an ${press})

# Notes: blocks of (4 frames x lanes) pictures; block 1 is the long-note body, the others
# (heads, tails, eighths, sixteenths, marks) show the lane's note.
foreach(lanes 4 6 7)
  math(EXPR block "4 * ${lanes}")
  math(EXPR last "14 * ${block} - 1")
  set(notes)
  foreach(i RANGE ${last})
    math(EXPR b "${i} / ${block}")
    math(EXPR lane "(${i} % ${block}) / 4")
    if(b EQUAL 1)
      list(APPEND notes "Notes\\Body${lane}.png")
    else()
      list(APPEND notes "Notes\\Note${lane}.png")
    endif()
  endforeach()
  write_list(${note_dir}/Lists/Notes${lanes}.an ${notes})
endforeach()

# The bubble pictures by the engine's index table: plain bubbles of colours 1..3 (25 frames
# each), the still ones, shots and bursts of colours 1..4, sparkles; 202 in all.
set(bubbles)
foreach(i RANGE 201)
  if(i LESS 75)
    math(EXPR k "${i} / 25 + 1")
    set(picture "Bubble\\Bubble${k}.png")
  elseif(i LESS 78)
    math(EXPR k "${i} - 74")
    set(picture "Bubble\\Bubble${k}.png")
  elseif(i GREATER_EQUAL 88 AND i LESS 104)
    math(EXPR k "(${i} - 84) / 4")
    set(picture "Bubble\\Bubble${k}.png")
  elseif(i GREATER_EQUAL 104 AND i LESS 160)
    math(EXPR k "(${i} - 90) / 14")
    set(picture "Bubble\\Burst${k}.png")
  elseif(i GREATER_EQUAL 188)
    set(picture "Bubble\\Sparkle.png")
  else()
    set(picture "Bubble\\Bubble1.png")
  endif()
  list(APPEND bubbles ${picture})
endforeach()
write_list(${note_dir}/Bubble/Bubbleimage.an ${bubbles})

# Note image list files, by the lanes of their notes.
function(write_dgn name lanes)
  file(WRITE ${note_dir}/${name}
       "Lists\\Receptors.an\r\nLists\\Notes${lanes}.an\r\nLists\\Press.an\r\n")
endfunction()
foreach(skin 5 6 8 9 10 11 _pet)
  foreach(down "" "_down")
    write_dgn(note_image${skin}${down}.dgn 4)
    write_dgn(Six_note_image${skin}${down}.dgn 6)
    write_dgn(TWT_Six_note_image${skin}${down}.dgn 6)
  endforeach()
endforeach()
foreach(name note_image_moveup_1 note_image_drum_1)
  write_dgn(${name}.dgn 4)
endforeach()
foreach(name NUVO_note_image_1 NUVO_note_image TWT_NUVO_note_image)
  write_dgn(${name}.dgn 7)
endforeach()

# Effect lists.
function(repeat out picture count)
  set(names)
  foreach(i RANGE 1 ${count})
    list(APPEND names ${picture})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
foreach(lanes 4 6 7)
  set(sparks)
  foreach(lane RANGE 1 ${lanes})
    foreach(frame RANGE 5)
      list(APPEND sparks "Hit\\Spark${frame}.png")
    endforeach()
  endforeach()
  write_list(${effect_dir}/Lists/Hit${lanes}.an ${sparks})
endforeach()
foreach(pair "Perfect;Grade\\Perfect.png;21" "Cool;Grade\\Cool.png;21" "Good;Grade\\Good.png;21"
             "Miss;Grade\\Miss.png;21" "Combo;Grade\\Combo.png;21" "Release;Hit\\Release.png;4"
             "Special;Hit\\Special.png;4" "Shield;Item\\Shield.png;5" "Rain;Item\\Rain.png;15"
             "Ready;Countdown\\Ready.png;10" "Go;Countdown\\Go.png;10" "Round;Banner\\Round.png;1"
             "Stage;Banner\\Stage.png;1" "Number0;Banner\\Number0.png;7"
             "Number1;Banner\\Number1.png;7" "Number2;Banner\\Number2.png;7")
  list(GET pair 0 name)
  list(GET pair 1 picture)
  list(GET pair 2 count)
  repeat(names ${picture} ${count})
  write_list(${effect_dir}/Lists/${name}.an ${names})
endforeach()
foreach(k RANGE 3)
  repeat(names "Item\\Gain${k}.png" 2)
  write_list(${effect_dir}/Lists/Gain${k}.an ${names})
endforeach()
set(digits)
foreach(d RANGE 9)
  list(APPEND digits "Digits\\D${d}.png")
endforeach()
write_list(${effect_dir}/Lists/Digits.an ${digits})
file(COPY_FILE ${effect_dir}/Lists/Stage.an ${effect_dir}/matchroundstage.an)
file(MAKE_DIRECTORY ${effect_dir}/EFT_DRUM ${effect_dir}/Eft_SHOWTIME)
foreach(copy EFT_DRUM/Eft_Hit.an EFT_DRUM/Eft_Hit_Bn.an Eft_SHOWTIME/Eft_Hit.an)
  file(COPY_FILE ${effect_dir}/Lists/Hit4.an ${effect_dir}/${copy})
endforeach()

# Effect list files: line k is animation k of the layer (an empty line, an empty list).
function(write_dge name lanes)
  set(lines "" "" "Lists\\Hit${lanes}.an" "Lists\\Special.an" "Lists\\Shield.an" "Lists\\Rain.an"
            "Lists\\Perfect.an" "Lists\\Cool.an" "Lists\\Good.an" "Lists\\Miss.an" ""
            "Lists\\Combo.an" "Lists\\Digits.an" "Lists\\Release.an" "Lists\\Ready.an"
            "Lists\\Go.an" "Lists\\Round.an" "Lists\\Stage.an" "Lists\\Gain0.an"
            "Lists\\Gain1.an" "Lists\\Gain2.an" "Lists\\Gain3.an" "Lists\\Perfect.an" ""
            "Lists\\Number0.an" "Lists\\Digits.an" "Lists\\Number1.an" "Lists\\Digits.an"
            "Lists\\Number2.an" "Lists\\Digits.an")
  string(REPLACE ";" "\r\n" body "${lines}")
  file(WRITE ${effect_dir}/${name} "${body}\r\n")
endfunction()
foreach(code 2 5 8 9 10 11 12 13 14 pet)
  write_dge(game_eft_${code}.dge 4)
endforeach()
foreach(code 0 2 5 8 9 10 11 12 13 14 pet)
  write_dge(six_game_eft_${code}.dge 6)
endforeach()
write_dge(game_eft_moveup.dge 6)
foreach(skin RANGE 1 24)
  write_dge(NUVO_game_eft_${skin}.dge 7)
endforeach()
