// The match play's results: read whole into rows, then ordered and the records' levels raised.

#include "dialog/statis/StatisticMatchResult.h"

#include <algorithm>

#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace {

uint8_t MatchByte(CMsg& msg) {
    uint8_t v = 0;
    MsgReadByte(msg, v);
    return v;
}
uint16_t MatchWord(CMsg& msg) {
    uint16_t v = 0;
    MsgReadWord(msg, v);
    return v;
}
uint32_t MatchDword(CMsg& msg) {
    uint32_t v = 0;
    MsgReadDword(msg, v);
    return v;
}

void ReadMatchRecord(CMsg& msg, bool showTime, bool itemBattle, StatisRow& row) {
    row.seat     = MatchByte(msg);
    row.perfect  = MatchDword(msg);
    row.cool     = MatchDword(msg);
    row.bad      = MatchDword(msg);
    row.miss     = MatchDword(msg);
    row.combo    = MatchDword(msg);
    row.score    = MatchDword(msg);
    row.place    = MatchByte(msg);
    row.spare16  = MatchWord(msg);
    row.bonusA   = static_cast<int16_t>(MatchWord(msg));
    row.expTotal = MatchDword(msg);
    row.moneyA   = MatchDword(msg);
    row.levelUp  = MatchByte(msg);
    row.spare32  = MatchDword(msg);
    row.showTask = MatchByte(msg);
    if (showTime) {
        for (uint8_t& mark : row.showMarks) {
            mark = MatchByte(msg);
        }
        row.showBonus = static_cast<int32_t>(MatchDword(msg));
    }
    if (itemBattle) {
        row.itemBonus = static_cast<int16_t>(MatchWord(msg));
    }
    row.noticeOff     = MatchByte(msg);
    row.onlineMinutes = MatchDword(msg);
    row.luckyNumber   = MatchDword(msg);
    MatchDword(msg);  // not kept
    MatchByte(msg);
    MatchByte(msg);
}

// Rank first (1 first), equal ranks by the higher score.
bool RankOrder(const StatisRow& a, const StatisRow& b) {
    return a.place != b.place ? a.place < b.place : a.score > b.score;
}

}  // namespace

std::optional<std::vector<StatisRow>> ReadMatchResults(CMsg& msg, bool showTime, bool itemBattle) {
    uint32_t raw = 0;
    MsgReadDword(msg, raw);
    const auto   count  = static_cast<int32_t>(raw);
    const size_t record = MATCH_RESULT_BYTES + (showTime ? MATCH_RESULT_SHOWTIME_BYTES : 0) +
                          (itemBattle ? MATCH_RESULT_ITEM_BYTES : 0);
    if (msg.IsBad() || count < 0 || size_t(count) > msg.GetRemaining() / record) {
        MRV_LOG_WARNING("match results: %d records of %zu bytes in %zu bytes; ignored", count,
                        record, msg.GetRemaining());
        return std::nullopt;
    }
    std::vector<StatisRow> rows(static_cast<size_t>(count));
    for (StatisRow& row : rows) {
        ReadMatchRecord(msg, showTime, itemBattle, row);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("match results: a record is short; ignored");
        return std::nullopt;
    }
    return rows;
}

StatisResults ArrangeMatchResults(std::vector<StatisRow> rows, const MatchResultSeats& seats) {
    StatisResults out;
    out.rowCount = static_cast<int32_t>(std::min(rows.size(), size_t(STATIS_ROWS)));
    if (rows.size() > size_t(STATIS_ROWS)) {
        MRV_LOG_WARNING("match results: %zu records; the rows past the sixth are dropped",
                        rows.size());
        rows.resize(STATIS_ROWS);
    }
    std::vector<StatisRow>                                 kept;
    std::array<std::vector<StatisRow>, MATCH_RESULT_TEAMS> teams;
    std::array<bool, STATIS_ROWS>                          taken{};
    std::vector<StatisRow>                                 unplaced;
    for (StatisRow& row : rows) {
        if (row.seat >= STATIS_ROWS || seats.teams[row.seat] == STATIS_NO_TEAM) {
            continue;  // a watching seat's record is read and dropped
        }
        if (CPlayerInfo* const player = seats.players[row.seat]) {
            player->level = static_cast<int16_t>(player->level + row.levelUp);
        }
        row.nickname       = seats.names[row.seat];
        const uint8_t team = seats.teams[row.seat];
        row.colour         = team < MATCH_RESULT_TEAMS ? team : 0;
        if (seats.anyRankGroup0) {
            const uint8_t slot  = seats.slots[row.seat];
            const uint8_t where = slot < STATIS_ROWS ? seats.slotRanks[slot] : STATIS_NO_SLOT;
            if (where < STATIS_ROWS && !taken[where]) {
                taken[where] = true;
                out.rows.push_back({row, where});
            } else {
                unplaced.push_back(row);
            }
        } else if (seats.teamMode == 0 || seats.teamMode == STATIS_KIND_ITEM_BATTLE) {
            teams[row.colour].push_back(row);
        } else {
            kept.push_back(row);
        }
    }
    // A seat without a dancer takes the next free place.
    for (const StatisRow& row : unplaced) {
        const auto free = std::find(taken.begin(), taken.end(), false);
        if (free == taken.end()) {
            break;
        }
        *free = true;
        out.rows.push_back({row, static_cast<int32_t>(free - taken.begin())});
    }
    if (seats.anyRankGroup0) {
        return out;
    }
    if (seats.teamMode == 0 || seats.teamMode == STATIS_KIND_ITEM_BATTLE) {
        for (auto& team : teams) {
            std::stable_sort(team.begin(), team.end(), RankOrder);
        }
        // Team 0 first when it has anyone; else the team holding rank 1, then rank 2, then the
        // others in team order.
        std::vector<size_t> order;
        if (!teams[0].empty()) {
            order = {0, 1, 2, 3};
        } else {
            for (const uint8_t rank : {1, 2}) {
                for (size_t t = 1; t < MATCH_RESULT_TEAMS; ++t) {
                    if (!teams[t].empty() && teams[t].front().place == rank &&
                        std::find(order.begin(), order.end(), t) == order.end()) {
                        order.push_back(t);
                    }
                }
            }
            for (size_t t = 1; t < MATCH_RESULT_TEAMS; ++t) {
                if (std::find(order.begin(), order.end(), t) == order.end()) {
                    order.push_back(t);
                }
            }
        }
        for (const size_t t : order) {
            kept.insert(kept.end(), teams[t].begin(), teams[t].end());
        }
    } else {
        std::stable_sort(kept.begin(), kept.end(), RankOrder);
    }
    int32_t index = 0;
    for (const StatisRow& row : kept) {
        out.rows.push_back({row, index++});
    }
    return out;
}
