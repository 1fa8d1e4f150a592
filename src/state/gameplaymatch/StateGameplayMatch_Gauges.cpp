// The match's life gauge: the fill follows the local dancer's life, its glow rides the fill's
// end and the full mark shows from full life on. Item battle and ShowTime have their own
// displays (_Items). The stage races the own score against the round's target on two bars.

#include <algorithm>
#include <cstdint>

#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlSprite.h"
#include "avatar/Dancer.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

using namespace playscreen;

namespace {

constexpr int32_t kGlowFloor = -150;  // a life at or below it shows no glow
constexpr int32_t kGlowSpan  = 1150;  // the life the gauge spans, -150..1000
constexpr int32_t kGlowInset = 14;
constexpr int32_t kGaugeFullLife = 1000;
// The most a note can score on the stage: a PERFECT and its step of the combo.
constexpr int64_t kStageNoteBest = 68;

}  // namespace

int32_t MatchStageScore(uint32_t peak, uint32_t perfect, uint32_t cool, uint32_t good,
                        uint32_t misses) {
    const int64_t score = 18 * int64_t{peak} + 50 * int64_t{perfect} + 40 * int64_t{cool} +
                          20 * int64_t{good} - 10 * int64_t{misses};
    return int32_t(std::clamp<int64_t>(score, 0, INT32_MAX));
}

int32_t MatchStageTarget(int32_t roundTarget, int32_t judged, int32_t noteTotal) {
    if (noteTotal <= 0) {
        return 0;
    }
    const int64_t target = int64_t{roundTarget} * judged / noteTotal;
    return int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
}

MatchStageGauge MatchStageGaugeAt(int32_t score, int32_t target, int32_t roundTarget,
                                  int32_t noteTotal, bool down) {
    MatchStageGauge gauge;
    if (down) {
        return gauge;
    }
    // The bar's scale is the span the race can move: a fixed range of 0 or less has none.
    const auto place = [&gauge](int64_t pos, int64_t range, bool marked) {
        if (range <= 0 || range > INT32_MAX) {
            return;
        }
        gauge.range   = int32_t(range);
        gauge.pos     = int32_t(std::clamp<int64_t>(pos, 0, range));
        gauge.percent = marked ? int32_t(std::clamp<int64_t>(pos * 100 / range, 0, 100)) : 0;
    };
    if (score >= target) {
        gauge.own       = true;
        const int64_t m = kStageNoteBest * noteTotal - roundTarget;
        place(int64_t{score} - target + 2 * m, 4 * m, int64_t{roundTarget} + score != 0);
    } else {
        const int64_t t = roundTarget;
        place(t + score - target, 2 * t, target != 0);
    }
    return gauge;
}

MatchLifeGlow MatchLifeGlowAt(int32_t life, float gaugeX, float gaugeWidth, float glowWidth,
                              int32_t rangeMin, int32_t rangeMax) {
    MatchLifeGlow glow;
    glow.full  = life >= kGaugeFullLife;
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
    Show(screen.LookUp("MyFullHp"), dancer->life >= kGaugeFullLife);
}

// Each judgement on the stage moves the race: the own counts make the score, the notes judged
// the share of the round's target to beat.
void CStateGameplayMatch::StepStageRace() {
    const CDancer* const dancer = m_session->rules.dancer;
    if (!m_stage || dancer == nullptr || m_spectator != 0) {
        return;
    }
    ++m_notesJudged;
    m_stageScore =
        MatchStageScore(dancer->peak, dancer->perfect, dancer->cool, dancer->bad, dancer->miss);
    m_stageTarget = MatchStageTarget(m_room.stageTargets[m_curRound], m_notesJudged, m_noteTotal);
    ShowStageGauge();
}

// One bar shows at a time; the marker rides the own bar's width from its start, less half its
// own width.
void CStateGameplayMatch::ShowStageGauge() {
    const CDancer* const dancer = m_session->rules.dancer;
    if (!m_screen || dancer == nullptr) {
        return;
    }
    CPlayScreen& screen = *m_screen;
    auto* const  own    = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen.LookUp("Stage_Me_Progress"));
    auto* const  npc = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen.LookUp("Stage_NPC_Progress"));
    Ctl2D::CCtlEventSink* const marker = screen.LookUp("stageprogresscenter");
    Show(own, false);
    Show(npc, false);
    const MatchStageGauge g =
        MatchStageGaugeAt(m_stageScore, m_stageTarget, m_room.stageTargets[m_curRound], m_noteTotal,
                          dancer->IsDown());
    if (auto* const bar = g.own ? own : npc) {
        bar->SetRange(0, g.range);
        bar->SetPos(g.pos);
        bar->Show(true);
    }
    auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(marker);
    if (own != nullptr && sprite != nullptr) {
        const float base = own->m_x - float(sprite->GetWidth()) / 2.0f;
        SetX(marker, base + float(int32_t(own->GetWidth()) * g.percent / 100));
    }
}
