// The beat-battle replay state over files our own writer makes: which files it reads, how it
// rebuilds their events, the screen it shows, and what each recorded event does when its time
// comes, driven frame by frame on a hand clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2DControl/CtlNumLabel.h"
#include "StateScreenFixture.h"
#include "avatar/KXDancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/SongListMgr.h"
#include "note/KXMode.h"
#include "note/KXModeVariants.h"
#include "state/replay_kx/StateReplay_KX.h"
#include "system/CameraMgr.h"
#include "system/KeyBindings.h"
#include "world/EffectEmitter.h"

namespace {

constexpr int32_t kSong = 77;

ReplayEvent Event(uint8_t seat, int32_t kind, uint32_t time) {
    ReplayEvent e;
    e.seat = seat;
    e.kind = kind;
    e.time = time;
    return e;
}

// A judgement echo as the live state records it.
ReplayEvent Judgement(uint8_t seat, uint8_t grade, int32_t score, int32_t halfBar = 0,
                      float offset = 0.0f) {
    ReplayEvent e = Event(seat, 29, 100);
    e.p4          = 3;  // the shown move
    e.p5          = score;
    e.b1          = grade;
    e.b2          = 1;
    e.p6          = halfBar;
    e.p1          = ReplayFloatBits(offset);
    return e;
}

ReplayEvent Bonus(uint8_t seat, int32_t value, uint8_t action, uint8_t expression) {
    ReplayEvent e = Event(seat, 29, 100);
    e.p4          = value;
    e.p5          = action;
    e.b1          = expression;
    e.b2          = 255;
    e.p6          = 255;
    e.p1          = ReplayFloatBits(255.0f);
    e.b3          = 255;
    return e;
}

struct KxFile {
    uint8_t                                     subMode = 0;
    uint8_t                                     ownSeat = 0;
    int32_t                                     scene   = 0;
    std::vector<uint8_t>                        seats{0};
    std::vector<ReplayEvent>                    events;
    std::array<uint8_t, 6>                      family{0, 1, 2, 3, 4, 5};
    std::vector<std::vector<ReplayKXMoveBytes>> snapshots;
};

ReplayContents ContentsOf(const KxFile& f) {
    ReplayContents c;
    KXGameInfo     info;
    info.scene       = static_cast<uint32_t>(f.scene);
    info.players     = static_cast<uint32_t>(f.seats.size());
    info.music       = kSong;
    info.ownSeat     = f.ownSeat;
    info.subMode     = f.subMode;
    info.familySeats = f.family;
    const auto block = BuildKXGameInfo(info);
    std::copy(block.begin(), block.end(), c.header.begin());
    c.roundCount = 1;
    c.events     = f.events;
    c.snapshots  = f.snapshots;
    for (const uint8_t seat : f.seats) {
        auto player = std::make_unique<CPlayerInfo>();
        std::snprintf(player->nickname, sizeof(player->nickname), "p%u", seat);
        c.players[seat] = std::move(player);
    }
    return c;
}

class ReplayKX : public CStateScreenFixture {
protected:
    ReplayKX() {
        m_row.Set<int32_t>(4, kSong);
        m_row.Set<float>(1216, 120.0f);
        m_row.Set<int32_t>(1208, 2);
        m_row.Set<int32_t>(1644, 40);
        const char name[] = "kx01";
        for (size_t i = 0; i < sizeof(name); ++i) {
            m_row.Set<char>(808 + i, name[i]);
        }
        const_cast<KxLists&>(m_songs.GetKx()).available = {&m_row};
    }

    std::filesystem::path WriteBytes(const std::string& bytes,
                                     const std::string& name = "991231235959.rec") {
        std::filesystem::create_directories(ReplayFolder());
        const auto    path = ReplayFolder() / name;
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return path;
    }
    std::filesystem::path Write(const KxFile& f, int tag = REPLAY_WRITE_TAG) {
        const ReplayContents c = ContentsOf(f);
        return WriteBytes(EncodeReplayFile(ViewOfReplay(c), tag, 991231));
    }

    // A read replay on a hand clock, its requests and sounds kept.
    std::unique_ptr<CStateReplay_KX> Open(const std::optional<std::filesystem::path>& file) {
        KXPlayHooks hooks;
        hooks.now     = [this] { return m_now; };
        hooks.request = [this](int32_t id) { m_requested.push_back(id); };
        hooks.playSE  = [this](int32_t i) { m_sounds.push_back(i); };
        auto state    = std::make_unique<CStateReplay_KX>(file, std::move(hooks));
        state->ReadNow();
        return state;
    }
    std::unique_ptr<CStateReplay_KX> Play(const KxFile& f) {
        auto state = Open(Write(f));
        state->MainStep();  // the first running frame: the dancers, the song start time
        return state;
    }
    void InstallMode(uint8_t subMode) {
        const std::string folder   = KXFilesOf(subMode).folder;
        std::string       relative = folder.substr(0, folder.size() - 1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        for (const auto& entry : std::filesystem::directory_iterator(
                 TestSourcePath("content/pack/Datas/UI") / relative)) {
            Install(relative + "/" + entry.path().filename().string());
        }
    }
    bool Shown(const CStateReplay_KX& state, const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = state.Control(name);
        return control != nullptr && control->IsShownFlag();
    }

    CSongListMgr         m_songs;
    KxRow                m_row;
    uint32_t             m_now = 1000;
    std::vector<int32_t> m_requested;
    std::vector<int32_t> m_sounds;
};

// --- reading ------------------------------------------------------------------------------

TEST_F(ReplayKX, AFileTheRecorderSavedReadsBackWhole) {
    CReplayRecorder recorder;
    KxFile          f;
    f.subMode              = 5;
    f.seats                = {0, 2};
    const ReplayContents c = ContentsOf(f);
    recorder.Reset();
    recorder.SetGameInfo(c.header.data(), REPLAY_GAME_INFO_BYTES);
    recorder.StartRecording();
    recorder.AddPlayer(*c.players[0], 0, nullptr);
    recorder.AddPlayer(*c.players[2], 2, nullptr);
    recorder.RecordKeyEvent(10, 0, 26, 1);
    recorder.RecordBeatEvent29(200, 2, 7, 300, 1, 2, 5, ReplayFloatBits(0.25f), 0);
    recorder.RecordBeatEvent31(300, 0, 9, 1, 0, ReplayFloatBits(0.5f));
    const std::vector<std::vector<ReplayKXMoveBytes>> snapshots(2);
    const std::vector<ReplayKXMoveBytes>              records(3);
    const auto path = recorder.Save(ReplayFolder(), &snapshots, &records);
    ASSERT_FALSE(path.empty());

    auto state = Open(path);
    state->TakeReadFile();
    EXPECT_FALSE(state->HasFailed());
    EXPECT_EQ(state->GetReplayHeader()[REPLAY_INFO_TEAM_MODE], 5);
    EXPECT_EQ(ReplayGetU32(state->GetReplayHeader().data(), KX_REPLAY_AT_SONG), uint32_t(kSong));
    EXPECT_EQ(state->GetReplayEvents(), recorder.GetEvents());
    ASSERT_NE(state->SeatPlayer(2), nullptr);
    EXPECT_STREQ(state->SeatPlayer(2)->nickname, "p2");
    EXPECT_EQ(state->SeatPlayer(1), nullptr);
    ASSERT_NE(state->GetRules(), nullptr);
    EXPECT_EQ(state->GetRules()->GetMoveSnapshots().size(), 2u);
    EXPECT_EQ(state->GetRules()->GetMoveRecords().size(), 3u);
    EXPECT_NE(dynamic_cast<CKXModeCrazy*>(state->GetRules()), nullptr);
    state->Exit();
}

// Tags 05 to 13 are read, the layouts by tag included (tag 08 has no pet section, so its player
// blocks follow the events; tag 09 has one, skipped); older and newer tags are not, and an
// unreadable file tells the player and leaves.
TEST_F(ReplayKX, TheReaderTakesTagsFiveToThirteen) {
    KxFile f;
    f.events = {Event(0, 25, 0)};
    for (int tag = 1; tag <= 14; ++tag) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        std::string bytes =
            EncodeReplayFile(ViewOfReplay(ContentsOf(f)), std::min(tag, 13), 991231);
        if (tag == 14) {
            std::memcpy(bytes.data(), "REPLAY000014", REPLAY_TAG_BYTES);
        }
        auto state = Open(WriteBytes(bytes));
        state->TakeReadFile();
        const bool read = tag >= 5 && tag <= 13;
        EXPECT_EQ(!state->HasFailed(), read);
        EXPECT_EQ(state->SeatPlayer(0) != nullptr, read);
        EXPECT_EQ(state->GetReplayEvents().size(), read ? 1u : 0u);
        EXPECT_EQ(state->IsEnding(), !read);
        state->Exit();
    }
    auto none = Open(std::nullopt);
    none->TakeReadFile();
    EXPECT_TRUE(none->HasFailed());
    none->Exit();
}

// A file larger than any replay is refused before it is read, as an unreadable one: the player
// is told and the state leaves. Sparse, so its size costs no disk.
TEST_F(ReplayKX, AFileLargerThanAnyReplayIsRefusedAsUnreadable) {
    KxFile f;
    f.events                         = {Event(0, 25, 0)};
    const std::filesystem::path path = Write(f);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(REPLAY_FILE_MAX_BYTES + 1)), 0);
    auto state = Open(path);
    state->TakeReadFile();
    std::filesystem::remove(path);
    EXPECT_TRUE(state->HasFailed());
    EXPECT_TRUE(state->GetReplayEvents().empty());
    EXPECT_TRUE(state->IsEnding());
    state->Exit();
}

// Player blocks: a seat outside 0..5 refuses the file; a seat's second block replaces its first.
TEST_F(ReplayKX, ARepeatedSeatReplacesAndASeatPastFiveRefuses) {
    KxFile            f;
    const std::string one  = EncodeReplayFile(ViewOfReplay(ContentsOf(f)));
    ReplayContents    bare = ContentsOf(f);
    bare.players[0].reset();
    const std::string head  = EncodeReplayFile(ViewOfReplay(bare));
    const std::string block = one.substr(head.size());
    ASSERT_FALSE(block.empty());
    std::string second = block;
    second[4]          = 'q';  // the nickname follows the seat
    ASSERT_EQ(block.substr(4, 2), "p0");

    std::string repeated = one + second;
    ReplayPutU32(reinterpret_cast<uint8_t*>(repeated.data()),
                 REPLAY_TAG_BYTES + REPLAY_INFO_PLAYERS, 2);
    auto state = Open(WriteBytes(repeated));
    ASSERT_NE(state->SeatPlayer(0), nullptr);
    EXPECT_STREQ(state->SeatPlayer(0)->nickname, "q0");
    state->Exit();
    // Read whole, it names the one block it kept, so it writes and reads again.
    const ReplayReadResult read =
        ReadReplayBytes(repeated, REPLAY_NEWEST_DATE, REPLAY_TAGS_BEAT_BATTLE);
    ASSERT_TRUE(read.contents);
    EXPECT_EQ(ReplayGetU32(read.contents->header.data(), REPLAY_INFO_PLAYERS), 1u);
    EXPECT_TRUE(ReadReplayBytes(EncodeReplayFile(ViewOfReplay(*read.contents), read.tag,
                                                 REPLAY_NEWEST_DATE),
                                REPLAY_NEWEST_DATE, REPLAY_TAGS_BEAT_BATTLE)
                    .contents);

    std::string far = one;
    ReplayPutU32(reinterpret_cast<uint8_t*>(far.data()), head.size(), 6);
    auto refused = Open(WriteBytes(far));
    refused->TakeReadFile();
    EXPECT_TRUE(refused->HasFailed());
    refused->Exit();
}

// The events are recorded again through the builders: kind 27 never, and after the end only the
// seats' special moments.
TEST(ReplayKXRebuild, TheBuildersRulesApplyToTheFilesEvents) {
    struct Case {
        const char*              name;
        std::vector<ReplayEvent> events;
        std::vector<int32_t>     kinds;
    };
    const Case cases[] = {
        {"no events", {}, {}},
        {"kind 27 is not rebuilt", {Event(0, 27, 5), Event(0, 28, 6)}, {28}},
        {"after the end only kind 13",
         {Event(0, 29, 5), Event(255, 7, 6), Event(0, 29, 7), Event(0, 13, 8)},
         {29, 7, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReplayRecorder recorder;
        recorder.StartRecording();
        KXRebuildReplayEvents(recorder, c.events, 13);
        std::vector<int32_t> kinds;
        for (const ReplayEvent& e : recorder.GetEvents()) {
            kinds.push_back(e.kind);
        }
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST(ReplayKXRebuild, ARecordedMoveBecomesTheMoveItWas) {
    KXMoveRecord record;
    record.songMs        = 1234;
    record.keyCount      = 4;
    const uint8_t keys[] = {2, 4, 6, 8};
    std::copy(std::begin(keys), std::end(keys), record.keys);
    record.times[3] = 99;
    record.marks    = 5;
    const auto move = KXToDanceMove(record);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->keyCount, 4u);
    EXPECT_EQ(std::vector<int32_t>(move->keys, move->keys + 4), (std::vector<int32_t>{2, 4, 6, 8}));
    EXPECT_EQ(move->times[3], 99);
    EXPECT_EQ(move->marks, 5u);
    EXPECT_STREQ(move->danceName, "");
    EXPECT_STREQ(move->moveName, "");
    EXPECT_EQ(move->number, 0);

    record.keyCount = KX_MOVE_KEYS + 1;  // more keys than the arrays hold
    EXPECT_FALSE(KXToDanceMove(record));
    record.keyCount = KX_MOVE_KEYS;
    EXPECT_TRUE(KXToDanceMove(record));
}

// A snapshot list becomes the move list as soon as one of its records is due, whole; the first
// due record becomes the current move.
TEST(ReplayKXRebuild, ASnapshotListBecomesTheMoveListWhenItsFirstRecordIsDue) {
    auto         rules = CreateKXMode(0, SKXModeInputs{});
    KXMoveRecord early, late, current;
    early.songMs     = 1000;
    early.keyCount   = 2;
    late.songMs      = 5000;
    late.keyCount    = 3;
    current.songMs   = 900;
    current.keyCount = 1;
    rules->SetRecordedMoves({{early, late}}, {current});
    rules->FeedRecordedMoves(999);
    EXPECT_TRUE(rules->GetMoveList().empty());
    EXPECT_EQ(rules->GetCurrentMove().keyCount, 1u);
    rules->FeedRecordedMoves(1000);
    ASSERT_EQ(rules->GetMoveList().size(), 2u);
    EXPECT_EQ(rules->GetMoveList()[1].keyCount, 3u);
    EXPECT_TRUE(rules->GetMoveSnapshots().empty());
}

// --- the state --------------------------------------------------------------------------------

TEST(ReplayKXState, TheFamilyPlaysNormalRulesAndTheStagesLoadTheirCameraSets) {
    EXPECT_EQ(KXReplayRulesMode(9), 0);
    EXPECT_EQ(KXReplayRulesMode(200), 0);
    EXPECT_EQ(KXReplayRulesMode(4), 4);
    struct Case {
        int32_t                   scene, players;
        uint8_t                   subMode;
        std::vector<KXCameraLoad> sets;
    };
    const Case cases[] = {
        {33, 3, 0, {{64, false}, {68, false}}},
        {33, 5, 0, {{65, false}, {69, false}}},
        {32, 2, 0, {{64, false}, {64, false}, {68, false}}},
        {32, 5, 7, {{65, false}, {65, false}, {69, false}}},
        {3, 2, 0, {{10, false}}},
        {3, 2, 7, {{10, true}}},
        {29, 2, 7, {{58, false}}},
        {29, 4, 8, {{59, true}}},
        {0, 1, 7, {{6, true}}},
        {0, 2, 7, {{1, false}}},
        {0, 7, 7, {{0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + ", " + std::to_string(c.players) +
                     " players, sub-mode " + std::to_string(c.subMode));
        EXPECT_EQ(KXReplayCameraSets(c.scene, c.players, c.subMode), c.sets);
    }
}

TEST_F(ReplayKX, TheFamilyReplayUsesTheNormalRulesOnTheFamilyScreen) {
    KxFile f;
    f.subMode = 9;
    InstallMode(9);
    auto state = Open(Write(f));
    state->Load2DInterface();
    EXPECT_NE(dynamic_cast<CKXModeNormal*>(state->GetRules()), nullptr);
    EXPECT_NE(state->Control("PKscore1_team1"), nullptr);
    state->Exit();
}

// The end event and the exit button fade out and then ask for the state before the replay.
TEST_F(ReplayKX, TheEndFadesOutAndRequestsThePreviousState) {
    KxFile f;
    f.events   = {Event(0, 26, 0), Event(255, 7, 10)};
    auto state = Play(f);
    m_now += 20;
    state->MainStep();  // the music starts: the end comes due from the next frame
    m_now += 20;
    state->MainStep();
    EXPECT_TRUE(state->IsEnding());
    EXPECT_TRUE(m_requested.empty());
    m_now += KX_REPLAY_FADE_MS;
    state->MainStep();
    EXPECT_EQ(m_requested, std::vector<int32_t>{16});  // no state manager: the hall
    state->Exit();
}

// A recorded move glides a tenth of the way each frame and stands on its target after a second.
TEST_F(ReplayKX, ASeatMoveGlidesAndArrivesAfterASecond) {
    auto       state  = Play(KxFile{});
    CKXDancer* dancer = state->SeatDancer(0);
    ASSERT_NE(dancer, nullptr);
    dancer->basePosition = {0, 0, 0};
    ReplayEvent move     = Event(0, REPLAY_EVENT_PLACE, 0);
    move.p1              = ReplayFloatBits(100.0f);
    state->PlayEvent(move);
    for (const float x : {10.0f, 19.0f, 27.1f}) {
        state->UpdateStagePositions();
        EXPECT_NEAR(dancer->basePosition.x, x, 1e-4f);
        m_now += 16;
    }
    m_now = state->GetSeatMove(0).start + KX_SEAT_MOVE_MS;
    state->UpdateStagePositions();
    EXPECT_EQ(dancer->basePosition.x, 100.0f);
    EXPECT_FALSE(state->GetSeatMove(0).active);

    ReplayEvent far = move;
    far.seat        = 9;
    state->PlayEvent(far);  // no seat 9: nothing to move
    state->UpdateStagePositions();
    state->Exit();
}

// --- playback ---------------------------------------------------------------------------------

TEST_F(ReplayKX, WithoutTheMusicStartNothingButTheStartPicturesPlays) {
    KxFile f;
    f.events       = {Event(0, 25, 0), Event(0, 26, 5), Judgement(0, 0, 100)};
    f.events[1].b1 = 1;  // the logo, not the music
    auto state     = Play(f);
    m_now += 10000;
    state->MainStep();
    EXPECT_EQ(state->GetPlayPhase(), 2);
    EXPECT_TRUE(state->GetJudgedGrades().empty());
    EXPECT_EQ(state->GetRecorder()->GetState(), REPLAY_HELD);
    state->Exit();
}

// The music's start sets every dancer's first start flag outside the pet sub-modes; a dancer
// start (kind 36) without a grown pet sets both.
TEST_F(ReplayKX, TheMusicAndADancerStartSetTheDancersStartFlags) {
    for (const uint8_t subMode : {0, 7}) {
        SCOPED_TRACE(static_cast<int>(subMode));
        KxFile f;
        f.subMode  = subMode;
        auto state = Play(f);
        ASSERT_NE(state->SeatDancer(0), nullptr);
        ReplayEvent music = Event(0, 26, 0);  // b1 0: the logo goes, the music starts
        state->PlayEvent(music);
        EXPECT_EQ(state->SeatDancer(0)->startFlags[0], subMode == 0 ? 1 : 0);
        state->PlayEvent(Event(0, 36, 0));
        EXPECT_EQ(state->SeatDancer(0)->startFlags, (std::array<uint8_t, 2>{1, 1}));
        EXPECT_EQ(state->SeatDancer(0)->openingFlag, 0);
        state->Exit();
    }
}

// A kind-29 event by sub-mode: a bonus adds its value and nothing else; a Sync judgement scores
// nothing; a MISS queues nothing; Normal scores and dances.
TEST_F(ReplayKX, JudgementsAndBonusesScoreAndDanceByTheirSubMode) {
    struct Case {
        const char* name;
        uint8_t     subMode;
        ReplayEvent event;
        int32_t     score;
        size_t      judged, queued;
    };
    const Case cases[] = {
        {"a bonus in Sync8", 3, Bonus(0, 500, 2, 1), 500, 0, 0},
        {"a bonus in Normal", 0, Bonus(0, 500, 1, 3), 500, 0, 0},
        {"a Sync8 judgement", 3, Judgement(0, 1, 300), 0, 1, 1},
        {"a Normal judgement", 0, Judgement(0, 1, 300), 300, 1, 1},
        {"a Normal MISS", 0, Judgement(0, 4, 300), 300, 0, 0},
        {"a grade past MISS", 0, Judgement(0, 9, 300), 0, 0, 0},
        {"a seat without a dancer", 0, Judgement(4, 1, 300), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KxFile f;
        f.subMode  = c.subMode;
        auto state = Play(f);
        state->PlayEvent(c.event);
        EXPECT_EQ(state->SeatDancer(0)->totalScore, c.score);
        EXPECT_EQ(state->GetJudgedGrades().size(), c.judged);
        EXPECT_EQ(state->GetPendingDances().size(), c.queued);
        state->Exit();
    }
}

TEST_F(ReplayKX, ASeatsSpecialMomentSoundsOnlyForTheOwnSeat) {
    KxFile f;
    f.seats            = {0, 1};
    auto        state  = Play(f);
    ReplayEvent moment = Event(1, 13, 0);
    moment.b2          = 4;
    state->PlayEvent(moment);
    EXPECT_TRUE(m_sounds.empty());
    moment.seat = 0;
    state->PlayEvent(moment);
    EXPECT_EQ(m_sounds, std::vector<int32_t>{14});
    moment.seat = 7;  // no dancer there
    state->PlayEvent(moment);
    state->PlayEvent(Event(0, 35, 0));
    EXPECT_EQ(m_sounds, std::vector<int32_t>{14});
    state->Exit();
}

// A recorded local grade puts its sparkles over the keys ten pixels lower than live play does.
TEST_F(ReplayKX, ALocalGradesSparklesStandTenPixelsLowerThanLive) {
    const struct {
        const char*        name;
        int32_t            grade;
        uint8_t            keys, row;
        std::vector<Vec3>  at;
    } cases[] = {
        {"three keys on row 1", 0, 3, 1, {{-30, -214, 0}, {4, -214, 0}, {38, -214, 0}}},
        {"one key on row 0", 2, 1, 0, {{4, -162, 0}}},
        {"a MISS", 4, 5, 2, {{-128, -162, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto        state = Play(KxFile{});
        ReplayEvent grade = Event(0, 30, 0);
        grade.p4          = c.grade;
        grade.b2          = c.keys;
        grade.b3          = c.row;
        state->PlayEvent(grade);
        for (size_t k = 0; k < c.at.size(); ++k) {
            ASSERT_NE(state->GetHitSparkle(k), nullptr) << k;
            EXPECT_EQ(state->GetHitSparkle(k)->GetPosition(), c.at[k]) << k;
        }
        EXPECT_EQ(state->GetHitSparkle(c.at.size()), nullptr) << "no more sparkles";
        state->Exit();
    }
}

// The cameras follow the own dancer wherever its seat moves take it; a watcher's replay has no
// own dancer and leaves the follow point alone.
TEST_F(ReplayKX, TheCamerasFollowTheOwnDancer) {
    CCameraMgr cameras;
    auto       state  = Play(KxFile{});
    CKXDancer* dancer = state->SeatDancer(0);
    ASSERT_NE(dancer, nullptr);
    ASSERT_EQ(state->GetOwnDancer(), dancer);
    ReplayEvent move = Event(0, REPLAY_EVENT_PLACE, 0);
    move.p1          = ReplayFloatBits(100.0f);
    move.p3          = ReplayFloatBits(-40.0f);
    state->PlayEvent(move);
    m_now += 16;
    state->MainStep();
    EXPECT_EQ(cameras.m_offset, dancer->basePosition);
    EXPECT_NE(cameras.m_offset, Vec3{}) << "it is on its way";
    m_now = state->GetSeatMove(0).start + KX_SEAT_MOVE_MS;
    state->MainStep();
    EXPECT_EQ(cameras.m_offset, (Vec3{100, 0, -40}));
    state->Exit();

    KxFile watched;
    watched.ownSeat   = 3;
    cameras.m_offset  = {1, 2, 3};
    auto watcher      = Play(watched);
    ASSERT_EQ(watcher->GetOwnDancer(), nullptr);
    m_now += 16;
    watcher->MainStep();
    EXPECT_EQ(cameras.m_offset, (Vec3{1, 2, 3}));
    watcher->Exit();
}

// The family's two judgements of one half bar are compared once both dances have started.
TEST_F(ReplayKX, TheFamilyComparesAHalfBarOnceItsLaterDanceStarts) {
    KxFile f;
    f.subMode = 9;
    f.seats   = {0, 3};
    f.events  = {Event(0, 26, 0)};
    for (const float lateOffset : {0.0f, 0.95f}) {
        SCOPED_TRACE(lateOffset);
        auto state = Play(f);
        m_now += 20;
        state->MainStep();  // the music starts (phase 4, then 5)
        state->PlayEvent(Judgement(0, 0, 10, 0, 0.0f));
        state->PlayEvent(Judgement(3, 1, 10, 0, lateOffset));
        m_now += 20;
        state->MainStep();
        // A dance that waits in its bar keeps the pair from being compared.
        EXPECT_EQ(state->GetJudgedGrades().size(), lateOffset == 0.0f ? 0u : 2u);
        state->Exit();
    }
}

// --- the screen -------------------------------------------------------------------------------

TEST_F(ReplayKX, TheReplayScreenShowsTheExitAndNoLiveControls) {
    for (const uint8_t mode : {0, 4, 7, 9}) {
        SCOPED_TRACE("sub-mode " + std::to_string(mode));
        InstallMode(mode);
        KxFile f;
        f.subMode  = mode;
        auto state = Open(Write(f));
        state->Load2DInterface();
        EXPECT_TRUE(state->GetMissingNames().empty()) << state->GetMissingNames().front();
        EXPECT_TRUE(Shown(*state, "ReplayExit"));
        for (const char* name : {"AudiLabel", "winchat", "ChatList", "WinLogo"}) {
            EXPECT_FALSE(Shown(*state, name)) << name;
        }
        EXPECT_FALSE(Shown(*state, KXFilesOf(mode).logo));
        EXPECT_EQ(Shown(*state, "mypetscore"), mode == 7);
        EXPECT_EQ(Shown(*state, "petmark"), mode == 7);
        EXPECT_EQ(state->Control("ScaleFreeStyleIn") != nullptr ||
                      state->Effect("ScaleFreeStyleIn") != nullptr,
                  mode == 0);
        if (mode == 9) {
            EXPECT_FALSE(Shown(*state, "myscore"));
            for (const char* name : {"PKscore1_team1", "PKscore2_team3"}) {
                EXPECT_FALSE(Shown(*state, name)) << name;
            }
        }
        Click("ReplayExit");
        EXPECT_TRUE(state->IsEnding());
        state->Exit();
    }
}

// A replay types nothing: entering it keeps the player's key map and key source.
TEST_F(ReplayKX, EnteringLeavesTheKeyMapAsThePlayerHadIt) {
    CKeyBindings keys;
    keys.SetSourceFilter(0x8000);
    keys.SetBinding(KC_A, KC_SPACE);
    const std::vector<CKeyBindings::Binding> before = keys.GetBindings();
    KXPlayHooks                              hooks;
    hooks.now = [this] { return m_now; };
    CStateReplay_KX state(Write(KxFile{}), std::move(hooks));
    state.Initialize();
    state.Exit();
    EXPECT_EQ(keys.GetSourceFilter(), 0x8000);
    EXPECT_EQ(keys.GetBindings(), before);
}

TEST_F(ReplayKX, OnlyTheCameraKeyWorks) {
    auto state = Play(KxFile{});
    state->OnKeyDown(KX_KEY_Q, KX_QUIT_FLAG, nullptr);
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(state->GetFixedCameraIndex(), -1);
    state->OnKeyDown(KX_KEY_F2, 0, nullptr);
    EXPECT_EQ(state->GetFixedCameraIndex(), 0);
    state->OnKeyDown(KX_KEY_F2, 0, nullptr);
    EXPECT_EQ(state->GetFixedCameraIndex(), 1);
    state->Exit();
    EXPECT_TRUE(m_net->sent.empty()) << "a replay sends nothing, leaving included";
}

}  // namespace

namespace {

// The sample replays play to their recorded end: every echo of the own seat scores as the live
// game did, and the end leaves.
TEST_F(ReplayKX, TheSampleReplaysPlayToTheirEnd) {
    m_row.Set<int32_t>(4, 501);
    struct Case {
        const char* file;
        uint8_t     subMode;
    };
    for (const Case& c :
         {Case{"130428203000.rec", 0}, Case{"130427203000.rec", 5}, Case{"130426203000.rec", 7}}) {
        SCOPED_TRACE(c.file);
        const auto path = ReplayFolder() / c.file;
        std::filesystem::create_directories(ReplayFolder());
        std::filesystem::copy_file(TestBuildPath(std::string("sample/replays/") + c.file), path,
                                   std::filesystem::copy_options::overwrite_existing);
        m_requested.clear();
        auto state = Open(path);
        state->MainStep();
        ASSERT_FALSE(state->HasFailed());
        EXPECT_EQ(state->GetReplayHeader()[REPLAY_INFO_TEAM_MODE], c.subMode);
        int32_t expected = 0;
        for (const ReplayEvent& e : state->GetReplayEvents()) {
            const bool bonus = e.kind == 29 && e.p6 == 255;
            if (e.kind == 29 && e.seat == 0 && !bonus && c.subMode != 5 && e.b1 <= 4) {
                expected += e.p5;
            }
        }
        for (int frame = 0; frame < 70 * 60 && m_requested.empty(); ++frame) {
            m_now += 16;
            state->MainStep();
        }
        EXPECT_EQ(m_requested, std::vector<int32_t>{16}) << "the recorded end never came";
        ASSERT_NE(state->SeatDancer(0), nullptr);
        EXPECT_EQ(state->SeatDancer(0)->kxJudgeScore, expected);
        EXPECT_GT(state->SeatDancer(0)->totalScore, 0);
        state->Exit();
    }
}

}  // namespace
