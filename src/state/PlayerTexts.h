#pragma once

// Texts and numbers of a player's summary that the lobby and the hall both show: the win rate,
// the experience bar's position and the entrance line of a famous player. Each screen keeps its
// own fame tiers; the line is built the same way from whichever table it passes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class CPlayerInfo;

struct EntranceTier {
    int32_t     low, high;  // fame, both ends included
    const char* before;     // UTF-8, ahead of the nickname
    const char* after;      // UTF-8, after the fame
    uint32_t    colour;
    bool        bold;
    bool        allChat;    // to the all-players list rather than the current one
};

struct EntranceLine {
    std::string text;  // GBK
    uint32_t    colour  = 0;
    bool        bold    = false;
    bool        allChat = false;
};

// The line of the first tier holding this fame (nickname in GBK, joined as bytes, never used as
// a format); nullopt when no tier holds it.
std::optional<EntranceLine> MakeEntranceLine(std::span<const EntranceTier> tiers, int32_t fame,
                                             const std::string& nickname);

// "%.2f%%" of the wins over every dance and beat-battle result; "0.00%" with none.
std::string WinRateText(const CPlayerInfo& player);
// "%.2f%%" of wins over games, the sums taken in 64 bits; "0.00%" without a game.
std::string WinRateText(int64_t wins, int64_t games);

// The panel's level: "???" for a hidden level (-1), "S1".. from 196, else the number.
std::string PanelLevelText(int32_t level);

// The experience bar's position: the way through the level in percent, towards zero.
int32_t ExperiencePercent(int32_t experience, int32_t level);
