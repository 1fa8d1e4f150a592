# A part of the sample installation folder (content/BuildGame.cmake):
# the installation's other music: beat-battle songs, lessons, background loops; and its movie.

# The beat-battle songs of "music.dom": their music at the table's tempo, loose under "KXMusic\".
file(MAKE_DIRECTORY ${GAME}/KXMusic)
run(${MUSICPACK} song 66 ${GAME}/KXMusic/kx_sample01.ogg 120)
run(${MUSICPACK} song 24 ${GAME}/KXMusic/kx_sample02.ogg 120)

# The tutorial's lessons play their music as it is, at the tempo of their charts, and each
# lesson has three narration cues (its introduction, its pass and its fail) as short loops.
foreach(lesson "qelm0;12;100" "qelm1;13;110" "qelm2;16;120" "qelm3;15;128")
  list(GET lesson 0 name)
  list(GET lesson 1 seconds)
  list(GET lesson 2 tempo)
  run(${MUSICPACK} song ${seconds} ${GAME}/music/${name}.ogg ${tempo})
endforeach()
file(MAKE_DIRECTORY ${GAME}/BGM)
foreach(lesson 0 1 2 3)
  foreach(cue 00 11 10)
    run(${MUSICPACK} song 3 ${GAME}/BGM/BGM_TEACHING${lesson}${cue}.ogg)
  endforeach()
endforeach()

# The screens' background music: one short loop of drums, bass and chords under every name,
# the random tracks', the ends of songs', the match lobby's and the company's.
file(MAKE_DIRECTORY ${GAME}/BGM)
run(${MUSICPACK} song 8 ${GAME}/BGM/BMG_002.ogg)
foreach(name BMG_003 BMG_004 BMG_005 BMG_006 BMG_000 BMG_001 BMG_Company)
  file(COPY_FILE ${GAME}/BGM/BMG_002.ogg ${GAME}/BGM/${name}.ogg)
endforeach()

# The movie that the sample control sheets' movie controls name, played when the command line
# asks for movies.
file(MAKE_DIRECTORY ${GAME}/Movie)
run(${MUSICPACK} movie 3 ${GAME}/Movie/intro.avi)
