// Each player's badge book: the progress of every honour series, the worn badges and the earned
// ones, rebuilt from the badge list 14001 and changed by 14004 and the player information page.

#include <algorithm>
#include <vector>

#include "PlayerInfoMgr.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t kSpecialBadges[] = {100168, 100169, 100170, 100171, 100172, 101311,
                                      101312, 101313, 102015, 102016, 102028};

int32_t BadgePercent(int32_t current, int32_t target) {
    if (current >= target) {
        return 100;
    }
    // Whole numbers: a floating quotient shows 29 of 100 as 28.
    if (current > 0 && target > 0) {
        return static_cast<int32_t>(int64_t{current} * 100 / target);
    }
    return 0;
}

const std::vector<Badge>* ListOf(const BadgeEntry& entry, int32_t list) {
    switch (list) {
        case 0:
            return &entry.progress;
        case 1:
            return &entry.worn;
        case 2:
            return &entry.earned;
        default:
            return nullptr;
    }
}

struct BadgeLine {
    int32_t code, current;
    uint8_t flag;
    int32_t target;
};
constexpr size_t kBadgeLineBytes = 4 + 4 + 1 + 4;

// Both badge replies: a nickname, a byte, a count and that many lines. False (logged) when the
// count cannot fit or the message ends early.
bool ReadBadgeLines(CMsg& msg, std::string& nickname, uint8_t& kind,
                    std::vector<BadgeLine>& lines) {
    msg >> nickname;
    int32_t count = 0;
    msg.ReadData(&kind, 1).ReadData(&count, sizeof count);
    if (count < 0 || static_cast<uint64_t>(count) * kBadgeLineBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("message %u: %d badges cannot fit in %zu bytes; ignored", msg.GetID(),
                        count, msg.GetRemaining());
        return false;
    }
    lines.resize(static_cast<size_t>(count));
    for (BadgeLine& line : lines) {
        msg.ReadData(&line.code, 4).ReadData(&line.current, 4).ReadData(&line.flag, 1);
        msg.ReadData(&line.target, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("message %u is short; ignored", msg.GetID());
        return false;
    }
    return true;
}

}  // namespace

bool CPlayerInfoMgr::IsSpecialItemCode(int32_t code) {
    return std::find(std::begin(kSpecialBadges), std::end(kSpecialBadges), code) !=
           std::end(kSpecialBadges);
}

bool CPlayerInfoMgr::IsSpecialItemCodeB(int32_t code) {
    return (code >= 101273 && code <= 101282) || (code >= 101305 && code <= 101307);
}

const BadgeEntry* CPlayerInfoMgr::FindBadgeEntry(const std::string& nickname) const {
    const auto at = m_badgeBook.find(nickname);
    return at != m_badgeBook.end() ? &at->second : nullptr;
}

void CPlayerInfoMgr::ResetBadgeEntry(const std::string& nickname) {
    m_badgeBook[nickname] = BadgeEntry{};  // a player's book exists once a list came
    for (const int32_t series : m_honourSeries) {
        AddBadge(nickname, series, 0, 0);
    }
}

void CPlayerInfoMgr::AddBadge(const std::string& nickname, int32_t code, int32_t percent,
                              uint8_t flag) {
    BadgeEntry& entry = m_badgeBook[nickname];
    const Badge badge{code, percent, flag};
    if (flag == 0) {
        entry.progress.push_back(badge);
    } else if (flag == 1) {
        entry.worn.push_back(badge);
    }
    if (percent >= 100) {
        entry.earned.push_back(badge);
    }
}

void CPlayerInfoMgr::UpdateBadgeProgress(const std::string& nickname, int32_t code,
                                         int32_t seriesCode, int32_t percent, uint8_t flag) {
    const auto at = m_badgeBook.find(nickname);
    if (at == m_badgeBook.end()) {
        return;
    }
    BadgeEntry& entry  = at->second;
    const auto  series = std::find_if(entry.progress.begin(), entry.progress.end(),
                                      [seriesCode](const Badge& b) { return b.code == seriesCode; });
    if (series == entry.progress.end()) {
        return;
    }
    series->percent = percent;
    series->flag    = flag;
    if (percent >= 100) {
        series->code = code;
        entry.earned.push_back(*series);
    }
    if (flag == 1) {
        entry.worn.push_back(*series);
    }
}

bool CPlayerInfoMgr::SetWornBadge(const std::string& nickname, int32_t code, uint8_t flag) {
    const auto at = m_badgeBook.find(nickname);
    if (at == m_badgeBook.end()) {
        return false;
    }
    std::vector<Badge>& worn = at->second.worn;
    if (flag == 0) {
        const auto removed = std::erase_if(worn, [code](const Badge& b) { return b.code == code; });
        return removed != 0;
    }
    if (IsSpecialItemCode(code)) {
        std::erase_if(worn, [](const Badge& b) { return IsSpecialItemCode(b.code); });
    }
    bool found = false;
    for (Badge& badge : worn) {
        if (badge.code == code) {
            badge = Badge{code, 100, flag};
            found = true;
        }
    }
    if (!found) {
        worn.push_back(Badge{code, 100, flag});
    }
    return true;
}

void CPlayerInfoMgr::ClearBadgeEntry(const std::string& nickname) {
    const auto at = m_badgeBook.find(nickname);
    if (at != m_badgeBook.end()) {
        at->second = BadgeEntry{};
    }
}

bool CPlayerInfoMgr::GetWornBadgeCount(const std::string& nickname, int32_t& count) const {
    const BadgeEntry* const entry = FindBadgeEntry(nickname);
    if (entry == nullptr) {
        return false;
    }
    count = static_cast<int32_t>(entry->worn.size());
    return true;
}

bool CPlayerInfoMgr::GetBadgeCounts(const std::string& nickname, int32_t& wornCount,
                                    int32_t& progressCount) const {
    const BadgeEntry* const entry = FindBadgeEntry(nickname);
    if (entry == nullptr) {
        return false;
    }
    wornCount     = static_cast<int32_t>(entry->worn.size());
    progressCount = static_cast<int32_t>(entry->progress.size());
    return true;
}

bool CPlayerInfoMgr::GetEarnedBadgeCount(const std::string& nickname, int32_t& count) const {
    const BadgeEntry* const entry = FindBadgeEntry(nickname);
    if (entry == nullptr) {
        return false;
    }
    count = static_cast<int32_t>(entry->earned.size());
    return true;
}

bool CPlayerInfoMgr::GetBadge(const std::string& nickname, int32_t index, int32_t list,
                              int32_t& code, int32_t& percent) const {
    const BadgeEntry* const entry = FindBadgeEntry(nickname);
    if (entry == nullptr) {
        return false;
    }
    const std::vector<Badge>* const badges = ListOf(*entry, list);
    if (badges == nullptr || index < 0 || static_cast<size_t>(index) >= badges->size()) {
        return false;
    }
    code    = (*badges)[static_cast<size_t>(index)].code;
    percent = (*badges)[static_cast<size_t>(index)].percent;
    return true;
}

bool CPlayerInfoMgr::FindBadgePercent(const std::string& nickname, int32_t list, int32_t code,
                                      int32_t& percent) const {
    const BadgeEntry* const entry = FindBadgeEntry(nickname);
    if (entry == nullptr || (list != 0 && list != 1)) {
        return false;
    }
    for (const Badge& badge : *ListOf(*entry, list)) {
        if (badge.code == code) {
            percent = badge.percent;
            return true;
        }
    }
    return false;
}

void CPlayerInfoMgr::SetBadgeOwnerKind(const std::string& nickname, uint8_t kind) {
    m_badgeOwnerKinds[nickname] = kind;
}

bool CPlayerInfoMgr::GetBadgeOwnerKind(const std::string& nickname, uint8_t& kind) const {
    const auto at = m_badgeOwnerKinds.find(nickname);
    if (at == m_badgeOwnerKinds.end()) {
        return false;
    }
    kind = at->second;
    return true;
}

void CPlayerInfoMgr::OnBadgeList(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (result == -1) {
        GameMessageBox(1, Gbk("玩家信息错误"));
        return;
    }
    if (result != 0) {
        return;
    }
    std::string            nickname;
    uint8_t                kind = 0;
    std::vector<BadgeLine> lines;
    if (!ReadBadgeLines(msg, nickname, kind, lines)) {
        return;
    }
    if (m_badgeBook.size() >= BADGE_BOOK_LIMIT && m_badgeBook.count(nickname) == 0) {
        if (!m_badgeLimitLogged) {
            MRV_LOG_WARNING("badge lists of %zu players, far beyond those known; further "
                            "players' lists are not kept",
                            m_badgeBook.size());
            m_badgeLimitLogged = true;
        }
        return;
    }
    ResetBadgeEntry(nickname);
    SetBadgeOwnerKind(nickname, kind);
    for (const BadgeLine& line : lines) {
        const auto series = m_seriesOfHonour.find(line.code);
        if (series != m_seriesOfHonour.end()) {
            UpdateBadgeProgress(nickname, line.code, series->second,
                                BadgePercent(line.current, line.target), line.flag);
        }
    }
}

void CPlayerInfoMgr::OnWornBadges(CMsg& msg) {
    std::string            nickname;
    uint8_t                unused = 0;
    std::vector<BadgeLine> lines;
    if (!ReadBadgeLines(msg, nickname, unused, lines)) {
        return;
    }
    for (const BadgeLine& line : lines) {
        if (SetWornBadge(nickname, line.code, line.flag)) {
            m_badgesChanged = 1;
        }
    }
}
