// The hunt marks over the monster: a panel on the interface layer that follows the monster's
// spine, with the success and failure marks of a catch and the critical mark of a heavy strike.
// The controls are the screen's: the dancer keeps when they show, how large and where.

#include <memory>

#include "avatar/Dancer.h"
#include "platform/LogMgr.h"
#include "system/SceneTime.h"

namespace {

constexpr uint32_t kMarkHoldMs   = 1000;
constexpr uint32_t kJudgeGrowMs  = 5;  // the judge mark grows a tenth each such step
constexpr float    kGrowthStep   = 0.1f;
constexpr DevRect  kPanelRect{-50, -50, 126, 12};
constexpr DevRect  kJudgeRect{-70, 90, 106, 152};
constexpr DevRect  kCriticalRect{-70, 90, 119, 159};

// One mark's run: grows from nothing to full size, holds, hides.
struct GrowingMark {
    IAvatarMark*       control = nullptr;  // owned by the panel
    bool               growing = false, holding = false;
    float              growth  = 0.0f;
    uint32_t           stamp   = 0;

    bool Busy() const { return growing || holding; }
    void Start(uint32_t now) {
        growth  = 0.0f;
        growing = true;
        holding = false;
        stamp   = now;
        control->Show(true);
        SetScale(0.0f);
    }
    void SetScale(float scale) const { control->ScaleMark(scale); }
    void Grow() {
        growth += kGrowthStep;
        SetScale(growth);
        if (growth >= 1.0f) {
            growing = false;
            holding = true;
        }
    }
};

IAvatarMark* MakeMark(const char* picture, const DevRect& rect, IAvatarMarkPanel& panel) {
    IAvatarMark* const mark = panel.AddMark(picture, rect);
    if (mark == nullptr) {
        MRV_LOG_WARNING("the hunt mark %s could not be made", picture);
    }
    return mark;
}

}  // namespace

struct DancerHuntMarks {
    std::unique_ptr<IAvatarMarkPanel>  panel;  // on the layer, owned here
    GrowingMark                        success, failure, critical;
    GrowingMark*                       judge     = nullptr;  // the judge mark shown last
    uint32_t                           judgeStep = 0;
};

void DancerHuntMarksDelete::operator()(DancerHuntMarks* marks) const {
    delete marks;
}

void CDancer::CreateJudgeMarks(const AvatarMarkPanelMaker& makePanel) {
    if (m_huntMarks != nullptr || m_companion == nullptr) {
        return;
    }
    auto marks   = std::unique_ptr<DancerHuntMarks, DancerHuntMarksDelete>(new DancerHuntMarks);
    marks->panel =
        makePanel ? makePanel("GamePlay\\PlayMonsterHunter\\cr_empty.an", kPanelRect) : nullptr;
    if (marks->panel == nullptr) {
        MRV_LOG_WARNING("the monster's hunt panel could not be made");
        return;
    }
    marks->success.control =
        MakeMark("GamePlay\\PlayMonsterHunter\\cr_success.an", kJudgeRect, *marks->panel);
    marks->failure.control =
        MakeMark("GamePlay\\PlayMonsterHunter\\cr_failed.an", kJudgeRect, *marks->panel);
    m_huntMarks = std::move(marks);
}

void CDancer::CreateStrikeMark() {
    if (m_huntMarks == nullptr || m_huntMarks->critical.control != nullptr) {
        return;
    }
    m_huntMarks->critical.control =
        MakeMark("GamePlay\\PlayMonsterHunter\\cri_atk.an", kCriticalRect, *m_huntMarks->panel);
}

void CDancer::ShowJudgeMark(int32_t which) {
    if (m_huntMarks == nullptr || which < 0 || which > 1) {
        return;
    }
    DancerHuntMarks& marks = *m_huntMarks;
    if ((marks.judge != nullptr && marks.judge->Busy()) || marks.success.control == nullptr ||
        marks.failure.control == nullptr) {
        return;
    }
    GrowingMark& shown = which == 0 ? marks.success : marks.failure;
    GrowingMark& other = which == 0 ? marks.failure : marks.success;
    other.control->Show(false);
    shown.Start(SceneNowMs());
    marks.judge     = &shown;
    marks.judgeStep = shown.stamp;
}

void CDancer::ShowStrikeMark() {
    if (m_huntMarks == nullptr || m_huntMarks->critical.control == nullptr ||
        m_huntMarks->critical.Busy()) {
        return;
    }
    m_huntMarks->critical.Start(SceneNowMs());
}

void CDancer::UpdateHuntMarks() {
    if (m_huntMarks == nullptr) {
        return;
    }
    DancerHuntMarks& marks = *m_huntMarks;
    const uint32_t   now   = SceneNowMs();
    if (GrowingMark* const judge = marks.judge) {
        if (judge->growing && now - marks.judgeStep >= kJudgeGrowMs) {
            marks.judgeStep = now;
            judge->Grow();
            if (judge->holding) {
                judge->stamp = now;  // the hold runs from full size
            }
        } else if (judge->holding && now - judge->stamp >= kMarkHoldMs) {
            judge->holding = false;
            judge->control->Show(false);
        }
    }
    GrowingMark& critical = marks.critical;
    if (critical.growing) {
        critical.Grow();  // a tenth every frame
    } else if (critical.holding && now - critical.stamp >= kMarkHoldMs) {
        // Counted from the show, not from full size.
        critical.holding = false;
        critical.control->Show(false);
    }
    if (m_companion != nullptr) {
        float at[2] = {};
        GetCompanionScreenPos(at, "Bip01_Spine");
        marks.panel->Panel().PlaceMark(at[0], at[1]);
    }
}

IAvatarMark* CDancer::GetHuntPanel() const {
    return m_huntMarks != nullptr ? &m_huntMarks->panel->Panel() : nullptr;
}

IAvatarMark* CDancer::GetJudgeMark(int32_t which) const {
    if (m_huntMarks == nullptr || which < 0 || which > 1) {
        return nullptr;
    }
    return (which == 0 ? m_huntMarks->success : m_huntMarks->failure).control;
}

IAvatarMark* CDancer::GetStrikeMark() const {
    return m_huntMarks != nullptr ? m_huntMarks->critical.control : nullptr;
}
