#include "dialog/MusicTitle.h"

#include <string>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "sound/SoundTables.h"
#include "sound/SysMusic.h"

namespace {

void Restart(Ctl2D::ICtlEffect* effect) {
    if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        fade->Restart();
    } else if (auto* const point = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        point->Restart();
    }
}

}  // namespace

MusicBanner FindMusicBanner() {
    MusicBanner banner;
    if (CDialogBase::UI() != nullptr) {
        banner.label = dynamic_cast<Ctl2D::CCtlLabel*>(CDialogBase::UI()->FindControl("MusicName"));
        banner.slide = CDialogBase::UI()->FindEffect("tranwin52");
        banner.fade  = CDialogBase::UI()->FindEffect("AlphaTran");
    }
    return banner;
}

void UpdateMusicTitle(int32_t& shownTrack, uint32_t now) {
    UpdateMusicTitle(shownTrack, now, FindMusicBanner());
}

void UpdateMusicTitle(int32_t& shownTrack, uint32_t now, const MusicBanner& banner) {
    if (g_pSysMusic == nullptr) {
        return;
    }
    CSysMusic&     music   = *g_pSysMusic;
    const int32_t  track   = music.GetCurrentKind();
    const uint32_t elapsed = ClockElapsed(music.GetStartTime(), now);
    if (elapsed <= MUSIC_TITLE_MS && music.IsBannerPending() && shownTrack != track) {
        music.ClearBannerPending();
        const char* const title = GetBgmTitle(track);
        if (title != nullptr && banner.label != nullptr) {
            Restart(banner.slide);
            banner.label->SetText(Gbk(title));
            banner.label->Show(true);
            // Held at its start, fully shown, until the title's time is up.
            if (banner.fade != nullptr) {
                banner.fade->Stop();
            }
        }
    }
    if (shownTrack != track && elapsed <= MUSIC_TITLE_MS) {
        return;
    }
    if (music.IsAnnouncePending()) {
        Restart(banner.fade);
        music.ClearAnnounce();
        shownTrack = track;
    }
}
