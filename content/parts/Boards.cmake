# A part of the sample installation folder (content/BuildGame.cmake):
# the pack's note-board lists and beat-battle pictures.

# The note board's picture lists and list files.
include(${SOURCE}/NoteBoard.cmake)
# The beat-battle display's pictures.
include(${SOURCE}/KXMode.cmake)
# The beat-battle gift panels' pictures, a set a sub-mode.
include(${SOURCE}/KXGifts.cmake)
