# A part of the sample installation folder (content/BuildGame.cmake):
# the installation's songs.

# Songs: scrambled music of generated tones beside the charts and banks.
file(STRINGS ${SOURCE}/songs.txt songs REGEX "^[^#]")
foreach(song ${songs})
  separate_arguments(fields UNIX_COMMAND "${song}")
  list(GET fields 0 name)
  list(GET fields 1 seconds)
  list(GET fields 2 key)
  run(${MUSICPACK} tone ${seconds} ${STAGE}/${name}.ogg)
  run(${MUSICPACK} pack ${STAGE}/${name}.ogg ${key} ${GAME}/music/${name}.vzm
      ${GAME}/music/${name}.lead)
  # The chart test plays the song as it is: it has no server to hand it the key.
  file(COPY ${STAGE}/${name}.ogg DESTINATION ${GAME}/music)
  # The song dialog's preview: a few seconds of the song under "music\exper\".
  file(MAKE_DIRECTORY ${GAME}/music/exper)
  run(${MUSICPACK} tone 8 ${GAME}/music/exper/${name}.ogg)
endforeach()
