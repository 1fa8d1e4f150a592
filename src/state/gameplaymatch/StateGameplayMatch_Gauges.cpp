// The match's life gauge: the fill follows the local dancer's life, its glow rides the fill's
// end and the full mark shows from full life on. Item battle and ShowTime have their own
// displays (_Items).

#include <algorithm>

#include "2DControl/CtlProgressBar.h"
#include "avatar/Dancer.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

using namespace playscreen;

namespace {

constexpr int32_t kGlowFloor = -150;  // a life at or below it shows no glow
constexpr int32_t kGlowSpan  = 1150;  // the life the gauge spans, -150..1000
constexpr int32_t kGlowInset = 14;
constexpr int32_t kFullLife  = 1000;

}  // namespace

MatchLifeGlow MatchLifeGlowAt(int32_t life, float gaugeX, float gaugeWidth, float glowWidth,
                              int32_t rangeMin, int32_t rangeMax) {
    MatchLifeGlow glow;
    glow.full  = life >= kFullLife;
    glow.shown = life > kGlowFloor;
    if (!glow.shown) {
        return glow;
    }
    const int64_t along = (int64_t{life} - kGlowFloor) * int64_t(gaugeWidth) / kGlowSpan;
    glow.x              = std::max(float(along) + gaugeX + float(kGlowInset) - glowWidth, gaugeX);
    const int64_t lead =
        glowWidth >= 1.0f ? (int64_t{rangeMax} - rangeMin) * kGlowInset / int64_t(glowWidth) : 0;
    glow.value = int32_t(std::clamp<int64_t>(lead + life, INT32_MIN, INT32_MAX));
    return glow;
}

void CStateGameplayMatch::StepLifeGauge() {
    const CDancer* const dancer = m_session->rules.dancer;
    if (!m_screen || dancer == nullptr || m_spectator != 0) {
        return;
    }
    CPlayScreen& screen = *m_screen;
    auto* const  gauge  = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen.LookUp("myhp_progress"));
    auto* const  glow   = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen.LookUp("HpEft_Progress"));
    if (gauge != nullptr) {
        gauge->SetPos(dancer->life);
    }
    if (gauge != nullptr && glow != nullptr) {
        const MatchLifeGlow g =
            MatchLifeGlowAt(dancer->life, gauge->m_x, float(gauge->GetWidth()),
                            float(glow->GetWidth()), glow->GetMin(), glow->GetMax());
        glow->Show(g.shown);
        if (g.shown) {
            SetX(glow, g.x);
            glow->SetPos(g.value);
        }
    }
    Show(screen.LookUp("MyFullHp"), dancer->life >= kFullLife);
}
