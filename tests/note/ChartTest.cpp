/*
 * These tests build small charts from packages or chart text, load them into a CNewNote and check
 * what it then holds. A package puts evenly spaced event words on one channel of one measure, and
 * every measure is a grid of 192 ticks. Loading goes through LoadDance, which also takes room
 * settings such as the key mode, or straight through LoadChartPayload when a test has to damage
 * the raw bytes first. The results are read back per measure and channel, as null when no package
 * was kept there. The later tests cover what loading does to the events: leaving out, renumbering
 * and copying them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "NoteFixture.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"

namespace {

// The events are taken by value and moved on, so a braced list is not copied again, while a named
// vector passed in stays usable by the caller.
STextChartPackage Pkg(int32_t measure, uint16_t channel, std::vector<uint32_t> events) {
    return STextChartPackage{measure, channel, std::move(events)};
}

// Copies the bits rather than converting the number: the word 0x43160000 becomes 150.0f. Reading
// the word through a cast float pointer would break the aliasing rules.
float AsFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

}  // namespace

TEST(ChartTest, EventsSpreadEvenlyOverTheMeasure) {
    // These are all the divisors of 192, so each event falls on a whole tick. The chart's measure
    // count is 0 and measure 0 still loads, because the count names the last measure allowed.
    for (const int n : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 192}) {
        std::vector<uint32_t> events(static_cast<size_t>(n), MakeNoteEvent(1));
        CNewNote              note;
        ASSERT_TRUE(LoadDance(note, MakeChart(0, {Pkg(0, 9, events)}), {}));
        const CNotePackage* package = note.GetPackage(0, 9);
        ASSERT_NE(package, nullptr);
        for (int j = 0; j < n; ++j) {
            // With n = 3 the ticks are 0, 64 and 128; with n = 192 each event has a tick of its
            // own.
            EXPECT_EQ(package->EventTick(j), j * 192 / n) << n;
        }
    }
}

// The key sound is the sample number less one, plus 1000 for the second part: 5 there gives 5 - 1
// + 1000 = 1004, and an empty sample 0 gives -1. The play values differ from the stored ones only
// for the second part, where a stored 4 and 4 are played as 16 and 8.
TEST(ChartTest, EventWordFields) {
    struct SCase {
        uint32_t word;
        uint32_t kind, volume, pan;
        int32_t  keySound;
        uint32_t playVolume, playPan;
    };
    // The last row stores volume 0 and pan 0 and reads back 16 and 8, so a zero field means the
    // default and not silence or hard left.
    const SCase cases[] = {
        {MakeNoteEvent(1), 0, 16, 8, 0, 16, 8},
        {MakeNoteEvent(4095, 0, 15, 1), 0, 15, 1, 4094, 15, 1},
        {MakeNoteEvent(7, NOTE_KIND_LONG_START, 3, 12), 2, 3, 12, 6, 3, 12},
        {MakeNoteEvent(0, NOTE_KIND_LONG_END), 3, 16, 8, -1, 16, 8},
        {MakeNoteEvent(5, 0, 4, 4, true), 0, 4, 4, 1004, 16, 8},  // second part: full, centre
        {MakeNoteEvent(1000, 1, 0, 0, true), 1, 16, 8, 1999, 16, 8},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(NoteEventKind(c.word), c.kind);
        EXPECT_EQ(NoteEventVolume(c.word), c.volume);
        EXPECT_EQ(NoteEventPan(c.word), c.pan);
        EXPECT_EQ(NoteEventKeySound(c.word), c.keySound);
        EXPECT_EQ(NoteEventPlayVolume(c.word), c.playVolume);
        EXPECT_EQ(NoteEventPlayPan(c.word), c.playPan);
    }
}

TEST(ChartTest, HeaderTempoChangesAndMeasureLengths) {
    const STextChart chart = ChartFromText(R"(
tempo 128.5
level 0 measures 3 time 42 notes 7
0 lane0 1 . 1 .
1 bpm . . 150 .
2 len 0.75
)");
    CNewNote         note;
    ASSERT_TRUE(LoadDance(note, chart, {}));
    EXPECT_FLOAT_EQ(note.GetStartTempo(), 128.5f);
    EXPECT_EQ(note.GetMeasureCount(), 3);
    EXPECT_EQ(note.GetSongTime(), 42);
    // The note count comes from the header line as written, 7, and is independent of the two lane
    // notes that loading numbers, checked at the end of this test.
    EXPECT_EQ(note.GetNoteCount(), 7);
    // The end lies one measure past the last: measures 0 to 3 are four measures, so 4 * 192 = 768.
    EXPECT_EQ(note.GetEndTick(), 4 * 192);
    // Tempo changes are held on channel 1 and measure lengths on channel 0, both as float bits in
    // the event words. A zero word stands for no change, so it must not be read as a tempo of 0.
    const CNotePackage* tempo = note.GetPackage(1, 1);
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->events[0], 0u);  // no change
    EXPECT_FLOAT_EQ(AsFloat(tempo->events[2]), 150.0f);
    // The third of four slots: 2 * 192 / 4 = 96.
    EXPECT_EQ(tempo->EventTick(2), 96);
    const CNotePackage* length = note.GetPackage(2, 0);
    ASSERT_NE(length, nullptr);
    EXPECT_FLOAT_EQ(AsFloat(length->events[0]), 0.75f);
    EXPECT_EQ(note.GetAssignedNotes(), 2);
}

// The header as the format's table lays it out, written byte by byte here rather than by our
// writer, so that a swap of two offsets in both the reader and the writer cannot pass.
TEST(ChartTest, HeaderFieldsSitAtTheirFixedOffsets) {
    // Stores the low byte first whatever the machine's byte order: 300, which is 0x012C, becomes
    // 2C 01 00 00.
    const auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    // Every byte that is not set below keeps the value of `unread`. With 0xEE a field read from a
    // wrong place shows up as a wild number, and with 0 the same bytes serve to check the writer.
    const auto fixture = [&](uint8_t unread) {
        std::vector<uint8_t> bytes(CHART_HEADER_BYTES, unread);
        put32(bytes, 4, 0x00004E67);   // "gN", ending with NULs
        put32(bytes, 8, 0x40200000);   // bank version hint 2.5
        put32(bytes, 16, 0x43044000);  // tempo 132.25
        const uint32_t perLevel[][3] = {
            {11, 22, 33},  // 40: notes
            {4, 5, 6},     // 52: measures
            {7, 1, 9},     // 64: packages
        };
        // Each field is an array of three 32-bit values, one per level, so the note count of level
        // 1 is at 40 + 4 = 44. The numbers differ between fields and levels, so a mixed-up index
        // cannot give the expected value.
        for (int level = 0; level < 3; ++level) {
            put32(bytes, 40 + 4 * level, perLevel[0][level]);
            put32(bytes, 52 + 4 * level, perLevel[1][level]);
            put32(bytes, 64 + 4 * level, perLevel[2][level]);
            put32(bytes, 272 + 4 * level, 101 + level);                      // song seconds
            // Only level 1 points at 300, where the one package is put further down. The offsets
            // of the other two levels, 5000 and 5002, lead to nothing.
            put32(bytes, 284 + 4 * level, level == 1 ? 300 : 5000 + level);  // package offsets
        }
        return bytes;
    };

    const SChartHeader header = ReadChartHeader(fixture(0xEE).data());
    EXPECT_TRUE(ChartTagIsGn(header));
    EXPECT_FLOAT_EQ(header.bankVersionHint, 2.5f);
    EXPECT_FLOAT_EQ(header.tempo, 132.25f);
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(header.noteCount[level], 11 * (level + 1));
        EXPECT_EQ(header.measureCount[level], 4 + level);
        EXPECT_EQ(header.packageCount[level], level == 1 ? 1 : 7 + level);
        EXPECT_EQ(header.songTime[level], 101 + level);
        EXPECT_EQ(header.packageOffset[level], level == 1 ? 300u : 5000u + level);
    }
    std::vector<uint8_t> written(CHART_HEADER_BYTES);
    WriteChartHeader(header, written.data());
    EXPECT_EQ(written, fixture(0)) << "the writer leaves the unread bytes zero";

    // The engine reads the chosen level through the same offsets: measure 0, channel 9, one
    // event, stored at the level's offset.
    std::vector<uint8_t> payload = fixture(0);
    payload.resize(CHART_HEADER_BYTES + 12);
    put32(payload, 300, 0);
    // The channel is in the low 16 bits and the event count in the high 16, which makes 0x00010009
    // for channel 9 with one event. With the measure before it and the event after it, the package
    // takes 12 bytes.
    put32(payload, 304, 9 | 1u << 16);
    put32(payload, 308, MakeNoteEvent(1));
    CNewNote note;
    // The level has to be chosen before loading, since it decides which column of the header and
    // which package offset are used.
    note.SetLevel(1);
    ASSERT_TRUE(note.LoadChartPayload(payload, CNewNote::LoadRules::Server));
    // 22 is level 1's value in the header; the payload itself holds a single event.
    EXPECT_EQ(note.GetNoteCount(), 22);
    EXPECT_EQ(note.GetMeasureCount(), 5);
    EXPECT_EQ(note.GetSongTime(), 102);
    EXPECT_FLOAT_EQ(note.GetStartTempo(), 132.25f);
    const CNotePackage* package = note.GetPackage(0, 9);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->events[0], MakeNoteEvent(1));
}

TEST(ChartTest, BadChartsAreRefused) {
    std::vector<uint32_t> many(3999, MakeNoteEvent(1));
    struct SCase {
        const char*                    what;
        int32_t                        measures;
        std::vector<STextChartPackage> packages;
    };
    std::vector<STextChartPackage> tooManyNotes;
    // 21 measures of 192 notes make 4032. Measures 0 to 20 are all in range for a count of 20, so
    // it is the number of notes that gets the chart refused.
    for (int m = 0; m < 21; ++m) {
        tooManyNotes.push_back(Pkg(m, 2, std::vector<uint32_t>(192, MakeNoteEvent(1))));
    }
    // Measure 3 is refused for a count of 2 because 0 to 2 are allowed. Five events are refused
    // because 192 / 5 is not a whole number of ticks.
    const SCase cases[] = {
        {"measure above the count", 2, {Pkg(3, 2, {1})}},
        {"negative measure", 2, {Pkg(-1, 2, {1})}},
        {"more events than the grid", 1, {Pkg(0, 2, std::vector<uint32_t>(384, 1))}},
        {"a count that does not divide the measure", 1, {Pkg(0, 2, {1, 1, 1, 1, 1})}},
        {"channel 34", 1, {Pkg(0, 34, {1})}},
        {"more notes than the records", 20, tooManyNotes},
        {"measure count above 500", 501, {}},
    };
    for (const SCase& c : cases) {
        CNewNote note;
        EXPECT_FALSE(LoadDance(note, MakeChart(c.measures, c.packages), {})) << c.what;
    }
    {
        CNewNote note;
        // The highest measure count that loads, next to the 501 refused above.
        EXPECT_TRUE(LoadDance(note, MakeChart(500, {Pkg(499, 2, {1})}), {})) << "500 measures";
        EXPECT_EQ(note.GetMeasureCount(), 500);
    }
    // A package cut off by the end of the payload.
    std::vector<uint8_t> payload = BuildChartPayload(MakeChart(1, {Pkg(0, 2, {1, 1, 1, 1})}));
    // One missing byte leaves the last event word incomplete, and the whole chart is refused
    // instead of loading the three whole events.
    payload.resize(payload.size() - 1);
    CNewNote note;
    EXPECT_FALSE(note.LoadChartPayload(payload, CNewNote::LoadRules::Server));
    // These bytes are all zero and so carry no tag either. The result is false and not an
    // exception, which means that the length is checked before the tag.
    EXPECT_FALSE(note.LoadChartPayload(std::vector<uint8_t>(299), CNewNote::LoadRules::Server));
    // A package count larger than the payload holds.
    payload     = BuildChartPayload(MakeChart(1, {Pkg(0, 2, {1})}));
    // Offset 64 is the low byte of level 0's package count, which now claims 200 packages where
    // one is stored.
    payload[64] = 200;
    EXPECT_FALSE(note.LoadChartPayload(payload, CNewNote::LoadRules::Server));
}

// A wrong tag is reported by an exception, unlike the damage in the test above, which makes the
// load return false. Callers have to handle both.
TEST(ChartTest, WrongTagThrows) {
    std::vector<uint8_t> payload = BuildChartPayload(MakeChart(0, {}));
    payload[4]                   = 'x';
    CNewNote note;
    try {
        note.LoadChartPayload(payload, CNewNote::LoadRules::Server);
        // FAIL also leaves the test, so the checks after the catch run only when the exception
        // came.
        FAIL() << "no exception";
    } catch (const CMrvException& e) {
        EXPECT_EQ(std::string(e.what()), Gbk("音乐文件读取错误!"));
    }
    payload[4] = 'G';  // the tag is compared without regard to case
    payload[5] = 'N';
    // The same object loads properly after the throw, so a failed load does not block a later one.
    EXPECT_TRUE(note.LoadChartPayload(payload, CNewNote::LoadRules::Server));
}

TEST(ChartTest, PackageCountDecidesWhatIsRead) {
    std::vector<STextChartPackage> packages;
    for (int m = 0; m < 5; ++m) {
        // The packages sit in measures 0, 3, 6, 9 and 12, with gaps between them. The last is in
        // the measure equal to the count and must still be read.
        packages.push_back(Pkg(m * 3, 2, {MakeNoteEvent(1)}));
    }
    CNewNote note;
    ASSERT_TRUE(LoadDance(note, MakeChart(12, packages), {}));
    EXPECT_EQ(note.GetAssignedNotes(), 5);
    EXPECT_NE(note.GetPackage(12, 2), nullptr);

    CNewNote empty;  // no packages: silence until the end tick
    ASSERT_TRUE(LoadDance(empty, MakeChart(4, {}), {}));
    // A measure count of 4 covers measures 0 to 4, which is 960 ticks even with nothing to play.
    EXPECT_EQ(empty.GetEndTick(), 5 * 192);
    EXPECT_EQ(empty.GetAssignedNotes(), 0);
}

TEST(ChartTest, EmptyPackagesAreSkipped) {
    CNewNote note;
    // The package without events comes first, so the reader has to step over it and still find the
    // one on channel 3.
    ASSERT_TRUE(LoadDance(note, MakeChart(1, {Pkg(0, 2, {}), Pkg(1, 3, {MakeNoteEvent(2)})}), {}));
    EXPECT_EQ(note.GetPackage(0, 2), nullptr);
    EXPECT_NE(note.GetPackage(1, 3), nullptr);
}

// In key mode 4 loading works out a drum pad for each event. An event whose pad falls outside the
// drum is cleared in the package and uses up no note index, so the indexes of the others stay
// without gaps.
TEST(ChartTest, DrumPadsFromSampleNumbers) {
    SNoteRoomInputs room;
    room.keyMode                       = 4;
    const std::vector<uint32_t> events = {
        MakeNoteEvent(503),                        // plain: pad 2
        MakeNoteEvent(505, NOTE_KIND_LONG_START),  // 5 - 4 = 1 becomes 0
        MakeNoteEvent(509, NOTE_KIND_LONG_START),  // big, pad 1
        MakeNoteEvent(507, NOTE_KIND_LONG_START),  // pad -1: left out
        MakeNoteEvent(9, NOTE_KIND_LONG_END),      // pad 0
        MakeNoteEvent(520),                        // pad 19: left out
    };
    CNewNote note;
    ASSERT_TRUE(
        LoadDance(note, MakeChart(0, {Pkg(0, 2, events), Pkg(0, 3, {MakeNoteEvent(1)})}), room));
    const CNotePackage* drum = note.GetPackage(0, 2);
    ASSERT_NE(drum, nullptr);
    // The three tables run parallel to `events`. A left-out slot holds 0 in each of them, which is
    // also a valid pad and index, so only its cleared event word tells it apart; slots 3 and 5 are
    // checked for that below.
    const int32_t pads[]  = {2, 0, 1, 0, 0, 0};
    const int32_t big[]   = {0, 0, 1, 0, 0, 0};
    const int32_t index[] = {0, 1, 2, 0, 3, 0};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(drum->drumPad[j], pads[j]) << j;
        EXPECT_EQ(drum->bigDrum[j], big[j]) << j;
        EXPECT_EQ(drum->noteIndex[j], index[j]) << j;
    }
    EXPECT_EQ(drum->events[3], 0u);
    EXPECT_EQ(drum->events[5], 0u);
    // Six events less the two left out.
    EXPECT_EQ(note.GetAssignedNotes(), 4);  // channel 3 is no drum lane
}

// In key mode 3 a measure is kept only if its channel 8 has an event at tick 144, the marker.
// Without one every package of the measure is dropped, the one on channel 8 included.
TEST(ChartTest, MoveUpKeepsMeasuresWithTheirMarker) {
    SNoteRoomInputs room;
    room.keyMode             = 3;
    const uint32_t        n  = MakeNoteEvent(1);
    // A marker with a kind and the second-part bit set, to show that both are gone after loading
    // while the sample number 2 stays.
    const uint32_t        ln = MakeNoteEvent(2, NOTE_KIND_LONG_START, 0, 0, true);
    std::vector<uint32_t> late(192, 0);
    late[0]   = n;
    // With 192 events in the package the slot number is also the tick, so slot 150 lies behind the
    // marker at 144.
    late[150] = n;  // past tick 144: removed on channel 5
    CNewNote note;
    ASSERT_TRUE(LoadDance(note,
                          MakeChart(1, {Pkg(0, 5, late), Pkg(0, 8, {0, 0, 0, ln}),
                                        Pkg(1, 2, {n, n}), Pkg(1, 8, {n, 0, 0, 0})}),
                          room));
    const CNotePackage* kept = note.GetPackage(0, 5);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->events[150], 0u);
    EXPECT_EQ(kept->events[0], n);
    const CNotePackage* marker = note.GetPackage(0, 8);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->events[3], MakeNoteEvent(2));  // kind and bank bits stripped, kept on 8
    EXPECT_EQ(note.GetPackage(1, 2), nullptr);       // its channel-8 event at tick 144 is empty
    EXPECT_EQ(note.GetPackage(1, 8), nullptr);
    // The indexes follow the ticks across channels: the note at tick 0 on channel 5 comes first,
    // then the marker at tick 144 on channel 8.
    EXPECT_EQ(kept->noteIndex[0], 0);
    EXPECT_EQ(marker->noteIndex[3], 1);
    EXPECT_EQ(note.GetAssignedNotes(), 2);
}

TEST(ChartTest, LaneCopiesAndFirstSounds) {
    CNewNote note;
    ASSERT_TRUE(LoadDance(
        note,
        MakeChart(1, {Pkg(0, 3, {0, MakeNoteEvent(7), 0, 0}), Pkg(1, 3, {MakeNoteEvent(9), 0})}),
        {}));
    // Channel 3 is lane 1 here. The copy carries the lane number in its channel field, and it
    // keeps the event count of the original although its events are cleared.
    const CNotePackage* copy = note.GetLaneCopy(1, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->measure, 1);
    EXPECT_EQ(copy->channel, 1);
    EXPECT_EQ(copy->count, 2);
    EXPECT_EQ(copy->events[0], 0u);  // zeroed
    // The empty slot before it is passed over, and the later sound 9 in measure 1 does not replace
    // the 7. The value is the whole event word, not just the sample number.
    EXPECT_EQ(note.GetFirstLaneSound(1), MakeNoteEvent(7));
    // Lane 0 has no package in this chart, so there is nothing to copy.
    EXPECT_EQ(note.GetLaneCopy(0, 0), nullptr);
}
