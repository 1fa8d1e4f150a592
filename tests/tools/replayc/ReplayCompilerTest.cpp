// The replay compiler: the sample replays the build writes read back as their texts say, an
// older tag comes out in its own layout, and a text it cannot take says which line.

#include "ReplayCompiler.h"

#include <gtest/gtest.h>

#include <string>

#include "TestPaths.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"

namespace {

TEST(ReplayCompiler, TheSampleDanceReadsBackAsItsTextSays) {
    const auto read = ReadReplayFile(TestBuildPath("sample/replays/090309070500.rec"),
                                     REPLAY_TAGS_DANCE);
    // Everything below refers into this result, so the test stops here when the file is missing or
    // unreadable instead of following an empty result.
    ASSERT_TRUE(read.contents);
    const ReplayContents& c = *read.contents;
    EXPECT_EQ(read.tag, 13);
    // The name is worked out from the header alone, so the header has to carry the same digits as
    // the path opened above.
    EXPECT_EQ(ReplayFileName(c.header), "090309070500.rec") << "named for the game it holds";
    EXPECT_EQ(ReplayPlayKind(c.header), 0);
    // The room name is read as a C string from byte 44, so it ends at its first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.header.data() + 44)), "Sample room");
    // Twelve bytes on is three 4-byte floats past the first position value.
    EXPECT_EQ(ReplayGetFloat(c.header.data(), REPLAY_AT_POSITIONS + 12), 20.0f);
    EXPECT_EQ(c.steps[0].size(), 3u);
    EXPECT_EQ(c.steps[1].size(), 3u);
    EXPECT_EQ(c.steps[1][2].param2, 960);
    ASSERT_EQ(c.events.size(), 6u);
    // An event's p1 is an integer that can carry a float's bit pattern, so it is turned back into
    // a float before comparing; -20 must survive unchanged.
    EXPECT_EQ(ReplayBitsFloat(c.events[0].p1), -20.0f);
    EXPECT_EQ(c.events[3].p4, 8000);
    EXPECT_EQ(c.events[3].b2, 8);
    ASSERT_NE(c.players[1], nullptr);
    EXPECT_EQ(TextOf(c.players[1]->nickname), "Tomo");
    EXPECT_EQ(c.players[0]->trailItemCode, 100922);
    EXPECT_EQ(c.players[1]->state4, 1);
}

TEST(ReplayCompiler, TheSampleBeatBattleCarriesItsMoveRecords) {
    // The same file is read twice, first for its header alone and then in full, so the header-only
    // reader is checked on a file with snapshots and move records behind the header.
    const ReplayHeaderResult header = ReadReplayHeader(
        TestBuildPath("sample/replays/130425203000.rec"), REPLAY_TAGS_BEAT_BATTLE);
    ASSERT_EQ(header.status, ReplayReadStatus::Read);
    EXPECT_EQ(ReplayPlayKind(header.header), 1);
    const auto read = ReadReplayFile(TestBuildPath("sample/replays/130425203000.rec"),
                                     REPLAY_TAGS_BEAT_BATTLE);
    ASSERT_TRUE(read.contents);
    // The size is asserted first because the checks below index into the first snapshot list.
    ASSERT_EQ(read.contents->snapshots.size(), 2u);
    EXPECT_EQ(read.contents->snapshots[0].size(), 2u);
    EXPECT_EQ(read.contents->snapshots[0][1][135], 1);
    EXPECT_EQ(read.contents->moveRecords.size(), 2u);
    ASSERT_NE(read.contents->players[0]->GetCarriedPet(), nullptr);
    EXPECT_EQ(TextOf(read.contents->players[0]->GetCarriedPet()->name), "Puff");
}

// Compiles one text for two neighbouring dates and compares the sizes, so the date alone accounts
// for the difference.
TEST(ReplayCompiler, AnOlderTagIsWrittenInTheLayoutOfItsDate) {
    const std::string text = "tag 7\ninfo players 1\nrounds 1\nplayer 0 Old 1 3\n"
                             "playerpet 0 3001 Pip 1\nevent 0 2 100\n";
    std::string older, newer, error;
    // Dates are year, month and day as one number. The leading zero of 081218 is left off because
    // C++ would take it as the start of an octal number.
    for (const int32_t date : {81218, 81219}) {
        SCOPED_TRACE(date);
        const auto bytes = CompileReplay(text, date, &error);
        ASSERT_TRUE(bytes) << error;
        // The tag is padded to six digits after REPLAY, 12 characters in all.
        EXPECT_EQ(bytes->substr(0, 12), "REPLAY000007");
        // Both files begin with the same tag, so the reader must be given the date the bytes were
        // compiled for to pick the layout.
        const auto read = ReadReplayBytes(*bytes, date, REPLAY_TAGS_DANCE);
        ASSERT_TRUE(read.contents);
        EXPECT_EQ(TextOf(read.contents->players[0]->nickname), "Old");
        EXPECT_EQ(read.contents->events.size(), 1u);
        (date < 81219 ? older : newer) = *bytes;
    }
    // From 19 December 2008: the 376-byte header and a thirteenth pet item code.
    EXPECT_EQ(newer.size() - older.size(), REPLAY_HEADER_BYTES - REPLAY_OLD_HEADER_BYTES + 4);
}

TEST(ReplayCompiler, ATextItCannotTakeNamesTheLine) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"tag 14\n", "line 1: tag 14 is not 1..13"},
        {"# fine\nplayer 6 X 0 1\n", "line 2: seat 6 is not 0..5"},
        {"rounds x\n", "line 1: a value of \"rounds x\" is not a number"},
        {"dance 1\n", "line 1: cannot read \"dance 1\""},
        {"step 0 1 0\n", "line 1: \"step\" needs 7 values"},
        {"info colour 3\n", "line 1: unknown info field \"colour\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(CompileReplay(c.text, 130425, &error));
        EXPECT_EQ(error, c.says);
    }
}

}  // namespace
