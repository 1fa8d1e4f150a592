#pragma once

// The honour titles a player earns by counts kept in the player record. Each kind has a table
// of thresholds with a title and a text; only the puzzle-exchange kind exists. A title byte of
// 180 and up selects a row: group (byte - 180) / 20 names the kind in the order added, the byte
// modulo 20 the row.

#include <cstdint>
#include <string>
#include <vector>

class CPlayerInfo;

struct HonourTitleRow {
    int32_t     threshold;  // -1 ends the table
    std::string title;      // GBK
    std::string text;
};

class CHonourTitle {
public:
    static constexpr int32_t KIND_PUZZLE = 100054;

    CHonourTitle(const CPlayerInfo* player, int32_t kind);

    uint8_t GetLevel() const;  // thresholds the count reaches
    // The rows are built in and outlive the object.
    const HonourTitleRow*              GetWornTitle() const;  // null: no title
    const std::vector<HonourTitleRow>* FindTable() const;

private:
    const CPlayerInfo* m_player;
    int32_t            m_kind;
};
