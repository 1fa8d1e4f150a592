#pragma once

// Shared by the web state's topic files: the screen's names, the hall codes its ways out leave
// for the hall, and small helpers over the named controls.

#include <cstdint>
#include <string>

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

}  // namespace web
