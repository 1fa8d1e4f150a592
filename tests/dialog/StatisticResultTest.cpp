// The song's results (4018): each variant's bytes written field by field from the message's
// table, every cut of them refused whole, and the rows arranged as the result screen lists them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "dialog/statis/StatisticResult.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

// An entry's head: seat, PERFECT COOL BAD MISS, combo, score, place, two 16-bit values.
MsgWriter& Head(MsgWriter& w, uint8_t seat, uint32_t perfect, uint32_t miss, uint32_t combo,
                uint32_t score, uint8_t place, int16_t bonusA) {
    w.u8(seat).u32(perfect).u32(0).u32(0).u32(miss).u32(combo).u32(score);
    // The first 16-bit value is fixed at 0, so a variant that needs both writes its head by hand.
    // Returning w lets the caller go on with the fields that follow.
    return w.u8(place).u16(0).u16(static_cast<uint16_t>(bonusA));
}
// An ordinary entry of a plain room: experience, money, level-up, spare, show-task, notice,
// online minutes, lucky number, bonus C, award, the unused byte, the activity byte.
MsgWriter& Plain(MsgWriter& w, uint8_t seat, uint32_t perfect, uint32_t miss, uint32_t score,
                 uint8_t place) {
    // perfect serves as the combo too, which is why 62 PERFECT is expected back as a combo of 62.
    // The entry takes 60 bytes, 30 of them from Head; count and trailer are left to the caller.
    Head(w, seat, perfect, miss, perfect, score, place, 5);
    w.u32(120).u32(300).u8(1).u32(0).u8(1);
    w.u8(0).u32(61).u32(0).u32(7);
    return w.u8(0).u8(0).u8(2);
}

StatisShape PlainShape() {
    return {};
}

// Copies the bytes, so the result outlives the message, which is a temporary where this is called.
std::vector<uint8_t> Body(const CMsg& msg) {
    return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
}

// Builds a new message from the first size bytes. size must not exceed body.size(), or the end
// iterator lies outside the vector; 0 gives an empty body.
CMsg Cut(const std::vector<uint8_t>& body, size_t size) {
    return MsgWriter(MSG_PLAY_RESULTS)
        .bytes({body.begin(), body.begin() + static_cast<std::ptrdiff_t>(size)})
        .Get();
}

// One case: wire holds the bytes, and shape tells the reader which fields to expect in them.
struct Variant {
    const char* name;
    StatisShape shape;
    MsgWriter   wire;
};

// The order matters: EachVariantReadsItsFields picks the cases by index, 0 to 6, so a new one
// belongs at the end.
std::vector<Variant> Variants() {
    std::vector<Variant> out;
    {
        Variant v{"ordinary", PlainShape(), MsgWriter(MSG_PLAY_RESULTS)};
        // The count comes first and the trailer last: grow, gift phase and a spare byte. The two
        // low bytes of 0x0102 differ, so a read that starts a byte off gives another number.
        Plain(v.wire.u32(1), 0, 62, 2, 90000, 1).u32(0x0102).u8(1).u8(0);
        out.push_back(std::move(v));
    }
    {
        Variant v{"pet", {}, MsgWriter(MSG_PLAY_RESULTS)};
        v.shape.gameKind = v.shape.roomGameKind = STATIS_KIND_PET;
        Head(v.wire.u32(1), 0, 10, 0, 10, 500, 1, 0);
        // Experience gain, money, level-up, food, mood and level take 18 bytes where a plain entry
        // has 14, so the fields after them start later.
        v.wire.u32(33).u32(80).u8(1).u32(4).u32(9).u8(12);  // pet fields
        v.wire.u8(0).u32(15).u32(0).u8(0).u8(0);            // no bonus C, no activity byte
        v.wire.u32(0).u8(0).u8(0);
        out.push_back(std::move(v));
    }
    {
        Variant v{"degree", {}, MsgWriter(MSG_PLAY_RESULTS)};
        v.shape.subKind = STATIS_SUB_DEGREE;
        Head(v.wire.u32(1), 0, 10, 0, 10, 500, 1, 0);
        v.wire.u32(120).u32(300).u8(0).u32(0).u8(0);
        v.wire.u8(0).u32(15).u32(0).u32(7).u8(0);
        // The degree points come between the award and the unused byte; -10 is sent as 0xFFFFFFF6
        // and must be read as signed.
        v.wire.u32(static_cast<uint32_t>(-10)).u8(0).u8(255);
        v.wire.u32(0).u8(0).u8(0);
        out.push_back(std::move(v));
    }
    {
        Variant v{"certification", {}, MsgWriter(MSG_PLAY_RESULTS)};
        v.shape.gameKind = v.shape.roomGameKind = STATIS_KIND_CERTIFICATION;
        // The pass flag stands right after the seat, ahead of the counts, so Head does not fit
        // here.
        v.wire.u32(1).u8(0).u8(1);
        v.wire.u32(40).u32(1).u32(0).u32(3).u32(40).u32(7000).u8(1);
        v.wire.u16(0).u16(4).u32(90).u32(50).u8(1).u32(0).u8(0);
        out.push_back(std::move(v));
    }
    {
        // A family battle: the two 16-bit values are the emblem; no spare byte after the gift
        // phase, a second unused byte for the activity byte.
        Variant v{"round", {}, MsgWriter(MSG_PLAY_RESULTS)};
        v.shape.gameKind = STATIS_KIND_FAMILY;
        v.wire.u32(1).u8(0).u32(10).u32(0).u32(0).u32(0).u32(10).u32(500).u8(1);
        v.wire.u16(3).u16(2);
        v.wire.u32(120).u32(300).u8(0).u32(0).u8(0);
        v.wire.u8(0).u32(15).u32(0).u32(7).u8(0);
        v.wire.u8(0).u8(0);
        v.wire.u32(0).u8(0);
        out.push_back(std::move(v));
    }
    {
        // Lover mode in a degree room: no degree field, the activity byte always.
        Variant v{"lover", {}, MsgWriter(MSG_PLAY_RESULTS)};
        v.shape.gameKind = STATIS_KIND_LOVER;
        // In the degree variant this sub kind adds four bytes after the award; here it must not,
        // or the activity byte and the trailer would be read from the wrong place.
        v.shape.subKind  = STATIS_SUB_DEGREE;
        v.shape.roomOption = 1;
        Head(v.wire.u32(1), 0, 10, 0, 10, 500, 1, 0);
        v.wire.u32(120).u32(300).u8(0).u32(0).u8(0);
        v.wire.u8(0).u32(15).u32(0).u32(7).u8(0);
        v.wire.u8(0).u8(1);
        v.wire.u32(0).u8(0);
        out.push_back(std::move(v));
    }
    {
        Variant v{"n 0", PlainShape(), MsgWriter(MSG_PLAY_RESULTS)};
        v.wire.u32(0).u32(2).u8(0).u8(0);
        out.push_back(std::move(v));
    }
    return out;
}

// Relies on the order of Variants. The ASSERT ahead of each group guards the dereferences after it
// by leaving the test when the read returned nothing.
TEST(StatisticResult, EachVariantReadsItsFields) {
    std::vector<Variant> variants = Variants();

    auto ordinary = ReadStatisResults(variants[0].wire.Get(), variants[0].shape);
    ASSERT_TRUE(ordinary.has_value());
    ASSERT_EQ(ordinary->entries.size(), 1u);
    const StatisRow& o = ordinary->entries[0];
    EXPECT_EQ(o.perfect, 62u);
    EXPECT_EQ(o.miss, 2u);
    EXPECT_EQ(o.combo, 62u);
    EXPECT_EQ(o.score, 90000u);
    EXPECT_EQ(o.bonusA, 5);
    EXPECT_EQ(o.expTotal, 120u);
    EXPECT_EQ(o.moneyA, 300u);
    EXPECT_EQ(o.levelUp, 1);
    EXPECT_EQ(o.showTask, 1);
    EXPECT_EQ(o.onlineMinutes, 61u);
    EXPECT_EQ(o.bonusC, 7u);
    EXPECT_EQ(o.activityNotice, 2);
    EXPECT_EQ(ordinary->grow, 0x0102u);
    EXPECT_EQ(ordinary->giftPhase, 1);

    auto pet = ReadStatisResults(variants[1].wire.Get(), variants[1].shape);
    ASSERT_TRUE(pet.has_value());
    const StatisRow& p = pet->entries.at(0);
    EXPECT_EQ(p.petExpGain, 33u);
    EXPECT_EQ(p.moneyA, 80u);
    EXPECT_EQ(p.petLevelUp, 1);
    EXPECT_EQ(p.petFood, 4u);
    EXPECT_EQ(p.petMood, 9u);
    EXPECT_EQ(p.petLevel, 12);
    EXPECT_EQ(p.onlineMinutes, 15u);
    EXPECT_EQ(p.activityNotice, 255) << "a pet room carries no activity byte";

    auto degree = ReadStatisResults(variants[2].wire.Get(), variants[2].shape);
    ASSERT_TRUE(degree.has_value());
    EXPECT_EQ(degree->entries.at(0).degreePoints, -10);
    EXPECT_EQ(degree->entries.at(0).activityNotice, 255);

    auto cert = ReadStatisResults(variants[3].wire.Get(), variants[3].shape);
    ASSERT_TRUE(cert.has_value());
    const StatisRow& c = cert->entries.at(0);
    EXPECT_EQ(c.certificationPassed, 1);
    EXPECT_EQ(c.perfect, 40u);
    EXPECT_EQ(c.miss, 3u);
    EXPECT_EQ(c.score, 7000u);
    EXPECT_EQ(c.bonusA, 4);
    EXPECT_EQ(c.expTotal, 90u);
    EXPECT_EQ(c.moneyA, 50u);
    EXPECT_EQ(c.levelUp, 1);

    auto round = ReadStatisResults(variants[4].wire.Get(), variants[4].shape);
    ASSERT_TRUE(round.has_value());
    EXPECT_EQ(round->entries.at(0).emblemPicture, 3);
    EXPECT_EQ(round->entries.at(0).emblemCount, 2);
    EXPECT_EQ(round->entries.at(0).activityNotice, 255);

    auto lover = ReadStatisResults(variants[5].wire.Get(), variants[5].shape);
    ASSERT_TRUE(lover.has_value());
    EXPECT_EQ(lover->entries.at(0).activityNotice, 1);

    auto none = ReadStatisResults(variants[6].wire.Get(), variants[6].shape);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->entries.empty());
    EXPECT_EQ(none->grow, 2u) << "the trailer is read after no entries";
}

// Tries the prefixes from 0 bytes to one short of the body, so 0 to 69 for the ordinary variant
// with its 70 bytes. The longest of them lacks only a spare byte there and must be refused all the
// same.
TEST(StatisticResult, EveryCutOfAVariantIsRefusedWhole) {
    for (Variant& v : Variants()) {
        SCOPED_TRACE(v.name);
        const std::vector<uint8_t> body = Body(v.wire.Get());
        for (size_t size = 0; size < body.size(); ++size) {
            SCOPED_TRACE(size);
            CMsg cut = Cut(body, size);
            EXPECT_FALSE(ReadStatisResults(cut, v.shape).has_value());
        }
        // The full body goes through Cut too, which shows that the refusals come from the missing
        // bytes and not from rebuilding the message.
        CMsg whole = Cut(body, body.size());
        EXPECT_TRUE(ReadStatisResults(whole, v.shape).has_value());
    }
    // A negative count and a count far beyond the body.
    for (const uint32_t n : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
        // As a signed count 0xFFFFFFFF is -1 and 0x7FFFFFFF is 2147483647, while the body holds a
        // single entry.
        MsgWriter w(MSG_PLAY_RESULTS);
        Plain(w.u32(n), 0, 1, 0, 1, 1);
        EXPECT_FALSE(ReadStatisResults(w.Get(), PlainShape()).has_value()) << n;
    }
}

// A room of six seated players; the local player sits in seat 0.
struct Room {
    // Gives the seats level 10, team 0 and a slot equal to the seat number, so a test sets just
    // what it is about. seats points into this object's own players, so a Room must stay where it
    // was built: a copy's seats would still lead to the old array.
    Room() {
        for (int i = 0; i < STATIS_ROWS; ++i) {
            SetText(players[i].nickname, "P" + std::to_string(i));
            players[i].level = 10;
            seats.players[i] = &players[i];
            seats.names[i]   = "P" + std::to_string(i);
            seats.teams[i]   = 0;
            seats.slots[i]   = static_cast<uint8_t>(i);
        }
        seats.local       = &players[0];
        seats.dancerCount = STATIS_ROWS;
    }
    CPlayerInfo players[STATIS_ROWS];
    StatisSeats seats;
};

std::vector<std::string> Names(const StatisResults& results) {
    std::vector<std::string> names;
    for (const StatisPlacedRow& placed : results.rows) {
        names.push_back(placed.row.nickname + "@" + std::to_string(placed.index));
    }
    return names;
}

// The score falls as the place rises, 999 for place 1, so the two agree on the order. The variant
// keeps its default, and tests of another one set it themselves.
StatisResultMsg Entries(std::initializer_list<std::pair<uint8_t, uint8_t>> seatPlace) {
    StatisResultMsg msg;
    for (const auto& [seat, place] : seatPlace) {
        StatisRow row;
        row.seat  = seat;
        row.place = place;
        row.score = 1000u - place;
        msg.entries.push_back(row);
    }
    msg.count = static_cast<int32_t>(msg.entries.size());
    return msg;
}

TEST(StatisticResult, RowsComeInDisplayOrder) {
    struct Case {
        const char*              name;
        std::array<uint8_t, 6>   teams;
        std::vector<std::string> order;
    };
    // The three-team case tells team order from plain place order: seat 5 with place 3 comes ahead
    // of seat 1 with place 2, because its team also holds place 1.
    const Case cases[] = {
        {"no teams: by place", {0, 0, 0, 0, 0, 0}, {"P3@0", "P1@1", "P5@2", "P0@3", "P4@4", "P2@5"}},
        // Team 2's best place is 1, team 1's is 2: team 2 first, each team by place.
        {"teams", {1, 2, 1, 2, 1, 2}, {"P3@0", "P1@1", "P5@2", "P0@3", "P4@4", "P2@5"}},
        // Team 3 holds place 1, team 1 place 2, team 2 comes after them.
        {"three teams", {1, 1, 2, 3, 2, 3}, {"P3@0", "P5@1", "P1@2", "P0@3", "P4@4", "P2@5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room room;
        room.seats.teams = c.teams;
        // The cases share these places, so only the teams change the order; by place alone the
        // seats run 3, 1, 5, 0, 4, 2.
        StatisResultMsg msg = Entries({{0, 4}, {1, 2}, {2, 6}, {3, 1}, {4, 5}, {5, 3}});
        const StatisResults out = ArrangeStatisResults(msg, PlainShape(), room.seats, 6);
        EXPECT_EQ(Names(out), c.order);
        EXPECT_EQ(out.rowCount, 6);
    }
}

TEST(StatisticResult, RowsOutsideTheSixSeatsAndTeamsPlaceNone) {
    Room room;
    room.seats.teams[2] = STATIS_NO_TEAM;
    // The limit counts entries as they arrive, not rows placed: two of the first six drop, yet
    // seat 5 in the seventh still gets no row. The remaining rows are numbered without gaps, 0 to
    // 3 for places 1, 4, 5 and 6.
    StatisResultMsg msg = Entries({{0, 1}, {9, 2}, {2, 3}, {1, 4}, {3, 5}, {4, 6}, {5, 7}});
    const StatisResults out = ArrangeStatisResults(msg, PlainShape(), room.seats, 6);
    // Seat 9 and the teamless seat 2 drop; the seventh entry lies past the six rows.
    EXPECT_EQ(Names(out), (std::vector<std::string>{"P0@0", "P1@1", "P3@2", "P4@3"}));
    EXPECT_EQ(out.rowCount, 6);
}

TEST(StatisticResult, MatPlayerRowsGoToTheirSlotsRankAndRowsWithoutADancerFollow) {
    Room room;
    room.seats.matPlayer   = true;
    room.seats.dancerCount = 3;
    // Rows come from slotRanks[slots[seat]], whatever the place: seat 0 has slot 0 and row 2, seat
    // 2 slot 1 and row 0, seat 3 slot 2 and row 1. Seat 4 has slot 3, which is not below the
    // dancer count of 3, so it waits behind seat 1 and gets row 4, although slotRanks[3] is 3.
    room.seats.slots       = {0, 255, 1, 2, 3, 255};
    room.seats.slotRanks   = {2, 0, 1, 3, 4, 5};
    StatisResultMsg msg    = Entries({{0, 3}, {1, 1}, {2, 2}, {3, 4}, {4, 5}});
    const StatisResults out = ArrangeStatisResults(msg, PlainShape(), room.seats, 5);
    // Message order; seat 1 has no slot and seat 4's slot is past the dancer count: they take
    // the rows after the dancers', in turn.
    EXPECT_EQ(Names(out), (std::vector<std::string>{"P0@2", "P1@3", "P2@0", "P3@1", "P4@4"}));
}

TEST(StatisticResult, RecordsFollowTheEntries) {
    struct Case {
        const char* name;
        uint8_t     level;
        // expected is total plus change, held up by a floor: 15 - 10 gives 5 and is raised to 20
        // at level 1, 28800 - 100 goes back to 28800 at level 10, and 1 - 2 ends at 0. Without a
        // floor in the way, 400 + 50 stays 450.
        int32_t     total, change, expected;
    };
    const Case cases[] = {
        {"raised to the level's threshold", 1, 15, -10, 20},
        {"plain gain", 3, 400, 50, 450},
        {"-1 becomes 0", 0, 1, -2, 0},
        {"top level keeps its floor", 10, 28800, -100, 28800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room room;
        room.players[0].degreeLevel  = c.level;
        room.players[0].degreePoints = c.total;
        StatisShape shape;
        shape.subKind        = STATIS_SUB_DEGREE;
        StatisResultMsg msg  = Entries({{0, 1}, {1, 2}});
        msg.entries[0].degreePoints = c.change;
        msg.entries[0].levelUp      = 1;
        msg.entries[1].degreePoints = 999;  // another player's change leaves the local total
        const StatisResults out = ArrangeStatisResults(msg, shape, room.seats, 2);
        EXPECT_EQ(room.players[0].degreePoints, c.expected);
        EXPECT_EQ(room.players[0].level, 11);
        // The row shows the change as sent, not its effect: in the first case it says -10 while
        // the total went from 15 up to 20.
        EXPECT_EQ(out.rows.at(0).row.degreePoints, c.change);
    }
    // Hunt: the row shows what this song added to the local total.
    Room hunt;
    hunt.players[0].huntPoints = 300;
    StatisShape shape;
    shape.subKind       = STATIS_SUB_HUNT;
    StatisResultMsg msg = Entries({{0, 1}});
    // Unlike the degree points, this is the new total and not a change. The row's 45 is 345 - 300,
    // so the difference has to be taken before the player's old total is overwritten.
    msg.entries[0].huntExp = 345;
    const StatisResults out = ArrangeStatisResults(msg, shape, hunt.seats, 1);
    EXPECT_EQ(out.rows.at(0).row.huntExp, 45);
    EXPECT_EQ(hunt.players[0].huntPoints, 345);

    // Pet room: the seat player's current pet gives the row its level and total experience.
    Room pets;
    auto pet        = std::make_unique<CAvatarInfo>();
    pet->level      = 7;
    pet->experience = 4321;
    pets.players[0].SetPet(0, std::move(pet));
    // Selects the pet stored at index 0 just above as the current one, which is where arranging
    // looks for the level.
    pets.players[0].SetCarriedPet(0);
    StatisShape petRoom;
    petRoom.gameKind = petRoom.roomGameKind = STATIS_KIND_PET;
    StatisResultMsg petMsg = Entries({{0, 1}});
    // Differs from the pet's own level 7 on purpose: the row must end with 7, so the player's pet
    // wins over the message.
    petMsg.entries[0].petLevel = 12;
    const StatisResults petOut = ArrangeStatisResults(petMsg, petRoom, pets.seats, 1);
    EXPECT_EQ(petOut.rows.at(0).row.petLevel, 7);
    EXPECT_EQ(petOut.rows.at(0).row.petExpTotal, 4321u);
}

// The same bytes are read under two room kinds. With 9 the fields reach the row and passing lifts
// the degree level from 2 to 3; with 0 the message is still accepted and still makes a row, but
// the score stays 0 and the player is left as he was.
TEST(StatisticResult, CertificationFillsTheLocalRowAndRaisesTheDegreeLevelWhenPassed) {
    for (const uint8_t roomKind : {uint8_t{9}, uint8_t{0}}) {
        SCOPED_TRACE(roomKind);
        Room room;
        room.players[0].degreeLevel = 2;
        StatisShape shape;
        shape.gameKind     = STATIS_KIND_CERTIFICATION;
        shape.roomGameKind = roomKind;
        MsgWriter w(MSG_PLAY_RESULTS);
        w.u32(1).u8(0).u8(1);
        w.u32(40).u32(1).u32(0).u32(3).u32(40).u32(7000).u8(1);
        w.u16(0).u16(4).u32(90).u32(50).u8(0).u32(0).u8(0);
        auto msg = ReadStatisResults(w.Get(), shape);
        ASSERT_TRUE(msg.has_value());
        const StatisResults out = ArrangeStatisResults(*msg, shape, room.seats, 1);
        ASSERT_EQ(out.rows.size(), 1u);
        EXPECT_EQ(out.rows[0].row.nickname, "P0");
        EXPECT_EQ(out.rows[0].index, 0);
        const bool read = roomKind == 9;
        EXPECT_EQ(out.rows[0].row.score, read ? 7000u : 0u);
        EXPECT_EQ(room.players[0].certificationPassed, read ? 1 : 0);
        EXPECT_EQ(room.players[0].degreeLevel, read ? 3 : 2);
        // The row carries the level after the raise, so it has to be filled in once the player is
        // updated.
        EXPECT_EQ(out.rows[0].row.degreeLevel, room.players[0].degreeLevel);
    }
}

TEST(StatisticResult, RoundSidesComeBestFirstEachByPlace) {
    struct Case {
        const char*              name;
        std::vector<uint8_t>     places;  // seats 0..5
        std::vector<std::string> order;
        bool                     overrideFirst;
    };
    // Sides are seats 0 to 2 and 3 to 5, the room's teams all being 0. In the first case the right
    // side holds place 1 and leads with seats 4, 3, 5. In the second both sides have a place 1, so
    // the left stays ahead, and the right side's seat 3 comes fourth despite its place.
    const Case cases[] = {
        {"right side ahead", {4, 5, 6, 2, 1, 3}, {"P4@0", "P3@1", "P5@2", "P0@3", "P1@4", "P2@5"}, true},
        {"same first places: left first", {2, 1, 3, 1, 2, 3},
         {"P1@0", "P0@1", "P2@2", "P3@3", "P4@4", "P5@5"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room room;
        room.seats.ownSeat = 4;
        StatisResultMsg msg;
        // Set by hand because no message is read here; the shape passed below is the default, so
        // the variant alone asks for the round's arrangement.
        msg.variant = STATIS_ROUND;
        const uint32_t scores[] = {100, 900, 300, 50, 200, 800};
        for (uint8_t seat = 0; seat < 6; ++seat) {
            StatisRow row;
            row.seat  = seat;
            row.place = c.places[seat];
            row.score = scores[seat];
            msg.entries.push_back(row);
        }
        msg.count = 6;
        const StatisResults out = ArrangeStatisResults(msg, {}, room.seats, 6);
        EXPECT_EQ(Names(out), c.order);
        EXPECT_EQ(out.overrideFirstPlace, c.overrideFirst);
        EXPECT_TRUE(out.hideWinLoseOnTie);
        ASSERT_TRUE(out.bestScore.has_value());
        EXPECT_EQ(*out.bestScore, 900) << "the best of the entries up to the own one";
    }
}

TEST(StatisticResult, LoverModeMarksTheSeatsWhoseDancingPlayerWon) {
    Room room;
    room.seats.teams       = {1, 1, 2, 2, 3, 3};
    room.seats.dancerCount = 4;
    // A seat without a player still gets its row, and P5 still appears in it because the name is
    // taken from seats.names.
    room.seats.players[5]  = nullptr;
    StatisResultMsg msg    = Entries({{0, 1}, {1, 2}, {2, 1}, {3, 3}, {4, 1}, {5, 1}});
    msg.variant            = STATIS_LOVER;
    const StatisResults out = ArrangeStatisResults(msg, {}, room.seats, 6);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"P0@0", "P1@1", "P2@2", "P3@3", "P4@4", "P5@5"}));
    ASSERT_TRUE(out.loverWinners.has_value());
    // Seat 4 won past the dancer count; seat 5 has no player.
    EXPECT_EQ(*out.loverWinners, (std::array<uint8_t, 6>{254, 255, 254, 255, 255, 255}));
}

}  // namespace
