#pragma once

// The title of the background music over a social screen: when a track starts the screen's
// `MusicName` label shows its name from the music name table, sliding in with `tranwin52`;
// some seconds later `AlphaTran` fades it out. The room and the shop share this rule.

#include <cstdint>

constexpr uint32_t MUSIC_TITLE_MS = 10000;  // how long a new track's title stays

// Called every frame; `shownTrack` is the screen's memory of the track whose title it last
// showed and hid (-1 at first). A track outside the name table shows no title.
void UpdateMusicTitle(int32_t& shownTrack, uint32_t now);
