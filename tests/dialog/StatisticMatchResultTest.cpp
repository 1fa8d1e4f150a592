// The match play's results (4018): its own form read whole in each variant, every cut refused,
// and the rows placed the way the match's result screen lists them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsgWriter.h"
#include "dialog/statis/StatisticMatchResult.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

// Tests the reading and the arranging of match play's results as two separate stages. The first
// writes messages from Record values, reads them back with ReadMatchResults, then shortens or
// miscounts them and expects no result. The second skips the wire: rows made by Row go straight
// into ArrangeMatchResults with a MatchResultSeats describing the room, and SeatsAndRows reduces
// the outcome to pairs. The seats hold pointers to the players, and arranging raises the players'
// levels through them.
struct Record {
    uint8_t  seat    = 0;
    uint32_t score   = 0;
    uint8_t  rank    = 1;
    uint8_t  levelUp = 0;
    uint32_t minutes = 0;
};

// A 4018 of match play, field by field as its table gives them.
CMsg MatchResults(const std::vector<Record>& records, bool showTime, bool item,
                  int32_t count = -1) {
    MsgWriter msg(MSG_PLAY_RESULTS);
    // A count of 0 or more replaces the true number of records, so a message can promise more than
    // it holds; the default -1 means the size of the list.
    msg.u32(uint32_t(count >= 0 ? count : int32_t(records.size())));
    for (const Record& r : records) {
        msg.u8(r.seat);
        msg.u32s({11, 12, 13, 14, 15}).u32(r.score);
        msg.u8(r.rank);
        msg.u16(0);
        // Goes out as 65533, the 16-bit pattern of -3, and has to come back signed.
        msg.u16(uint16_t(-3));
        msg.u32(5000);  // experience
        msg.u32(70);
        msg.u8(r.levelUp);
        msg.u32(0);
        msg.u8(0);
        // The optional fields sit inside the record, so a reader told the wrong variant takes the
        // later fields from the wrong place.
        if (showTime) {
            msg.u8s({1, 2, 3, 4, 5}).u32(900);
        }
        if (item) {
            msg.u16(44);
        }
        msg.u8(1);  // notice off
        msg.u32(r.minutes);
        msg.u32(777);  // lucky number
        msg.u32(0);
        msg.u8(0);
        msg.u8(0);
    }
    return msg.Get();
}

TEST(StatisticMatchResult, EachVariantReadsWholeAndEveryCutIsRefused) {
    struct Case {
        bool   showTime, item;
        // Size of one record: 44 bytes before the optional fields and 15 after them make 59;
        // showTime adds 9 and item 2, so both give 70.
        size_t bytes;
    };
    for (const Case c : {Case{false, false, 59}, Case{true, false, 68}, Case{false, true, 61},
                         Case{true, true, 70}}) {
        CMsg msg = MatchResults({{2, 4321, 3, 1, 95}, {0, 10, 1, 0, 0}}, c.showTime, c.item);
        ASSERT_EQ(msg.GetBodySize(), 4 + 2 * c.bytes);
        const auto rows = ReadMatchResults(msg, c.showTime, c.item);
        ASSERT_TRUE(rows) << c.showTime << c.item;
        ASSERT_EQ(rows->size(), 2u);
        const StatisRow& r = (*rows)[0];
        EXPECT_EQ(r.seat, 2);
        EXPECT_EQ(r.perfect, 11u);
        EXPECT_EQ(r.score, 4321u);
        EXPECT_EQ(r.place, 3);
        EXPECT_EQ(r.bonusA, -3);
        EXPECT_EQ(r.expTotal, 5000u);
        EXPECT_EQ(r.levelUp, 1);
        EXPECT_EQ(r.noticeOff, 1);
        EXPECT_EQ(r.onlineMinutes, 95u);
        EXPECT_EQ(r.luckyNumber, 777u);
        EXPECT_EQ(r.showBonus, c.showTime ? 900 : 0);
        EXPECT_EQ(r.itemBonus, c.item ? 44 : 0);
        EXPECT_EQ((*rows)[1].seat, 0);

        // A byte short, or a count the body cannot hold, or a negative count: nothing.
        for (size_t cut = 1; cut <= c.bytes; cut += c.bytes - 1) {
            // cut takes two values, 1 and c.bytes, so 1 and 59 in the plain variant; the second is
            // the size of a whole record, while the count still says 2.
            CMsg short_ = CutShort(msg, cut);
            EXPECT_FALSE(ReadMatchResults(short_, c.showTime, c.item)) << cut;
        }
        CMsg tooMany = MatchResults({{0, 1, 1, 0, 0}}, c.showTime, c.item, 2);
        EXPECT_FALSE(ReadMatchResults(tooMany, c.showTime, c.item));
        // MatchResults takes a negative count for its default, so this message is built another
        // way.
        CMsg below = IntsMsg(MSG_PLAY_RESULTS, {-2});
        EXPECT_FALSE(ReadMatchResults(below, c.showTime, c.item));
    }
}

StatisRow Row(uint8_t seat, uint8_t rank, uint32_t score, uint8_t levelUp = 0) {
    StatisRow row;
    row.seat    = seat;
    row.place   = rank;
    row.score   = score;
    row.levelUp = levelUp;
    return row;
}

// Keeps the order of results.rows as well as the index, because the two can differ: in the dance
// mat case the list stays in message order while the indexes are 2, 0, 1.
std::vector<std::pair<uint8_t, int32_t>> SeatsAndRows(const StatisResults& results) {
    std::vector<std::pair<uint8_t, int32_t>> out;
    for (const StatisPlacedRow& placed : results.rows) {
        out.emplace_back(placed.row.seat, placed.index);
    }
    return out;
}

// Rows go by team and rank, equal ranks by the higher score; with a dance mat among the seats
// they follow the dancers' places instead. Watching seats and rows past six make no row.
TEST(StatisticMatchResult, RowsFollowTeamsRanksScoresOrTheDancersPlaces) {
    using Order = std::vector<std::pair<uint8_t, int32_t>>;
    struct Case {
        const char*                      name;
        uint8_t                          teamMode;
        std::array<uint8_t, STATIS_ROWS> teams;
        bool                             mat;
        std::vector<StatisRow>           rows;
        Order                            want;
    };
    const std::array<uint8_t, STATIS_ROWS> solo{0, 0, 0, 0, 255, 255};
    // In the tie case seats 2 and 1 share rank 1 and 300 beats 100. In the PK case seats 2 and 1
    // share rank 1 from different teams and still stand side by side, 7 before 5, ahead of seat
    // 2's teammate in seat 0 with rank 2.
    const std::vector<Case>                cases = {
                       {"a tie goes to the higher score",
                        0,
                        solo,
                        false,
                        {Row(0, 2, 500), Row(1, 1, 100), Row(2, 1, 300), Row(3, 2, 900)},
                        {{2, 0}, {1, 1}, {3, 2}, {0, 3}}},
                       {"the team holding rank 1 comes first",
                        0,
                        {1, 1, 2, 2, 255, 255},
                        false,
                        {Row(0, 3, 1), Row(1, 4, 1), Row(2, 2, 1), Row(3, 1, 1)},
                        {{3, 0}, {2, 1}, {0, 2}, {1, 3}}},
                       {"the item battle orders as the plain match",
                        5,
                        {0, 0, 255, 255, 255, 255},
                        false,
                        {Row(0, 2, 9), Row(1, 1, 9)},
                        {{1, 0}, {0, 1}}},
                       {"PK sorts all rows together",
                        1,
                        {1, 2, 1, 2, 255, 255},
                        false,
                        {Row(0, 2, 1), Row(1, 1, 5), Row(2, 1, 7), Row(3, 3, 1)},
                        {{2, 0}, {1, 1}, {0, 2}, {3, 3}}},
                       {"a watching seat and seat 6 make no row",
                        0,
                        solo,
                        false,
                        {Row(4, 1, 9), Row(6, 1, 9), Row(1, 2, 1)},
                        {{1, 0}}},
                       {"a dance mat: the dancers' places, a seat without a dancer the next free",
                        0,
                        solo,
                        true,
                        {Row(0, 1, 1), Row(1, 2, 1), Row(3, 3, 1)},
                        {{0, 2}, {1, 0}, {3, 1}}},
    };
    for (const Case& c : cases) {
        MatchResultSeats seats;
        seats.teamMode          = c.teamMode;
        seats.teams             = c.teams;
        seats.anyRankGroup0     = c.mat;
        // With a mat a seat's row is slotRanks[slots[seat]]: seat 0 has slot 0 and row 2, seat 1
        // has slot 1 and row 0. Seat 3 gets row 1, still free because seat 2 has no record.
        seats.slots             = {0, 1, 2, 255, 255, 255};  // seat 3 has no dancer
        seats.slotRanks         = {2, 0, 1, 255, 255, 255};
        const StatisResults got = ArrangeMatchResults(c.rows, seats);
        EXPECT_EQ(SeatsAndRows(got), c.want) << c.name;
    }

    // Seven records: six rows at most; the watching seat's level stays, the others' rise.
    CPlayerInfo      players[STATIS_ROWS];
    MatchResultSeats seats;
    seats.teams = solo;
    for (int i = 0; i < STATIS_ROWS; ++i) {
        players[i].level         = 10;
        seats.players[size_t(i)] = &players[i];
        seats.names[size_t(i)]   = "p" + std::to_string(i);
    }
    seats.teams = {0, 0, 0, 0, 0, 255};
    std::vector<StatisRow> rows;
    for (uint8_t seat = 0; seat < 7; ++seat) {
        // Seats run from 0 to 5 and then 0 again, two levels to gain each time. Counting the
        // seventh record would lift seat 0 to 14 instead of 12.
        rows.push_back(Row(seat % 6, uint8_t(seat + 1), 1, 2));
    }
    const StatisResults got = ArrangeMatchResults(rows, seats);
    // Stays at six although the watching seat makes no row, so it does not measure rows.size().
    EXPECT_EQ(got.rowCount, STATIS_ROWS);
    EXPECT_EQ(got.rows.size(), 5u);
    EXPECT_EQ(players[0].level, 12) << "the seventh record, seat 0 again, is past the sixth";
    EXPECT_EQ(players[4].level, 12);
    EXPECT_EQ(players[5].level, 10) << "watching";
    // Row sets no nickname; arranging takes it from seats.names.
    EXPECT_EQ(got.rows[0].row.nickname, "p0");
}

}  // namespace
