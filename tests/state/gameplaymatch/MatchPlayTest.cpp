// The match play states headless: the rules of their construction, the five rounds asked for and
// loaded, the start, the count-in on the server's clock, the songs' ends and round changes, the
// judgements through the dance play's rules, and short or untimely messages changing nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AvatarTestSupport.h"
#include "DanceWriter.h"
#include "ExpectAt.h"
#include "MatchWire.h"
#include "MsgWriter.h"
#include "SentMessage.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "note/NewNote.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_End.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"

namespace {

// `count` groups of two beats each, one second a group.
const CDanceSequence& TwoBeatGroups(uint32_t count) {
    static std::map<uint32_t, CDanceSequence> sequences;
    CDanceSequence&                           sequence = sequences[count];
    if (sequence.GetGroupCount() == count) {
        return sequence;
    }
    PasRecord record;
    record.headerValue = 4;  // beats a measure
    for (uint32_t g = 0; g < count; ++g) {
        PasStepRecord step;
        step.motion   = "step.mot";
        step.duration = 1.0f;
        record.groups.push_back({0, 2, {step}});
    }
    const std::string bytes = EncodePas(record);
    EXPECT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "test"));
    return sequence;
}

template <typename... T>
CMsg Message(uint16_t id, T... fields) {
    MsgWriter msg(id);
    (msg.put(fields), ...);
    return msg.Get();
}

CMsg SongData(uint32_t id, uint8_t level, int32_t error = 0) {
    return MatchSongData(id, level, error, 7);
}

CMsg Ready(uint8_t secondRound = 255) {
    MsgWriter msg(MSG_MATCH_READY);
    for (uint8_t i = 0; i < MATCH_TIMED_EVENTS; ++i) {
        msg.u8(i == 1 ? secondRound : 255);
        msg.u32(100u * i);
        msg.u8(i);
    }
    return msg.Get();
}

class MatchPlayTest : public ::testing::Test {
protected:
    MatchPlayTest() { Make(MatchPlayRoom{}); }

    void Make(MatchPlayRoom room, bool stage = false) {
        state = std::make_unique<CStateGameplayMatch>(room, stage);
        MatchServices svc;
        svc.now       = [this] { return clock; };
        svc.serverNow = [this] { return serverClock; };
        svc.send      = [this](CMsg& msg, int32_t flag) {
            sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        svc.loadRound = [this](uint8_t               round,
                               const MatchRoundData& data) -> std::optional<MatchRoundSong> {
            loadedRounds.push_back(round);
            if (data.songId == kUnknownSong) {
                return std::nullopt;
            }
            MatchRoundSong song;
            song.name         = "song" + std::to_string(data.songId);
            song.levels       = {1, 2, 3};
            song.notes        = {199, 400, 1200};
            song.seconds      = {61, 62, 63};
            song.chartSeconds = chartSeconds;
            song.measures     = 2;
            song.sequence     = &TwoBeatGroups(groups);
            return song;
        };
        svc.setup      = [this] { ++setups; };
        svc.startChart = [this](uint8_t round, int32_t) { startedCharts.push_back(round); };
        svc.stepChart  = [this](uint8_t, bool) { return chartDone; };
        svc.stopChart  = [](uint8_t) { return 0; };
        svc.chartCombo = [this](uint8_t) { return noteCombo; };
        svc.setLabel   = [this](const char* name, const std::string& text) { labels[name] = text; };
        svc.bannerUp   = [this] { ++bannersUp; };
        svc.bannerOut  = [this] { ++bannersOut; };
        svc.fadeOut    = [this](uint32_t ms) { fades.push_back(ms); };
        svc.fadedOut   = [this] { return dark; };
        svc.request    = [this](int32_t next) { requests.push_back(next); };
        svc.playVoice  = [this](const char* path) { voices.emplace_back(path); };
        state->SetServices(std::move(svc));
        sent.clear();
    }

    void Receive(CMsg msg) {
        msg.Clear();
        state->OnMessage(msg);
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const Sent& s : sent) {
            ids.push_back(s.id);
        }
        return ids;
    }
    // Phase 1 to the count-in of round 0: five songs, the start, the round's start moment.
    void LoadAndStart(uint32_t startAt = 1000) {
        state->MainStep();
        for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
            Receive(SongData(10 + r, 1));
        }
        state->MainStep();
        Receive(Ready());
        Receive(Message(MSG_PLAY_START, startAt));
    }
    // A dancer for the local seat, so the rules have someone to judge.
    CDancer* SeatOwnDancer() {
        auto dancer     = std::make_unique<CDancer>(0, nullptr);
        dancer->lifeMax = 1000;
        dancer->life    = 500;
        return state->GetSession().Seat(state->GetRoom().ownSeat, std::move(dancer));
    }

    static constexpr uint32_t            kUnknownSong = 999;
    std::unique_ptr<CStateGameplayMatch> state;
    std::vector<Sent>                    sent;
    std::vector<uint8_t>                 loadedRounds, startedCharts;
    std::map<std::string, std::string>   labels;
    int                                  setups = 0, bannersUp = 0, bannersOut = 0;
    bool                                 chartDone = false;
    bool                                 dark      = false;
    std::vector<uint32_t>                fades;
    std::vector<int32_t>                 requests;
    std::vector<std::string>             voices;
    int32_t                              noteCombo = 0;
    int32_t  chartSeconds = 8;  // two measures of four beats: a second a beat
    uint32_t groups       = 6;
    uint32_t clock = 5000, serverClock = 0;
};

TEST(MatchPlayRules, LoadingPictureKeyModeAndFolders) {
    for (const uint32_t draw : {0u, 1u << 17, 15u << 17, 16u << 17, 0xFFFFFFFFu, 0x12345678u}) {
        const uint32_t n = MatchLoadingPicture(draw);
        EXPECT_GE(n, 2u) << draw;
        EXPECT_LE(n, 17u) << draw;
    }
    EXPECT_EQ(MatchLoadingPicture(15u << 17), 17u);
    EXPECT_EQ(MatchLoadingPicture(16u << 17), 2u);

    struct KeyCase {
        uint8_t keyMode, direction, expected;
    };
    for (const KeyCase& c : {KeyCase{5, 0, 0}, KeyCase{6, 2, 0}, KeyCase{5, 3, 5}, KeyCase{2, 0, 2},
                             KeyCase{3, 1, 3}, KeyCase{4, 2, 4}, KeyCase{1, 1, 0}}) {
        EXPECT_EQ(MatchKeyMode(c.keyMode, c.direction), c.expected)
            << int(c.keyMode) << "/" << int(c.direction);
    }

    MatchPlayRoom room;
    const auto    fromRoom = MatchPlayFolders(room, false, 6);
    EXPECT_EQ(std::count(fromRoom.begin(), fromRoom.end(), "arrow\\"), 0);
    EXPECT_EQ(fromRoom.front(), "gameplay\\PlayNormal\\");
    const auto fromMatchRoom = MatchPlayFolders(room, false, 7);
    EXPECT_EQ(std::count(fromMatchRoom.begin(), fromMatchRoom.end(), "arrow\\"), 1);
    room.teamMode = 5;
    room.showTime = 1;
    EXPECT_EQ(MatchPlayFolders(room, false, 7).front(), "gameplay\\PlayItem\\");
    room.teamMode = 0;
    EXPECT_EQ(MatchPlayFolders(room, false, 7).front(), "gameplay\\PlayShowTime\\");
    const auto stage = MatchPlayFolders(room, true, 8);
    EXPECT_EQ(stage.front(), "gameplay\\PlayMatchStage\\");
    EXPECT_EQ(std::count(stage.begin(), stage.end(), "MatchStatisStage\\"), 1);
}

// A round's board stands where the screen put the note field: the stage keeps a centred pad.
TEST(MatchPlayRules, TheBoardsNoteFieldStandsWhereTheScreenPutIt) {
    MatchPlayRoom room;
    room.teamMode = 5;
    room.keyMode  = 2;
    for (const uint8_t pad : {uint8_t(0), uint8_t(1)}) {
        const SNoteRoomInputs inputs = MatchNoteInputs(room, 1, pad, 4);
        EXPECT_EQ(inputs.padPosition, pad);
        EXPECT_EQ(inputs.noteDirection, 1);
        EXPECT_EQ(inputs.keyMode, 2);
        EXPECT_EQ(inputs.teamMode, 5);
        EXPECT_EQ(inputs.itemNoteCount, 4);
    }
}

TEST(MatchPlayRules, EnergyLevelsSongIdsAndStartMoments) {
    struct EnergyCase {
        int32_t                notes;
        std::array<int32_t, 3> levels;
    };
    for (const EnergyCase& c :
         {EnergyCase{0, {60, 92, 160}}, EnergyCase{199, {60, 92, 160}},
          EnergyCase{200, {120, 184, 320}}, EnergyCase{999, {300, 460, 800}},
          EnergyCase{1199, {360, 552, 960}}, EnergyCase{1200, {420, 644, 1120}},
          EnergyCase{90000, {420, 644, 1120}}, EnergyCase{-5, {60, 92, 160}}}) {
        EXPECT_EQ(MatchEnergyLevels(c.notes), c.levels) << c.notes;
    }
    EXPECT_EQ(MatchSongId(0x01000005u), 6u);
    EXPECT_EQ(MatchSongId(0x01000000u), 1u);
    EXPECT_EQ(MatchSongId(0x02000005u), 0x02000005u);
    EXPECT_EQ(MatchSongId(42u), 42u);

    EXPECT_TRUE(MatchTimeReached(1001, 1000));
    EXPECT_FALSE(MatchTimeReached(999, 1000));
    EXPECT_TRUE(MatchTimeReached(0x10, 0xFFFFFFF0u));   // just past the wrap
    EXPECT_FALSE(MatchTimeReached(0xFFFFFFE0u, 0x10));  // still before, across it
}

TEST_F(MatchPlayTest, TheMatchWalksItsPhasesFromLoadingToPlaying) {
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_LOADING);
    EXPECT_TRUE(state->IsBusy());
    state->MainStep();
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_SONGS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_MATCH_SONG_ASK);
    EXPECT_EQ(sent[0].body, std::vector<uint8_t>{0});
    EXPECT_EQ(sent[0].flag, 1);

    for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
        Receive(SongData(10 + r, uint8_t(r % 3)));
    }
    // Each answer asks for the next round, the fifth for none.
    ASSERT_EQ(sent.size(), 5u);
    for (uint8_t r = 1; r < MATCH_ROUNDS; ++r) {
        EXPECT_EQ(sent[r].id, MSG_MATCH_SONG_ASK);
        EXPECT_EQ(sent[r].body, std::vector<uint8_t>{r});
    }
    EXPECT_EQ(labels["musicname"], "song10");
    EXPECT_EQ(labels["musictime"], "1 : 01    -- : --");  // the room's difficulty, 0
    state->MainStep();
    EXPECT_EQ(sent.back().id, MSG_MATCH_SONGS_LOADED);
    EXPECT_EQ(state->GetRoundsLoaded(), 0);
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_SONGS);

    Receive(Ready());
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_READY);
    EXPECT_EQ(sent.back().id, MSG_PLAY_READY);
    EXPECT_EQ(sent.back().flag, 0);
    EXPECT_EQ(setups, 1);

    serverClock = 0xFFFFFFF0u;
    Receive(Message(MSG_PLAY_START, uint32_t(0x00000010)));
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_COUNT_IN);
    state->MainStep();
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_COUNT_IN);  // 0x20 ms to go, across the wrap
    serverClock = 0x11;
    state->MainStep();
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_STARTED);
    EXPECT_EQ(startedCharts, std::vector<uint8_t>{0});
    EXPECT_EQ(state->GetMsPerBeat(), 1000);

    state->MainStep();
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_STARTED);  // the music has not begun
    state->OnSongStart();
    state->MainStep();
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_PLAYING);
}

TEST_F(MatchPlayTest, RoundsKeepTheirSongsLevelsAndChartsByDevice) {
    state->MainStep();
    Receive(SongData(0x01000005u, 2));
    EXPECT_EQ(state->GetSongId(0), 6u);
    EXPECT_EQ(state->GetRoundData(0).difficulty, 2);
    EXPECT_TRUE(state->HasChart(0));
    EXPECT_EQ(state->GetEnergyLevels(0), (std::array<int32_t, 3>{420, 644, 1120}));

    MatchPlayRoom room;
    room.inputDevice = 2;
    Make(room);
    state->MainStep();
    Receive(SongData(5, 0));
    EXPECT_FALSE(state->HasChart(0));
    EXPECT_EQ(state->GetEnergyLevels(0), (std::array<int32_t, 3>{60, 92, 160}));
}

TEST_F(MatchPlayTest, ExtraOrUntimelySongDataAndStartsChangeNothing) {
    // A start before the setup has no dancers to count in.
    Receive(Message(MSG_PLAY_START, uint32_t(1)));
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_LOADING);

    state->MainStep();
    Receive(Message(MSG_PLAY_START, uint32_t(1)));
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_SONGS);
    for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
        Receive(SongData(10 + r, 1));
    }
    const size_t before = sent.size();
    Receive(SongData(77, 0));  // a sixth, before the frame has counted the five
    EXPECT_EQ(sent.size(), before);
    for (uint8_t r = 0; r < MATCH_ROUNDS; ++r) {
        EXPECT_EQ(state->GetSongId(r), 10u + r);
    }
    state->MainStep();
    Receive(Ready());
    Receive(Message(MSG_PLAY_START, uint32_t(1000)));
    // A second start is the first one's echo.
    Receive(Ready(3));
    EXPECT_EQ(state->GetTimedEvents().size(), 1u);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_COUNT_IN);
}

TEST_F(MatchPlayTest, TimedEventsKeepTheFirstAndThoseWithARound) {
    state->MainStep();
    for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
        Receive(SongData(10 + r, 1));
    }
    state->MainStep();
    Receive(Ready(2));
    ASSERT_EQ(state->GetTimedEvents().size(), 2u);
    EXPECT_EQ(state->GetTimedEvents()[1].round, 2);
    EXPECT_EQ(state->GetTimedEvents()[1].time, 100u);
}

TEST_F(MatchPlayTest, ShortAndBadMessagesAreIgnored) {
    state->MainStep();
    CMsg shortData = Message(MSG_MATCH_SONG_DATA, int32_t(0), uint32_t(5));
    Receive(shortData);
    EXPECT_EQ(state->GetRoundsLoaded(), 0);

    MatchPlayRoom items;
    items.teamMode = 5;
    Make(items);
    state->MainStep();
    MsgWriter overrun(SongData(5, 0));
    overrun.u8(4);  // four columns
    overrun.u8(3);  // three rows, but six bytes follow
    overrun.bytes(std::vector<uint8_t>(6, 1));
    Receive(overrun.Get());
    EXPECT_EQ(state->GetRoundsLoaded(), 0);
    MsgWriter table(SongData(5, 0));
    table.u8(2);
    table.u8(3);
    table.bytes(std::vector<uint8_t>(6, 1));
    Receive(table.Get());
    EXPECT_EQ(state->GetRoundsLoaded(), 1);
    EXPECT_EQ(state->GetRoundData(0).items.size(), 6u);

    MsgWriter shortReady(MSG_MATCH_READY);
    shortReady.u8(0);
    Receive(shortReady.Get());
    EXPECT_TRUE(state->GetTimedEvents().empty());

    Receive(MsgWriter(MSG_MATCH_SPECIAL_NOTES_ACK).bytes(std::vector<uint8_t>(599, 9)).Get());
    EXPECT_EQ(state->GetSpecialNotes()[4][59], 0);
    Receive(MsgWriter(MSG_MATCH_SPECIAL_NOTES_ACK).bytes(std::vector<uint8_t>(600, 1)).Get());
    EXPECT_EQ(state->GetSpecialNotes()[4][59], 0x0101);
}

TEST_F(MatchPlayTest, AnErrorIsFatalAndAnUnknownSongIsALoadingError) {
    state->MainStep();
    EXPECT_THROW(Receive(SongData(5, 0, -1)), CMrvException);

    Make(MatchPlayRoom{});
    state->MainStep();
    try {
        Receive(SongData(kUnknownSong, 0));
        ADD_FAILURE() << "an unknown song loaded";
    } catch (const CMrvException& e) {
        EXPECT_NE(std::string(e.what()).find("999"), std::string::npos) << e.what();
    }
    EXPECT_EQ(state->GetRoundsLoaded(), 0);
}

TEST_F(MatchPlayTest, KeyModeTwoReportsItsNoteSettingsBeforeTheLoadedReport) {
    MatchPlayRoom room;
    room.keyMode = 2;
    Make(room);
    state->MainStep();
    for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
        Receive(SongData(10 + r, 1));
    }
    sent.clear();
    state->MainStep();
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_MATCH_SPECIAL_NOTES, MSG_MATCH_SONGS_LOADED}));
    EXPECT_EQ(sent[0].body.size(), MATCH_ROUNDS * MATCH_SPECIAL_NOTES * 2);
    EXPECT_EQ(sent[0].flag, 1);
}

TEST_F(MatchPlayTest, SongsEndWithOneReportAndTheLastWithNone) {
    LoadAndStart();
    serverClock = 2000;
    for (uint8_t round = 0; round < MATCH_ROUNDS; ++round) {
        state->MainStep();
        state->OnSongStart();
        state->MainStep();
        ASSERT_EQ(state->GetPhase(), MATCH_PHASE_PLAYING) << int(round);
        chartDone = true;
        sent.clear();
        state->MainStep();
        state->MainStep();
        const std::vector<uint16_t> ids = SentIds();
        const auto reports              = std::count(ids.begin(), ids.end(), MSG_PLAY_ROUND_DONE);
        EXPECT_EQ(reports, round < 4 ? 1 : 0) << int(round);
        chartDone = false;
        Receive(Message(MSG_PLAY_NEXT_ROUND, uint32_t(1500)));
        EXPECT_EQ(state->GetCurRound(), std::min<uint8_t>(round + 1, 4));
    }
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_OVER);
    EXPECT_EQ(labels["musicname"], "song14");
    EXPECT_EQ(labels["musictime"], "1 : 02    -- : --");  // the round's own difficulty
    // Over, the clock shows the time left in both places.
    state->MainStep();
    EXPECT_EQ(labels["musictime"], "0 : 00    0 : 00");
}

TEST_F(MatchPlayTest, TheBannerSlidesOutOnlyPastFourSeconds) {
    LoadAndStart();
    state->MainStep();
    EXPECT_EQ(bannersUp, 1);
    clock += MATCH_BANNER_MS;
    state->MainStep();
    EXPECT_EQ(bannersOut, 0);
    ++clock;
    state->MainStep();
    EXPECT_EQ(bannersOut, 1);
}

TEST_F(MatchPlayTest, DanceGroupsReportAndASongWithoutLengthHasNone) {
    CDancer* const own = SeatOwnDancer();
    LoadAndStart();
    serverClock = 2000;
    state->MainStep();
    state->OnSongStart();
    state->MainStep();
    sent.clear();
    clock += 1999;  // two beats of a second
    state->MainStep();
    EXPECT_TRUE(sent.empty());
    ++clock;
    state->MainStep();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAY_REPORT});
    uint32_t group = 99;
    std::memcpy(&group, sent[0].body.data(), 4);
    EXPECT_EQ(group, 0u);
    EXPECT_EQ(own->life, 500);

    chartSeconds = 0;
    Make(MatchPlayRoom{});
    SeatOwnDancer();
    LoadAndStart();
    state->MainStep();
    state->OnSongStart();
    state->MainStep();
    sent.clear();
    clock += 100000;
    state->MainStep();
    EXPECT_EQ(state->GetMsPerBeat(), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(MatchPlayTest, JudgementsFollowTheRoomsDifficultyAndTeamMode) {
    struct Case {
        uint8_t                teamMode;
        std::array<int32_t, 4> deltas;  // PERFECT, COOL, GOOD, MISS
    };
    for (const Case& c :
         {Case{0, {4, 2, -7, -40}}, Case{5, {4, 2, -7, -40}}, Case{3, {0, 0, 0, 0}}}) {
        MatchPlayRoom room;
        room.difficulty = 1;
        room.teamMode   = c.teamMode;
        Make(room);
        CDancer* const own = SeatOwnDancer();
        state->MainStep();
        MsgWriter data(SongData(10, 1));
        if (c.teamMode == 5) {
            data.u16(0);  // an empty item table
        }
        Receive(data.Get());
        ASSERT_EQ(state->GetRoundsLoaded(), 1);
        const uint8_t grades[4] = {4, 3, 2, 1};
        for (size_t i = 0; i < 4; ++i) {
            own->life     = 500;
            uint8_t grade = grades[i];
            state->OnJudgement(&grade);
            EXPECT_EQ(own->life, 500 + c.deltas[i]) << int(c.teamMode) << "/" << i;
        }
    }
}

// The hundred-combo streaks go by the note engine's combo, which the frame copies while a song
// plays: 100 sends level 0, 500 and past it level 4; a GOOD sends none.
// The life falling below 100 warns with the voice, not again within thirty seconds.
TEST_F(MatchPlayTest, TheLifeWarningSpeaksOnceInThirtySeconds) {
    CDancer* const own = SeatOwnDancer();
    LoadAndStart();
    clock     = 100000;
    own->life = 120;
    uint8_t miss = 0;
    state->OnJudgement(&miss);
    EXPECT_EQ(voices, std::vector<std::string>{"SE\\VOICE_0012.wav"});
    own->life = 120;
    clock += 29000;
    state->OnJudgement(&miss);
    EXPECT_EQ(voices.size(), 1u);
    own->life = 120;
    clock += 2000;
    state->OnJudgement(&miss);
    EXPECT_EQ(voices.size(), 2u);
}

TEST_F(MatchPlayTest, StreaksFollowTheEnginesCombo) {
    SeatOwnDancer();
    LoadAndStart();
    serverClock = 2000;
    state->MainStep();
    struct Case {
        int32_t              combo;
        uint8_t              grade;
        std::vector<uint8_t> body;  // of 4035, empty for none
    };
    for (const Case& c : {Case{99, 4, {0, 0}}, Case{499, 3, {4, 0}}, Case{999, 4, {4, 0}},
                          Case{99, 2, {}}, Case{49, 4, {}}}) {
        noteCombo = c.combo;
        state->MainStep();
        sent.clear();
        uint8_t grade = c.grade;
        state->OnJudgement(&grade);
        std::vector<uint8_t> streak;
        for (const Sent& s : sent) {
            if (s.id == MSG_PLAY_COMBO_RANK) {
                streak = s.body;
                EXPECT_EQ(s.flag, 0);
            }
        }
        EXPECT_EQ(streak, c.body) << c.combo << "/" << int(c.grade);
    }
}

// A match begun alone is over once its dancer is down: the closing report carries the group
// count, the chart stops, and the song's end reports no round but ends the match; a next
// round's start that was already on its way counts no round in under the results.
TEST_F(MatchPlayTest, GameOverEndsAMatchBegunAlone) {
    CDancer* const own = SeatOwnDancer();
    LoadAndStart();
    serverClock = 2000;
    state->MainStep();
    state->OnSongStart();
    state->MainStep();
    own->life = DANCER_LIFE_FLOOR;
    sent.clear();
    state->MainStep();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAY_REPORT});
    uint32_t groupField = 0;
    int32_t  life       = 0;
    std::memcpy(&groupField, sent[0].body.data(), 4);
    std::memcpy(&life, sent[0].body.data() + 20, 4);
    EXPECT_EQ(groupField, groups);
    EXPECT_EQ(life, DANCER_LIFE_FLOOR);
    EXPECT_TRUE(state->IsMatchOver());
    chartDone = true;
    sent.clear();
    state->MainStep();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_OVER);
    Receive(Message(MSG_PLAY_NEXT_ROUND, uint32_t(1500)));
    EXPECT_EQ(state->GetCurRound(), 0);
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_OVER);
}

TEST_F(MatchPlayTest, EchoesOfTheOwnSeatKeepTheOwnLife) {
    CDancer* const own   = SeatOwnDancer();
    auto           other = std::make_unique<CDancer>(0, nullptr);
    CDancer* const them  = state->GetSession().Seat(1, std::move(other));
    LoadAndStart();
    Receive(Message(MSG_PLAY_ECHO, uint8_t(0), uint32_t(0), 1.0f, uint32_t(300), int32_t(-20),
                    uint16_t(1), uint16_t(0), uint16_t(0), uint16_t(0)));
    EXPECT_EQ(own->life, 500);
    EXPECT_EQ(own->score, 300u);
    Receive(Message(MSG_PLAY_ECHO, uint8_t(1), uint32_t(0), 1.0f, uint32_t(200), int32_t(-20),
                    uint16_t(1), uint16_t(0), uint16_t(0), uint16_t(0)));
    EXPECT_EQ(them->life, -20);
    EXPECT_EQ(them->score, 200u);
    // Seats past the play seats touch nobody.
    Receive(Message(MSG_PLAY_ECHO, uint8_t(9), uint32_t(0), 1.0f, uint32_t(1), int32_t(1),
                    uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0)));
    EXPECT_EQ(them->life, -20);
}

// Another seat's echo that comes late, after its group has begun and gone, starts the group
// the seat reached from its beginning; one for a group yet to come waits in the queue.
TEST_F(MatchPlayTest, ALateEchoRestartsTheSeatsGroup) {
    SeatOwnDancer();
    CDancer* const them = state->GetSession().Seat(1, std::make_unique<CDancer>(1, nullptr));
    LoadAndStart();
    serverClock = 2000;
    state->MainStep();
    state->OnSongStart();
    state->MainStep();
    CPlaySession& session = state->GetSession();
    while (session.groupIndex < 4) {
        clock += 2000;
        state->MainStep();
    }
    ASSERT_NE(session.sequence, nullptr);
    them->danceGroup = nullptr;
    Receive(Message(MSG_PLAY_ECHO, uint8_t(1), uint32_t(1), 1.5f, uint32_t(10), int32_t(400),
                    uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0)));
    EXPECT_EQ(them->danceGroup, session.sequence->GetGroup(1));
    EXPECT_EQ(session.danceStates[1], PLAY_DANCE_STARTED);
    them->danceGroup = nullptr;
    Receive(Message(MSG_PLAY_ECHO, uint8_t(1), uint32_t(3), 1.5f, uint32_t(10), int32_t(400),
                    uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0)));
    EXPECT_EQ(them->danceGroup, nullptr);
    EXPECT_EQ(session.danceStates[1], PLAY_DANCE_QUEUED);
}

// The echo of one of the last two groups names no group to dance later: it records no step, but
// its score and life still count.
TEST_F(MatchPlayTest, EchoesOfTheLastGroupsRecordNoStep) {
    SeatOwnDancer();
    CDancer* const them = state->GetSession().Seat(1, std::make_unique<CDancer>(1, nullptr));
    CReplayRecorder recorder;
    recorder.Reset();
    recorder.StartRecording();
    state->GetSession().recorder = &recorder;
    LoadAndStart();
    serverClock = 2000;
    state->MainStep();  // round 0 starts: its sequence of `groups` groups
    struct Case {
        uint32_t group;
        size_t   steps;  // recorded for the seat after the echo
    };
    for (const Case& c : {Case{groups - 2, 0}, Case{groups + 5, 0}, Case{groups - 3, 1}}) {
        Receive(Message(MSG_PLAY_ECHO, uint8_t(1), c.group, 1.0f, uint32_t(70 + c.group),
                        int32_t(400), uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0)));
        EXPECT_EQ(recorder.GetSteps(0, 1).size(), c.steps) << c.group;
        EXPECT_EQ(them->score, 70 + c.group);
        EXPECT_EQ(them->life, 400);
    }
}

// The stage's opponent dances the player's groups in the replay: each group the player reports
// records the next group for seat 0; the plain match records none.
TEST_F(MatchPlayTest, TheStagesReplayHasTheOpponentDanceThePlayersGroups) {
    for (const bool stage : {true, false}) {
        SCOPED_TRACE(stage ? "stage" : "match");
        MatchPlayRoom room;
        room.ownSeat = 1;
        Make(room, stage);
        SeatOwnDancer();
        CReplayRecorder recorder;
        recorder.Reset();
        recorder.StartRecording();
        state->GetSession().recorder = &recorder;
        LoadAndStart();
        serverClock = 2000;
        state->MainStep();
        state->OnSongStart();
        state->MainStep();
        clock += 2000;  // a group of two beats of a second
        state->MainStep();
        const std::vector<ReplayStep>& steps = recorder.GetSteps(0, 0);
        if (!stage) {
            EXPECT_TRUE(steps.empty());
            continue;
        }
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].group, 1u);
        EXPECT_EQ(steps[0].param2, MATCH_OPPONENT_REPLAY_LIFE);
        EXPECT_EQ(steps[0].duration, TwoBeatGroups(groups).GetGroupDuration(1));
        EXPECT_EQ(steps[0].round, 0u);
    }
}

TEST_F(MatchPlayTest, TheStageChangesRoundsOnItsKnockOuts) {
    MatchPlayRoom room;
    Make(room, true);
    CDancer* const own = SeatOwnDancer();
    LoadAndStart();
    Receive(Message(MSG_MATCH_STAGE_READY));  // already started: nothing
    EXPECT_EQ(setups, 1);
    Receive(Message(MSG_MATCH_STAGE_OUT, uint8_t(0)));
    EXPECT_EQ(state->GetCurRound(), 1);
    // A second knock-out list while the own dancer still dances changes no round.
    Receive(Message(MSG_MATCH_STAGE_OUT, uint8_t(1), uint8_t(3), uint8_t(0)));
    EXPECT_EQ(state->GetCurRound(), 1);
    Receive(Message(MSG_MATCH_STAGE_OUT, uint8_t(1), uint8_t(0), uint8_t(0)));
    EXPECT_EQ(own->life, DANCER_LIFE_FLOOR);
    EXPECT_EQ(state->GetCurRound(), 2);
    // A count past the body is read as nothing.
    Receive(Message(MSG_MATCH_STAGE_OUT, uint8_t(3), uint8_t(0), uint8_t(0)));
    EXPECT_EQ(state->GetCurRound(), 2);
}

// The stage's race: the score the own counts make, never below 0; the target's share by the
// notes judged; the bar, its range and position and the marker by who leads, and an empty bar
// where the race has nothing to measure.
TEST(MatchPlayStage, TheRaceScoresTargetsAndItsGauge) {
    EXPECT_EQ(MatchStageScore(10, 5, 3, 2, 4), 550);
    EXPECT_EQ(MatchStageScore(0, 0, 0, 0, 3), 0);
    EXPECT_EQ(MatchStageTarget(1000, 3, 10), 300);
    EXPECT_EQ(MatchStageTarget(1000, 1, 3), 333);
    EXPECT_EQ(MatchStageTarget(1000, 5, 0), 0) << "no notes: nothing to reach";
    EXPECT_EQ(MatchStageTarget(INT32_MAX, 100, 100), INT32_MAX);

    struct Case {
        const char*     name;
        int32_t         score, target, roundTarget, notes;
        bool            down;
        MatchStageGauge gauge;
    } const cases[] = {
        {"ahead", 550, 300, 1000, 100, false, {true, 23200, 11850, 51}},
        {"behind", 100, 300, 1000, 100, false, {false, 2000, 800, 40}},
        {"far ahead", 30000, 0, 100, 10, false, {true, 2320, 2320, 100}},
        {"nothing yet", 0, 0, 0, 10, false, {true, 2720, 1360, 0}},
        {"down", 900, 100, 1000, 100, true, {false, 1, 0, 0}},
        {"no notes", 0, 0, 1000, 0, false, {true, 1, 0, 0}},
        {"target past the best", 9000, 8000, 10000, 100, false, {true, 1, 0, 0}},
        {"no target behind", 0, 3, -5, 10, false, {false, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const MatchStageGauge g =
            MatchStageGaugeAt(c.score, c.target, c.roundTarget, c.notes, c.down);
        EXPECT_EQ(g.own, c.gauge.own) << c.name;
        EXPECT_EQ(g.range, c.gauge.range) << c.name;
        EXPECT_EQ(g.pos, c.gauge.pos) << c.name;
        EXPECT_EQ(g.percent, c.gauge.percent) << c.name;
    }
}

TEST(MatchPlayDancers, FormationsPlaceTheMasterAndTheTeams) {
    MatchDancerPlanInput solo;
    solo.seated                = {true, true, true, true, true, false};
    solo.masterSeat            = 3;
    const MatchDancerPlan five = PlanMatchDancers(solo);
    EXPECT_EQ(five.dancers, 5u);
    EXPECT_EQ(five.seats[3].position, (Vec3{0, 0, 0}));  // row 5's first place
    EXPECT_EQ(five.seats[0].position, (Vec3{-100, 0, 50}));
    EXPECT_EQ(five.seats[4].position, (Vec3{50, 0, 50}));
    EXPECT_EQ(five.seats[4].slot, 4);
    EXPECT_EQ(five.leaderSeats[0], 3);

    MatchDancerPlanInput teams;
    teams.seated                = {true, true, true, true, false, true};
    teams.teams                 = {2, 1, 2, 1, 0, 7};
    teams.teamKind              = 1;
    const MatchDancerPlan pairs = PlanMatchDancers(teams);
    EXPECT_EQ(pairs.seats[0].side, 0);  // team 2 came first: side 0
    EXPECT_EQ(pairs.seats[1].side, 1);
    EXPECT_EQ(pairs.seats[2].position, (Vec3{-75, 0, 50}));
    EXPECT_EQ(pairs.seats[3].position, (Vec3{75, 0, 50}));
    EXPECT_EQ(pairs.seats[5].side, MATCH_NO_SIDE) << "a team byte past 3 gets no side";
    EXPECT_EQ(pairs.leaderSeats, (std::array<int32_t, 3>{1, 0, -1}));
    EXPECT_FALSE(MatchTeamPlace(2, 2, 0));
    EXPECT_FALSE(MatchSoloPlace(7, 0));
}

TEST(MatchPlayDancers, RanksLeadersAndTeamPlaces) {
    MatchRankInput in;
    in.present            = {true, true, true, false, false, false};
    in.scores             = {500, 700, 500, 0, 0, 0};
    const MatchRanks solo = RankMatchDancers(in);
    EXPECT_EQ(solo.slotRank[1], 0);
    EXPECT_EQ(solo.slotRank[0], 1) << "equal scores rank by slot";
    EXPECT_EQ(solo.slotRank[2], 2);

    in.rankGroups = {1, 1, 0, 0, 0, 0};
    EXPECT_EQ(RankMatchDancers(in).rank, (std::array<int32_t, 6>{2, 1, 0, -1, -1, -1}));

    std::array<std::optional<uint32_t>, PLAY_SEATS> alive{500, 500, std::nullopt, 300};
    EXPECT_EQ(PickMatchLeader(alive, 1), 1) << "the leader keeps a tie";
    EXPECT_EQ(PickMatchLeader(alive, 3), 0);
    EXPECT_EQ(PickMatchLeader({}, 2), -1);

    MatchRankInput three;
    three.present             = {true, true, true, true, false, false};
    three.teams               = {1, 2, 1, 2, 0, 0};
    three.scores              = {100, 300, 50, 20, 0, 0};
    three.leaderSlots         = {0, 1, -1};
    three.teamKind            = 3;
    const MatchRanks fallback = RankMatchDancers(three);
    EXPECT_EQ(fallback.teamKind, 1) << "three teams without a third leader rank as two";
    EXPECT_EQ(fallback.slotRank, (std::array<uint8_t, 6>{2, 0, 3, 1, 255, 255}));
    EXPECT_EQ(fallback.teamPlace, (std::array<int32_t, 3>{1, 0, -1}));
}

TEST(MatchPlaySetup, GameInfoAndChatPlacement) {
    MatchGameInfo info;
    info.song                            = 6;
    info.ownSeat                         = 2;
    info.difficulty                      = 1;
    info.inputDevice                     = 1;
    info.teamKind                        = 2;
    info.roomName                        = "room";
    info.speedIndex                      = 4;
    info.msPerBeat                       = 480;
    const std::array<uint8_t, 188> block = BuildMatchGameInfo(info);
    const auto                     word  = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, block.data() + at, 4);
        return v;
    };
    EXPECT_EQ(word(0), 188u);
    EXPECT_EQ(word(24), 6u);
    EXPECT_EQ(block[28], 2);
    EXPECT_EQ((std::array<uint8_t, 4>{block[40], block[41], block[42], block[43]}),
              (std::array<uint8_t, 4>{1, 1, 3, 2}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 44)), "room");
    EXPECT_EQ(block[108], 4);
    EXPECT_EQ(word(140), 480u);

    EXPECT_TRUE(MatchChatMovesUp(1, 0));
    EXPECT_TRUE(MatchChatMovesUp(2, 1));
    EXPECT_FALSE(MatchChatMovesUp(2, 0));
    EXPECT_FALSE(MatchChatMovesUp(0, 1));
}

// --- the setup, the dancers in the frame and the end --------------------------------------------

// A room record of seated players and the match on it, set up by its own setup.
class MatchSetupTest : public MatchPlayTest {
protected:
    struct Seated {
        uint8_t     seat;
        const char* name;
        uint8_t     team;
        uint8_t     device;  // 0 dance mat
    };
    void Seat(std::initializer_list<Seated> seats, MatchPlayRoom room, bool stage = false) {
        room.playerCount = uint32_t(seats.size());
        for (const Seated& s : seats) {
            CPlayerInfo& p = players[s.seat];
            SetText(p.nickname, s.name);
            p.teamByte                   = s.team;
            p.inputDevice                = s.device;
            p.gender                     = s.seat % 2;
            p.baseParts[WORN_HAND_PROP]  = 11;
            p.baseParts[WORN_UPPER_ARM]  = 12;
            p.baseParts[WORN_WINGS]      = 13;
            record.m_seatPlayers[s.seat] = &p;
        }
        Make(room, stage);
        state->SetServices(Services());  // the fixture's, with the match's own setup
    }
    MatchServices Services() {
        MatchServices svc;
        svc.now       = [this] { return clock; };
        svc.serverNow = [this] { return serverClock; };
        svc.send      = [this](CMsg& msg, int32_t flag) {
            sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        svc.loadRound = [this](uint8_t, const MatchRoundData& data) {
            MatchRoundSong song;
            song.name         = "song" + std::to_string(data.songId);
            song.notes        = {199, 400, 1200};
            song.chartSeconds = chartSeconds;
            song.measures     = 2;
            song.sequence     = &TwoBeatGroups(groups);
            return std::optional<MatchRoundSong>(song);
        };
        svc.setup     = [this] { state->SetupMatch(); };
        svc.stepChart = [this](uint8_t, bool) { return chartDone; };
        svc.stopChart = [](uint8_t) { return 0; };
        svc.fadeOut   = [this](uint32_t ms) { fades.push_back(ms); };
        svc.fadedOut  = [this] { return dark; };
        svc.request   = [this](int32_t next) { requests.push_back(next); };
        return svc;
    }
    // Through round 0's start to its playing phase, past the item battle's and ShowTime's
    // intros.
    void PlayRoundZero() {
        LoadAndStart();
        serverClock = 8000;
        state->MainStep();
        state->OnSongStart();
        state->MainStep();
        ASSERT_EQ(state->GetPhase(), MATCH_PHASE_PLAYING);
    }
    CDancer& At(uint8_t seat) { return *state->GetSession().DancerAtSeat(seat); }

    CRoomData   record;
    CPlayerInfo players[PLAY_SEATS];
};

// A player wearing the small-body item dances at half size while the song plays, whatever slot
// the packed seats gave its dancer.
TEST_F(MatchSetupTest, SmallBodiesDanceAtHalfSize) {
    players[2].statusItems[2] = 1;
    Seat({{0, "ann", 0, 0}, {2, "bo", 0, 0}}, MatchPlayRoom{});
    MatchServices svc = Services();
    svc.setup         = {};  // the fixture's dancers, with models of their own
    state->SetServices(std::move(svc));
    CHierarchyResource* const bones = MakeSkeleton(DancerBones());
    CPlaySession&             s     = state->GetSession();
    CDancer* const plain = s.Seat(0, std::make_unique<CDancer>(0, new CAvatarModel(bones)));
    CDancer* const small = s.Seat(2, std::make_unique<CDancer>(0, new CAvatarModel(bones)));
    bones->Release();
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(s.seatSlot[2], 1) << "the packed slots pair seat 2 with slot 1";
    LoadAndStart();
    serverClock = 8000;
    state->MainStep();
    EXPECT_EQ(small->GetModel()->GetLocalScale().x, 1.0f) << "not before the song plays";
    state->OnSongStart();
    state->MainStep();
    ASSERT_EQ(state->GetPhase(), MATCH_PHASE_PLAYING);
    state->MainStep();
    ExpectAt(small->GetModel()->GetLocalScale(), {0.5f, 0.5f, 0.5f});
    ExpectAt(plain->GetModel()->GetLocalScale(), {1.0f, 1.0f, 1.0f});
}

// The stage's cameras look at the local dancer while it dances, and at the leader once it is down
// or for a watcher.
TEST_F(MatchSetupTest, TheCamerasFollowTheOwnDancerOrTheLeader) {
    CCameraMgr    cameras;
    MatchPlayRoom room;
    room.masterSeat = 2;
    Seat({{0, "ann", 0, 0}, {2, "bo", 0, 0}}, room);
    PlayRoundZero();
    ExpectAt(cameras.m_offset, At(0).basePosition);
    At(0).life = -150;
    state->MainStep();
    ASSERT_EQ(state->GetSession().leaders.seats[0], 2);
    ExpectAt(cameras.m_offset, At(2).basePosition);
}

// The start builds a dancer and a replay dancer for every seated player, dressed by the match's
// rules and placed in its formation, and a recorder that knows them; once, however many starts
// the server sends.
TEST_F(MatchSetupTest, TheStartSeatsDressedDancersAndARecorder) {
    MatchPlayRoom room;
    room.masterSeat  = 2;
    room.ownSeat     = 5;
    room.scene       = 7;
    room.songId      = 3021;
    room.roomName    = "match room";
    room.difficulty  = 1;
    room.inputDevice = 0;
    Seat({{0, "ann", 1, 0}, {2, "bo", 1, 1}, {5, "cy", 2, 1}}, room);
    players[0].worn[WORN_HAND_PROP] = 16570;
    players[0].worn[WORN_UPPER_ARM] = 5000;
    players[0].worn[WORN_WINGS]     = 17379;
    players[2].worn[WORN_WINGS]     = 26393;  // wings the match keeps
    players[2].worn[WORN_HAND_PROP] = 7000;
    players[2].specialFlags[PLAYER_FLAG_FLYING]  = 1;
    players[5].specialFlags[PLAYER_FLAG_CARRIER] = 1;
    LoadAndStart();
    Receive(Ready());  // a second start: nothing more

    CPlaySession& s = state->GetSession();
    ASSERT_EQ(s.dancerCount, 3u);
    EXPECT_EQ(state->GetDancerOrder(), (std::vector<int32_t>{1, 0}));
    // The master stands in front; the others take the row in seat order.
    const Vec3    want[3]  = {{-50, 0, 50}, {-25, 0, 0}, {50, 0, 50}};
    const uint8_t seats[3] = {0, 2, 5};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(int(seats[i]));
        const CDancer& dancer = At(seats[i]);
        ExpectAt(dancer.basePosition, want[i]);
        ExpectAt(s.replays[seats[i]]->basePosition, want[i]);
        EXPECT_EQ(dancer.lifeMax, 1000);
        EXPECT_EQ(dancer.meterMax, 400);
        EXPECT_STREQ(s.replays[seats[i]]->playerName, TextOf(players[seats[i]].nickname).data());
    }
    // The walk styles of the records: afloat, carried, or neither.
    for (const auto& [seat, raised, carried] :
         {std::tuple{0, 0, 0}, std::tuple{2, 1, 0}, std::tuple{5, 0, 1}}) {
        EXPECT_EQ(At(uint8_t(seat)).raisedFlag, raised) << seat;
        EXPECT_EQ(At(uint8_t(seat)).flagB, carried) << seat;
        EXPECT_EQ(s.replays[size_t(seat)]->raisedFlag, raised) << seat;
    }
    EXPECT_EQ(s.leaders.seats[0], 2);
    EXPECT_EQ(s.rules.dancer, &At(5));
    EXPECT_EQ(At(5).team, 2);
    // The hand codes, the upper arm and the hidden wings go back to the record's own.
    EXPECT_EQ(players[0].worn[WORN_HAND_PROP], 11);
    EXPECT_EQ(players[0].worn[WORN_UPPER_ARM], 12);
    EXPECT_EQ(players[0].worn[WORN_WINGS], 13);
    EXPECT_EQ(players[2].worn[WORN_WINGS], 26393);
    EXPECT_EQ(players[2].worn[WORN_HAND_PROP], 7000);
    // The own dancer's gauge takes round 0's energy levels (400 notes at difficulty 1).
    EXPECT_EQ(At(5).gaugeThreshold[0], 180);
    EXPECT_EQ(At(5).gaugeThreshold[2], 480);
    EXPECT_EQ(state->GetShowThresholds(), MATCH_SHOW_THRESHOLDS);

    const CReplayRecorder* const recorder = state->GetRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(s.recorder, recorder);
    ASSERT_NE(recorder->GetPlayer(2), nullptr);
    EXPECT_EQ(TextOf(recorder->GetPlayer(2)->nickname), "bo");
    EXPECT_EQ(recorder->GetPlayer(1), nullptr);
    EXPECT_EQ(ReplayGetFloat(recorder->GetHeader().data(), REPLAY_AT_POSITIONS + 12 * 5), 50.0f);
    const std::array<uint8_t, 188>& info = state->GetGameInfo();
    const auto                      word = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, info.data() + at, 4);
        return v;
    };
    EXPECT_EQ(word(16), 7u);
    EXPECT_EQ(word(20), 3u);
    EXPECT_EQ(word(24), 3021u);
    EXPECT_EQ(info[28], 5);
    EXPECT_EQ(word(32), 8u);  // the chart's seconds
    EXPECT_EQ(word(36), 2u);  // its measures
    EXPECT_EQ(info[42], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data() + 44)), "match room");
    EXPECT_EQ(word(140), 1000u);  // 8 s over 2 measures of 4 beats
}

// The stage match says it is ready a second time once set up, and keeps no show levels; a
// spectator gets no dancer of its own; one player leaves no free places.
TEST_F(MatchSetupTest, StageSpectatorAndLonePlayerSetUps) {
    struct Case {
        const char* name;
        bool        stage;
        uint8_t     ownSeat;
        size_t      readies;
        bool        spectator;
        uint32_t    portrait;  // shown for seat 0's "机械舞王", 0 none
    };
    const Case cases[] = {
        {"match", false, 0, 1, false, 0},
        {"stage", true, 0, 2, false, 3},
        {"spectator", false, 8, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.m_seatPlayers.fill(nullptr);
        MatchPlayRoom room;
        room.ownSeat = c.ownSeat;
        Seat({{0, "solo", 0, 1}}, room, c.stage);
        SetText(players[0].nickname, Gbk("机械舞王"));
        std::vector<uint32_t> portraits;
        MatchServices         svc = Services();
        svc.opponentPortrait      = [&portraits](uint32_t frame) { portraits.push_back(frame); };
        state->SetServices(std::move(svc));
        LoadAndStart();
        EXPECT_EQ(portraits,
                  c.portrait != 0 ? std::vector<uint32_t>{c.portrait} : std::vector<uint32_t>{});
        const std::vector<uint16_t> ids = SentIds();
        EXPECT_EQ(size_t(std::count(ids.begin(), ids.end(), MSG_PLAY_READY)), c.readies);
        EXPECT_EQ(state->IsSpectator(), c.spectator);
        EXPECT_EQ(state->GetSession().rules.dancer == nullptr, c.spectator);
        EXPECT_EQ(state->GetSession().dancerCount, 1u);
        EXPECT_TRUE(state->GetDancerOrder().empty());
        EXPECT_EQ(state->GetShowThresholds()[0], c.stage ? 0 : 8000);
    }
}

// The best-scoring dancer still dancing takes the front: the two trade places in a second's
// glide, both moves recorded; the leader keeps the front on a tie; the ranks follow the scores.
TEST_F(MatchSetupTest, TheLeaderTradesPlacesAndTheRanksFollowTheScores) {
    MatchPlayRoom room;
    room.masterSeat = 0;
    Seat({{0, "ann", 0, 0}, {1, "bo", 0, 0}, {2, "cy", 0, 0}}, room);
    PlayRoundZero();
    At(0).score = 100;
    At(2).score = 300;
    At(1).score = 300;
    state->MainStep();
    CPlaySession& s = state->GetSession();
    EXPECT_EQ(s.leaders.seats[0], 1) << "the lower seat wins a tie of others";
    EXPECT_EQ(state->GetSlotRanks(), (std::array<uint8_t, 6>{2, 0, 1, 255, 255, 255}));
    size_t places = 0;
    for (const ReplayEvent& e : state->GetRecorder()->GetEvents()) {
        places += e.kind == REPLAY_EVENT_PLACE ? 1 : 0;
    }
    EXPECT_EQ(places, 2u);
    clock += 1000;
    At(2).score = 400;
    state->MainStep();  // the glide ends before another trade may begin
    ExpectAt(At(1).basePosition, {-25, 0, 0});
    ExpectAt(At(0).basePosition, {-50, 0, 50});
    state->MainStep();
    EXPECT_EQ(s.leaders.seats[0], 2);
    clock += 1000;
    state->MainStep();
    At(1).score = 400;
    state->MainStep();
    EXPECT_EQ(s.leaders.seats[0], 2) << "the leader keeps a tie";
    // A knocked-out dancer leads no more.
    clock += 1000;
    state->MainStep();
    At(2).status = 3;
    state->MainStep();
    EXPECT_EQ(s.leaders.seats[0], 1);
}

// Three teams with only two leaders rank as two sides for the rest of the match.
TEST_F(MatchSetupTest, ThreeTeamsWithoutAThirdLeaderRankAsTwo) {
    MatchPlayRoom room;
    room.teamKind = 3;
    Seat({{0, "ann", 1, 0}, {1, "bo", 2, 0}, {2, "cy", 1, 0}}, room);
    PlayRoundZero();
    EXPECT_EQ(state->GetTeamKind(), 1);
    ExpectAt(At(1).basePosition, {20, 0, 0});  // team 2 on the second side
    ExpectAt(At(2).basePosition, {-100, 0, 50});
    EXPECT_EQ(state->GetTeamPlaces()[2], -1);
}

// --- item battle and ShowTime
// ---------------------------------------------------------------------

// Three dancers of an item battle ranked by their scores: seat 2 leads, the own seat 0 is second,
// seat 5 last. The note engine's item slots are the test's.
class MatchItemsTest : public MatchSetupTest {
protected:
    void Start(uint8_t teamMode, uint8_t showTime = 0, uint8_t ownSeat = 0) {
        MatchPlayRoom room;
        room.teamMode = teamMode;
        room.showTime = showTime;
        room.ownSeat  = ownSeat;
        Seat({{0, "ann", 0, 0}, {2, "bo", 0, 0}, {5, "cy", 0, 0}}, room);
        MatchServices svc = Services();
        svc.takeItem      = [this](int32_t slot) {
            return std::exchange(slots[size_t(slot)], uint8_t{0});
        };
        svc.putItem = [this](int32_t row, int32_t column, int32_t position) {
            itemNotes.push_back({row, column, position});
            return uint8_t{0};
        };
        state->SetServices(std::move(svc));
        itemNotes.clear();
        PlayRoundZero();
        At(0).score = 200;
        At(2).score = 300;
        At(5).score = 100;
        state->MainStep();
        sent.clear();
    }
    std::vector<Sent> Of(uint16_t id) const {
        std::vector<Sent> out;
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(out),
                     [id](const Sent& s) { return s.id == id; });
        return out;
    }
    std::array<uint8_t, 3>                             slots{};
    std::vector<std::tuple<int32_t, int32_t, int32_t>> itemNotes;  // row, column, position
};

// Slot 0 strikes the player just ahead, slot 2 the one just behind, each once; one already
// struck refuses and the item stays; the leader's slot 0 item is spent without a word.
TEST_F(MatchItemsTest, SlotsStrikeTheNeighboursAndTheLeadersItemIsSpent) {
    Start(5);
    ASSERT_EQ(state->GetSlotRanks()[0], 1);
    slots = {3, 0, 6};
    EXPECT_TRUE(state->OnActionKey());
    EXPECT_TRUE(state->OnActionKey());
    EXPECT_FALSE(state->OnActionKey()) << "all slots empty";
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_ITEM_REWARD);
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{0, 2, 3, 0}));
    EXPECT_EQ(sent[0].flag, 0);
    EXPECT_EQ(sent[1].body, (std::vector<uint8_t>{0, 5, 6, 0}));

    sent.clear();
    At(2).activeItem = 4;
    slots            = {3, 0, 0};
    EXPECT_FALSE(state->UseItem(0));
    EXPECT_EQ(slots[0], 3) << "a struck player refuses the item, which stays";
    EXPECT_TRUE(sent.empty());

    At(2).activeItem = 0;
    At(0).score      = 900;  // the own seat leads: nobody ahead
    state->MainStep();
    sent.clear();
    EXPECT_TRUE(state->UseItem(0));
    EXPECT_EQ(slots[0], 0);
    EXPECT_TRUE(sent.empty()) << "the leader's item is spent silently";

    // A spectator's key does nothing.
    Start(5, 0, 9);
    slots = {3, 3, 3};
    EXPECT_FALSE(state->OnActionKey());
    EXPECT_TRUE(sent.empty());
}

// A self item counters the attack waiting on the local player: 4054 always, then the bounce
// strikes the player ahead and the return the caster, each flagged as reflected, and only at a
// playing seat; a shield only cancels. The counter held when the attack comes works the same.
TEST_F(MatchItemsTest, ReflectionsNeedATargetBelowSixElseOnly4054) {
    struct Case {
        const char*          name;
        uint8_t              self;
        uint8_t              caster;
        bool                 heldBefore;  // the counter held when the attack comes
        std::vector<uint8_t> reflected;   // the 4048 body, empty for none
    } const cases[] = {
        {"return to the caster", 14, 5, false, {0, 5, 4, 1}},
        {"bounce ahead", 13, 5, false, {0, 2, 4, 1}},
        {"shield", 12, 5, false, {}},
        {"return to a watcher", 14, 7, false, {}},
        {"held return", 14, 5, true, {0, 5, 4, 1}},
        {"held bounce", 13, 7, true, {0, 2, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(5);
        if (c.heldBefore) {
            At(0).secondItem = c.self;
        }
        Receive(Message(MSG_PLAY_ITEM_USED, c.caster, uint8_t(0), uint8_t(4), uint8_t(0)));
        if (!c.heldBefore) {
            EXPECT_EQ(state->GetItems().used, 4);
            slots = {0, c.self, 0};
            EXPECT_TRUE(state->UseItem(1));
            EXPECT_EQ(state->GetItems().used, 0) << "the attack is cancelled";
            ASSERT_FALSE(Of(MSG_PLAY_ITEM_REWARD).empty());
            EXPECT_EQ(Of(MSG_PLAY_ITEM_REWARD)[0].body, (std::vector<uint8_t>{0, 0, c.self, 0}));
        }
        EXPECT_EQ(Of(MSG_PLAY_PILL_REPORT).size(), 1u);
        const std::vector<Sent> casts     = Of(MSG_PLAY_ITEM_REWARD);
        const bool              reflected = !casts.empty() && casts.back().body.back() == 1;
        EXPECT_EQ(reflected, !c.reflected.empty());
        if (reflected) {
            EXPECT_EQ(casts.back().body, c.reflected);
        }
    }
    // A reflected attack is not reflected again: it lands.
    Start(5);
    At(0).secondItem = 14;
    Receive(Message(MSG_PLAY_ITEM_USED, uint8_t(5), uint8_t(0), uint8_t(4), uint8_t(1)));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(state->GetItems().used, 4);
}

// An attack acts 2000 ms after it came (4052), runs 8000 ms and reports the share of notes hit
// meanwhile (4050); a self item runs 20000 ms and reports 0.
TEST_F(MatchItemsTest, AnAttackActsAtTwoSecondsAndReportsItsHits) {
    struct Case {
        uint32_t judged, hits;
        uint8_t  percent;
    } const cases[] = {{0, 0, 0}, {4, 3, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.judged);
        Start(5);
        Receive(Message(MSG_PLAY_ITEM_USED, uint8_t(2), uint8_t(0), uint8_t(4), uint8_t(0)));
        clock += 1999;
        state->MainStep();
        EXPECT_TRUE(Of(MSG_MATCH_ITEM_ACTS).empty()) << "not at 1999 ms";
        clock += 1;
        state->MainStep();
        ASSERT_EQ(Of(MSG_MATCH_ITEM_ACTS).size(), 1u);
        EXPECT_EQ(Of(MSG_MATCH_ITEM_ACTS)[0].body, (std::vector<uint8_t>{2, 0, 4, 0}));
        EXPECT_EQ(At(0).activeItem, 4);
        state->GetSession().rules.itemJudgements = c.judged;
        state->GetSession().rules.itemHits       = c.hits;
        clock += 7999;
        state->MainStep();
        EXPECT_TRUE(Of(MSG_MATCH_ITEM_OVER).empty());
        clock += 1;
        state->MainStep();
        ASSERT_EQ(Of(MSG_MATCH_ITEM_OVER).size(), 1u);
        EXPECT_EQ(Of(MSG_MATCH_ITEM_OVER)[0].body, (std::vector<uint8_t>{0, 4, c.percent}));
        EXPECT_EQ(At(0).activeItem, 0);
    }
    sent.clear();
    slots = {0, 15, 0};
    EXPECT_TRUE(state->UseItem(1));
    EXPECT_EQ(At(0).secondItem, 15);
    slots = {0, 12, 0};
    EXPECT_FALSE(state->UseItem(1)) << "one self item at a time";
    EXPECT_EQ(slots[1], 12);
    clock += 19999;
    state->MainStep();
    EXPECT_TRUE(Of(MSG_MATCH_ITEM_OVER).empty());
    clock += 1;
    state->MainStep();
    ASSERT_EQ(Of(MSG_MATCH_ITEM_OVER).size(), 1u);
    EXPECT_EQ(Of(MSG_MATCH_ITEM_OVER)[0].body, (std::vector<uint8_t>{0, 15, 0}));
    EXPECT_EQ(At(0).secondItem, 0);
}

// A self item puts its effects beside the note field for its twenty seconds; a show puts its
// burst over the field and its side flames at its foot until it ends.
TEST_F(MatchItemsTest, SelfItemsAndShowsPutTheirEffectsOverTheNoteFieldUntilTheyEnd) {
    const auto numbers = [this] {
        std::array<int32_t, 4> n{};
        for (size_t i = 0; i < n.size(); ++i) {
            n[i] = state->GetItemEffect(i).GetNumber();
        }
        return n;
    };
    constexpr std::array<int32_t, 4> kNone{-1, -1, -1, -1};
    struct Case {
        uint8_t                item;
        std::array<int32_t, 4> effects;
    } const cases[] = {{12, {47, 47, 50, 50}},
                       {13, {48, 48, -1, -1}},
                       {14, {49, 49, -1, -1}},
                       {15, {46, 46, -1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.item));
        Start(5);
        slots = {0, c.item, 0};
        ASSERT_TRUE(state->UseItem(1));
        EXPECT_EQ(numbers(), c.effects);
        // A pair stands on both sides of the note field, the right one mirrored.
        EXPECT_LT(state->GetItemEffect(0).GetPosition().x, state->GetItemEffect(1).GetPosition().x);
        EXPECT_EQ(state->GetItemEffect(1).GetRotation().z, 180.0f);
        clock += 19999;
        state->MainStep();
        EXPECT_EQ(numbers(), c.effects);
        clock += 1;
        state->MainStep();
        EXPECT_EQ(numbers(), kNone) << "the item's time is up";
    }

    Start(0, 1);
    CDancer& own          = At(0);
    own.gaugeThreshold[0] = 100;
    own.gaugeThreshold[1] = 200;
    own.gaugeThreshold[2] = 300;
    own.gauge             = 150;
    state->MainStep();
    ASSERT_TRUE(state->OnActionKey());
    const CEffectEmitter& burst = state->GetShowEffect();
    EXPECT_EQ(burst.GetNumber(), 45);
    EXPECT_EQ(burst.GetPosition().x, -90.0f);
    EXPECT_EQ(burst.GetPosition().y, 333.0f);
    EXPECT_EQ(burst.GetRotation().x, 90.0f);
    EXPECT_EQ(burst.GetScale().x, 50.0f);
    EXPECT_EQ(numbers(), (std::array<int32_t, 4>{39, 39, -1, -1}));
    EXPECT_EQ(state->GetItemEffect(0).GetPosition().y, -400.0f);
    for (const uint32_t step : {2000u, 4000u, 4000u}) {
        clock += step;
        state->MainStep();
    }
    ASSERT_FALSE(state->GetShow().active);
    EXPECT_EQ(burst.GetNumber(), -1);
    EXPECT_EQ(numbers(), kNone);
}

// An item note hit asks the round's table (position 0 in round 0) at the row of the own rank;
// without a rank (a spectator) the row is 255, outside any table; outside item battle nothing.
TEST_F(MatchItemsTest, AnItemNoteAsksTheRoundsTableAtTheOwnRank) {
    using Note = std::tuple<int32_t, int32_t, int32_t>;
    Start(5);
    state->OnItemNote(3);
    At(0).score = 900;  // the own seat takes the lead
    state->MainStep();
    state->OnItemNote(0);
    EXPECT_EQ(itemNotes, (std::vector<Note>{{1, 3, 0}, {0, 0, 0}}));

    Start(5, 0, 9);
    state->OnItemNote(2);
    EXPECT_EQ(itemNotes, (std::vector<Note>{{255, 2, 0}}));

    Start(0);
    state->OnItemNote(2);
    EXPECT_TRUE(itemNotes.empty());
}

// What everybody sees (4053) and the ends (4051) change the other seats' items; a seat above 5,
// an item past 15, a short message or a cast outside play changes nothing.
TEST_F(MatchItemsTest, CastsAndEndsOfOtherSeatsAndWhatIsIgnored) {
    Start(5);
    Receive(Message(MSG_PLAY_ITEM_STRUCK, uint8_t(0), uint8_t(2), uint8_t(5), uint8_t(0)));
    EXPECT_EQ(At(2).activeItem, 5);
    Receive(Message(MSG_PLAY_ITEM_USED, uint8_t(2), uint8_t(5), uint8_t(13), uint8_t(0)));
    EXPECT_EQ(At(5).secondItem, 13);
    Receive(Message(MSG_PLAY_ITEM_ENDED, uint8_t(2), uint8_t(5)));
    Receive(Message(MSG_PLAY_ITEM_ENDED, uint8_t(5), uint8_t(13)));
    EXPECT_EQ(At(2).activeItem, 0);
    EXPECT_EQ(At(5).secondItem, 0);

    const CMsg ignored[] = {
        Message(MSG_PLAY_ITEM_USED, uint8_t(2), uint8_t(6), uint8_t(4), uint8_t(0)),
        Message(MSG_PLAY_ITEM_USED, uint8_t(2), uint8_t(0), uint8_t(16), uint8_t(0)),
        Message(MSG_PLAY_ITEM_USED, uint8_t(2), uint8_t(0), uint8_t(4)),
        Message(MSG_PLAY_ITEM_STRUCK, uint8_t(0), uint8_t(9), uint8_t(5), uint8_t(0)),
        Message(MSG_PLAY_ITEM_STRUCK, uint8_t(0), uint8_t(2)),
        Message(MSG_PLAY_ITEM_ENDED, uint8_t(7), uint8_t(5)),
        Message(MSG_PLAY_ITEM_ENDED, uint8_t(2)),
    };
    for (const CMsg& m : ignored) {
        SCOPED_TRACE(m.GetID());
        Receive(m);
        EXPECT_EQ(state->GetItems().used, 0);
        EXPECT_EQ(At(2).activeItem, 0);
    }
    EXPECT_TRUE(sent.empty());
    // Outside item battle the same cast is nobody's business.
    Start(0);
    Receive(Message(MSG_PLAY_ITEM_USED, uint8_t(2), uint8_t(0), uint8_t(4), uint8_t(0)));
    EXPECT_EQ(state->GetItems().used, 0);
}

// A show reaches from the group after the current one until its level's length; its report
// names the groups it spans; no second show while one runs, none before a level is reached.
TEST_F(MatchItemsTest, AShowSpansItsGroupsAndNeverTwoAtOnce) {
    Start(0, 1);
    CDancer& own = At(0);
    EXPECT_FALSE(state->StartShow()) << "no level reached";
    own.gaugeThreshold[0] = 100;
    own.gaugeThreshold[1] = 200;
    own.gaugeThreshold[2] = 300;
    own.gauge             = 150;
    state->MainStep();
    EXPECT_EQ(state->GetShow().level, 0);
    state->GetSession().rules.judgementLog = {1, 2, 3, 0, 1};
    ASSERT_TRUE(state->OnActionKey());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_SHOWTIME_START);
    // Two-second groups: 8000 ms are groups 1..4.
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{1, 4, 0, 5, 0, 0, 0, 0b00111001, 0b01}));
    EXPECT_EQ(state->GetShow().ms, 8000u);
    EXPECT_EQ(state->GetShow().score, 50);
    EXPECT_FALSE(state->StartShow()) << "a show runs";
    EXPECT_EQ(sent.size(), 1u);
    // The own show puts the own dancer in front, ahead of the best score.
    EXPECT_EQ(state->GetSession().leaders.seats[0], 2);
    clock += 1001;  // past the trade that brought seat 2 forward
    state->MainStep();
    state->MainStep();
    EXPECT_EQ(state->GetSession().leaders.seats[0], 0);

    // It begins with the next group and drains the energy back to where it started; each
    // warning sounds once.
    clock += 999;
    state->MainStep();
    ASSERT_NE(state->GetShow().startMs, 0u);
    EXPECT_EQ(own.gauge, 150);
    clock += 4000;
    state->MainStep();
    EXPECT_EQ(own.gauge, 100);
    clock += 4000;
    state->MainStep();
    EXPECT_FALSE(state->GetShow().active);
    EXPECT_EQ(own.gauge, 50);
}

// The sums stop at the dance's last group; the other seats' shows keep to seats 0..5, levels
// 0..2 and the song being played.
TEST_F(MatchItemsTest, ShowSumsStopAtTheLastGroupAndOtherShowsAreChecked) {
    const CDanceSequence& three = TwoBeatGroups(3);
    struct Case {
        const char*           name;
        const CDanceSequence* dance;
        uint32_t              first;
        int32_t               msPerBeat, threshold;
        uint32_t              ms, stop;
    } const cases[] = {
        {"reaches", &TwoBeatGroups(6), 1, 1000, 8000, 8000, 4},
        {"past the last group", &three, 1, 1000, 8000, 4000, 2},
        {"from past the end", &three, 3, 1000, 8000, 0, 2},
        {"no beat length", &three, 1, 0, 8000, 0, 1},
        {"no dance", nullptr, 1, 1000, 8000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchShowSpan span = MatchShowLength(c.dance, c.first, c.msPerBeat, c.threshold);
        EXPECT_EQ(span.ms, c.ms);
        EXPECT_EQ(span.stop, c.stop);
    }

    Start(0, 1);
    const CPlaySession& s = state->GetSession();
    // Level 0's 8000 ms from the group after the first: groups 2..5.
    Receive(
        Message(MSG_PLAY_SEAT_POWER, int32_t(0), uint8_t(2), uint8_t(1), uint8_t(4), uint8_t(0)));
    const PlaySeatPower& power = s.powers[s.seatSlot[2]];
    EXPECT_EQ(power.motion, 0);
    EXPECT_EQ(power.duration, 8000u);
    EXPECT_EQ(power.endGroup, 5);
    const CMsg ignored[] = {
        Message(MSG_PLAY_SEAT_POWER, int32_t(0), uint8_t(5), uint8_t(1), uint8_t(4), uint8_t(3)),
        Message(MSG_PLAY_SEAT_POWER, int32_t(0), uint8_t(6), uint8_t(1), uint8_t(4), uint8_t(1)),
        Message(MSG_PLAY_SEAT_POWER, int32_t(0), uint8_t(0), uint8_t(1), uint8_t(4), uint8_t(1)),
        Message(MSG_PLAY_SEAT_POWER, int32_t(1), uint8_t(5), uint8_t(1), uint8_t(4), uint8_t(1)),
        Message(MSG_PLAY_SEAT_POWER, int32_t(0), uint8_t(5), uint8_t(1)),
    };
    for (const CMsg& m : ignored) {
        Receive(m);
    }
    EXPECT_EQ(s.powers[s.seatSlot[5]].motion, PLAY_NO_MOTION);
    EXPECT_EQ(s.powers[s.seatSlot[0]].motion, PLAY_NO_MOTION);

    // Between the songs a show comes too late: it would dance in the next song's groups.
    chartDone = true;
    state->MainStep();
    chartDone = false;
    Receive(Message(MSG_PLAY_NEXT_ROUND, uint32_t(1500)));
    ASSERT_EQ(state->GetCurRound(), 1);
    ASSERT_NE(state->GetPhase(), MATCH_PHASE_PLAYING);
    Receive(
        Message(MSG_PLAY_SEAT_POWER, int32_t(0), uint8_t(5), uint8_t(1), uint8_t(4), uint8_t(1)));
    EXPECT_EQ(s.powers[s.seatSlot[5]].motion, PLAY_NO_MOTION);
}

TEST(MatchPlayDisplays, LifeGlowFullMarkAndHitShare) {
    struct Case {
        int32_t life;
        bool    shown;
        float   x;
        bool    full;
    } const cases[] = {
        {-150, false, 0, false}, {-149, true, 100, false}, {999, true, 323, false},
        {1000, true, 324, true}, {-400, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        // A gauge of 230 at x 100, a glow 20 wide over the range 0..1000.
        const MatchLifeGlow glow = MatchLifeGlowAt(c.life, 100.0f, 230.0f, 20.0f, 0, 1000);
        EXPECT_EQ(glow.shown, c.shown);
        EXPECT_EQ(glow.full, c.full);
        if (c.shown) {
            EXPECT_FLOAT_EQ(glow.x, c.x);
            EXPECT_EQ(glow.value, 700 + c.life);
        }
    }
    EXPECT_EQ(MatchHitPercent(0, 0), 0);
    EXPECT_EQ(MatchHitPercent(3, 4), 75);
    EXPECT_EQ(MatchHitPercent(9, 4), 100);
}

// A match play 4018: records of seat, rank, score and level gain in the plain form.
struct ResultRecord {
    uint8_t  seat;
    uint8_t  rank;
    uint32_t score;
    uint8_t  levelUp;
};
CMsg MatchResults(std::initializer_list<ResultRecord> records) {
    MsgWriter msg(Message(MSG_PLAY_RESULTS, int32_t(records.size())));
    for (const ResultRecord& r : records) {
        msg.u8(r.seat);
        for (uint32_t v : {1u, 2u, 3u, 4u, 5u, r.score}) {
            msg.u32(v);
        }
        msg.u8(r.rank);
        msg.u32(0);  // two 16-bit values
        msg.u32(100);
        msg.u32(0);
        msg.u8(r.levelUp);
        msg.u32(0);
        msg.u8(0);
        msg.u8(1);  // no online-time notice
        for (int i = 0; i < 3; ++i) {
            msg.u32(0);
        }
        msg.u16(0);
    }
    return msg.Get();
}

// The last song ends in the dancers' poses, then the result screen: a 4018 that came before it
// is kept and handed over as it opens (a cut one changes nothing); once the screen has closed
// and the fade is dark, the screen's next state, once.
TEST_F(MatchSetupTest, TheLastSongEndsInPosesThenTheResultScreen) {
    MatchPlayRoom room;
    room.inputDevice = 1;
    Seat({{0, "ann", 0, 1}, {1, "bo", 0, 1}}, room);
    players[0].level = 10;
    players[1].level = 20;
    PlayRoundZero();
    for (uint8_t round = 1; round < MATCH_ROUNDS; ++round) {
        Receive(Message(MSG_PLAY_NEXT_ROUND, uint32_t(1500)));
    }
    state->MainStep();
    state->OnSongStart();
    state->MainStep();
    Receive(MatchResults({{1, 1, 900, 0}, {0, 2, 100, 2}}));
    Receive(MatchResults({{1, 1, 900, 1}, {0, 2, 100, 3}}));  // the latest is kept
    EXPECT_TRUE(state->HasEarlyResults());
    EXPECT_EQ(players[0].level, 10) << "kept, not yet applied";
    chartDone = true;
    sent.clear();
    state->MainStep();
    EXPECT_TRUE(SentIds().empty()) << "no report after the last song";
    EXPECT_NE(state->GetEndStep(), 0);
    EXPECT_EQ(state->GetResultDialog(), nullptr) << "the poses come first";
    for (int frame = 0; frame < 4 && state->GetResultDialog() == nullptr; ++frame) {
        state->MainStep();
    }
    CStatisticDlg* const dlg = state->GetResultDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(state->HasEarlyResults());
    EXPECT_EQ(players[0].level, 13);
    EXPECT_EQ(players[1].level, 21);
    Receive(CutShort(MatchResults({{0, 1, 1, 5}}), 1));
    EXPECT_EQ(players[0].level, 13);
    EXPECT_TRUE(fades.empty());
    dlg->OnOk(0, nullptr, 0);
    const int32_t next = dlg->GetNextState();
    state->MainStep();
    EXPECT_TRUE(requests.empty()) << "not before the screen is dark";
    dark = true;
    state->MainStep();
    state->MainStep();
    EXPECT_EQ(requests, std::vector<int32_t>{next});
    EXPECT_EQ(state->GetResultDialog(), nullptr);
}

// A match begun alone in team mode 0 opens its results without poses.
TEST_F(MatchSetupTest, ALoneMatchOpensItsResultsWithoutPoses) {
    MatchPlayRoom room;
    Seat({{0, "ann", 0, 1}}, room);
    PlayRoundZero();
    for (uint8_t round = 1; round < MATCH_ROUNDS; ++round) {
        Receive(Message(MSG_PLAY_NEXT_ROUND, uint32_t(1500)));
    }
    state->MainStep();
    state->OnSongStart();
    state->MainStep();
    chartDone = true;
    state->MainStep();
    EXPECT_EQ(state->GetEndStep(), 0);
    EXPECT_NE(state->GetResultDialog(), nullptr);
}

// The songs all danced, the closing tune loops (once, whatever follows); GAME OVER ends without
// it.
TEST_F(MatchSetupTest, OnlyTheSongsEndLoopsTheClosingTune) {
    struct Case {
        const char* name;
        bool        down;
        bool        tune;
    } const cases[] = {
        {"the songs' end", false, true},
        {"GAME OVER", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundMgr        sound;
        std::vector<int> heard;
        sound.SetEffectListener([&heard](int index) { heard.push_back(index); });
        Seat({{0, "ann", 0, 1}}, MatchPlayRoom{});
        PlayRoundZero();
        if (c.down) {
            At(0).life = DANCER_LIFE_FLOOR;
            state->MainStep();
        } else {
            for (uint8_t round = 1; round < MATCH_ROUNDS; ++round) {
                Receive(Message(MSG_PLAY_NEXT_ROUND, uint32_t(1500)));
            }
            state->MainStep();
            state->OnSongStart();
            state->MainStep();
        }
        chartDone = true;
        for (int frame = 0; frame < 40; ++frame) {
            clock += 300;
            state->MainStep();
        }
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 24), c.tune ? 1 : 0);
        state->Exit();
        chartDone = false;
    }
}

// A spectator's board only watches: each step hands it no keys. A stage player knocked out
// watches from then on.
TEST_F(MatchPlayTest, AWatchersBoardTakesNoKeys) {
    std::vector<bool> takes;
    const auto        play = [&](MatchPlayRoom room, bool stage) {
        Make(room, stage);
        MatchServices svc;
        svc.now       = [this] { return clock; };
        svc.serverNow = [this] { return serverClock; };
        svc.send      = [](CMsg&, int32_t) {};
        svc.loadRound = [this](uint8_t, const MatchRoundData&) {
            MatchRoundSong song;
            song.chartSeconds = chartSeconds;
            song.measures     = 2;
            song.sequence     = &TwoBeatGroups(groups);
            return std::optional<MatchRoundSong>(song);
        };
        svc.stepChart = [&takes](uint8_t, bool takeKeys) {
            takes.push_back(takeKeys);
            return false;
        };
        state->SetServices(std::move(svc));
        takes.clear();
        LoadAndStart();
        serverClock = 2000;
        state->MainStep();
        state->OnSongStart();
        state->MainStep();
    };
    MatchPlayRoom player, watcher;
    watcher.ownSeat = 9;
    play(player, false);
    ASSERT_FALSE(takes.empty());
    EXPECT_EQ(std::count(takes.begin(), takes.end(), false), 0);
    play(watcher, false);
    ASSERT_FALSE(takes.empty());
    EXPECT_EQ(std::count(takes.begin(), takes.end(), true), 0);
    play(player, true);
    SeatOwnDancer();
    Receive(Message(MSG_MATCH_STAGE_OUT, uint8_t(1), uint8_t(0), uint8_t(0)));
    takes.clear();
    state->MainStep();  // the next stage starts
    state->MainStep();
    ASSERT_FALSE(takes.empty());
    EXPECT_EQ(std::count(takes.begin(), takes.end(), true), 0);
}

// The stage's timed events fire in order once their round plays and the song's remaining time
// has come down to theirs; a new one ends the one acting, which otherwise acts 8 s; event 0
// is none; an entry of a round gone by is dropped so the later ones still come.
TEST_F(MatchPlayTest, TheStagesTimedEventsActOnTheirRoundsBoard) {
    Make(MatchPlayRoom{}, true);
    using Fired = std::tuple<uint8_t, uint8_t, bool>;
    std::vector<Fired> fired;
    int32_t            remaining = 60;
    MatchServices      svc;
    svc.now       = [this] { return clock; };
    svc.serverNow = [this] { return serverClock; };
    svc.send      = [](CMsg&, int32_t) {};
    svc.loadRound = [this](uint8_t, const MatchRoundData&) {
        MatchRoundSong song;
        song.chartSeconds = chartSeconds;
        song.measures     = 2;
        song.sequence     = &TwoBeatGroups(groups);
        return std::optional<MatchRoundSong>(song);
    };
    svc.songRemaining = [&remaining] { return remaining; };
    svc.timedEvent    = [&fired](uint8_t round, uint8_t event, bool on) {
        fired.emplace_back(round, event, on);
    };
    state->SetServices(std::move(svc));
    SeatOwnDancer();
    state->MainStep();
    for (uint32_t r = 0; r < MATCH_ROUNDS; ++r) {
        Receive(SongData(10 + r, 1));
    }
    state->MainStep();
    MsgWriter                                    ready(MSG_MATCH_READY);
    const std::tuple<uint8_t, uint32_t, uint8_t> entries[] = {{0, 30, 7}, {0, 20, 0},  {0, 5, 4},
                                                              {1, 50, 9}, {255, 0, 0}, {255, 0, 0}};
    for (const auto& [round, time, event] : entries) {
        ready.u8(round);
        ready.u32(time);
        ready.u8(event);
    }
    Receive(ready.Get());
    Receive(Message(MSG_PLAY_START, uint32_t(1000)));
    serverClock = 2000;
    state->MainStep();
    state->OnSongStart();
    const auto at = [&](int32_t left) {
        remaining = left;
        clock += 100;
        state->MainStep();
    };
    at(31);
    EXPECT_TRUE(fired.empty());
    at(30);
    EXPECT_EQ(fired, (std::vector<Fired>{{0, 7, true}}));
    at(20);  // event 0 only ends the one acting
    EXPECT_EQ(fired, (std::vector<Fired>{{0, 7, true}, {0, 7, false}}));
    fired.clear();
    // The next stage comes before the last event of round 0: that one is dropped.
    Receive(Message(MSG_MATCH_STAGE_OUT, uint8_t(0)));
    ASSERT_EQ(state->GetCurRound(), 1);
    state->MainStep();
    state->OnSongStart();
    at(50);
    EXPECT_EQ(fired, (std::vector<Fired>{{1, 9, true}}));
    clock += 7899;
    at(49);
    EXPECT_EQ(fired.size(), 1u);
    at(48);
    EXPECT_EQ(fired, (std::vector<Fired>{{1, 9, true}, {1, 9, false}}));
    EXPECT_TRUE(state->GetTimedEvents().empty());
}

// Players leave: the last dancer takes a leaver's slot so the slots stay packed from 0; a
// watching seat only counts in the replay; the own seat's leaving goes to the web page; before
// the setup nothing is touched. Leave granted (3006 {0}) fades out to the hall.
TEST_F(MatchSetupTest, LeaversKeepTheSlotsPackedAndTheOwnLeavingGoesToTheWebPage) {
    MatchPlayRoom room;
    room.ownSeat = 0;
    Seat({{0, "ann", 0, 1}, {1, "bo", 0, 1}, {3, "cy", 0, 1}}, room);
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(1)));  // still loading: ignored
    PlayRoundZero();
    CPlaySession& s = state->GetSession();
    ASSERT_EQ(s.dancerCount, 3u);
    CDancer* const cy = s.DancerAtSeat(3);
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(1)));
    EXPECT_EQ(s.dancerCount, 2u);
    EXPECT_EQ(s.seatSlot[1], PLAY_NO_SLOT);
    EXPECT_EQ(s.seatSlot[3], 1) << "the last dancer moved into the freed slot";
    EXPECT_EQ(s.slots[1].get(), cy);
    EXPECT_EQ(s.slots[2], nullptr);
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(3)));  // the last one: no gap to close
    EXPECT_EQ(s.dancerCount, 1u);
    EXPECT_EQ(s.slots[1], nullptr);
    EXPECT_NE(s.slots[0], nullptr);
    const std::vector<ReplayEvent>& events = state->GetRecorder()->GetEvents();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const ReplayEvent& e) { return e.kind == 1; }),
              2)
        << "each leaver recorded";
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(9)));  // a watcher: no dancer, no slot
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(200)));
    Receive(Message(MSG_ROOM_PLAYER_LEFT));  // short
    EXPECT_EQ(s.dancerCount, 1u);
    EXPECT_TRUE(requests.empty());
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(0)));
    EXPECT_EQ(requests, std::vector<int32_t>{17});

    Receive(Message(MSG_ROOM_LEAVE_REPLY, int32_t(5)));
    EXPECT_TRUE(fades.empty());
    Receive(Message(MSG_ROOM_LEAVE_REPLY, int32_t(0)));
    EXPECT_EQ(fades, std::vector<uint32_t>{1000});
    EXPECT_EQ(state->GetNextState(), 16);
}

// On a solo stage of several, a dancer gone down glides to the farthest free place for a second
// and the replay records where it went; a leaver gives its place back. Other team modes and the
// plain match keep their dancers where they stand.
TEST_F(MatchSetupTest, TheStagesDancersGoneDownWalkOffToTheirPlaces) {
    struct Case {
        const char* name;
        bool        stage;
        uint8_t     teamMode;
        bool        walks;
    } const cases[] = {
        {"solo stage", true, 0, true},
        {"team stage", true, 2, false},
        {"match", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchPlayRoom room;
        room.teamMode = c.teamMode;
        Seat({{0, "ann", 0, 1}, {1, "bo", 0, 1}, {2, "cy", 0, 1}, {3, "di", 0, 1}}, room, c.stage);
        PlayRoundZero();
        ASSERT_EQ(state->GetDancerOrder(), (std::vector<int32_t>{2, 1, 0}));
        const Vec3 from = At(2).basePosition;
        At(2).life      = DANCER_LIFE_FLOOR;
        state->MainStep();
        if (!c.walks) {
            ExpectAt(At(2).basePosition, from);
            continue;
        }
        const Vec3 to{-36, 0, 225};  // place 2: the first down of four
        ExpectAt(At(2).basePosition, Vec3{0.9f * from.x + 0.1f * to.x, 0.9f * from.y + 0.1f * to.y,
                                          0.9f * from.z + 0.1f * to.z});
        EXPECT_EQ(state->GetDancerOrder(), (std::vector<int32_t>{1, 0}));
        const ReplayEvent& walked = state->GetRecorder()->GetEvents().back();
        EXPECT_EQ(walked.kind, REPLAY_EVENT_FINISH);
        EXPECT_EQ(walked.seat, 2);
        EXPECT_EQ(ReplayFloatBits(-36.0f), walked.p1);
        clock += MATCH_WALK_OFF_MS;
        state->MainStep();
        ExpectAt(At(2).basePosition, to);
        EXPECT_EQ(At(2).status, 3);

        At(3).life = DANCER_LIFE_FLOOR;
        state->MainStep();
        EXPECT_EQ(state->GetDancerOrder(), std::vector<int32_t>{0});
        Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(2)));
        EXPECT_EQ(state->GetDancerOrder(), (std::vector<int32_t>{2, 0}));
    }
}

// The stage ranking's rows: a rank less one, moved down past earlier rows of the same place;
// ranks past the fifth row and empty seats make no row; the unranked take the places after the
// ranked ones in seat order, seat 0 (the opponent) never.
TEST(MatchPlayStage, RankRowsTakeTheirPlacesAndTheUnrankedFollow) {
    using Row = MatchStageRankRow;
    struct Case {
        const char*                                    name;
        std::vector<Row>                               rows;
        std::array<bool, 6>                            held;
        std::vector<std::tuple<uint8_t, int32_t, int>> want;  // seat, row, stars
    };
    const std::array<bool, 6> all{true, true, true, true, true, true};
    const Case                cases[] = {
                       {"ranks in order", {{1, 5, 1, 0}, {2, 3, 2, 0}}, all, {{1, 0, 5}, {2, 1, 3}}},
                       {"a shared rank moves down",
                        {{1, 5, 1, 0}, {2, 4, 1, 0}, {3, 3, 1, 0}},
                        all,
                        {{1, 0, 5}, {2, 1, 4}, {3, 2, 3}}},
                       {"rank 6 and rank 0 make no row",
                        {{1, 5, 6, 0}, {2, 5, 0, 0}, {3, 2, 5, 0}},
                        all,
                        {{3, 4, 2}}},
                       {"the unranked follow in seat order, never the opponent",
                        {{0, 1, 255, 0}, {4, 2, 255, 0}, {2, 5, 1, 0}},
                        {true, true, true, false, true, false},
                        {{2, 0, 5}, {1, 1, 0}, {4, 2, 2}}},
                       {"an empty seat's row is dropped",
                        {{5, 5, 1, 0}, {9, 5, 2, 0}},
                        {true, true, false, false, false, false},
                        {}},
    };
    for (const Case& c : cases) {
        std::vector<std::tuple<uint8_t, int32_t, int>> got;
        for (const MatchStagePlace& p : PlaceMatchStageRanks(c.rows, c.held)) {
            got.emplace_back(p.seat, p.row, p.a);
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// The stage's result (4060) opens the stage dialog for the round played; going on plays on,
// giving up and leaving puts the own dancer down, asks to leave (3005) and fades out, and the
// dark screen tells the server (1009) and goes to the web page. The ranking (4063) opens the
// final table; cut messages open nothing.
TEST_F(MatchSetupTest, TheStageDialogOpensOnTheResultAndItsChoicesLeadOnOrOut) {
    MatchPlayRoom room;
    room.ownSeat = 1;
    Seat({{0, "npc", 0, 1}, {1, "ann", 0, 1}}, room, true);
    PlayRoundZero();
    const auto result = [](uint8_t ownResult, int32_t count) {
        MsgWriter msg(Message(MSG_MATCH_STAGE_RESULT, count));
        for (uint8_t seat = 0; seat < 2; ++seat) {
            msg.u8(seat);
            for (int i = 0; i < 6; ++i) {
                msg.i32(100 * i);
            }
            msg.u8(0);
            msg.i32(30);
            msg.u8(1);
            msg.u8(seat == 1 ? ownResult : 0);
        }
        return msg.Get();
    };
    Receive(result(1, 3));  // more records than the body holds
    EXPECT_EQ(state->GetStageDialog(), nullptr);
    Receive(result(1, 2));
    ASSERT_NE(state->GetStageDialog(), nullptr);
    EXPECT_EQ(state->GetStageDialog()->GetStageIndex(), 0);
    EXPECT_FALSE(state->GetStageDialog()->IsMatchOver());
    state->GetStageDialog()->OnContinue(0, nullptr, 0);
    state->MainStep();
    EXPECT_EQ(state->GetStageDialog(), nullptr);
    EXPECT_GT(At(1).life, DANCER_LIFE_FLOOR) << "going on keeps the dancer";

    Receive(Message(MSG_MATCH_STAGE_RANKS, uint8_t(2), uint8_t(1), uint8_t(5), uint8_t(1)));
    EXPECT_EQ(state->GetStageDialog(), nullptr) << "a cut ranking opens nothing";
    MsgWriter ranks(Message(MSG_MATCH_STAGE_RANKS, uint8_t(1)));
    for (uint8_t b : {1, 5, 1, 0, 1}) {
        ranks.u8(b);
    }
    ranks.i32(800);
    Receive(ranks.Get());
    ASSERT_NE(state->GetStageDialog(), nullptr);
    EXPECT_TRUE(state->GetStageDialog()->IsMatchOver());
    EXPECT_EQ(state->GetStageDialog()->GetRevealStep(), 1);
    EXPECT_EQ(state->GetStageDialog()->GetWon(), 1) << "the own row, ranked, five stars";

    sent.clear();
    state->GetStageDialog()->OnStageOver(0, nullptr, 0);
    state->GetStageDialog()->OnLeaveAnswer(3);
    state->MainStep();
    EXPECT_EQ(state->GetStageDialog(), nullptr);
    EXPECT_EQ(At(1).life, DANCER_LIFE_FLOOR);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_LEAVE});
    EXPECT_EQ(fades, std::vector<uint32_t>{1000});
    EXPECT_TRUE(requests.empty());
    sent.clear();
    dark = true;
    state->MainStep();
    state->MainStep();
    const std::vector<uint16_t> ids = SentIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_SERVER_LEAVE), 1);
    EXPECT_EQ(requests, std::vector<int32_t>{17});
}

TEST(MatchPlayDancers, MilestonePicturesHeadFramesAndPortraits) {
    EXPECT_EQ(MatchOpponentPortrait(Gbk("街舞达人")), 1u);
    EXPECT_EQ(MatchOpponentPortrait(Gbk("霹雳旋风")), 4u);
    EXPECT_EQ(MatchOpponentPortrait(Gbk("霹雳")), 0u);
    EXPECT_EQ(MatchOpponentPortrait(""), 0u);
    EXPECT_STREQ(PlayMilestonePicture(0), "PlayingExp\\Miss10.an");
    EXPECT_STREQ(PlayMilestonePicture(8), "PlayingExp\\Combo800.an");
    EXPECT_EQ(PlayMilestonePicture(9), nullptr);
    struct Case {
        uint32_t                index;
        size_t                  frames;
        uint32_t                shownMs;
        std::optional<uint32_t> next;
    };
    const Case cases[] = {
        {0, 3, 100, 1},
        {2, 3, 100, 0},              // wraps while young
        {0, 3, 5000, 1},             // keeps cycling past 3 s until the last frame
        {2, 3, 2999, 0},             // not yet past 2999 ms
        {2, 3, 3000, std::nullopt},  // past it on the last frame: blank
        {0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.frames << " at " << c.shownMs);
        EXPECT_EQ(PlayHeadFrameStep(c.index, c.frames, c.shownMs), c.next);
    }
}

}  // namespace

// The stage's last round against its target: a player reaching it wins; the opponent wins only
// when no player does; an empty seat wins nothing.
TEST(MatchPlayStage, TheOpponentWinsOnlyWhenNoPlayerReachesTheTarget) {
    using Scores = std::array<std::optional<uint32_t>, 6>;
    struct Case {
        const char*         name;
        Scores              scores;
        std::array<bool, 6> want;
    } const cases[] = {
        {"one reaches it exactly", {900, 500, 499}, {false, true, false}},
        {"both reach it", {900, 500, 800}, {false, true, true}},
        {"nobody reaches it", {0, 499, 10}, {true, false, false}},
        {"no opponent", {std::nullopt, 10}, {false, false, false}},
        {"empty seats between",
         {1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 501},
         {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchStageWinners(c.scores, 500), c.want) << c.name;
    }
}

// After the stage's last song every dancer still standing poses against the round's target,
// each pose recorded for the replay (kind 13: 5 won, 4 lost); the own pose is heard (13 won, 14
// lost); then the stage dialog opens in its match-over form.
TEST_F(MatchSetupTest, TheStagesLastPosesGoAgainstTheRoundsTarget) {
    struct Case {
        const char*            name;
        uint32_t               own, other;
        bool                   ownDown;
        std::map<uint8_t, int> poses;  // seat: the pose recorded
        std::vector<int>       heard;  // of sounds 13 and 14
    } const cases[] = {
        {"the own player reaches it", 600, 100, false, {{0, 4}, {1, 5}, {2, 4}}, {13}},
        {"nobody does", 100, 499, false, {{0, 5}, {1, 4}, {2, 4}}, {14}},
        {"the own dancer is down", 900, 500, true, {{0, 4}, {2, 5}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundMgr        sound;
        std::vector<int> heard;
        sound.SetEffectListener([&heard](int index) {
            if (index == 13 || index == 14) {
                heard.push_back(index);
            }
        });
        MatchPlayRoom room;
        room.ownSeat         = 1;
        room.stageTargets[4] = 500;
        Seat({{0, "npc", 0, 1}, {1, "ann", 0, 1}, {2, "bo", 0, 1}}, room, true);
        PlayRoundZero();
        // Each stage: the knock-outs move on, its result's dialog goes on, the next song plays.
        for (uint8_t round = 1; round < MATCH_ROUNDS; ++round) {
            Receive(Message(MSG_MATCH_STAGE_RESULT, int32_t(0)));
            ASSERT_NE(state->GetStageDialog(), nullptr);
            state->GetStageDialog()->OnContinue(0, nullptr, 0);
            state->MainStep();
            Receive(Message(MSG_MATCH_STAGE_OUT, uint8_t(0)));
            state->MainStep();
            state->OnSongStart();
            state->MainStep();
        }
        ASSERT_EQ(state->GetCurRound(), 4);
        ASSERT_EQ(state->GetPhase(), MATCH_PHASE_PLAYING);
        At(0).score = 900;
        At(1).score = c.own;
        At(2).score = c.other;
        if (c.ownDown) {
            At(1).life = DANCER_LIFE_FLOOR;
        }
        const size_t before = state->GetRecorder()->GetEvents().size();
        chartDone           = true;
        state->MainStep();
        ASSERT_NE(state->GetEndStep(), 0);
        state->MainStep();
        EXPECT_TRUE(heard.empty()) << "the poses wait a second";
        clock += 1000;
        state->MainStep();
        std::map<uint8_t, int>          poses;
        const std::vector<ReplayEvent>& events = state->GetRecorder()->GetEvents();
        for (size_t i = before; i < events.size(); ++i) {
            if (events[i].kind == 13) {
                poses[events[i].seat] = events[i].b2;
            }
        }
        EXPECT_EQ(poses, c.poses);
        EXPECT_EQ(heard, c.heard);
        for (int frame = 0; frame < 3 && state->GetStageDialog() == nullptr; ++frame) {
            state->MainStep();
        }
        ASSERT_NE(state->GetStageDialog(), nullptr);
        EXPECT_TRUE(state->GetStageDialog()->IsMatchOver());
        state->Exit();
        chartDone = false;
    }
}

// Behind the result screen the recorded match dances again: the replay dancers take the stage,
// each song's dance starts as the recording reaches it and its recorded steps follow its first
// group, the leader glides to the front as it did, and a leaver's dancer leaves when it left.
TEST_F(MatchSetupTest, TheRecordedMatchDancesAgainBehindTheResults) {
    MatchPlayRoom room;
    room.masterSeat = 0;
    Seat({{0, "ann", 0, 1}, {1, "bo", 0, 1}, {2, "cy", 0, 1}}, room);
    PlayRoundZero();
    const CDanceSequence& sequence = TwoBeatGroups(groups);
    const auto            echo     = [this](uint8_t seat, uint32_t score) {
        Receive(Message(MSG_PLAY_ECHO, seat, uint32_t(0), 1.0f, score, int32_t(500), uint16_t(0),
                                       uint16_t(0), uint16_t(0), uint16_t(0)));
    };
    echo(1, 300);  // bo takes the lead from the master
    clock += 500;
    state->MainStep();
    clock += 1000;
    Receive(Message(MSG_ROOM_PLAYER_LEFT, uint8_t(2)));
    for (uint8_t round = 1; round < MATCH_ROUNDS; ++round) {
        clock += 3000;
        Receive(Message(MSG_PLAY_NEXT_ROUND, uint32_t(9000 + round)));
        serverClock = 9100 + round;
        state->MainStep();
        state->OnSongStart();
        state->MainStep();
        echo(1, 300 + round);
    }
    CPlaySession& s = state->GetSession();
    for (uint32_t round = 0; round < MATCH_ROUNDS; ++round) {
        EXPECT_EQ(state->GetRecorder()->GetSteps(int32_t(round), 1).size(), 2u)
            << "each song's steps under its own round: " << round;
    }
    ExpectAt(s.replays[1]->basePosition, {-50, 0, 50});
    chartDone = true;
    for (int frame = 0; frame < 8 && state->GetResultDialog() == nullptr; ++frame) {
        clock += 1000;
        state->MainStep();
    }
    ASSERT_NE(state->GetResultDialog(), nullptr);
    EXPECT_FALSE(state->IsPlayingBack());
    // Worn items' effects on the live figure and on the leaver's recorded one: both go with
    // their figures, the items keeping their codes.
    // The fixture's figures are built without the avatar data: the two get bare models.
    const auto withModel = [](std::unique_ptr<CDancer>& d) {
        ASSERT_NE(d, nullptr);
        auto* const skeleton = new CHierarchyResource();
        auto        modelled = std::make_unique<CDancer>(d->gender, new CAvatarModel(skeleton));
        skeleton->Release();
        std::memcpy(modelled->playerName, d->playerName, sizeof modelled->playerName);
        d = std::move(modelled);
    };
    const uint8_t liveSlot = s.seatSlot[0];
    ASSERT_LT(liveSlot, PLAY_SEATS);
    ASSERT_NO_FATAL_FAILURE(withModel(s.slots[liveSlot]));
    ASSERT_NO_FATAL_FAILURE(withModel(s.replays[2]));
    CAvatarModel* const live   = s.slots[liveSlot]->GetModel();
    CAvatarModel* const leaver = s.replays[2]->GetModel();
    for (CAvatarModel* const model : {live, leaver}) {
        model->itemEffectCode[8] = 21023;
        model->itemEffectEmitter[8].Create(300, 2, 4, 0, nullptr, nullptr, nullptr);
    }
    Receive(MatchResults({{1, 1, 900, 0}, {0, 2, 100, 0}}));
    ASSERT_TRUE(state->IsPlayingBack());
    clock += 100;
    state->MainStep();
    EXPECT_EQ(live->itemEffectEmitter[8].GetNumber(), -1);
    EXPECT_EQ(live->itemEffectCode[8], 21023);

    // Round by round: whether cy was still there when the song began, and whether bo danced
    // its recorded step of that song.
    std::array<std::optional<bool>, MATCH_ROUNDS> cyAtStart;
    std::array<bool, MATCH_ROUNDS>                stepped{};
    for (int frame = 0; frame < 300; ++frame) {
        clock += 100;
        state->MainStep();
        const int32_t round = state->GetPlaybackRound();
        if (round < 0) {
            EXPECT_EQ(s.replays[1]->danceGroup, nullptr) << "no dance before the first song";
            continue;
        }
        if (!cyAtStart[size_t(round)]) {
            cyAtStart[size_t(round)] = state->GetPlaybackDancer(2) != nullptr;
            EXPECT_EQ(s.replays[1]->danceGroup, sequence.GetGroup(0)) << "song " << round;
        }
        stepped[size_t(round)] =
            stepped[size_t(round)] || s.replays[1]->danceGroup == sequence.GetGroup(1);
    }
    EXPECT_TRUE(s.replayPlaying);
    EXPECT_EQ(state->GetPlaybackRound(), 4);
    EXPECT_EQ(cyAtStart[0], true);
    for (size_t round = 1; round < MATCH_ROUNDS; ++round) {
        EXPECT_EQ(cyAtStart[round], false) << round;
    }
    EXPECT_EQ(stepped, (std::array<bool, MATCH_ROUNDS>{true, true, true, true, true}));
    EXPECT_NE(state->GetPlaybackDancer(0), nullptr);
    EXPECT_EQ(leaver->itemEffectEmitter[8].GetNumber(), -1) << "cy's effects left with her";
    ExpectAt(s.replays[1]->basePosition, {-25, 0, 0});
    EXPECT_EQ(state->GetPhase(), MATCH_PHASE_OVER);
}
