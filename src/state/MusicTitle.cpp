/*
 * Shows a new track's title for MUSIC_TITLE_MS and then starts its closing effect. It works in
 * steps over repeated calls: the music object's two pending flags and the caller's `shownTrack`
 * remember how far the current track has got.
 */
#include "state/MusicTitle.h"

#include <string>

#include "2DControl/CtlLabel.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "sound/SoundTables.h"
#include "sound/SysMusic.h"
#include "state/hall/StateCommunityHall_local.h"

void UpdateMusicTitle(int32_t& shownTrack, uint32_t now) {
    if (g_pSysMusic == nullptr) {
        return;
    }
    CSysMusic&     music   = *g_pSysMusic;
    const int32_t  track   = music.GetCurrentKind();
    const uint32_t elapsed = ClockElapsed(music.GetStartTime(), now);
    if (elapsed <= MUSIC_TITLE_MS && music.IsBannerPending() && shownTrack != track) {
        // Cleared before the title and label are looked up, so the label is set up only once per
        // pending banner, not again on later calls.
        music.ClearBannerPending();
        const char* const title = GetBgmTitle(track);
        auto* const       label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("MusicName"));
        if (title != nullptr && label != nullptr) {
            hall::Restart(hall::FindEffect("tranwin52"));
            label->SetText(Gbk(title));
            label->Show(true);
            // Held at its start, fully shown, until the title's time is up.
            hall::Reset(hall::FindEffect("AlphaTran"));
        }
    }
    // While the title's time runs, the announcement stays pending; a later call then restarts the
    // effect and marks the track as shown.
    if (shownTrack != track && elapsed <= MUSIC_TITLE_MS) {
        return;
    }
    if (music.IsAnnouncePending()) {
        hall::Restart(hall::FindEffect("AlphaTran"));
        music.ClearAnnounce();
        shownTrack = track;
    }
}
