/*
 * Runs the angel certification from one built-in table of steps. StartStep makes a task group
 * whose constructor calls Build, which picks the condition kinds for the step and has CreateTask
 * fill in targets and a GBK label from the row. TestCondition does not look at those task objects:
 * it goes back to the table by the manager's own step number, so StartStep has to come first for
 * its answers to concern the right step. Badge frames are a separate path, reloaded from the UI
 * pack on request.
 */
#include "gamedata/activity/AngelBadgeMgr.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MrvMath.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

// The index is the step number, so row order matters: Build names steps 7, 8 and 9 outright, and
// CanCertifyNextStep reads the row one above the player's level.
constexpr AngelStepRow kAngelSteps[CAngelBadgeMgr::STEPS] = {
    {"见习天使", 0, 0, 0, 0, -1, -1, -1, -1},
    {"见习天使", 20, 6, 100, 0, -1, -1, -1, -1},
    {"天使", 80, 6, 150, 0, -1, -1, -1, -1},
    {"大天使", 320, 7, 200, 18500, -1, -1, -1, -1},
    {"律天使", 960, 8, 300, 25000, -1, -1, -1, -1},
    {"节天使", 4800, 8, 400, 25000, -1, -1, -1, -1},
    {"德天使", 7680, 9, 300, 25000, -1, -1, -1, -1},
    {"御天使", 11520, 9, 999, 25000, 10, -1, -1, -1},
    {"皇天使", 15360, 9, 200, 27000, -1, -1, 0, -1},
    {"灵天使", 20160, 10, 300, 27000, 2, 2, -1, -1},
    {"光天使", 28800, 10, 999, 27000, -1, -1, -1, -1},
};

constexpr int32_t kAngelAllCombo = 999;

// The condition texts fit the 64 bytes the play screen's labels were made for: a text formatted
// longer is cut on a whole character.
constexpr size_t kAngelTextBytes = 64;
// Walks the GBK bytes by character, taking a byte of 0x81 or more as the first of a pair. With 62
// bytes kept, a following pair would reach 64, over the limit of 63, and is dropped whole; the
// 64th byte is left for the closing zero.
std::string      AngelTaskText(const char* utf8) {
         std::string gbk = Gbk(utf8);
         size_t      end = 0;
         while (end < gbk.size()) {
             const size_t step = static_cast<unsigned char>(gbk[end]) >= 0x81 ? 2 : 1;
             if (end + step > kAngelTextBytes - 1) {
                 break;
        }
             end += step;
    }
         // A lone lead byte at the end steps one past the size; without the min, resize would
         // append a zero byte to the text.
         gbk.resize(std::min(end, gbk.size()));
         return gbk;
}

}  // namespace

const AngelStepRow* AngelStep(uint8_t step) {
    return step < CAngelBadgeMgr::STEPS ? &kAngelSteps[step] : nullptr;
}

// --- a task -----------------------------------------------------------------------------------

void CAngelBadgeTask::ShowPassEffect(int32_t row) {
    if (m_effect == nullptr && GetGameLinks().makeEffect) {
        m_effect = GetGameLinks().makeEffect();
    }
    if (m_effect == nullptr) {
        return;
    }
    // The eye stands 1000 in front of the plane z = 0 where the effect is placed, which keeps it
    // between the near and far distances of 800 and 1200.
    const Matrix view       = MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0});
    const Matrix projection = MatrixPerspectiveLH(800, 600, 800, 1200);
    m_effect->Create(EFFECT_PASS, 2, 0, 1, &view, &projection, this);
    const float y = row == 0 ? 108.0f : row == 1 ? 50.0f : 20.0f;
    m_effect->SetTransform({430, y, 0}, {0, 0, 0}, {100, 100, 100});
}

// --- the group of a step ----------------------------------------------------------------------

CAngelBadgeTaskGroup::CAngelBadgeTaskGroup(uint8_t step) {
    // A step past the table leaves the name empty; Build then logs it and adds no tasks.
    if (const AngelStepRow* row = AngelStep(step)) {
        m_name = Gbk(row->name);
    }
    Build(step);
}

CAngelBadgeTaskGroup::~CAngelBadgeTaskGroup() {
    // The group owns these raw pointers, so a task taken from GetTasks must not be used after the
    // group is gone.
    for (IAngelBadgeTask* task : m_tasks) {
        delete task;
    }
}

void CAngelBadgeTaskGroup::Build(uint8_t step) {
    // Set before any CreateTask call, because CreateTask finds its row through m_step and not
    // through a parameter.
    m_step                  = step;
    const AngelStepRow* row = AngelStep(step);
    if (row == nullptr) {
        MRV_LOG_WARNING("no angel step %u: no tasks", step);
        return;
    }
    m_songLevel = row->songLevel;
    std::vector<uint8_t> kinds;
    // The kinds follow from the step number, not from which columns are filled, so a new
    // requirement in the table needs a matching change here. Step 0 gets no task, step 2 combo
    // only, step 5 combo and score, step 8 combo, score and miss: never more than the three pass
    // marks.
    if (step >= 1) {
        kinds.push_back(ANGEL_TASK_COMBO);
    }
    if (step >= 3) {
        kinds.push_back(ANGEL_TASK_SCORE);
    }
    if (step == 7 || step == 9) {
        kinds.push_back(ANGEL_TASK_COOL);
    } else if (step == 8) {
        kinds.push_back(ANGEL_TASK_MISS);
    }
    for (const uint8_t kind : kinds) {
        if (IAngelBadgeTask* task = CreateTask(kind)) {
            m_tasks.push_back(task);
        }
    }
}

IAngelBadgeTask* CAngelBadgeTaskGroup::CreateTask(uint8_t kind) {
    const AngelStepRow* row = AngelStep(m_step);
    if (kind == 0 || row == nullptr) {
        return nullptr;
    }
    // Held by a unique_ptr so that the default branch frees the task; the release at the end hands
    // it to the caller, who must delete it.
    auto task = std::make_unique<CAngelBadgeTask>();
    task->SetKind(kind);
    char text[128];
    switch (kind) {
        case ANGEL_TASK_SCORE:
            task->SetTarget(row->score);
            std::snprintf(text, sizeof text, "游戏得分不少于%d", row->score);
            break;
        case ANGEL_TASK_COOL:
            task->SetTarget(row->cool);
            task->SetSecondTarget(row->bad);
            if (m_step == 7 || m_step == 9) {
                std::snprintf(text, sizeof text, "游戏中至少%d COOL和%d BAD", row->cool, row->bad);
            } else {
                std::snprintf(text, sizeof text, "游戏中至少%d COOL", row->cool);
            }
            break;
        case ANGEL_TASK_MISS:
            task->SetTarget(row->miss);
            // A count of exactly 0 misses holds from the first note and can still be lost later,
            // so it is marked for judging at the end only.
            task->SetEndOnly(1);
            std::snprintf(text, sizeof text, "游戏中需%d MISS", row->miss);
            break;
        case ANGEL_TASK_COMBO:
            task->SetTarget(row->combo);
            if (row->combo == kAngelAllCombo) {
                task->SetEndOnly(1);
                std::snprintf(text, sizeof text, "RANDOM%d级歌曲，游戏中需ALL COMBO",
                              int32_t{row->songLevel});
            } else {
                std::snprintf(text, sizeof text, "RANDOM%d级歌曲，游戏中需%d COMBO",
                              int32_t{row->songLevel}, row->combo);
            }
            break;
        default:
            return nullptr;
    }
    task->SetText(AngelTaskText(text));
    return task.release();
}

// --- the manager ------------------------------------------------------------------------------

CAngelBadgeMgr::CAngelBadgeMgr() {
    g_pAngelBadgeMgr = this;
}

CAngelBadgeMgr::~CAngelBadgeMgr() {
    if (g_pAngelBadgeMgr == this) {
        g_pAngelBadgeMgr = nullptr;
    }
}

// The top-rank test also keeps the index in range: level 9 reads row 10, the last one. A player at
// level 2 needs the 320 points of row 3.
bool CAngelBadgeMgr::CanCertifyNextStep() const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || local->angelLevel >= TOP_RANK) {
        return false;
    }
    return local->angelPoints >= kAngelSteps[local->angelLevel + 1u].tp;
}

bool CAngelBadgeMgr::TestCondition(uint8_t kind, int32_t value, int32_t second) const {
    const AngelStepRow* row = AngelStep(m_step);
    if (row == nullptr) {
        return false;
    }
    switch (kind) {
        case ANGEL_TASK_SCORE:
            return value >= row->score;
        case ANGEL_TASK_COOL:
            // Both counts are minimums: step 9 wants at least 2 COOL and at least 2 BAD. On step 7
            // the BAD column is -1, so a second value of 0 already passes.
            return value >= row->cool && second >= row->bad;
        case ANGEL_TASK_MISS:
            // An exact match, unlike the other kinds: on step 8 a single miss fails.
            return value == row->miss;
        case ANGEL_TASK_COMBO:
            return value == kAngelAllCombo || value >= row->combo;
        default:
            return false;
    }
}

bool CAngelBadgeMgr::LoadBadgePictures() {
    // Emptied before anything can fail, so an early return leaves no old frames behind.
    m_small.clear();
    m_big.clear();
    if (g_pUIPicMgr == nullptr) {
        return false;
    }
    SetCurrentPack("Datas\\UI.bin");
    try {
        g_pUIPicMgr->LoadPics(FOLDER);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the angel badges have no pictures: %s", e.what());
        return false;
    }
    g_pUIPicMgr->GetAnim(SMALL_ANIM, &m_small);
    g_pUIPicMgr->GetAnim(BIG_ANIM, &m_big);
    return m_small.size() == BADGE_COUNT && m_big.size() == BADGE_COUNT;
}

// Reloads both lists on every call with a valid rank, and needs the big one complete too. The
// pointer leads into m_small, so it is good only until the next load.
const TexFrame* CAngelBadgeMgr::GetSmallBadge(uint8_t rank) {
    if (rank < 1 || rank > TOP_RANK || !LoadBadgePictures()) {
        return nullptr;
    }
    return &m_small[rank - 1u];
}

// Frees the group with its tasks but leaves m_step, so GetStep and TestCondition go on answering
// for the last step.
void CAngelBadgeMgr::EndStep() {
    m_group.reset();
}

IAngelBadgeTaskGroup* CAngelBadgeMgr::StartStep(uint8_t step) {
    m_step  = step;
    // The manager keeps ownership; the previous group and its tasks die here, along with pointers
    // to them.
    m_group = std::make_unique<CAngelBadgeTaskGroup>(step);
    return m_group.get();
}
