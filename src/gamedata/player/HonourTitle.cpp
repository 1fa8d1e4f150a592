/*
 * Answers which honour title a player wears and how many thresholds the player's count has
 * reached. A CHonourTitle only pairs a player pointer with a kind; the rows come from tables built
 * once and shared by all objects. GetLevel walks the table of its own kind, while GetWornTitle
 * decodes the player's title byte and then checks that the row belongs to that kind.
 */
#include "HonourTitle.h"

#include <map>

#include "PlayerInfo.h"
#include "TitleTables.h"
#include "platform/Gbk.h"

namespace {

constexpr int kTitleGroupSize = 20;

struct HonourKindTables {
    std::map<int32_t, std::vector<HonourTitleRow>> tables;
    // The index in this list is the group number inside a title byte, so a new kind must be
    // appended to keep existing bytes valid.
    std::vector<int32_t>                           order;  // the kinds in the order added
};

// Thresholds must rise, since GetLevel stops at the first one not reached.
std::vector<HonourTitleRow> PuzzleTable() {
    return {
        {0, Gbk("不显示"), Gbk("无")},
        {5, Gbk("碎片收集者"), Gbk("成功兑换5个拼图")},
        {30, Gbk("拼拼更健康"), Gbk("成功兑换30个拼图")},
        {100, Gbk("爱拼才会赢"), Gbk("成功兑换100个拼图")},
        {300, Gbk("拼图达人"), Gbk("成功兑换300个拼图")},
        {-1, {}, {}},
    };
}

const HonourKindTables& HonourKinds() {
    static const HonourKindTables kinds = [] {
        HonourKindTables built;
        built.tables[CHonourTitle::KIND_PUZZLE] = PuzzleTable();
        built.order.push_back(CHonourTitle::KIND_PUZZLE);
        return built;
    }();
    return kinds;
}

}  // namespace

CHonourTitle::CHonourTitle(const CPlayerInfo* player, int32_t kind)
    : m_player(player), m_kind(kind) {}

const std::vector<HonourTitleRow>* CHonourTitle::FindTable() const {
    const auto at = HonourKinds().tables.find(m_kind);
    return at != HonourKinds().tables.end() ? &at->second : nullptr;
}

// The row with threshold 0 counts too: a puzzle count of 0 gives level 1, 30 gives 3 and 300 gives
// 5.
uint8_t CHonourTitle::GetLevel() const {
    const std::vector<HonourTitleRow>* const table = FindTable();
    if (table == nullptr || m_player == nullptr) {
        return 0;
    }
    uint8_t level = 0;
    for (const HonourTitleRow& row : *table) {
        if (row.threshold == -1 || m_player->puzzleCount < row.threshold) {
            break;
        }
        ++level;
    }
    return level;
}

const HonourTitleRow* CHonourTitle::GetWornTitle() const {
    if (m_player == nullptr) {
        return nullptr;
    }
    const int value = m_player->titleByte;
    if (value < kHonourTitleFirstValue) {
        return nullptr;  // the built-in titles, or none
    }
    const size_t group = static_cast<size_t>((value - kHonourTitleFirstValue) / kTitleGroupSize);
    // Byte 182 gives group 0 and row 2, "拼拼更健康". Taking the modulo of the whole byte works because
    // 180 is itself a multiple of 20.
    const size_t row   = static_cast<size_t>(value % kTitleGroupSize);
    if (group >= HonourKinds().order.size()) {
        return nullptr;
    }
    const std::vector<HonourTitleRow>& table = HonourKinds().tables.at(HonourKinds().order[group]);
    const std::vector<HonourTitleRow>* const own   = FindTable();
    // Tables are compared by address. An object whose kind has no table skips this test and
    // accepts a title of any group.
    if (own != nullptr && own != &table) {
        return nullptr;
    }
    // Bytes past the end row select nothing.
    if (row >= table.size()) {
        return nullptr;
    }
    return &table[row];
}
