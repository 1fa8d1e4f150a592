// The intros of a round's first seconds, on the server's clock from the round's start moment:
// the item battle's banner and its stars come up piece by piece for everybody; ShowTime's gauge
// comes up for a player and its wings settle before the chart starts. The stage has neither.
// The one rule: the intros hold the round back and show; they change no rule of the match.

#include <array>

#include "avatar/Dancer.h"
#include "avatar/WingFlyEffect.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"

using namespace gameplaymatch;
using namespace playscreen;

namespace {

constexpr uint32_t kItemIntroMs      = 5000;
constexpr uint32_t kShowIntroFromMs  = 800;
constexpr uint32_t kShowIntroUntilMs = 6200;
constexpr int      kItemBattleSound  = 95;
constexpr int      kItemPiecesSound  = 96;
constexpr int      kShowTimeSound    = 77;
constexpr uint8_t  kTiltedNotes      = 1;
constexpr float    kTiltedScoreMove  = -250.0f;

// The rectangle the wings fly along, over the energy gauge.
constexpr int32_t kWingLeft = 22, kWingTop = 14, kWingRight = 510, kWingBottom = 29;
constexpr float   kWingScale = 100.0f;

// The item battle's intro, in order: each comes up once its moment has passed (ms after the
// round's start), one a frame, with its effects and sound.
struct ItemIntroPiece {
    const char* controls[2];
    uint32_t    after;  // shown once the time is above this
    const char* restart[2];
    const char* start[2];
    int         sound;
};
constexpr ItemIntroPiece kItemIntro[] = {
    {{"ItemBattle", "ItemBattle1"},
     0,
     {"TransItemBattle1", nullptr},
     {"CirItem2", "CirItem3"},
     kItemBattleSound},
    {{"ItemBattle2", nullptr}, 1099, {"ScaleItem1", nullptr}, {nullptr, nullptr}, kItemPiecesSound},
    {{"ItemBattle3", nullptr}, 1399, {"ScaleItem2", nullptr}, {"CirItem1", nullptr}, 0},
    {{"ItemStar5", nullptr}, 1799, {"ScaleItemStar5", nullptr}, {nullptr, nullptr}, 0},
    {{"ItemStar4", nullptr}, 1999, {"ScaleItemStar4", nullptr}, {nullptr, nullptr}, 0},
    {{"ItemStar6", nullptr}, 2149, {"ScaleItemStar6", nullptr}, {nullptr, nullptr}, 0},
    {{"ItemStar2", nullptr}, 2199, {"ScaleItemStar2", nullptr}, {nullptr, nullptr}, 0},
    {{"ItemStar1", nullptr}, 2349, {"ScaleItemStar1", nullptr}, {nullptr, nullptr}, 0},
    {{"ItemStar3", nullptr}, 2599, {"ScaleItemStar3", nullptr}, {nullptr, nullptr}, 0},
};

// The first time through the intro only: the moment the first frame came, never 0.
uint32_t IntroStamp(uint32_t now) {
    return now != 0 ? now : 1;
}

}  // namespace

bool CStateGameplayMatch::StepIntros(uint32_t sinceStart) {
    if (m_stage) {
        return false;
    }
    if (m_room.teamMode == ITEM_BATTLE && sinceStart < kItemIntroMs) {
        StepItemIntro(sinceStart);
        return true;
    }
    if (m_room.showTime == 1) {
        return StepShowIntro(sinceStart);
    }
    return false;
}

// A piece whose control the layout lacks counts as shown: the pieces after it still come.
void CStateGameplayMatch::StepItemIntro(uint32_t sinceStart) {
    if (!m_screen) {
        return;
    }
    CPlayScreen& screen = *m_screen;
    for (const ItemIntroPiece& piece : kItemIntro) {
        const Ctl2D::CCtlEventSink* const first = screen.LookUp(piece.controls[0]);
        if (first == nullptr || first->IsShownFlag()) {
            continue;
        }
        if (sinceStart <= piece.after && piece.after != 0) {
            return;
        }
        for (const char* name : piece.controls) {
            if (name != nullptr) {
                Show(screen.LookUp(name), true);
            }
        }
        for (const char* name : piece.restart) {
            if (name != nullptr) {
                Restart(screen.LookUpFx(name));
            }
        }
        for (const char* name : piece.start) {
            if (name != nullptr) {
                Restart(screen.LookUpFx(name));
            }
        }
        if (piece.sound != 0) {
            m_session->rules.Sound(piece.sound);
        }
        return;
    }
}

// Nothing for the first 800 ms; then a player's gauge comes up, the dial with tilted notes or
// the wings over the bar otherwise, and the round waits until 6.2 s. A spectator starts at once.
bool CStateGameplayMatch::StepShowIntro(uint32_t sinceStart) {
    if (sinceStart < kShowIntroFromMs) {
        return true;
    }
    if (m_spectator != 0 || m_session->rules.spectator) {
        return false;
    }
    const uint8_t direction = m_screen ? m_screen->GetSetup().noteDirection : 0;
    const bool    tilted    = direction == kTiltedNotes;
    if (m_showIntroStart == 0 && m_showIntroCount == 0) {
        m_showIntroStart = IntroStamp(Now());
        if (m_room.keyMode == 0 && m_screen) {
            CPlayScreen& screen = *m_screen;
            if (tilted) {
                Show(screen.LookUp("WinMyEnergyLean"), true);
                Restart(screen.LookUpFx("CirShowTimeLean"));
                Move(screen.LookUp("ShowTimeScore"), kTiltedScoreMove, 0);
            } else {
                BuildWing(m_rounds[m_curRound].energy);
                Show(screen.LookUp("WinMyEnergy"), true);
            }
        }
        if (m_screen) {
            Show(m_screen->LookUp("ShowTimeScore"), true);
        }
        ++m_showIntroCount;
        m_session->rules.Sound(kShowTimeSound);
    }
    if (sinceStart >= kShowIntroUntilMs) {
        m_showIntroStart = 0;  // the wings follow the energy from here
        return false;
    }
    if (m_room.keyMode == 0 && !tilted && m_wingFly) {
        m_wingFly->Update();
    } else if (tilted) {
        m_showIntroStart = 0;
    }
    return true;
}

// The wings over the energy gauge, by the round's levels, at the gauge's start.
void CStateGameplayMatch::BuildWing(const std::array<int32_t, 3>& levels) {
    m_wingFly = std::make_unique<CWingFlyEffect>(WING_FLY_EFFECTS, kWingLeft, kWingTop, kWingRight,
                                                 kWingBottom, 0, levels.data(), kWingScale, false);
    m_wingFly->shown = true;
    m_wingFly->SetProgress(0);
    m_wingGiven = 0;
}

// Once the intro has ended the wings fly to the energy the local dancer holds.
void CStateGameplayMatch::StepWing() {
    const CDancer* const dancer = m_session->rules.dancer;
    if (!m_wingFly || m_showIntroStart != 0 || dancer == nullptr) {
        return;
    }
    m_wingFly->Update();
    // The same energy given again would restart the glide towards where the wings already go.
    if (dancer->gauge != m_wingGiven) {
        m_wingGiven = dancer->gauge;
        m_wingFly->SetProgress(dancer->gauge);
    }
}
