#pragma once

// The title of the background music over a social screen or dialog: when a track starts its
// `MusicName` label shows the name from the music name table, sliding in with `tranwin52`;
// some seconds later `AlphaTran` fades it out. The room, the shop, the hall and the couple
// dialogs share this rule.

#include <cstdint>

namespace Ctl2D {
class CCtlLabel;
class ICtlEffect;
}  // namespace Ctl2D

constexpr uint32_t MUSIC_TITLE_MS = 10000;  // how long a new track's title stays

// The controls one banner draws with; any may be missing (nothing is drawn with it).
struct MusicBanner {
    Ctl2D::CCtlLabel*  label = nullptr;  // "MusicName"
    Ctl2D::ICtlEffect* slide = nullptr;  // "tranwin52"
    Ctl2D::ICtlEffect* fade  = nullptr;  // "AlphaTran"
};

// The banner's controls by their names in the UI manager: the latest loaded layout's.
MusicBanner FindMusicBanner();

// Called every frame; `shownTrack` is the screen's memory of the track whose title it last
// showed and hid (-1 at first). A track outside the name table shows no title.
void UpdateMusicTitle(int32_t& shownTrack, uint32_t now, const MusicBanner& banner);
// The same with the banner found by name each frame.
void UpdateMusicTitle(int32_t& shownTrack, uint32_t now);
