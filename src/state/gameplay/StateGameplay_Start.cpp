// The server's start of the dance in the ordinary kinds, on the stage and the screen: the play
// panels come up empty, the mode's first logo runs over the wait, and the dancers open the song
// with their pets and babies (the hunters with a hunting pose).

#include <cstdint>
#include <string>

#include "2DControl/CtlLabel.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Intro.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/PackFile.h"

namespace {

constexpr uint8_t kPetOpening       = 9;   // the owner's motion with a levelled pet
constexpr uint8_t kPetOpeningMotion = 19;  // the pet's own
constexpr int32_t kBabyOpening      = 5;
constexpr int32_t kHunterPose       = 85;
constexpr int32_t kFullLife         = 1000;

}  // namespace

using playscreen::Gauge;
using playscreen::Show;

void CPlayScreen::ShowDanceStart() {
    const PlayScreenSetup& s = m_setup;
    Show(Find("win2"), true);
    if (OwnGauge()) {
        Gauge(Find("myhp_progress"), kFullLife);
        Gauge(Find("HpEft_Progress"), kFullLife);
    }
    if (s.subKind == 2) {
        Gauge(Find("MonsterMyhp_progress"), kFullLife);
        Gauge(Find("MonsterMyhpEft_Progress"), kFullLife);
    }
    if (PlayRoundKind(s.gameKind)) {
        Show(Find("normalgame"), false);
    } else if (!PlayKindWithoutDancers(s.gameKind)) {
        Show(Find("PKgame"), false);
    }
    for (int seat = 0; seat < 6; ++seat) {
        for (const char* label : {"nick", "score"}) {
            if (auto* const text = dynamic_cast<Ctl2D::CCtlLabel*>(Find(label + std::to_string(seat)))) {
                text->SetText("");
            }
        }
        Show(Find("hp" + std::to_string(seat) + "_progress"), false);
    }
}

void CStateGameplay::OnDanceStart() {
    if (m_screen) {
        m_screen->ShowDanceStart();
    }
    m_intro->StartFirstLogo();
    PlayStartMotions();
}

void CStateGameplay::PlayStartMotions() {
    CPlaySession& s    = *m_session;
    const bool    hunt = m_room.bytes.subKind == 2;
    for (uint32_t slot = 0; slot < s.rules.playerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = s.slots[slot].get();
        if (dancer == nullptr) {
            continue;
        }
        const bool          male  = dancer->gender != 0;
        CAvatarModel* const model = dancer->GetModel();
        if (hunt) {
            if (model != nullptr && g_pMotionLib != nullptr) {
                model->PlayMotion(g_pMotionLib->GetRandomMotion(kHunterPose, male), 0, 1, 0, 0, -1,
                                  -1);
            }
            continue;
        }
        const uint8_t            seat   = s.SeatOfDancer(dancer);
        const CPlayerInfo* const player = seat < PLAY_SEATS ? m_room.players[seat].get() : nullptr;
        CAvatarModel* const      buddy  = dancer->GetCompanion();
        const CAvatarInfo* const pet    = player != nullptr ? player->GetCarriedPet() : nullptr;
        if (pet != nullptr && pet->stage != 0 && g_pMotionLib != nullptr) {
            const auto kind = static_cast<uint32_t>(pet->kind);
            SetCurrentPack("Datas\\KXMotion.bin");
            const std::string name =
                g_pMotionLib->GetPetPlayMotionName(kPetOpening, kind, pet->stage, male);
            if (CMotionResource* const motion = CMotionLib::LoadNamedMotion(name);
                motion != nullptr && model != nullptr) {
                model->PlayMotion(motion, 0, 1, 0, 0, -1, -1);
            }
            if (buddy != nullptr) {
                SetCurrentPack("Datas\\petmotion.bin");
                buddy->PlayPetMotion(kPetOpeningMotion, kind, pet->stage, 0, 1,
                                     dancer->gender == 1);
            }
            ResetCurrentPack();
        }
        const CAvatarLook* const baby = player != nullptr ? player->GetBaby() : nullptr;
        if (baby != nullptr && buddy != nullptr && g_pMotionLib != nullptr) {
            SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
            buddy->PlayMotion(g_pMotionLib->GetRandomBabyMotion(kBabyOpening, baby->kind), 1, 1, 0,
                              0, -1, -1);
            ResetCurrentPack();
        }
        dancer->openingFlag = 1;
    }
}
