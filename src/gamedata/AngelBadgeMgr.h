#pragma once

// The angel badges' pictures: sixteen small and sixteen big frames, badge n being frame n - 1,
// and the tasks of the current challenge step a song is checked against. The badge screens and
// their messages come with the angels.

#include <array>
#include <cstdint>
#include <vector>

#include "system/TextureMgr.h"

class CAngelBadgeMgr;
inline CAngelBadgeMgr* g_pAngelBadgeMgr = nullptr;

// A task of a challenge step: its condition kind (1 score, 5 COOL with BAD, 7 MISS, 8 hit rate,
// 9 maximum combo) and the value that meets it.
struct AngelTask {
    int32_t kind   = 0;
    int32_t target = 0;
    bool    met    = false;
    bool    closed = false;
};

class CAngelBadgeMgr {
public:
    static constexpr size_t      STEP_TASKS  = 3;
    static constexpr const char* FOLDER      = "AngelBadge\\";
    static constexpr const char* SMALL_ANIM  = "AngelBadge\\Angel_Badge_Small.an";
    static constexpr const char* BIG_ANIM    = "AngelBadge\\Angel_Badge_Big.an";
    static constexpr size_t      BADGE_COUNT = 16;

    CAngelBadgeMgr();
    ~CAngelBadgeMgr();
    CAngelBadgeMgr(const CAngelBadgeMgr&)            = delete;
    CAngelBadgeMgr& operator=(const CAngelBadgeMgr&) = delete;

    // Empties and refills both lists from the UI pack; true when both hold sixteen frames.
    bool LoadBadgePictures();

    // Whether the value meets the task: the MISS count stays at or under the target, every
    // other value reaches it. The second value (BAD beside COOL) is not judged yet.
    static bool TestCondition(const AngelTask& task, int32_t value, int32_t second);

    // Whether the local player's angel points reach the next level's threshold; the thresholds
    // come with the angel subsystem, so none is reached yet.
    bool ReachesNextLevel() const { return false; }

    std::array<AngelTask, STEP_TASKS> tasks{};
    size_t                            taskCount = 0;

    const std::vector<TexFrame>& GetSmallFrames() const { return m_small; }
    const std::vector<TexFrame>& GetBigFrames() const { return m_big; }

private:
    std::vector<TexFrame> m_small;
    std::vector<TexFrame> m_big;
};
