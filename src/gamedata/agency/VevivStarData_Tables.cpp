// The star data's tables (star levels, the five-column star level table, customer names), the
// friend list and the two agency rankings. Lookups outside a table answer 0 or false.

#include <algorithm>
#include <cstdlib>

#include "VevivStarData_local.h"
#include "gamedata/player/PlayerInfoMgr.h"

void CVevivStarData::SetStarLevelExp(int32_t level, int32_t exp) {
    m_starLevels[level] = exp;
}

void CVevivStarData::AddShopLevelRow(const std::array<int32_t, 5>& row) {
    m_shopLevels.push_back(row);
}

bool CVevivStarData::GetShopLevelRow(int32_t row, std::array<int32_t, 4>& out) const {
    if (row < 1 || row > GetShopLevelCount()) {
        return false;
    }
    const auto& values = m_shopLevels[static_cast<size_t>(row - 1)];
    std::copy(values.begin() + 1, values.end(), out.begin());
    return true;
}

int32_t CVevivStarData::GetShopLevelValue2(int32_t row) const {
    return row >= 1 && row <= GetShopLevelCount() ? m_shopLevels[static_cast<size_t>(row - 1)][1]
                                                  : 0;
}

int32_t CVevivStarData::GetShopLevelValue3(int32_t row) const {
    return row >= 1 && row <= GetShopLevelCount() ? m_shopLevels[static_cast<size_t>(row - 1)][2]
                                                  : 0;
}

void CVevivStarData::SetCustomerName(int32_t number, const std::string& name) {
    m_customerNames[number] = name;
}

bool CVevivStarData::GetCustomerName(int32_t number, std::string& out) const {
    const auto it = m_customerNames.find(number);
    if (number < 0 || static_cast<size_t>(number) >= m_customerNames.size() ||
        it == m_customerNames.end()) {
        return false;
    }
    out = it->second;
    return true;
}

void CVevivStarData::ClearFriendList() {
    m_friends.clear();
    m_friendSet.clear();
}

void CVevivStarData::AddFriend(const CPlayerInfo* player) {
    if (player == nullptr) {
        return;
    }
    const std::string_view name = TextOf(player->nickname);
    if (m_friendSet.insert(SameNicknameKey(name)).second) {
        m_friends.emplace_back(name);
    }
}

void CVevivStarData::SetRankTotal(int32_t kind, int32_t total) {
    if (kind == RANK_MONEY) {
        m_moneyRankTotal = total;
    } else if (kind == RANK_LEVEL) {
        m_levelRankTotal = total;
    }
}

int32_t CVevivStarData::GetRankTotal(int32_t kind) const {
    return kind == RANK_MONEY ? m_moneyRankTotal : kind == RANK_LEVEL ? m_levelRankTotal : 0;
}

int32_t CVevivStarData::GetRankPageCount(int32_t kind) const {
    const int32_t total = GetRankTotal(kind);
    return total > 0 ? total / 10 + (total % 10 != 0 ? 1 : 0) : 0;
}

std::map<int32_t, CStarRankEntry>& CVevivStarData::RankPage(int32_t kind) {
    return kind == RANK_MONEY ? m_moneyRanks : m_levelRanks;
}

const std::map<int32_t, CStarRankEntry>* CVevivStarData::RankPage(int32_t kind) const {
    return kind == RANK_MONEY ? &m_moneyRanks : kind == RANK_LEVEL ? &m_levelRanks : nullptr;
}

bool CVevivStarData::SetMoneyRankEntry(int32_t tag, int32_t position, const std::string& name,
                                       const std::string& value) {
    if (name.empty() || value.empty()) {
        return false;
    }
    m_moneyRanks[position] = {tag, std::to_string(static_cast<int64_t>(position) + 1), name, value};
    return true;
}

void CVevivStarData::SetLevelRankEntry(int32_t tag, int32_t position, const std::string& name,
                                       const std::string& value) {
    m_levelRanks[position] = {tag, std::to_string(static_cast<int64_t>(position) + 1), name, value};
}

bool CVevivStarData::GetRankEntry(int32_t kind, int32_t position, CStarRankEntry& out) const {
    const auto* const page = RankPage(kind);
    if (page == nullptr || position < 0 || static_cast<size_t>(position) >= page->size()) {
        return false;
    }
    const auto it = page->find(position);
    if (it == page->end()) {
        return false;
    }
    out = it->second;
    return true;
}

void CVevivStarData::SetOwnRank(int32_t kind, const CStarRankEntry& entry) {
    if (kind == RANK_MONEY) {
        m_ownMoneyRank = entry;
    } else if (kind == RANK_LEVEL) {
        m_ownLevelRank = entry;
    }
}

const CStarRankEntry& CVevivStarData::GetOwnRank(int32_t kind) const {
    return kind == RANK_MONEY ? m_ownMoneyRank : m_ownLevelRank;
}

bool CVevivStarData::IsOwnRankOutsideList(int32_t kind) const {
    return std::atol(GetOwnRank(kind).rank.c_str()) > GetRankTotal(kind);
}
