#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "NoteFixture.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"

namespace {

// Every lane of every measure holds one note whose sample names its chart lane (lane i: i + 1).
STextChart AllLanesChart(int32_t measures, int lanes) {
    std::vector<STextChartPackage> packages;
    for (int32_t m = 0; m <= measures; ++m) {
        for (int lane = 0; lane < lanes; ++lane) {
            packages.push_back({m,
                                static_cast<uint16_t>(lane + 2),
                                {MakeNoteEvent(static_cast<uint32_t>(lane + 1))}});
        }
    }
    return MakeChart(measures, packages);
}

std::vector<std::vector<int>> Layouts(const CNewNote& note, int32_t measures) {
    std::vector<std::vector<int>> layouts;
    for (int32_t m = 0; m <= measures; ++m) {
        layouts.push_back(LaneLayout(note, m));
    }
    return layouts;
}

std::vector<uint16_t> Permutation(const CNewNote& note) {
    std::vector<uint16_t> permutation;
    for (int lane = 0; lane < NOTE_LANES; ++lane) {
        permutation.push_back(note.GetLanePermutation(lane));
    }
    return permutation;
}

}  // namespace

TEST(LaneOptionTest, Mirror) {
    struct SCase {
        uint8_t               keyMode;
        CNewNote::LoadRules   rules;
        std::vector<uint16_t> expected;
    };
    const SCase cases[] = {
        {0, CNewNote::LoadRules::Server, {3, 2, 1, 0, 4, 5, 6}},
        {5, CNewNote::LoadRules::Server, {3, 2, 1, 0, 4, 5, 6}},
        {6, CNewNote::LoadRules::Server, {6, 5, 4, 3, 2, 1, 0}},
        {0, CNewNote::LoadRules::Tutorial, {6, 5, 4, 3, 2, 1, 0}},
    };
    for (const SCase& c : cases) {
        SNoteRoomInputs room;
        room.keyMode         = c.keyMode;
        room.lanePermutation = LANE_OPTION_MIRROR;
        CNewNote note;
        ASSERT_TRUE(LoadDance(note, AllLanesChart(1, 4), room, c.rules));
        EXPECT_EQ(Permutation(note), c.expected);
        const std::vector<int> layout = LaneLayout(note, 1);
        EXPECT_EQ(layout[c.expected[0]], 0);  // chart lane 0 plays where the mirror puts it
    }
}

TEST(LaneOptionTest, EqualSeedsGiveEqualLayouts) {
    struct SCase {
        uint8_t  keyMode;
        uint32_t option;
        int      lanes;
    };
    for (const SCase c : {SCase{0, LANE_OPTION_RANDOM, 4}, SCase{0, LANE_OPTION_PER_MEASURE, 4},
                          SCase{6, LANE_OPTION_RANDOM, 7}, SCase{6, LANE_OPTION_PER_MEASURE, 7},
                          SCase{5, LANE_OPTION_PER_MEASURE, 6}}) {
        std::set<std::vector<std::vector<int>>> seen;
        for (const int32_t seed : {1, 77, 123456}) {
            SNoteRoomInputs room;
            room.keyMode         = c.keyMode;
            room.lanePermutation = c.option;
            room.playerSeed      = seed;
            CNewNote a, b;
            CrtSrand(999);  // the loader seeds its own draws: earlier draws do not matter
            ASSERT_TRUE(LoadDance(a, AllLanesChart(12, c.lanes), room));
            CrtSrand(5);
            ASSERT_TRUE(LoadDance(b, AllLanesChart(12, c.lanes), room));
            EXPECT_EQ(Layouts(a, 12), Layouts(b, 12));
            EXPECT_EQ(Permutation(a), Permutation(b));
            seen.insert(Layouts(a, 12));
            for (int32_t m = 0; m <= 12; ++m) {
                std::vector<int> layout = LaneLayout(a, m);
                if (c.keyMode != 6) {  // only the four arrows move
                    for (int lane = 4; lane < c.lanes; ++lane) {
                        EXPECT_EQ(layout[lane], lane);
                    }
                }
                std::sort(layout.begin(), layout.end());
                EXPECT_EQ(std::count(layout.begin(), layout.end(), -1), NOTE_LANES - c.lanes);
            }
            ASSERT_NE(a.GetLaneCopy(3, a.GetLanePermutation(0)), nullptr);
        }
        EXPECT_GT(seen.size(), 1u) << "seeds make different layouts";
    }
}

// Layouts worked out by hand from the C run time's sequence (seed 1 draws 41, 18467, 6334,
// 26500, ...): chart lane i plays on lane p[i] of the seeded permutation; with the per-measure
// option every measure then moves its lanes again by a permutation drawn after seeding anew
// (four lanes: entry i swapped with entry rand() % 4; seven: swap k exchanges entry
// rand() % 7 with entry k % 7, 21 swaps for the whole chart and 7 for a measure). Each row is
// the chart lane found on lanes 0..6 (-1: none).
TEST(LaneOptionTest, SeedsGiveTheLayoutsOfTheCRunTimeSequence) {
    using Layout = std::vector<int>;
    const struct {
        int32_t             seed;
        uint8_t             keyMode;
        uint32_t            option;
        std::vector<Layout> measures;  // measures 0, 1, 2; one row for the whole chart
    } cases[] = {
        {1, 0, LANE_OPTION_RANDOM, {{0, 3, 2, 1, -1, -1, -1}}},
        {77, 0, LANE_OPTION_RANDOM, {{1, 0, 3, 2, -1, -1, -1}}},
        {123456, 0, LANE_OPTION_RANDOM, {{2, 0, 3, 1, -1, -1, -1}}},
        {1, 6, LANE_OPTION_RANDOM, {{2, 5, 1, 4, 3, 6, 0}}},
        {77, 6, LANE_OPTION_RANDOM, {{4, 6, 0, 3, 1, 5, 2}}},
        {123456, 6, LANE_OPTION_RANDOM, {{5, 1, 0, 2, 4, 3, 6}}},
        {1,
         0,
         LANE_OPTION_PER_MEASURE,
         {{0, 1, 2, 3, -1, -1, -1}, {0, 3, 1, 2, -1, -1, -1}, {1, 0, 2, 3, -1, -1, -1}}},
        {77,
         0,
         LANE_OPTION_PER_MEASURE,
         {{0, 1, 2, 3, -1, -1, -1}, {0, 3, 1, 2, -1, -1, -1}, {2, 1, 3, 0, -1, -1, -1}}},
        {123456,
         0,
         LANE_OPTION_PER_MEASURE,
         {{3, 2, 1, 0, -1, -1, -1}, {2, 3, 1, 0, -1, -1, -1}, {2, 0, 3, 1, -1, -1, -1}}},
        {1,
         6,
         LANE_OPTION_PER_MEASURE,
         {{0, 5, 6, 1, 4, 3, 2}, {4, 3, 6, 2, 0, 5, 1}, {4, 5, 1, 2, 6, 3, 0}}},
        {77,
         6,
         LANE_OPTION_PER_MEASURE,
         {{4, 3, 1, 5, 6, 2, 0}, {4, 3, 2, 5, 0, 6, 1}, {1, 3, 4, 6, 5, 2, 0}}},
        {123456,
         6,
         LANE_OPTION_PER_MEASURE,
         {{5, 3, 6, 1, 0, 2, 4}, {3, 6, 4, 0, 2, 5, 1}, {1, 5, 2, 6, 4, 3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", key mode " << int{c.keyMode}
                                        << ", option " << c.option);
        SNoteRoomInputs room;
        room.keyMode         = c.keyMode;
        room.lanePermutation = c.option;
        room.playerSeed      = c.seed;
        CNewNote note;
        ASSERT_TRUE(LoadDance(note, AllLanesChart(2, c.keyMode == 6 ? 7 : 4), room));
        for (int32_t m = 0; m <= 2; ++m) {
            EXPECT_EQ(LaneLayout(note, m), c.measures[c.measures.size() == 1 ? 0 : m]) << m;
        }
    }
}

// Key music's per-measure shuffle, by hand from the same sequence: after seeding, every measure
// that ends with no lane held swaps lanes rand() % 6 and rand() % 6 seven times; the last
// measure keeps its lanes.
TEST(LaneOptionTest, KeyMusicShufflesGiveTheLayoutsOfTheCRunTimeSequence) {
    using Layout = std::vector<int>;
    const struct {
        int32_t             seed;
        std::vector<Layout> measures;
    } cases[] = {
        {42,
         {{0, 2, 4, 1, 3, 5, 6},
          {1, 3, 5, 0, 2, 4, 6},
          {0, 2, 3, 1, 4, 5, 6},
          {0, 1, 2, 3, 4, 5, 6}}},
        {7,
         {{0, 5, 1, 3, 2, 4, 6},
          {5, 1, 2, 4, 0, 3, 6},
          {5, 2, 0, 1, 4, 3, 6},
          {0, 1, 2, 3, 4, 5, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        SNoteRoomInputs room;
        room.keyMode    = 6;
        room.playerSeed = c.seed;
        CNewNote note;
        ASSERT_TRUE(LoadDance(note, AllLanesChart(3, 7), room));
        note.ShuffleLanesPerMeasure();
        for (int32_t m = 0; m <= 3; ++m) {
            EXPECT_EQ(LaneLayout(note, m), c.measures[m]) << m;
        }
    }
}

TEST(LaneOptionTest, PerMeasureKeepsLongNotesTogether) {
    SNoteRoomInputs room;
    room.keyMode         = 0;
    room.lanePermutation = LANE_OPTION_PER_MEASURE;
    // Lane 0 holds a long note from measure 2 into measure 3; lane 1 ends a long note that never
    // started (it is removed).
    std::vector<STextChartPackage> packages = AllLanesChart(9, 4).levels[0].packages;
    for (auto& package : packages) {
        if (package.channel == 2 && package.measure == 2) {
            package.events = {MakeNoteEvent(1, NOTE_KIND_LONG_START)};
        }
        if (package.channel == 2 && package.measure == 3) {
            package.events = {MakeNoteEvent(1, NOTE_KIND_LONG_END)};
        }
        if (package.channel == 3 && package.measure == 5) {
            package.events = {MakeNoteEvent(2, NOTE_KIND_LONG_END)};
        }
    }
    for (const int32_t seed : {3, 4, 5, 6, 7, 8}) {
        room.playerSeed = seed;
        CNewNote note;
        ASSERT_TRUE(LoadDance(note, MakeChart(9, packages), room));
        // Measure 2 ends with the long note open: it and the measure after it share one
        // permutation.
        EXPECT_EQ(LaneLayout(note, 2), LaneLayout(note, 3));
        bool orphanFound = false;
        for (int lane = 0; lane < 4; ++lane) {
            const CNotePackage* package = note.GetPackage(5, lane + 2);
            orphanFound = orphanFound || (package != nullptr && package->events[0] != 0 &&
                                          NoteEventSample(package->events[0]) == 2);
        }
        EXPECT_FALSE(orphanFound);
    }
}

TEST(LaneOptionTest, KeyMusicPerMeasureLeavesTheLastStretch) {
    SNoteRoomInputs room;
    room.keyMode    = 6;
    room.playerSeed = 42;
    CNewNote                       note;
    std::vector<STextChartPackage> packages = AllLanesChart(6, 7).levels[0].packages;
    for (auto& package : packages) {  // a long note on lane 2 from measure 4 to the end
        if (package.channel == 4 && package.measure == 4) {
            package.events = {MakeNoteEvent(3, NOTE_KIND_LONG_START)};
        }
        if (package.channel == 4 && package.measure == 6) {
            package.events = {MakeNoteEvent(3, NOTE_KIND_LONG_END)};
        }
    }
    ASSERT_TRUE(LoadDance(note, MakeChart(6, packages), room));
    CNewNote same;
    ASSERT_TRUE(LoadDance(same, MakeChart(6, packages), room));
    note.ShuffleLanesPerMeasure();
    same.ShuffleLanesPerMeasure();
    EXPECT_EQ(Layouts(note, 6), Layouts(same, 6));
    const std::vector<int> identity = {0, 1, 2, 3, 4, 5, 6};
    for (const int32_t m : {4, 5, 6}) {
        EXPECT_EQ(LaneLayout(note, m), identity) << m;  // held into the last measure
    }
    for (int32_t m = 0; m <= 6; ++m) {
        EXPECT_EQ(LaneLayout(note, m)[6], 6);  // lane 6 never moves
    }
    // Measures 0..3 end with no lane held: each is a stretch of its own, shuffled in turn.
    EXPECT_NE(Layouts(note, 3), std::vector<std::vector<int>>(4, identity));

    // ShuffleLanes with its range backwards still makes its fourteen draws.
    CrtSrand(1);
    note.ShuffleLanes(3, 2);
    const int afterSkip = CrtRand();
    CrtSrand(1);
    for (int i = 0; i < 14; ++i) {
        CrtRand();
    }
    EXPECT_EQ(afterSkip, CrtRand());
}

TEST(LaneOptionTest, BubbleNotes) {
    SNoteRoomInputs room;
    room.teamMode = 8;
    CNewNote note;
    note.SetLevel(1);
    note.SetRandomSeed(2024);
    STextChart chart = AllLanesChart(119, 4);  // 480 plain notes
    std::swap(chart.levels[0], chart.levels[1]);
    ASSERT_TRUE(LoadDance(note, chart, room));
    ASSERT_EQ(note.GetNoteCount(), 480);
    int              kinds[5] = {};
    std::vector<int> order;  // bubble kinds in note order
    for (int32_t m = 0; m <= 119; ++m) {
        for (int channel = 2; channel <= 5; ++channel) {
            const CNotePackage* package = note.GetPackage(m, channel);
            if (package->special[0] != 0) {
                ++kinds[package->special[0]];
                EXPECT_EQ(note.GetNoteRecord(package->noteIndex[0])[NOTE_RECORD_BUBBLE],
                          package->special[0]);
                order.push_back(package->special[0]);
            }
        }
    }
    ASSERT_EQ(order.size(), 40u);
    for (size_t k = 1; k <= order.size(); ++k) {
        EXPECT_EQ(order[k - 1] == 4, k % 10 == 0) << k;
    }
    EXPECT_EQ(kinds[1], 12);
    EXPECT_EQ(kinds[2], 12);
    EXPECT_EQ(kinds[3], 12);

    // Too few notes for a kind-4 period: every bubble is of kinds 1..3.
    CNewNote small;
    small.SetRandomSeed(1);
    ASSERT_TRUE(LoadDance(small, AllLanesChart(4, 4), room));
    for (int32_t m = 0; m <= 4; ++m) {
        for (int channel = 2; channel <= 5; ++channel) {
            EXPECT_LT(small.GetPackage(m, channel)->special[0], 4);
        }
    }
}

TEST(LaneOptionTest, ItemAndPetNotes) {
    CManualClockScope clock(1000);
    SNoteRoomInputs   room;
    room.teamMode      = 5;
    room.itemNoteCount = 3;  // the third block lies beyond the chart
    CNewNote note;
    ASSERT_TRUE(LoadDance(note, AllLanesChart(9, 4), room));
    std::set<int32_t> items;
    for (int32_t slot = 0; slot < note.GetSlotCount(); ++slot) {
        if (const CNotePackage* package = note.GetPackageAt(slot); package && package->special[0]) {
            items.insert(package->special[0]);
            EXPECT_EQ(package->measure / 8 + 1, package->special[0]);  // inside its block
        }
    }
    EXPECT_EQ(items, (std::set<int32_t>{1, 2}));

    room.teamMode     = 6;
    room.petNoteCount = 4;
    CNewNote pets;
    ASSERT_TRUE(LoadDance(pets, AllLanesChart(9, 4), room));
    std::set<int32_t> given;
    for (int32_t slot = 0; slot < pets.GetSlotCount(); ++slot) {
        if (const CNotePackage* package = pets.GetPackageAt(slot); package && package->special[0]) {
            given.insert(package->special[0]);
        }
    }
    EXPECT_TRUE(given.count(4));
    // A chart without plain notes gets none, and the load ends.
    room.petNoteCount = 1000000;
    CNewNote none;
    ASSERT_TRUE(
        LoadDance(none, MakeChart(3, {{0, 2, {MakeNoteEvent(1, NOTE_KIND_LONG_START)}}}), room));
}

TEST(LaneOptionTest, MarksStackOrStopWhenNotesRunOut) {
    CManualClockScope clock(77);
    SNoteRoomInputs   room;
    room.markCounts[0] = 5;
    room.markCounts[1] = 5;
    room.markCounts[2] = 5;
    room.gameOption    = 3;
    room.bonusFlag     = 1;
    CNewNote note;
    ASSERT_TRUE(LoadDance(note, AllLanesChart(0, 4), room));  // four plain notes
    EXPECT_EQ(note.GetMarkSlots(0).size(), 5u);               // mark 1 may take a note again
    int withMark[3] = {}, bonus = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const NoteRecord& record = note.GetNoteRecord(i);
        withMark[0] += record[NOTE_RECORD_MARK1];
        withMark[1] += record[NOTE_RECORD_MARK2];
        withMark[2] += record[NOTE_RECORD_MARK3];
        bonus += record[NOTE_RECORD_BONUS];
        EXPECT_LE(record[NOTE_RECORD_MARK1] + record[NOTE_RECORD_MARK2],
                  1 + record[NOTE_RECORD_MARK1]);
        EXPECT_LE(record[NOTE_RECORD_MARK3] + record[NOTE_RECORD_BONUS], 1);
        if (record[NOTE_RECORD_MARK3] || record[NOTE_RECORD_BONUS]) {
            EXPECT_EQ(record[NOTE_RECORD_MARK1] + record[NOTE_RECORD_MARK2], 0);
        }
    }
    EXPECT_EQ(note.GetMarkSlots(2).size(), static_cast<size_t>(withMark[2]));
    EXPECT_EQ(withMark[0] + withMark[1] + withMark[2] + bonus, 4);  // every note is used once

    // No marks in move-up and drum rooms.
    room.keyMode = 4;
    CNewNote drum;
    ASSERT_TRUE(LoadDance(drum, MakeChart(0, {{0, 2, {MakeNoteEvent(503)}}}), room));
    EXPECT_TRUE(drum.GetMarkSlots(0).empty());
}

TEST(LaneOptionTest, ReverseNotes) {
    SNoteRoomInputs room;
    room.keyMode = 2;
    CNewNote note;
    // 12 single notes in a row, then a chord of lanes 0 and 3 (code 2 x 5 = 10: none).
    std::vector<STextChartPackage> packages;
    for (int32_t m = 0; m < 12; ++m) {
        packages.push_back({m, static_cast<uint16_t>(2 + m % 4), {MakeNoteEvent(1)}});
    }
    packages.push_back({12, 2, {MakeNoteEvent(1)}});
    packages.push_back({12, 5, {MakeNoteEvent(1)}});
    ASSERT_TRUE(LoadDance(note, MakeChart(12, packages), room));
    // Note 0 is never a candidate; notes 1..11 are; the chord gives none.
    std::vector<uint16_t> reverse = note.GetReverseNotes();
    std::sort(reverse.begin(), reverse.end());
    EXPECT_EQ(reverse, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const SNoteTime& time = note.GetNoteTime(5);
    EXPECT_EQ(time.measure, 5);
    EXPECT_EQ(time.tick, 0);
    EXPECT_EQ(time.laneChannel, 3);
    const auto row = note.GetTickTable().find(12 * 192);
    ASSERT_NE(row, note.GetTickTable().end());
    EXPECT_EQ(row->second.chordCode, 10);
}
