# A part of the sample installation folder (content/BuildGame.cmake):
# the installation's sound effects.

# The chat-word voices of the room avatars: a short rising tone per word, lower for men.
file(MAKE_DIRECTORY ${GAME}/SE)
foreach(n RANGE 6)
  math(EXPR man "196 + 22 * ${n}")
  math(EXPR woman "392 + 44 * ${n}")
  run(${BANKBUILDER} tone ${man} 400 ${GAME}/SE/MAN_${n}.wav)
  run(${BANKBUILDER} tone ${woman} 400 ${GAME}/SE/WOMAN_${n}.wav)
endforeach()

# The interface's sound effects on the way from the login to a song: short tones, high for a
# click, lower for a panel that closes than for one that opens, longer for a mail and the start,
# low for a warning; in a move-up song, a bright one as the pet cheers and a dull one for a
# missed segment.
foreach(effect "SE_0001;1320;40" "SE_0004;990;60" "Interfacein;660;90" "Interfaceout;520;90"
               "Frameextrude;780;70" "Frameround;740;120" "Mail;1180;150" "Start;880;250"
               "VOICE_0003;440;300" "VOICE_0018;550;300" "Warning;330;300" "petgo;1046;120"
               "MoveUpMiss;262;200"
               # Lover mode: the song's end, the camera's shutter and the best couples' chime.
               "SE_0025;784;400" "SE_0018;1568;60" "SE_0019;1046;500"
               # The stages' ambience during a song: a long low hum, now and then, by scene.
               "SE_0030;196;900" "SE_0031;175;900" "SE_0033;165;900" "VOICE_0017;147;900")
  list(GET effect 0 name)
  list(GET effect 1 hz)
  list(GET effect 2 ms)
  run(${BANKBUILDER} tone ${hz} ${ms} ${GAME}/SE/${name}.wav)
endforeach()

# The worm game: a low tone for a worm that got through, a bright one for a caught worm, a
# click for a lane key and a long soft tone that loops while the game lasts.
foreach(effect "m-miss;220;250" "spring;1320;90" "blank;880;30" "music_1;523;2000")
  list(GET effect 0 name)
  list(GET effect 1 hz)
  list(GET effect 2 ms)
  run(${BANKBUILDER} tone ${hz} ${ms} ${GAME}/SE/${name}.wav)
endforeach()
