# The note board's picture lists, written beside the pictures of content/picsets/Datas/NoteImage
# and content/picsets/Datas/Effect: texture lists (.an, one picture a line, named from the
# list's own folder as the client reads them), note image list files (.dgn, one texture list a
# line: receptors, notes, pressed receptors, lean extras) and effect list files (.dge, line k is
# the effect layer's animation k), whose lines are named from the pack's folder. Every skin name
# the board may pick gets a file, all showing the same sample pictures.
# Called from BuildGame.cmake with STAGE set.

set(note_dir ${STAGE}/pack/Datas/NoteImage)
set(effect_dir ${STAGE}/pack/Datas/Effect)

# Writes a texture list of the given names with CR LF line ends.
function(write_list path)
  list(JOIN ARGN "\r\n" body)
  file(WRITE ${path} "${body}\r\n")
endfunction()

# Receptors: two idle shades a lane; five press frames a lane. Six lanes have narrower keys of
# their own under Six\, the hunt's seven narrow lanes their bars under Nuvo\, and the move-up
# and drum boards their wide keys under Wide\ (their lanes are placed by half the key's width:
# the move-up notes fall onto its key panel's keys, the drum's field lies on its side).
function(write_receptors prefix last folder)
  set(idle)
  set(press)
  foreach(lane RANGE ${last})
    list(APPEND idle "${folder}Idle${lane}a.png" "${folder}Idle${lane}b.png")
    foreach(frame RANGE 4)
      list(APPEND press "${folder}Press${lane}.png")
    endforeach()
  endforeach()
  write_list(${note_dir}/Receptor/${prefix}Receptors.an ${idle})
  write_list(${note_dir}/Receptor/${prefix}Press.an ${press})
endfunction()
write_receptors("" 6 "")
write_receptors(Six 5 "Six\\")
write_receptors(Nuvo 6 "Nuvo\\")
write_receptors(Wide 6 "Wide\\")

# Notes: blocks of (4 frames x lanes) pictures; block 1 is the long-note body, the others
# (heads, tails, eighths, sixteenths, marks) show the lane's note.
foreach(lanes 4 6 7 Wide)
  set(folder "")
  if(lanes EQUAL 6)
    set(folder "Six\\")
  elseif(lanes EQUAL 7)
    set(folder "Nuvo\\")
  elseif(lanes STREQUAL Wide)
    set(folder "Wide\\")
  endif()
  if(lanes STREQUAL Wide)
    set(block 16)
  else()
    math(EXPR block "4 * ${lanes}")
  endif()
  math(EXPR last "14 * ${block} - 1")
  set(notes)
  foreach(i RANGE ${last})
    math(EXPR b "${i} / ${block}")
    math(EXPR lane "(${i} % ${block}) / 4")
    if(b EQUAL 1)
      list(APPEND notes "${folder}Body${lane}.png")
    else()
      list(APPEND notes "${folder}Note${lane}.png")
    endif()
  endforeach()
  write_list(${note_dir}/Notes/Notes${lanes}.an ${notes})
endforeach()

# The bubble pictures by the engine's index table: plain bubbles of colours 1..3 (25 frames
# each), the still ones, shots and bursts of colours 1..4, sparkles; 202 in all.
set(bubbles)
foreach(i RANGE 201)
  if(i LESS 75)
    math(EXPR k "${i} / 25 + 1")
    set(picture "Bubble${k}.png")
  elseif(i LESS 78)
    math(EXPR k "${i} - 74")
    set(picture "Bubble${k}.png")
  elseif(i GREATER_EQUAL 88 AND i LESS 104)
    math(EXPR k "(${i} - 84) / 4")
    set(picture "Bubble${k}.png")
  elseif(i GREATER_EQUAL 104 AND i LESS 160)
    math(EXPR k "(${i} - 90) / 14")
    set(picture "Burst${k}.png")
  elseif(i GREATER_EQUAL 188)
    set(picture "Sparkle.png")
  else()
    set(picture "Bubble1.png")
  endif()
  list(APPEND bubbles ${picture})
endforeach()
write_list(${note_dir}/Bubble/Bubbleimage.an ${bubbles})

# Note image list files, by the lanes of their notes.
function(write_dgn name lanes)
  set(prefix "")
  if(lanes EQUAL 6)
    set(prefix Six)
  elseif(lanes EQUAL 7)
    set(prefix Nuvo)
  elseif(lanes STREQUAL Wide)
    set(prefix Wide)
  endif()
  file(WRITE ${note_dir}/${name}
       "Receptor\\${prefix}Receptors.an\r\nNotes\\Notes${lanes}.an\r\nReceptor\\${prefix}Press.an\r\n")
endfunction()
foreach(skin 5 6 8 9 10 11 _pet)
  foreach(down "" "_down")
    write_dgn(note_image${skin}${down}.dgn 4)
    write_dgn(Six_note_image${skin}${down}.dgn 6)
    write_dgn(TWT_Six_note_image${skin}${down}.dgn 6)
  endforeach()
endforeach()
foreach(name note_image_moveup_1 note_image_drum_1)
  write_dgn(${name}.dgn Wide)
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
# Hit sparks: six growing frames a lane, for the plain board, the drum and show time.
function(write_sparks path lanes)
  set(sparks)
  foreach(lane RANGE 1 ${lanes})
    foreach(frame RANGE 5)
      list(APPEND sparks "Spark${frame}.png")
    endforeach()
  endforeach()
  write_list(${path} ${sparks})
endfunction()
foreach(lanes 4 6 7)
  write_sparks(${effect_dir}/Hit/Hit${lanes}.an ${lanes})
endforeach()
write_sparks(${effect_dir}/EFT_DRUM/Eft_Hit.an 4)
write_sparks(${effect_dir}/EFT_DRUM/Eft_Hit_Bn.an 4)
write_sparks(${effect_dir}/Eft_SHOWTIME/Eft_Hit.an 4)
# One picture shown for a number of frames: FOLDER\NAME.an lists NAME.png.
foreach(entry "Grade;Perfect;21" "Grade;Cool;21" "Grade;Good;21" "Grade;Miss;21" "Grade;Combo;21"
              "Hit;Release;4" "Hit;Special;4" "Item;Shield;5" "Item;Rain;15" "Item;Gain0;2"
              "Item;Gain1;2" "Item;Gain2;2" "Item;Gain3;2" "Countdown;Ready;10"
              "Countdown;Go;10" "Banner;Round;1" "Banner;Stage;1" "Banner;Number0;7"
              "Banner;Number1;7" "Banner;Number2;7" "Grade/Nuvo;Perfect;21" "Grade/Nuvo;Cool;21"
              "Grade/Nuvo;Good;21" "Grade/Nuvo;Miss;21" "Grade/Nuvo;Combo;21")
  list(GET entry 0 folder)
  list(GET entry 1 name)
  list(GET entry 2 count)
  repeat(names ${name}.png ${count})
  write_list(${effect_dir}/${folder}/${name}.an ${names})
endforeach()
set(digits)
foreach(d RANGE 9)
  list(APPEND digits "D${d}.png")
endforeach()
write_list(${effect_dir}/Digits/Digits.an ${digits})
# A stage match's banner list stands at the pack's root.
write_list(${effect_dir}/matchroundstage.an "Banner\\Stage.png")

# Effect list files: line k is animation k of the layer (an empty line, an empty list). The
# hunt's narrow board (seven lanes) has smaller grade words of its own under Grade\Nuvo\.
function(write_dge name lanes)
  set(grade "Grade")
  if(lanes EQUAL 7)
    set(grade "Grade\\Nuvo")
  endif()
  set(lines "" "" "Hit\\Hit${lanes}.an" "Hit\\Special.an" "Item\\Shield.an" "Item\\Rain.an"
            "${grade}\\Perfect.an" "${grade}\\Cool.an" "${grade}\\Good.an" "${grade}\\Miss.an" ""
            "${grade}\\Combo.an" "Digits\\Digits.an" "Hit\\Release.an" "Countdown\\Ready.an"
            "Countdown\\Go.an" "Banner\\Round.an" "Banner\\Stage.an" "Item\\Gain0.an"
            "Item\\Gain1.an" "Item\\Gain2.an" "Item\\Gain3.an" "${grade}\\Perfect.an" ""
            "Banner\\Number0.an" "Digits\\Digits.an" "Banner\\Number1.an" "Digits\\Digits.an"
            "Banner\\Number2.an" "Digits\\Digits.an")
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
