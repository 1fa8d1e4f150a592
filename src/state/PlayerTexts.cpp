/*
 * Turns numbers of a player record into short display texts and a bar percentage. The functions
 * keep no state; special values such as no games played, a hidden level or a level without a
 * successor get their own result.
 */
#include "state/PlayerTexts.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/player/PlayerInfo.h"
#include "platform/Gbk.h"

std::optional<EntranceLine> MakeEntranceLine(std::span<const EntranceTier> tiers, int32_t fame,
                                             const std::string& nickname) {
    // Both ends of a tier belong to it, and the first tier that fits wins, so the order matters if
    // ranges overlap.
    for (const EntranceTier& tier : tiers) {
        if (fame >= tier.low && fame <= tier.high) {
            EntranceLine line;
            line.text    = Gbk(tier.before) + nickname + Gbk("(知名度") + std::to_string(fame) +
                        Gbk(tier.after);
            line.colour  = tier.colour;
            line.bold    = tier.bold;
            line.allChat = tier.allChat;
            return line;
        }
    }
    return std::nullopt;
}

std::string WinRateText(const CPlayerInfo& p) {
    // Widened to 64 bits before adding, so large counts cannot overflow. Draws count as games: 40
    // wins in 80 games give "50.00%".
    const int64_t wins  = int64_t{p.danceWins} + p.battleWins;
    const int64_t games = int64_t{p.danceWins} + p.danceDraws + p.battleWins + p.battleLosses +
                          p.danceLosses;
    return WinRateText(wins, games);
}

std::string WinRateText(int64_t wins, int64_t games) {
    const double rate = games != 0 ? static_cast<double>(wins) / static_cast<double>(games) * 100.0
                                   : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", rate);
    return text;
}

std::string PanelLevelText(int32_t level) {
    constexpr int32_t SUPER_LEVEL = 196;
    if (level == -1) {
        return "???";
    }
    if (level >= SUPER_LEVEL) {
        // Super levels count from 1: 196 becomes "S1" and 200 becomes "S5".
        return "S" + std::to_string(level - (SUPER_LEVEL - 1));
    }
    return std::to_string(level);
}

int32_t ExperiencePercent(int32_t experience, int32_t level) {
    // A hidden level (-1) or one past the level table has no next level to fill towards: the
    // bar is clamped rather than divided by an empty span.
    const int32_t from = ExperienceOfLevel(std::max(level, 1));
    const int32_t to   = ExperienceOfLevel(std::max(level, 1) + 1);
    if (to <= from) {
        return experience >= from ? 100 : 0;
    }
    // If the level runs from 1000 to 1500, an experience of 1250 gives 50. The clamp only keeps
    // the cast within int32_t; results below 0 or above 100 can come out.
    const double percent = (static_cast<double>(experience) - from) / (to - from) * 100.0;
    return static_cast<int32_t>(std::clamp(percent, -1.0e9, 1.0e9));
}
