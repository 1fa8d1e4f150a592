#pragma once

// Shared by the web state's topic files: the screen's names, the hall codes its ways out leave
// for the hall, and small helpers over the named controls.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gamedata/player/RankRecords.h"

#include "state/hall/StateCommunityHall_local.h"

namespace web {

inline constexpr const char* LAYOUT        = "StateWeb\\StateWeb.xml";
inline constexpr const char* PICTURES      = "StateWeb\\";
inline constexpr const char* CALL_PICTURES = "VevivCallDlg\\";
inline constexpr uint32_t    FADE_MS       = 1000;
inline constexpr int32_t     ANSWER_YES    = 3;

// Hall codes the ways out leave for the hall.
inline constexpr int32_t HALL_RANKINGS    = 14;
inline constexpr int32_t HALL_PLACE_26    = 26;
inline constexpr int32_t HALL_MY_HOUSE    = 27;
inline constexpr int32_t HALL_FAMILY      = 28;
inline constexpr int32_t HALL_PLACE_29    = 29;
inline constexpr int32_t HALL_PLACE_30    = 30;
inline constexpr int32_t HALL_MERCHANDISE = 48;

inline bool IsRankingKind(int32_t kind) {
    return kind == 4 || kind == 11;
}

// The ranking screen's picture table, in the order the state loads it.
enum RankPic : size_t {
    PIC_HEAD_GREEN,
    PIC_HEAD_RED,
    PIC_HEAD_STAR,
    PIC_NUMBER_1,
    PIC_NUMBER_2,
    PIC_NUMBER_3,
    PIC_NO_NUMBER,
    PIC_EMPTY,
    PIC_KEY,
    PIC_STONE,
    PIC_STAR,
    PIC_SUN,
    PIC_MOON,
    RANK_PIC_COUNT,
};
inline constexpr const char* RANK_PIC_NAMES[RANK_PIC_COUNT] = {
    "StateWeb\\HeadGreen.an", "StateWeb\\HeadRed.an", "StateWeb\\HeadStar.an",
    "StateWeb\\Number1.an",   "StateWeb\\Number2.an", "StateWeb\\Number3.an",
    "StateWeb\\NoNumber.an",  "StateWeb\\empty.an",   "StateWeb\\key.an",
    "StateWeb\\stone.an",     "StateWeb\\star.an",    "StateWeb\\sun.an",
    "StateWeb\\moon.an",
};

// Per ranking kind: its tab, the windows its tab shows (the shared one first, if any), its
// lists, the column a row's menu takes its name from and the last text column a blank row
// empties.
struct RankKindRow {
    const char* tab;
    const char* shared;
    const char* window;
    const char* list;
    const char* myList;
    int32_t     nameColumn;
    int32_t     lastColumn;
};
inline constexpr RankKindRow RANK_KIND_ROWS[RANK_KINDS] = {
    {"IntegrateCheck", nullptr, "IntegrateRank", "IntegrateRankList", "MyIntegrateRankList", 3, 10},
    {"LevelCheck", nullptr, "LevelRank", "LevelRankList", "MyLevelRankList", 2, 6},
    {"AngelCheck", nullptr, "AngelRank", "AngelRankList", "MyAngelRankList", 2, 4},
    {"WinCheck", "AngelRank", "WinRank", "WinRankList", "MyWinRankList", 2, 4},
    {"CharmCheck", "AngelRank", "CharmRank", "CharmRankList", "MyCharmRankList", 2, 4},
    {"OnlineCheck", "AngelRank", "OnlineRank", "OnlineRankList", "MyOnlineRankList", 2, 3},
    {"FamousCheck", "AngelRank", "FamousRank", "FamousRankList", "MyFamousRankList", 2, 4},
    {"AdmireCheck", nullptr, "AdmireRankWin", "AdmireRankList", "MyAdmireRankList", 2, 3},
    {"IntimateCheck", "AngelRank", "IntimateRank", "IntimateRankList", "MyIntimateRankList", 2, 5},
};
inline const RankKindRow& RankRowOf(RankKind kind) {
    return RANK_KIND_ROWS[static_cast<size_t>(kind)];
}

}  // namespace web
