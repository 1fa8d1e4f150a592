# A part of the sample installation folder (content/BuildGame.cmake):
# the installation's loose tables, scripts and sample charts.

# Song lists: one "Songlist.dat" per play mode, under the music folders.
file(GLOB_RECURSE songlists RELATIVE ${SOURCE}/songlists ${SOURCE}/songlists/*/Songlist.txt)
foreach(songlist ${songlists})
  get_filename_component(folder ${songlist} DIRECTORY)
  run(${TABLEBUILDER} songlist ${SOURCE}/songlists/${songlist} ${GAME}/${folder}/Songlist.dat)
endforeach()

# The family shop catalogue, a loose file of the installation folder.
run(${TABLEBUILDER} familyshop ${SOURCE}/family/FamilyShop.txt ${GAME}/FamilyShop.dat)

# The sample activity list in the form the server sends and the cache keeps; the tests read it,
# the client downloads its own copy.
run(${TABLEBUILDER} actprize ${SOURCE}/activity/ActAddPrizeFile.txt
    ${GAME}/samples/ActAddPrizeFile.dat)

# The reference judge script, as the server would send it.
file(COPY ${SOURCE}/scripts/judge.lua DESTINATION ${GAME}/script)

# The avatar viewer's list of part meshes, a loose file of the installation.
file(COPY ${SOURCE}/viewer/dress.txt DESTINATION ${GAME}/datas)

# The sample charts and banks, beside the songs.
file(GLOB charts ${CHARTS}/*)
file(COPY ${charts} DESTINATION ${GAME}/music)
