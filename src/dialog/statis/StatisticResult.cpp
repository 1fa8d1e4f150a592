// The song's results: the reader reads the whole message into rows first and reports a short
// one, so a broken message never leaves half the rows or half the records changed. Arranging
// then touches the records and orders the rows the way the result screen lists them.

#include "dialog/statis/StatisticResult.h"

#include <algorithm>

#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t DEGREE_THRESHOLDS[] = {0, 20, 80, 320, 960, 4800, 7680, 11520, 15360, 20160, 28800};
constexpr size_t  TEAM_LISTS          = 4;

// Field readers that follow the message's own widths; a read past the end marks it bad.
uint8_t ResultByte(CMsg& msg) {
    uint8_t v = 0;
    MsgReadByte(msg, v);
    return v;
}
uint16_t ResultWord(CMsg& msg) {
    uint16_t v = 0;
    MsgReadWord(msg, v);
    return v;
}
uint32_t ResultDword(CMsg& msg) {
    uint32_t v = 0;
    MsgReadDword(msg, v);
    return v;
}

void ReadCounts(CMsg& msg, StatisRow& row) {
    row.perfect = ResultDword(msg);
    row.cool    = ResultDword(msg);
    row.bad     = ResultDword(msg);
    row.miss    = ResultDword(msg);
    row.combo   = ResultDword(msg);
    row.score   = ResultDword(msg);
    row.place   = ResultByte(msg);
}

// The entry of the ordinary, round and lover forms.
void ReadEntry(CMsg& msg, const StatisShape& shape, StatisVariant variant, StatisRow& row) {
    const bool petRoom  = shape.roomGameKind == STATIS_KIND_PET;
    const bool ordinary = variant == STATIS_ORDINARY;
    row.seat = ResultByte(msg);
    ReadCounts(msg, row);
    if (variant == STATIS_ROUND && shape.gameKind == STATIS_KIND_FAMILY) {
        row.emblemPicture = ResultWord(msg);
        row.emblemCount   = ResultWord(msg);
    } else {
        row.spare16 = ResultWord(msg);
        row.bonusA  = static_cast<int16_t>(ResultWord(msg));
    }
    if (petRoom) {
        row.petExpGain = ResultDword(msg);
        row.moneyA     = ResultDword(msg);
        row.petLevelUp = ResultByte(msg);
        row.petFood    = ResultDword(msg);
        row.petMood    = ResultDword(msg);
        row.petLevel   = ResultByte(msg);
    } else {
        row.expTotal = ResultDword(msg);
        if (ordinary && shape.roomGameKind == STATIS_KIND_ITEM_REWARD &&
            shape.subKind == STATIS_SUB_NONE) {
            row.bonusB = ResultDword(msg);
            row.moneyB = ResultDword(msg);
        }
        row.moneyA   = ResultDword(msg);
        row.levelUp  = ResultByte(msg);
        row.spare32  = ResultDword(msg);
        row.showTask = ResultByte(msg);
    }
    if (shape.showTime == 1) {
        for (uint8_t& mark : row.showMarks) {
            mark = ResultByte(msg);
        }
        row.showBonus = static_cast<int32_t>(ResultDword(msg));
    }
    if (shape.gameKind == STATIS_KIND_ITEM_BATTLE) {
        row.itemBonus = static_cast<int16_t>(ResultWord(msg));
    }
    row.noticeOff     = ResultByte(msg);
    row.onlineMinutes = ResultDword(msg);
    row.luckyNumber   = ResultDword(msg);
    if (shape.gameKind != STATIS_KIND_PET) {
        row.bonusC = ResultDword(msg);
    }
    if (shape.keyMode == 3) {
        row.good        = ResultDword(msg);
        row.moveHitsA   = ResultDword(msg);
        row.moveHitsB   = ResultDword(msg);
        row.moveExtrasA = ResultDword(msg);
        row.moveExtrasB = ResultDword(msg);
    }
    row.awardKind = ResultByte(msg);
    if (ordinary && shape.subKind == STATIS_SUB_HUNT) {
        row.huntExp     = static_cast<int32_t>(ResultDword(msg));
        row.huntSuccess = ResultByte(msg);
    }
    if (ordinary && shape.subKind == STATIS_SUB_DEGREE) {
        row.degreePoints = static_cast<int32_t>(ResultDword(msg));
    }
    if (variant != STATIS_ROUND && shape.partnerGame != 0) {
        row.partnerLevel = static_cast<int16_t>(ResultWord(msg));
    }
    ResultByte(msg);  // not used
    if (variant == STATIS_ROUND) {
        ResultByte(msg);  // not used
    } else if (variant == STATIS_LOVER ||
               (!petRoom && (shape.roomOption == 0 || shape.roomOption == 3))) {
        row.activityNotice = ResultByte(msg);
    }
}

void ReadCertificationEntry(CMsg& msg, StatisRow& row) {
    row.seat                = ResultByte(msg);
    row.certificationPassed = ResultByte(msg);
    ReadCounts(msg, row);
    row.spare16  = ResultWord(msg);
    row.bonusA   = static_cast<int16_t>(ResultWord(msg));
    row.expTotal = ResultDword(msg);
    row.moneyA   = ResultDword(msg);
    row.levelUp  = ResultByte(msg);
    row.spare32  = ResultDword(msg);
    row.showTask = ResultByte(msg);
}

bool IsLocal(const StatisSeats& seats, const StatisRow& row) {
    const CPlayerInfo* const player = seats.players[row.seat];
    return player != nullptr && seats.local != nullptr &&
           TextOf(player->nickname) == TextOf(seats.local->nickname);
}

void RaiseSeatLevel(const StatisSeats& seats, const StatisRow& row) {
    CPlayerInfo* const player = seats.players[row.seat];
    if (player != nullptr && player->level >= 0) {
        player->level = static_cast<int16_t>(player->level + row.levelUp);
    }
}

bool InSixSeats(const StatisRow& row, int32_t position) {
    if (position < STATIS_ROWS && row.seat < STATIS_ROWS) {
        return true;
    }
    MRV_LOG_WARNING("results: entry %d names seat %u; only six rows of seats 0..5 place a row",
                    position, row.seat);
    return false;
}

void ApplyOwnTotals(const StatisShape& shape, const StatisSeats& seats, StatisRow& row) {
    if (!IsLocal(seats, row)) {
        return;
    }
    CPlayerInfo& local = *seats.local;
    if (shape.subKind == STATIS_SUB_HUNT) {
        const int32_t total = row.huntExp;
        // 32-bit figures of the server: the difference wraps as theirs does.
        row.huntExp      = static_cast<int32_t>(static_cast<uint32_t>(total) -
                                                static_cast<uint32_t>(local.huntPoints));
        local.huntPoints = total;
    }
    if (shape.subKind == STATIS_SUB_DEGREE) {
        int32_t total = static_cast<int32_t>(static_cast<uint32_t>(local.degreePoints) +
                                             static_cast<uint32_t>(row.degreePoints));
        const int32_t floor = StatisDegreeThreshold(local.degreeLevel);
        if (static_cast<uint32_t>(total) < static_cast<uint32_t>(floor)) {
            total = floor;
        }
        if (total == -1 || total == -2) {
            total = 0;
        }
        local.degreePoints = total;
    }
}

// The seat player's pet names the row's pet, and in a pet room gives its level.
void ApplySeatPet(const StatisShape& shape, const CPlayerInfo* player, StatisRow& row) {
    if (player == nullptr) {
        return;
    }
    if (const CAvatarInfo* const pet = player->GetCarriedPet()) {
        if (shape.roomGameKind == STATIS_KIND_PET) {
            row.petLevel    = pet->level;
            row.petExpTotal = static_cast<uint32_t>(pet->experience);
        }
        row.petName = std::string(TextOf(pet->name));
    }
}

bool PlaceOrder(const StatisRow& a, const StatisRow& b) {
    return a.place != b.place ? a.place < b.place : a.score > b.score;
}

void PushTeam(std::vector<StatisRow>& team, std::vector<StatisRow>& order) {
    order.insert(order.end(), team.begin(), team.end());
    team.clear();
}

// Team 0 (no teams) first when it has rows; otherwise teams whose best place is 1, then 2,
// then the others, each group in team order. Lover mode orders its teams 1..3 only.
std::vector<StatisRow> DisplayOrder(std::array<std::vector<StatisRow>, TEAM_LISTS>& teams,
                                    bool withTeamZero = true) {
    for (auto& team : teams) {
        std::stable_sort(team.begin(), team.end(), PlaceOrder);
    }
    std::vector<StatisRow> order;
    if (withTeamZero && !teams[0].empty()) {
        for (auto& team : teams) {
            PushTeam(team, order);
        }
        return order;
    }
    for (const uint8_t best : {uint8_t{1}, uint8_t{2}}) {
        for (size_t t = 1; t < TEAM_LISTS; ++t) {
            if (!teams[t].empty() && teams[t].front().place == best) {
                PushTeam(teams[t], order);
            }
        }
    }
    for (size_t t = 1; t < TEAM_LISTS; ++t) {
        PushTeam(teams[t], order);
    }
    return order;
}

StatisResults ArrangeCertification(StatisResultMsg& msg, const StatisSeats& seats) {
    StatisResults out;
    out.rowCount  = std::min(msg.count, STATIS_ROWS);
    StatisRow row = msg.entries.empty() ? StatisRow{} : msg.entries.front();
    if (!msg.entries.empty() && row.seat < STATIS_ROWS) {
        RaiseSeatLevel(seats, row);
    }
    if (seats.local != nullptr) {
        CPlayerInfo& local        = *seats.local;
        row.nickname              = std::string(TextOf(local.nickname));
        local.certificationPassed = row.certificationPassed;
        if (g_pAngelBadgeMgr != nullptr) {
            g_pAngelBadgeMgr->passed = row.certificationPassed;
        }
        if (row.certificationPassed != 0) {
            ++local.degreeLevel;
        }
        row.degreeLevel = local.degreeLevel;
    }
    out.rows.push_back({row, 0});
    return out;
}

// Two sides of n / 2 seats: seats below n / 2 on the left (rows 0..2), the rest on the right
// (rows 3..5); the side whose first row has the better place is listed first.
StatisResults ArrangeRound(StatisResultMsg& msg, const StatisSeats& seats) {
    StatisResults out;
    out.rowCount         = std::min(msg.count, STATIS_ROWS);
    out.grow             = msg.grow;
    out.giftPhase        = msg.giftPhase;
    out.hideWinLoseOnTie = true;
    const int32_t half   = out.rowCount / 2;
    std::array<std::vector<StatisRow>, 2> sides;
    uint32_t best     = 0;
    int32_t  position = -1;
    for (StatisRow& row : msg.entries) {
        ++position;
        if (!InSixSeats(row, position) || row.seat >= 2 * half) {
            continue;
        }
        row.nickname = seats.names[row.seat];
        row.colour   = seats.teams[row.seat];
        row.input    = seats.inputs[row.seat];
        best         = std::max(best, row.score);
        if (row.seat == seats.ownSeat) {
            out.bestScore = static_cast<int32_t>(best);
        }
        RaiseSeatLevel(seats, row);
        sides[row.seat < half ? 0 : 1].push_back(row);
    }
    for (auto& side : sides) {
        std::stable_sort(side.begin(), side.end(), PlaceOrder);
    }
    const uint8_t leftFirst  = sides[0].empty() ? STATIS_NO_PLACE : sides[0].front().place;
    const uint8_t rightFirst = sides[1].empty() ? STATIS_NO_PLACE : sides[1].front().place;
    const size_t  first      = rightFirst < leftFirst ? 1 : 0;
    for (const size_t side : {first, 1 - first}) {
        for (StatisRow& row : sides[side]) {
            out.rows.push_back({std::move(row), static_cast<int32_t>(out.rows.size())});
        }
    }
    out.overrideFirstPlace = leftFirst != rightFirst;
    return out;
}

// Lover mode: rows by team as the ordinary form lists them (teams 1..3), and the seats whose
// dancing player won (place 1).
StatisResults ArrangeLover(StatisResultMsg& msg, const StatisSeats& seats) {
    StatisResults out;
    out.rowCount  = std::min(msg.count, STATIS_ROWS);
    out.grow      = msg.grow;
    out.giftPhase = msg.giftPhase;
    std::array<std::vector<StatisRow>, TEAM_LISTS> teams;
    int32_t position = -1;
    for (StatisRow& row : msg.entries) {
        ++position;
        if (!InSixSeats(row, position)) {
            continue;
        }
        if (row.seat == seats.ownSeat && row.activityNotice != 255) {
            out.activityNotice = row.activityNotice;
        }
        row.colour = seats.teams[row.seat];
        row.input  = seats.inputs[row.seat];
        RaiseSeatLevel(seats, row);
        row.nickname = seats.names[row.seat];
        if (row.colour < TEAM_LISTS) {
            teams[row.colour].push_back(row);
        }
    }
    std::vector<std::string> winners;
    for (StatisRow& row : DisplayOrder(teams, false)) {
        if (row.place == 1) {
            winners.push_back(row.nickname);
        }
        out.rows.push_back({std::move(row), static_cast<int32_t>(out.rows.size())});
    }
    std::array<uint8_t, STATIS_ROWS> marks;
    for (int32_t i = 0; i < STATIS_ROWS; ++i) {
        const CPlayerInfo* const player = seats.players[i];
        const bool won = i < seats.dancerCount && player != nullptr &&
                         std::find(winners.begin(), winners.end(), TextOf(player->nickname)) !=
                             winners.end();
        marks[i] = won ? 254 : 255;
    }
    out.loverWinners = marks;
    return out;
}

// The title's best score: the highest of the rows shown. The round kinds keep a running best
// of their own.
StatisResults WithBestScore(StatisResults out) {
    if (out.rows.empty()) {
        return out;
    }
    uint32_t best = 0;
    for (const StatisPlacedRow& placed : out.rows) {
        best = std::max(best, placed.row.score);
    }
    out.bestScore = static_cast<int32_t>(best);
    return out;
}

}  // namespace

int32_t StatisDegreeThreshold(int32_t level) {
    constexpr int32_t top = static_cast<int32_t>(std::size(DEGREE_THRESHOLDS)) - 1;
    return DEGREE_THRESHOLDS[std::clamp(level, 0, top)];
}

bool StatisReadsResults(uint8_t gameKind) {
    switch (gameKind) {
        case STATIS_KIND_NORMAL:
        case STATIS_KIND_PK:
        case STATIS_KIND_LOVER:
        case STATIS_KIND_FAMILY:
        case STATIS_KIND_ITEM_BATTLE:
        case STATIS_KIND_PET:
        case STATIS_KIND_BUBBLE:
        case STATIS_KIND_CERTIFICATION:
        case STATIS_KIND_ITEM_REWARD:
            return true;
        default:
            return false;
    }
}

StatisVariant StatisVariantOf(uint8_t gameKind) {
    switch (gameKind) {
        case STATIS_KIND_PK:
        case STATIS_KIND_FAMILY:
            return STATIS_ROUND;
        case STATIS_KIND_LOVER:
            return STATIS_LOVER;
        case STATIS_KIND_CERTIFICATION:
            return STATIS_CERTIFICATION;
        default:
            return STATIS_ORDINARY;
    }
}

std::optional<StatisResultMsg> ReadStatisResults(CMsg& msg, const StatisShape& shape) {
    msg.Clear();
    StatisResultMsg out;
    out.count   = static_cast<int32_t>(ResultDword(msg));
    out.variant = StatisVariantOf(shape.gameKind);
    if (msg.IsBad() || out.count < 0) {
        MRV_LOG_WARNING("results: the count is %d in a body of %zu bytes; nothing changes",
                        out.count, msg.GetBodySize());
        return std::nullopt;
    }
    if (out.variant == STATIS_CERTIFICATION) {
        if (shape.roomGameKind == STATIS_KIND_CERTIFICATION) {
            out.entries.emplace_back();
            ReadCertificationEntry(msg, out.entries.back());
        }
    } else {
        // Each entry is read whole before the next; a bad read ends the loop however large n is.
        const auto variant = static_cast<StatisVariant>(out.variant);
        for (int32_t i = 0; i < out.count && !msg.IsBad(); ++i) {
            out.entries.emplace_back();
            ReadEntry(msg, shape, variant, out.entries.back());
        }
        out.grow      = ResultDword(msg);
        out.giftPhase = ResultByte(msg);
        if (variant == STATIS_ORDINARY) {
            ResultByte(msg);  // not used
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("results: %d entries promised, the body of %zu bytes ends within entry "
                        "%zu; nothing changes",
                        out.count, msg.GetBodySize(), out.entries.size());
        return std::nullopt;
    }
    return out;
}

StatisResults ArrangeStatisResults(StatisResultMsg& msg, const StatisShape& shape,
                                   const StatisSeats& seats, int32_t playerCount) {
    switch (msg.variant) {
        case STATIS_CERTIFICATION:
            return WithBestScore(ArrangeCertification(msg, seats));
        case STATIS_ROUND:
            return ArrangeRound(msg, seats);
        case STATIS_LOVER:
            return WithBestScore(ArrangeLover(msg, seats));
        default:
            break;
    }
    StatisResults out;
    out.rowCount  = std::min(msg.count, STATIS_ROWS);
    out.grow      = msg.grow;
    out.giftPhase = msg.giftPhase;
    std::array<std::vector<StatisRow>, TEAM_LISTS> teams;
    std::vector<StatisRow>                         byPosition;
    int32_t                                        position = -1;
    // Mat players' rows of seats without a dancer come after the dancers' ranks.
    int32_t unranked = seats.dancerCount;
    for (StatisRow& row : msg.entries) {
        ++position;
        if (!InSixSeats(row, position)) {
            continue;
        }
        ApplyOwnTotals(shape, seats, row);
        if (row.seat == seats.ownSeat && row.activityNotice != 255) {
            out.activityNotice = row.activityNotice;
        }
        row.colour = seats.teams[row.seat];
        row.input  = seats.inputs[row.seat];
        if (row.colour >= TEAM_LISTS) {
            continue;  // no team: not a player of the song
        }
        RaiseSeatLevel(seats, row);
        ApplySeatPet(shape, seats.players[row.seat], row);
        row.nickname = seats.names[row.seat];
        if (seats.matPlayer) {
            const uint8_t slot = seats.slots[row.seat];
            if (slot >= STATIS_ROWS || slot >= seats.dancerCount) {
                // A message that repeats seats could hand out more rows than the dialog has.
                if (unranked >= STATIS_ROWS) {
                    MRV_LOG_WARNING("results: seat %u has no row left; it is skipped", row.seat);
                    continue;
                }
                out.rows.push_back({row, unranked++});
                continue;
            }
            if (seats.slotRanks[slot] >= STATIS_ROWS) {
                MRV_LOG_WARNING("results: seat %u's slot has no rank; its row is skipped", row.seat);
                continue;
            }
            out.rows.push_back({row, seats.slotRanks[slot]});
        } else if (shape.gameKind == STATIS_KIND_ITEM_REWARD) {
            byPosition.push_back(row);
        } else {
            teams[row.colour].push_back(row);
        }
    }
    if (!seats.matPlayer) {
        std::vector<StatisRow> order;
        if (shape.gameKind == STATIS_KIND_ITEM_REWARD) {
            std::stable_sort(byPosition.begin(), byPosition.end(), PlaceOrder);
            order = std::move(byPosition);
        } else {
            order = DisplayOrder(teams);
        }
        for (size_t i = 0; i < order.size(); ++i) {
            out.rows.push_back({std::move(order[i]), static_cast<int32_t>(i)});
        }
    }
    out.overrideFirstPlace = shape.gameKind == STATIS_KIND_BUBBLE && playerCount == 6;
    return WithBestScore(std::move(out));
}
