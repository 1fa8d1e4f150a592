// The recorder: what each builder keeps and drops, the set-up's index checks, the saved file,
// and which recorded events playback makes due when.

#include "gamedata/room/ReplayRecorder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

#include "TestSupport.h"
#include "gamedata/player/PlayerInfo.h"

namespace {

std::array<uint8_t, REPLAY_GAME_INFO_BYTES> GameInfo(std::array<uint32_t, 6> date, uint8_t teamMode = 0,
                                                     uint8_t players = 1) {
    std::array<uint8_t, REPLAY_GAME_INFO_BYTES> block{};
    ReplayPutU32(block.data(), 0, REPLAY_GAME_INFO_BYTES);
    std::memcpy(block.data() + 4, "XXXXXXXX", 8);  // what a caller left there is replaced
    ReplayPutU32(block.data(), REPLAY_INFO_PLAYERS, players);
    block[REPLAY_INFO_TEAM_MODE] = teamMode;
    for (size_t i = 0; i < 6; ++i) {
        ReplayPutU32(block.data(), REPLAY_INFO_DATE + 4 * i, date[i]);
    }
    return block;
}

class ReplayRecorderTest : public ::testing::Test {
protected:
    ReplayRecorderTest() {
        recorder.SetClock([this] { return now; });
        recorder.Reset();
    }
    CReplayRecorder recorder;
    uint32_t        now = 100000;
};

TEST_F(ReplayRecorderTest, ResetAndGameInfoLayTheHeader) {
    const auto info = GameInfo({9, 3, 9, 7, 5, 0});
    recorder.SetGameInfo(info.data(), info.size());
    const ReplayHeader& h = recorder.GetHeader();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data() + 4), 5), std::string("ZUDI\0", 5));
    EXPECT_EQ(h[9], 'X') << "bytes past the marker are the block's";
    EXPECT_EQ(ReplayGetU32(h.data(), REPLAY_AT_ROUND_MUSIC + 16), 0xFFFFFFFFu);
    EXPECT_EQ(h[REPLAY_AT_COUPLES + 5], 255);
    EXPECT_EQ(recorder.GetCurrentRound(), 0);
}

// Out of range does nothing (a file is never written from a bad index), and a seat taken twice
// keeps one copy and one join entry.
TEST_F(ReplayRecorderTest, SetUpIndexesOutOfRangeChangeNothing) {
    const ReplayHeader before = recorder.GetHeader();
    recorder.SetRoundMusic(5, 77);
    recorder.SetRoundMusic(-1, 77);
    recorder.SetSeatPosition(6, 1, 2, 3);
    recorder.SetSeatPosition(-1, 1, 2, 3);
    recorder.SetCoupleSeat(6, 1);
    recorder.SetHeartPattern(6, 1);
    recorder.SetHeartPattern(-1, 1);
    EXPECT_EQ(recorder.GetHeader(), before);
    EXPECT_EQ(recorder.GetRoundCount(), 0);

    recorder.StartRecording();
    recorder.RecordStep({6, 1, 0, 1.0f, 0, 0, 0});
    recorder.RecordStep({0, 1, 0, 1.0f, 0, 0, 5});
    for (int round = 0; round < 5; ++round) {
        for (int seat = 0; seat < 6; ++seat) {
            EXPECT_TRUE(recorder.GetSteps(round, seat).empty());
        }
    }

    CPlayerInfo first, second;
    SetText(first.nickname, "first");
    SetText(second.nickname, "second");
    for (int i = 0; i < 7; ++i) {
        recorder.AddPlayer(i % 2 == 0 ? first : second, 3, nullptr);
    }
    recorder.AddPlayer(first, 6, nullptr);
    EXPECT_EQ(recorder.GetJoinCount(), 1);
    ASSERT_NE(recorder.GetPlayer(3), nullptr);
    EXPECT_EQ(TextOf(recorder.GetPlayer(3)->nickname), "first");
    EXPECT_EQ(ReplayGetU32(recorder.GetHeader().data(), REPLAY_AT_JOIN_ORDER), 3u);
    EXPECT_EQ(ReplayGetU32(recorder.GetHeader().data(), REPLAY_AT_JOIN_ORDER + 4), 0u);
}

// A server echoing without end during a song: the replay keeps the first steps of each seat and
// the first events up to the limits, and every other seat's list still takes its own.
TEST_F(ReplayRecorderTest, EchoesWithoutEndStopAtTheLimits) {
    recorder.StartRecording();
    for (size_t i = 0; i < REPLAY_STEP_LIMIT + 100; ++i) {
        recorder.RecordStep({0, static_cast<uint32_t>(i + 1), 0, 1.0f, 0, 0, 0});
    }
    recorder.RecordStep({1, 1, 0, 1.0f, 0, 0, 0});
    for (size_t i = 0; i < REPLAY_EVENT_LIMIT + 100; ++i) {
        recorder.RecordEvent(static_cast<uint32_t>(i), 0, 2);
    }
    ASSERT_EQ(recorder.GetSteps(0, 0).size(), REPLAY_STEP_LIMIT);
    EXPECT_EQ(recorder.GetSteps(0, 0).back().group, REPLAY_STEP_LIMIT) << "the first are kept";
    EXPECT_EQ(recorder.GetSteps(0, 1).size(), 1u);
    EXPECT_EQ(recorder.GetEvents().size(), REPLAY_EVENT_LIMIT);
    EXPECT_EQ(recorder.GetEventCount(), REPLAY_EVENT_LIMIT);
}

TEST_F(ReplayRecorderTest, BuildersKeepWhatTheirChecksAllow) {
    struct Call {
        const char* name;
        void (*record)(CReplayRecorder&);
        bool keptIdle, keptRecording, keptEnded;
    };
    const Call calls[] = {
        {"an event of seat 0", [](CReplayRecorder& r) { r.RecordEvent(1, 0, 2); }, false, true, false},
        {"an event of seat 200", [](CReplayRecorder& r) { r.RecordEvent(1, 200, 2); }, false, false, false},
        {"an event of seat 6", [](CReplayRecorder& r) { r.RecordEvent(1, 6, 2); }, false, false, false},
        {"an event of team entry 240", [](CReplayRecorder& r) { r.RecordEvent(1, 240, 2); }, false, true, false},
        {"an event of seat -1", [](CReplayRecorder& r) { r.RecordEvent(1, -1, 2); }, false, true, false},
        {"a seat event of seat 6", [](CReplayRecorder& r) { r.RecordSeatEvent(1, 6, 13, 1, 2); }, true, true, true},
        {"a seat event of seat 7", [](CReplayRecorder& r) { r.RecordSeatEvent(1, 7, 13, 1, 2); }, false, false, false},
        {"a seat value event of seat 6", [](CReplayRecorder& r) { r.RecordSeatValueEvent(1, 6, 8, 1, 0, 0, 0); }, false, false, false},
        {"a seat value event of seat 5", [](CReplayRecorder& r) { r.RecordSeatValueEvent(1, 5, 8, 1, 0, 0, 0); }, true, true, true},
        {"a motion event", [](CReplayRecorder& r) { r.RecordMotionEvent(1, 2, 22, 1, 2, 3); }, false, true, false},
        {"a group event", [](CReplayRecorder& r) { r.RecordGroupEvent(1, 2, 24, 1, 2, 3); }, false, true, false},
        {"a key event", [](CReplayRecorder& r) { r.RecordKeyEvent(1, 200, 25, 4); }, false, true, false},
        {"a beat event of seat 6", [](CReplayRecorder& r) { r.RecordBeatEvent35(1, 6); }, false, false, false},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        for (int phase = 0; phase < 3; ++phase) {
            CReplayRecorder r;
            r.Reset();
            if (phase >= 1) {
                r.StartRecording();
            }
            if (phase == 2) {
                r.RecordEvent(0, 255, REPLAY_EVENT_END);
                ASSERT_EQ(r.GetState(), REPLAY_ENDED);
            }
            const size_t before = r.GetEvents().size();
            c.record(r);
            const bool kept = phase == 0 ? c.keptIdle : phase == 1 ? c.keptRecording : c.keptEnded;
            EXPECT_EQ(r.GetEvents().size() - before, kept ? 1u : 0u) << "phase " << phase;
            EXPECT_EQ(r.GetEventCount(), r.GetEvents().size()) << "the header counts the list";
        }
    }
}

TEST_F(ReplayRecorderTest, BuildersFillTheirFields) {
    recorder.StartRecording();
    recorder.RecordSeatEvent(10, 1, 13, 4, 255);
    recorder.RecordSeatValueEvent(11, 2, 9, 3, 7, 8, 9);
    recorder.RecordMotionEvent(12, 3, 22, 2, 5, 8000, 1, 1, 1);
    recorder.RecordMotionEvent(13, 3, 23, 2, 5, 8000);
    recorder.RecordGroupEvent(14, 4, 24, 6, 250, 1600);
    recorder.RecordKeyEvent(15, 4, 26, 9);
    recorder.RecordBeatEvent29(16, 0, 1, 2, 3, 4, 5, 6, 7);
    const auto& e = recorder.GetEvents();
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0], (ReplayEvent{.seat = 1, .kind = 13, .time = 10, .p4 = -1, .b1 = 255, .b2 = 4, .b3 = 255}));
    EXPECT_EQ(e[1], (ReplayEvent{.seat = 2, .kind = 9, .time = 11, .p1 = 7, .p2 = 8, .p3 = 9, .p4 = -1, .b1 = 3, .b2 = 255}));
    EXPECT_EQ(e[2], (ReplayEvent{.seat = 3, .kind = 22, .time = 12, .p1 = 1, .p2 = 1, .p3 = 1, .p4 = 8000, .b1 = 2, .b2 = 5}));
    EXPECT_EQ(e[3], (ReplayEvent{.seat = 3, .kind = 23, .time = 13})) << "only kind 22 keeps b1, b2, p4";
    EXPECT_EQ(e[4], (ReplayEvent{.seat = 4, .kind = 24, .time = 14, .p1 = 250, .p2 = 1600, .p4 = 6}));
    EXPECT_EQ(e[5], (ReplayEvent{.seat = 0, .kind = 26, .time = 15, .b1 = 9})) << "no seat kept";
    EXPECT_EQ(e[6], (ReplayEvent{.seat = 0, .kind = 29, .time = 16, .p1 = 6, .p4 = 1, .b1 = 3, .b2 = 4, .b3 = 7, .p5 = 2, .p6 = 5}));
}

TEST_F(ReplayRecorderTest, TheTimeBaseIsTheFirstThatIsNotZero) {
    for (uint32_t time : {0u, 5000u, 7000u}) {
        recorder.SetTimeBase(time);
    }
    EXPECT_EQ(recorder.GetTimeBase(), 5000u);
}

// A recorder that never recorded still writes a whole file: its seat events, empty step lists
// and the player blocks; the name is the game's start, two digits each.
TEST_F(ReplayRecorderTest, SavingNamesTheFileByTheGameStartAndWritesWhatWasKept) {
    CTempDir   dir;
    const auto info = GameInfo({9, 3, 9, 7, 5, 0});
    recorder.SetGameInfo(info.data(), info.size());
    recorder.SetRoundMusic(0, 6001);
    CPlayerInfo player;
    SetText(player.nickname, "me");
    CAvatarInfo pet;
    pet.kind  = 3005;
    pet.stage = 2;
    recorder.AddPlayer(player, 0, &pet);
    recorder.RecordStep({0, 1, 0, 1.0f, 0, 0, 0});
    recorder.RecordEvent(100, 0, 2);
    recorder.RecordSeatEvent(100, 0, 13, 1, 2);
    recorder.RecordSeatValueEvent(100, 0, 8, 1, 2, 3, 4);

    const auto path = recorder.Save(dir.Path() / "record");
    EXPECT_EQ(path, dir.Path() / "record" / "090309070500.rec");
    const ReplayReadResult read = ReadReplayFile(path, REPLAY_TAGS_DANCE);
    ASSERT_TRUE(read.contents);
    EXPECT_EQ(read.fileDate, 90309);
    EXPECT_EQ(read.contents->roundCount, 1u);
    EXPECT_TRUE(read.contents->steps[0].empty());
    ASSERT_EQ(read.contents->events.size(), 2u);
    EXPECT_EQ(read.contents->events[0].kind, 13);
    EXPECT_EQ(read.contents->events[1].kind, 8);
    EXPECT_EQ(read.contents->petKind, 3005u);
    EXPECT_EQ(read.contents->petByte, 2);
    ASSERT_NE(read.contents->players[0], nullptr);
    EXPECT_EQ(TextOf(read.contents->players[0]->nickname), "me");
}

// The save goes through a whole temporary file: one that cannot be written leaves the replay
// already there as it was, and a second save of the same second replaces it whole.
TEST_F(ReplayRecorderTest, AFailedSaveLeavesTheReplayThereIntact) {
    CTempDir   dir;
    const auto info = GameInfo({9, 3, 9, 7, 5, 0});
    recorder.SetGameInfo(info.data(), info.size());
    recorder.AddPlayer(CPlayerInfo{}, 0, nullptr);
    const auto path = dir.Path() / "090309070500.rec";
    WriteWholeFile(path, "an older replay of the same second");

    // A file-size limit below the replay's size makes the write fail even for root.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit     small      = old;
    small.rlim_cur        = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failed = recorder.Save(dir.Path());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(ReadWholeFile(path), "an older replay of the same second");
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path(), path) << "no temporary file is left behind";
    }

    EXPECT_EQ(recorder.Save(dir.Path()), path);
    EXPECT_EQ(ReadWholeFile(path), recorder.Encode(nullptr, nullptr));
}

// --- playback ----------------------------------------------------------------------------------

struct DueCase {
    const char* name;
    int32_t     kind;
    uint32_t    time;
    uint32_t    dueAfter;  // ms of playback; UINT32_MAX never
};

TEST_F(ReplayRecorderTest, EventsFallDueByTheirTimeFromTheTimeBase) {
    const DueCase cases[] = {
        {"at the base: at once", 2, 1000, 0},
        {"before the base: at once", 4, 500, 0},
        {"a pose at the base", 5, 1000, UINT32_MAX},
        {"a rank at the base", 6, 1000, UINT32_MAX},
        {"an action at the base", 13, 1000, UINT32_MAX},
        {"camera reload at the base", 18, 1000, UINT32_MAX},
        {"an animation at the base", 19, 1000, UINT32_MAX},
        {"an animation at the base", 20, 1000, UINT32_MAX},
        {"an outfit at the base", 21, 1000, UINT32_MAX},
        {"a rank after the base", 6, 3000, 2000},
        {"a place after the base", 2, 1500, 500},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        CReplayRecorder r;
        uint32_t        clock = 50000;
        r.SetClock([&clock] { return clock; });
        r.Reset();
        r.SetTimeBase(1000);
        r.RecordSeatEvent(0, 0, 13, 0, 0);  // a list of more than one
        r.StartRecording();
        r.RecordEvent(c.time, 1, c.kind);
        r.StartPlayback();
        ReplayEvent out;
        for (const uint32_t at : {0u, 499u, 500u, 1999u, 2000u, 100000u}) {
            clock = 50000 + at;
            r.FireDueEvents();
            const bool due = r.GetEvents()[1].state >= 2;
            EXPECT_EQ(due, at >= c.dueAfter) << "after " << at << " ms";
        }
        EXPECT_EQ(r.PopDueEvent(&out), c.dueAfter != UINT32_MAX);
    }
}

// Tag-01 files and team modes other than 0, 4, 6, 9 count an event's raw time from the start.
TEST_F(ReplayRecorderTest, OldFilesAndOtherTeamModesCountRawTimes) {
    struct Case {
        const char* name;
        bool        fromFile;
        const char* tag;
        uint8_t     teamMode;
        uint32_t    dueAfter;
    };
    const Case cases[] = {
        {"tag 13, team mode 0", true, "REPLAY000013", 0, 2000},
        {"tag 01", true, "REPLAY000001", 0, 3000},
        {"tag 13, team mode 2", true, "REPLAY000013", 2, 3000},
        {"tag 13, team mode 6", true, "REPLAY000013", 6, 2000},
        {"recorded here, team mode 2", false, "", 2, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReplayRecorder r;
        uint32_t        clock = 7;
        r.SetClock([&clock] { return clock; });
        r.Reset();
        const auto info = GameInfo({}, c.teamMode);
        r.SetGameInfo(info.data(), info.size());
        r.SetTimeBase(1000);
        r.StartRecording();
        r.RecordEvent(3000, 0, 2);
        r.SetFromFile(c.fromFile);
        r.SetTag(c.tag);
        r.StartPlayback();
        for (const uint32_t at : {1999u, 2000u, 2999u, 3000u}) {
            clock = 7 + at;
            r.FireDueEvents();
            EXPECT_EQ(r.GetEvents()[0].state >= 2, at >= c.dueAfter) << at;
        }
    }
}

TEST_F(ReplayRecorderTest, PoppingTakesOneDueEventAndKeepsTheSeatsBooks) {
    recorder.StartRecording();
    recorder.RecordEvent(0, 1, REPLAY_EVENT_LEAVE);
    recorder.RecordEvent(0, 240, REPLAY_EVENT_PLACE);  // a team entry has no seat state
    recorder.RecordEvent(0, 2, REPLAY_EVENT_PLACE);
    recorder.RecordEvent(0, 3, REPLAY_EVENT_FINISH);
    recorder.RecordEvent(0, 255, REPLAY_EVENT_ROUND);
    ReplayEvent out;
    EXPECT_FALSE(recorder.PopDueEvent(&out)) << "not before playback";
    recorder.StartPlayback();
    recorder.RewindPlayback(true);
    recorder.FireDueEvents();
    size_t taken = 0;
    while (recorder.PopDueEvent(&out)) {
        EXPECT_EQ(out.state, 3);
        ++taken;
    }
    EXPECT_EQ(taken, 5u);
    EXPECT_EQ(recorder.GetSeatPlayState(1), 2);
    EXPECT_EQ(recorder.GetSeatPlayState(2), 3);
    EXPECT_EQ(recorder.GetSeatPlayState(3), 4);
    EXPECT_EQ(recorder.GetSeatPlayState(0), 1);
    EXPECT_EQ(recorder.GetCurrentRound(), 1);
    recorder.ConsumeSeatEvents(2);
    EXPECT_EQ(recorder.GetEvents()[2].state, 4);
    EXPECT_EQ(recorder.GetEvents()[1].state, 3);
}

// Beat-battle playback: key events run by the mark before playback too; the display's kinds
// by the music time; the rest by the time base.
TEST_F(ReplayRecorderTest, BeatBattleEventsFallDueByMarkMusicTimeOrTimeBase) {
    struct Case {
        const char* name;
        int32_t     kind;
        bool        playing;
        uint32_t    sinceMark, musicTime, sinceStart;
        bool        due;
    };
    const Case cases[] = {
        {"key 25 before playback, time passed", 25, false, 3000, 0, 0, true},
        {"key 26 before playback, too early", 26, false, 2999, 0, 0, false},
        {"kind 28 before playback", 28, false, 9000, 9000, 0, false},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int32_t kind : {28, 30, 31, 32, 34}) {
        all.push_back({"by music time, reached", kind, true, 0, 3000, 0, true});
        all.push_back({"by music time, not yet", kind, true, 9000, 2999, 9000, false});
    }
    all.push_back({"kind 29 after the base", 29, true, 0, 9000, 1999, false});
    all.push_back({"kind 29 after the base, passed", 29, true, 0, 0, 2000, true});
    for (const Case& c : all) {
        SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(c.kind));
        CReplayRecorder r;
        uint32_t        clock = 10000;
        r.SetClock([&clock] { return clock; });
        r.Reset();
        r.SetTimeBase(1000);
        r.StartRecording();
        if (c.kind == 25 || c.kind == 26) {
            r.RecordKeyEvent(3000, 0, c.kind, 1);
        } else {
            r.RecordEvent(3000, 0, c.kind);
        }
        const uint32_t start = clock;
        if (c.playing) {
            r.StartPlayback();
        }
        clock               = start + (c.playing ? c.sinceStart : c.sinceMark);
        const uint32_t mark = clock - c.sinceMark;
        r.FireDueEventsKX(mark, c.musicTime);
        EXPECT_EQ(r.GetEvents()[0].state == 2, c.due);
        ReplayEvent out;
        EXPECT_EQ(r.PopDueEventKX(&out), c.due);
    }
    CReplayRecorder empty;
    ReplayEvent     out;
    EXPECT_FALSE(empty.PopDueEventKX(&out));
}

}  // namespace
