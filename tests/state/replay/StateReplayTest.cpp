// The replay state with a scene that records what it was told and a file made in the test:
// the set-up's tables, the key-music notes (2069, 2070), the failures a person is told about,
// the playback of steps and events, the couples' hearts and the capture to a video.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "MsgWriter.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/VideoWriter.h"
#include "state/HeartDisplay.h"
#include "state/gameplay/StateGameplay_Lover.h"
#include "state/replay/StateReplay.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace replay_state_test {

// What the scene was told.
struct SceneLog {
    std::vector<std::string>                  calls;
    std::vector<std::pair<uint8_t, uint32_t>> groups;  // seat, group
    std::vector<int32_t>                      cameraSets;
    bool                                      mainCameras = false;
    bool                                      songOn      = false;
    uint32_t                                  firstBeats  = 4;
    bool                                      builds      = true;
    bool                                      frames      = false;  // hands capture frames
    bool                                      chart       = true;   // the key-music chart reads
    uint32_t                                  petGroups   = 0;      // each companion's sequence
    bool                                      showPet     = false;  // a pet show's pet stands
    bool                                      petBusy     = false;
    bool                                      petReady    = true;  // the pets' dance set up
};

class CRecordingScene : public IReplayScene {
public:
    explicit CRecordingScene(SceneLog& log) : m_log(log) {}

    bool Build(const ReplayContents& file, const SongRecord*) override {
        for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            if (file.players[seat])
                m_dancers[seat] = std::make_unique<CDancer>(file.players[seat]->gender, nullptr);
        }
        return m_log.builds;
    }
    uint32_t FirstGroupBeats() const override { return m_log.firstBeats; }
    void     LoadCameraSet(int32_t set) override { m_log.cameraSets.push_back(set); }
    void     StartMainCameras() override { m_log.mainCameras = true; }
    bool     StartSong(const std::string& path) override {
        Say("song " + path);
        m_log.songOn = true;
        return true;
    }
    void                 StopSong() override { m_log.songOn = false; }
    bool                 SongPlaying() const override { return m_log.songOn; }
    void                 StartDances() override { Say("dances"); }
    void                 StartLights() override { Say("lights start"); }
    void                 StepLights() override { Say("lights step"); }
    void                 Update(uint32_t) override { Say("frame"); }
    std::vector<uint8_t> GrabFrame() override {
        return m_log.frames ? std::vector<uint8_t>(VIDEO_FRAME_BYTES, 0x55)
                            : std::vector<uint8_t>{};
    }

    CDancer* ReplayDancer(uint8_t seat) override {
        return seat < REPLAY_SEATS && !m_left[seat] ? m_dancers[seat].get() : nullptr;
    }
    uint32_t GroupCount() const override { return 8; }
    float    StartGroup(uint8_t seat, uint32_t group, float) override {
        m_log.groups.push_back({seat, group});
        return 500.0f;
    }
    void SeatLeft(uint8_t seat) override {
        m_left[seat] = true;
        Say("left " + std::to_string(seat));
    }
    void Pose(uint8_t seat, uint8_t pose) override { Say(Text("pose", seat, pose)); }
    void Rank(uint8_t seat, int32_t rank) override { Say(Text("rank", seat, rank)); }
    void Motion(uint8_t seat, int32_t c, int32_t i) override { Say(Text("action", seat, c, i)); }
    void LightSide(uint8_t side) override { Say(Text("side", side)); }
    void LightCouple(uint8_t couple, bool base) override {
        Say(Text(base ? "base" : "middle", couple));
    }
    void DropHearts(uint8_t couple) override { Say(Text("drop", couple)); }
    void RoundCameras() override { Say("round cameras"); }
    void Banner(int32_t kind) override { Say(Text("banner", kind)); }
    void Preset(uint8_t seat, int32_t preset) override { Say(Text("preset", seat, preset)); }
    void End() override { Say("end"); }
    void DefaultCamera() override { Say("default camera"); }
    bool BuildNotes(const SongRecord&) override {
        Say("notes built");
        return m_log.chart;
    }
    void StartNotes() override { Say("notes start"); }
    void UpdateNotes() override { Say("notes frame"); }
    void UseCamera(ReplayCamera camera) override {
        Say(camera == ReplayCamera::Fixed       ? "camera fixed"
            : camera == ReplayCamera::TakePhoto ? "camera photo"
                                                : "camera lovertest");
    }
    void UsePresetCamera(int32_t index) override { Say(Text("preset camera", index)); }
    void ClearCameraLists() override { Say("clear cameras"); }
    void HeartBurst(bool on) override { Say(on ? "burst on" : "burst off"); }
    void ShowHitEffect(uint8_t seat, bool shown) override {
        Say(Text(shown ? "hit effect" : "no hit effect", seat));
    }
    void TrailsOff() override { Say("trails off"); }
    void MascotMotion(uint8_t seat, bool walk, uint32_t round) override {
        Say(Text(walk ? "mascot walk" : "mascot motion", seat, round));
    }
    void ShowEffect20(uint8_t seat) override { Say(Text("effect20", seat)); }
    void PlayVoice(const std::string& path) override { Say("voice " + path); }
    uint32_t PetGroupCount(uint8_t) const override { return m_log.petGroups; }
    void     StartPetGroup(uint8_t seat, uint32_t group, float) override {
        Say(Text("pet group", seat, group));
    }
    void PetAction(uint8_t seat, int32_t category, int32_t kind, uint8_t level) override {
        Say(Text("pet action", seat, category, kind, level));
    }
    bool ShowPetStands() const override { return m_log.showPet; }
    bool ShowPetDanceReady() const override { return m_log.petReady; }
    bool ShowPetBusy() const override { return m_log.petBusy; }
    void ShowPetGroup(uint32_t group) override { Say(Text("show pet group", group)); }
    void ShowPetMotion(int32_t motion) override { Say(Text("pet motion", motion)); }
    void ShowPetTint(bool red) override { Say(red ? "pet red" : "pet plain"); }
    std::optional<Vec3> HeartPosition(uint8_t couple) const override {
        return couple == 1 ? std::optional<Vec3>(Vec3{-90, 60, 105}) : std::nullopt;
    }

private:
    template <class... T>
    static std::string Text(const char* what, T... values) {
        std::string text = what;
        ((text += " " + std::to_string(int(values))), ...);
        return text;
    }
    void      Say(std::string text) { m_log.calls.push_back(std::move(text)); }
    SceneLog& m_log;
    std::array<std::unique_ptr<CDancer>, REPLAY_SEATS> m_dancers;
    std::array<bool, REPLAY_SEATS>                     m_left{};
};

// A file of `players` seated players on scene 5, song 4, beat 500 ms.
ReplayContents MakeFile(uint32_t players, uint8_t teamMode = 0, uint8_t playKind = 0) {
    ReplayContents c;
    uint8_t* const h = c.header.data();
    ReplayPutU32(h, 16, 5);  // scene
    ReplayPutU32(h, REPLAY_INFO_PLAYERS, players);
    ReplayPutU32(h, 24, 4);  // song
    h[REPLAY_INFO_TEAM_MODE] = teamMode;
    h[REPLAY_INFO_PLAY_KIND] = playKind;
    ReplayPutU32(h, 140, 500);
    for (size_t round = 0; round < REPLAY_ROUNDS; ++round)
        ReplayPutU32(h, REPLAY_AT_ROUND_MUSIC + 4 * round, uint32_t(-1));
    ReplayPutU32(h, REPLAY_AT_ROUND_MUSIC, 4);
    for (size_t i = 0; i < REPLAY_SEATS; ++i)
        h[REPLAY_AT_COUPLES + i] = 255;
    c.roundCount = 1;
    for (uint8_t seat = 0; seat < players; ++seat)
        c.players[seat] = std::make_unique<CPlayerInfo>();
    return c;
}

ReplayEvent Event(uint8_t seat, int32_t kind, uint32_t time, int32_t p4 = 0) {
    ReplayEvent e;
    e.seat = seat;
    e.kind = kind;
    e.time = time;
    e.p4   = p4;
    return e;
}

class StateReplayTest : public ::testing::Test {
protected:
    StateReplayTest() { g_pRoomData = &m_room; }
    ~StateReplayTest() override {
        m_state.reset();
        g_pRoomData = nullptr;
    }

    // The state on `file`, initialised, its song found unless `noSong`.
    void Start(ReplayContents file, bool noSong = false, bool readable = true) {
        m_song.SetNumber(4);
        m_state = std::make_unique<CStateReplay>();
        m_state->SetClock([this] { return now; });
        if (!useConnection)
            m_state->SetSender([this](const CMsg& msg, int32_t) { sent.push_back(msg); });
        m_state->SetSceneMaker(
            [this](CStateReplay&) { return std::make_unique<CRecordingScene>(log); });
        if (!useSongLists) {
            m_state->SetSongFinder([this, noSong](int32_t id, bool) -> const SongRecord* {
                return !noSong && id == 4 ? &m_song : nullptr;
            });
        }
        auto shared = std::make_shared<ReplayContents>(std::move(file));
        if (!useFileReader) {
            m_state->Initialize();
            return;
        }
        m_state->SetFileReader([shared, readable] {
            ReplayReadResult r;
            if (readable) {
                r.status = ReplayReadStatus::Read;
                r.tag    = 13;
                r.contents.emplace(std::move(*shared));
            }
            return r;
        });
        m_state->Initialize();
    }
    // Frames 50 ms apart.
    void Frames(int count) {
        for (int i = 0; i < count; ++i, now += 50)
            m_state->MainStep();
    }

    CRoomData                     m_room;
    SongRecord                    m_song{};
    SceneLog                      log;
    std::vector<CMsg>             sent;
    std::unique_ptr<CStateReplay> m_state;
    uint32_t                      now           = 10000;
    bool                          useConnection = false;  // messages go out on the connection
    bool                          useSongLists  = false;  // the song list manager's, not the test's
    bool useFileReader = true;  // the test's contents, not the file the settings name
};

// --- the set-up's tables ---

TEST(ReplaySetupTables, CameraSetsByModeSceneAndPlayers) {
    struct Case {
        const char*          name;
        uint8_t              teamMode;
        bool                 firstTag;
        uint8_t              layout;
        uint32_t             players;
        int32_t              scene;
        std::vector<int32_t> sets;
        bool                 startMain;
    };
    const Case cases[] = {
        {"two players on stage 5", 0, false, 0, 2, 5, {14, 9}, true},
        {"four players on stage 5", 0, false, 0, 4, 5, {15, 9}, true},
        {"one player on a newer stage", 0, false, 0, 1, 19, {38, 6, 9}, true},
        {"teams laid out", 0, false, 1, 2, 5, {0, 9}, true},
        {"layout 3 is read as none", 0, false, 3, 2, 5, {14, 9}, true},
        {"an unknown stage, five players", 0, false, 0, 5, 99, {0, 9}, true},
        {"couples, tag 01, six players", 2, true, 0, 6, 5, {4, 9}, true},
        {"couples, tag 01, four players", 2, true, 0, 4, 5, {5, 9}, true},
        {"couples, a newer file", 2, false, 0, 4, 5, {9}, false},
        {"pair rounds, tag 01", 1, true, 0, 4, 5, {3, 9}, true},
        {"pair rounds, a newer file", 7, false, 0, 6, 5, {9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplayCameraPlan plan =
            ReplayCameraSets(c.teamMode, c.firstTag, c.layout, c.players, c.scene);
        EXPECT_EQ(plan.sets, c.sets);
        EXPECT_EQ(plan.startMain, c.startMain);
    }
}

TEST(ReplaySetupTables, PairRoundsRotateBySeatAndStopAtTheTablesEnd) {
    const float six[] = {270, 305, 330, 90, 30, 55};
    for (uint32_t seat = 0; seat < 6; ++seat) {
        EXPECT_EQ(ReplayPairRotation(6, seat), six[seat]) << seat;
    }
    EXPECT_EQ(ReplayPairRotation(4, 2), 90.0f);
    // The four-entry table is never read past its end.
    EXPECT_EQ(ReplayPairRotation(4, 4), std::nullopt);
    EXPECT_EQ(ReplayPairRotation(4, 5), std::nullopt);
    EXPECT_EQ(ReplayPairSeats(6, 2), (std::array<uint8_t, 2>{2, 5}));
    EXPECT_EQ(ReplayPairSeats(4, 1), (std::array<uint8_t, 2>{1, 3}));
    EXPECT_EQ(ReplayPairSeats(4, 2), std::nullopt);
    EXPECT_EQ(ReplayRoundCount(1, 6), 3u);
    EXPECT_EQ(ReplayRoundCount(7, 4), 2u);
    EXPECT_EQ(ReplayRoundCount(3, 4), 5u);
    EXPECT_EQ(ReplayWinkPattern(255, 7), 1);
    EXPECT_EQ(ReplayWinkPattern(255, 8), 0);
    EXPECT_EQ(ReplayWinkPattern(0, 7), 0);
}

TEST_F(StateReplayTest, SetUpLoadsTheCamerasAndWaitsOneLeadInForTheEvents) {
    log.firstBeats      = 8;
    ReplayContents file = MakeFile(2);
    file.events.push_back(Event(0, 6, 3000, 2));
    Start(std::move(file));
    ASSERT_EQ(m_state->GetPhase(), REPLAY_PHASE_READY);
    EXPECT_EQ(log.cameraSets, (std::vector<int32_t>{14, 9}));
    EXPECT_TRUE(log.mainCameras);
    EXPECT_EQ(m_state->GetStartDelay(), 8u * 500u);
    EXPECT_TRUE(sent.empty()) << "only key-music files ask for notes";

    Frames(1);
    EXPECT_EQ(m_state->GetPhase(), REPLAY_PHASE_PLAYING);
    EXPECT_NE(std::find(log.calls.begin(), log.calls.end(), "song music\\.ogg"), log.calls.end());
    // Nothing of the recording plays before the lead-in has passed.
    Frames(79);
    EXPECT_EQ(m_state->GetView()->GetStep(), CPlayReplayView::Step::Idle);
    Frames(2);
    EXPECT_NE(m_state->GetView()->GetStep(), CPlayReplayView::Step::Idle);
}

// --- key-music notes ---

TEST(ReplayNotesMessages, TheRequestNamesEveryRoundsMusic) {
    CMsg msg = MakeReplayNotesRequest({4, 7, 1000, -1, -1});
    EXPECT_EQ(msg.GetID(), MSG_REPLAY_NOTES_REQUEST);
    const std::vector<uint8_t> body(msg.GetBody(), msg.GetBody() + msg.GetBodySize());
    const std::vector<uint8_t> expected = {3,                        // rounds
                                           0x03, 0x00, 0x00, 0x01,   // 4 + 0x00FFFFFF
                                           0x06, 0x00, 0x00, 0x01,   // 7 + 0x00FFFFFF
                                           0xE7, 0x03, 0x00, 0x01};  // 1000 + 0x00FFFFFF
    EXPECT_EQ(body, expected);
}

CMsg NotesMessage(int32_t result, size_t cut = 0) {
    std::vector<uint8_t> blocks(2 * REPLAY_NOTE_BLOCK);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = uint8_t(i < REPLAY_NOTE_BLOCK ? 0xA0 : 0xB0);
    return MsgWriter(MSG_REPLAY_NOTES).i32(result).u8(0).bytes(blocks).Truncated(cut);
}

TEST_F(StateReplayTest, AKeyMusicReplayWaitsForItsNotesThenSetsUp) {
    Start(MakeFile(1, 0, REPLAY_KEY_MUSIC_KIND));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetID(), MSG_REPLAY_NOTES_REQUEST);
    EXPECT_EQ(m_state->GetPhase(), REPLAY_PHASE_SETUP);

    CMsg shortNotes = NotesMessage(0, 1);
    m_state->OnMessage(shortNotes);  // logged and ignored: still waiting
    EXPECT_EQ(m_state->GetPhase(), REPLAY_PHASE_SETUP);
    EXPECT_TRUE(m_room.m_noteSettings[0].empty());

    CMsg notes = NotesMessage(0);
    m_state->OnMessage(notes);
    EXPECT_EQ(m_state->GetPhase(), REPLAY_PHASE_READY);
    EXPECT_EQ(m_room.m_noteSettings[0], std::vector<uint8_t>(REPLAY_NOTE_BLOCK, 0xA0));
    EXPECT_EQ(m_room.m_noteSettings2[0], std::vector<uint8_t>(REPLAY_NOTE_BLOCK, 0xB0));
}

// The faults a person once waited on for ever: each now says why and goes back.
TEST_F(StateReplayTest, AReplayThatCannotPlaySaysWhyAndGoesBack) {
    struct Case {
        const char* name;
        bool        readable, song, builds;
        int32_t     notesResult;  // -1: not a key-music file
    };
    const Case cases[] = {
        {"an unreadable file", false, true, true, -1},
        {"a song no list holds", true, false, true, -1},
        {"a stage that cannot be built", true, true, false, -1},
        {"a failed 2070", true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.builds = c.builds;
        Start(MakeFile(1, 0, c.notesResult >= 0 ? REPLAY_KEY_MUSIC_KIND : 0), !c.song, c.readable);
        if (c.notesResult >= 0) {
            CMsg notes = NotesMessage(c.notesResult);
            m_state->OnMessage(notes);
        }
        EXPECT_EQ(m_state->GetPhase(), REPLAY_PHASE_SETUP);
        EXPECT_FALSE(m_state->GetFailure().empty());
        m_state->MainStep();
        EXPECT_EQ(m_state->GetNextState(), 16) << "back where it came from (the hall here)";
        log = {};
    }
}

// A file larger than any replay, opened as the player opens one (by its name in the settings),
// is refused at once with the words of an unreadable file: nothing of it is read. Sparse, so
// its size costs no disk.
TEST_F(StateReplayTest, AFileLargerThanAnyReplayIsRefusedAtOnceAsUnreadable) {
    CGameConfig config;
    config.m_replayName = "130425203000.rec";
    std::filesystem::create_directories(ReplayFolder());
    const std::filesystem::path path = ReplayFolder() / config.m_replayName;
    WriteWholeFile(path, EncodeReplayFile(ViewOfReplay(MakeFile(1, 0, 0))));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(REPLAY_FILE_MAX_BYTES + 1)), 0);
    useFileReader = false;
    Start({});
    std::filesystem::remove(path);
    EXPECT_EQ(m_state->GetFailure(), Gbk("这个录像文件无法读取。"));
    m_state->MainStep();
    EXPECT_EQ(m_state->GetNextState(), 16) << "back where it came from (the hall here)";
}

// A replay started as the hall opens can come before the server's song lists: it waits for
// them a while, then says why it cannot play.
TEST_F(StateReplayTest, TheSetUpWaitsAWhileForSongListsStillToCome) {
    CSongListMgr songs;  // no configuration yet
    g_pSongListMgr = &songs;
    useSongLists   = true;
    Start(MakeFile(1));
    Frames(int(REPLAY_SONG_WAIT_MS / 50) - 2);
    EXPECT_EQ(m_state->GetPhase(), REPLAY_PHASE_SETUP);
    EXPECT_TRUE(m_state->GetFailure().empty());
    EXPECT_EQ(m_state->GetNextState(), -1);
    Frames(4);
    EXPECT_FALSE(m_state->GetFailure().empty());
    EXPECT_EQ(m_state->GetNextState(), 16);
    m_state.reset();
    g_pSongListMgr = nullptr;
}

// --- playback ---

class StateReplayPlayback : public StateReplayTest {
protected:
    // Plays `file` up to the first frame of the playback (lead-in 0) and then `frames` more.
    void Play(ReplayContents file, int frames) {
        log.firstBeats = 0;
        Start(std::move(file));
        log.calls.clear();
        Frames(frames);
    }
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : log.calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
};

TEST_F(StateReplayPlayback, OneDueEventAFrameInListOrder) {
    ReplayContents file = MakeFile(3);
    ReplayPutU32(file.header.data(), REPLAY_AT_TIME_BASE, 1000);
    for (const uint8_t seat : {2, 0, 1}) {
        ReplayEvent e = Event(seat, 6, 1100, seat);
        file.events.push_back(e);
    }
    Play(std::move(file), 10);
    EXPECT_EQ(Calls("rank"), (std::vector<std::string>{"rank 2 2", "rank 0 0", "rank 1 1"}));
    // Each in a frame of its own, one frame after the other.
    std::vector<std::string> ranksAndFrames;
    for (const auto& c : log.calls)
        if (c == "frame" || c.rfind("rank", 0) == 0)
            ranksAndFrames.push_back(c);
    const auto first = std::find(ranksAndFrames.begin(), ranksAndFrames.end(), "rank 2 2");
    ASSERT_LE(first + 5, ranksAndFrames.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 5),
              (std::vector<std::string>{"rank 2 2", "frame", "rank 0 0", "frame", "rank 1 1"}));
}

TEST_F(StateReplayPlayback, ASeatThatLeftOrFinishedStopsStepping) {
    ReplayContents file = MakeFile(3);
    for (uint8_t seat = 0; seat < 3; ++seat) {
        for (uint32_t group = 1; group <= 6; ++group)
            file.steps[seat].push_back({seat, group, 0, 500.0f, 0, 0, 0});
    }
    file.events.push_back(Event(1, 1, 600));  // seat 1 leaves
    ReplayEvent finish = Event(2, 3, 600);    // seat 2 finishes
    file.events.push_back(finish);
    Play(std::move(file), 80);
    const auto stepsOf = [&](uint8_t seat) {
        return std::count_if(log.groups.begin(), log.groups.end(),
                             [seat](const auto& g) { return g.first == seat; });
    };
    EXPECT_EQ(stepsOf(0), 6);
    EXPECT_LT(stepsOf(1), 6);
    EXPECT_LT(stepsOf(2), 6);
    EXPECT_EQ(Calls("left"), (std::vector<std::string>{"left 1"}));
    EXPECT_TRUE(m_state->Trails(0));
    EXPECT_FALSE(m_state->Trails(2)) << "a finished dancer lays no trails";
}

TEST_F(StateReplayPlayback, ASecondGlideStartsAfreshFromWhereTheFirstGotTo) {
    ReplayContents file  = MakeFile(1);
    ReplayEvent    first = Event(0, 2, 0);
    first.p1             = ReplayFloatBits(100);
    ReplayEvent second   = Event(0, 2, 500);
    second.p1            = ReplayFloatBits(-100);
    file.events          = {first, second};
    Play(std::move(file), 1);
    CDancer* const d = m_state->GetScene()->ReplayDancer(0);
    ASSERT_NE(d, nullptr);
    Frames(9);  // the second glide comes before the first has ended
    const float reached = d->basePosition.x;
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, 100.0f);
    Frames(2);
    EXPECT_LT(d->basePosition.x, reached) << "now on its way back from there";
    Frames(25);
    EXPECT_FLOAT_EQ(d->basePosition.x, -100.0f);
}

TEST_F(StateReplayPlayback, FieldsOutsideTheirTablesChangeNothing) {
    ReplayContents file = MakeFile(2);
    file.events         = {
                Event(0, 21, 100, 255),  // no outfit
                Event(0, 21, 100, 6),    // no such preset
                Event(0, 6, 100, 5),     // no such rank effect
                Event(0, 24, 100, 8),    // a group past the dance
                Event(9, 5, 100),        // a seat past the table
                Event(0xF3, 2, 100),     // a couple past the third
                Event(0, 12, 100),       // hearts outside a couples' game
                Event(0, 21, 100, 2),    // a real preset: the one that shows
    };
    ReplayEvent badCategory = Event(1, 13, 100);
    badCategory.b2          = 200;
    file.events.insert(file.events.begin(), badCategory);
    Play(std::move(file), 20);
    EXPECT_EQ(Calls("preset"), (std::vector<std::string>{"preset 0 2"}));
    EXPECT_TRUE(Calls("rank").empty());
    EXPECT_TRUE(Calls("action").empty());
    // Every event but the two presets refused (the recorder itself drops seat 9's).
    EXPECT_EQ(m_state->GetView()->GetRefused(), m_state->GetRecorder()->GetEvents().size() - 2);
    EXPECT_GE(m_state->GetView()->GetRefused(), 6u);
}

TEST_F(StateReplayPlayback, EventsBeforeTheTimeBaseShowNoneOfTheShowingKinds) {
    ReplayContents file = MakeFile(2);
    ReplayPutU32(file.header.data(), REPLAY_AT_TIME_BASE, 5000);
    for (const int32_t kind : {5, 6, 13, 18, 19, 20, 21}) {
        ReplayEvent e = Event(0, kind, 1000, 1);
        e.b2          = 1;
        file.events.push_back(e);
    }
    Play(std::move(file), 40);
    for (const char* shown : {"pose", "rank", "action", "round cameras", "banner", "preset"}) {
        EXPECT_TRUE(Calls(shown).empty()) << shown;
    }
}

TEST_F(StateReplayPlayback, ACoupleWhoseSeatsLeftLosesItsHeartsForGood) {
    ReplayContents file      = MakeFile(4, 2);
    const uint8_t  couples[] = {0, 1, 2, 3, 255, 255};
    std::copy(std::begin(couples), std::end(couples), file.header.begin() + REPLAY_AT_COUPLES);
    file.events = {Event(2, 12, 0), Event(0, 1, 0),     Event(0, 12, 0), Event(1, 1, 0),
                   Event(1, 12, 0), Event(0xF0, 12, 0), Event(3, 12, 0), Event(0xE1, 12, 0)};
    for (int i = 0; i < 25; ++i)
        file.events.push_back(Event(3, 12, 0));  // more than a side holds
    Play(std::move(file), 60);
    EXPECT_EQ(Calls("drop"), (std::vector<std::string>{"drop 0"}));
    EXPECT_EQ(Calls("base"), std::vector<std::string>{}) << "couple 0 is gone";
    EXPECT_EQ(Calls("middle"), (std::vector<std::string>{"middle 1"}));
    const CReplayHearts& hearts = m_state->GetHearts();
    EXPECT_FALSE(hearts.Alive(0));
    EXPECT_TRUE(hearts.Alive(1));
    EXPECT_EQ(hearts.Count(0), 1u) << "lit while its partner still danced";
    EXPECT_EQ(hearts.Count(1), 0u) << "lit after both had left";
    EXPECT_EQ(hearts.Count(2), 1u);
    EXPECT_EQ(hearts.Count(3), 20u) << "a side holds twenty";
}

// A key-music chart runs from the song's start with the events: no lead-in; a chart that does
// not read leaves the dance playing without it.
TEST_F(StateReplayPlayback, AKeyMusicReplayRunsItsChartFromTheSongsStart) {
    for (const bool reads : {true, false}) {
        SCOPED_TRACE(reads ? "the chart reads" : "the chart does not read");
        log                 = {};
        log.chart           = reads;
        log.firstBeats      = 8;  // a lead-in of 4 s that a key-music replay does not wait for
        ReplayContents file = MakeFile(1, 0, REPLAY_KEY_MUSIC_KIND);
        file.events         = {Event(0, 6, 100, 1)};
        Start(std::move(file));
        CMsg notes = NotesMessage(0);
        m_state->OnMessage(notes);
        ASSERT_EQ(m_state->GetPhase(), REPLAY_PHASE_READY);
        EXPECT_EQ(Calls("notes built").size(), 1u);
        log.calls.clear();
        Frames(3);
        EXPECT_EQ(Calls("notes start").size(), 1u);
        EXPECT_EQ(Calls("notes frame").size(), 3u);
        EXPECT_EQ(Calls("rank"), (std::vector<std::string>{"rank 0 1"}));
        m_state.reset();
    }
}

// The love test of a couples' game played again: the photo frame, the cameras, the heart burst,
// the partners' places and the tested couple in front.
TEST_F(StateReplayPlayback, TheLoveTestsEventsStageTheCouples) {
    ReplayContents file      = MakeFile(4, 2);
    const uint8_t  couples[] = {0, 1, 2, 3, 255, 255};
    std::copy(std::begin(couples), std::end(couples), file.header.begin() + REPLAY_AT_COUPLES);
    file.players[1]->gender = 1;
    file.players[3]->gender = 1;
    const auto action       = [](uint8_t seat, uint8_t category, uint8_t index) {
        ReplayEvent e = Event(seat, 13, 0);
        e.b2          = category;
        e.b3          = index;
        return e;
    };
    file.events = {Event(0, 17, 0, 1), Event(0, 19, 0),    action(0, 16, 0), action(1, 16, 1),
                   action(2, 39, 0),   Event(0, 16, 0),    Event(1, 15, 0),  action(3, 1, 2),
                   Event(0, 16, 0),    action(3, 12, 255), Event(0, 14, 0)};
    Play(std::move(file), 0);
    const auto until = [&](const std::string& call) {
        log.calls.clear();
        for (int i = 0; i < 100; ++i, Frames(1))
            if (!Calls(call).empty())
                return true;
        return false;
    };
    const auto dancer = [&](uint8_t seat) { return m_state->GetScene()->ReplayDancer(seat); };

    ASSERT_TRUE(until("banner"));
    ASSERT_NE(m_state->GetPhotoFrame(), nullptr);
    EXPECT_EQ(m_state->GetPhotoFrame()->GetStyle(), 1);

    ASSERT_TRUE(until("action 0 16 0"));
    EXPECT_EQ(m_state->GetPhotoFrame(), nullptr) << "an action ends the photo";
    EXPECT_EQ(Calls("camera"), (std::vector<std::string>{"camera fixed"}));
    EXPECT_EQ(Calls("burst"), (std::vector<std::string>{"burst on"}));
    EXPECT_FLOAT_EQ(dancer(0)->basePosition.x, 5.0f);

    ASSERT_TRUE(until("action 1 16 1"));
    EXPECT_TRUE(Calls("burst").empty()) << "only the first partner's action bursts";
    EXPECT_FLOAT_EQ(dancer(1)->basePosition.x, -35.0f);

    ASSERT_TRUE(until("action 2 39 0"));
    EXPECT_FLOAT_EQ(dancer(2)->basePosition.x, -28.406f);
    EXPECT_FLOAT_EQ(dancer(2)->basePosition.z, 30.0f);
    EXPECT_FLOAT_EQ(dancer(2)->yaw, -90.0f);
    ASSERT_TRUE(until("camera lovertest")) << "action 39 turns the photo to the love test's track";

    ASSERT_TRUE(until("burst off"));
    EXPECT_EQ(Calls("camera"), (std::vector<std::string>{"camera lovertest"}));
    for (const uint8_t seat : {0, 1}) {
        EXPECT_FLOAT_EQ(dancer(seat)->basePosition.y, -500.0f) << "out of sight: " << int(seat);
    }
    EXPECT_FLOAT_EQ(dancer(2)->basePosition.x, -20.0f);
    EXPECT_FLOAT_EQ(dancer(3)->basePosition.x, 20.0f);
    EXPECT_FLOAT_EQ(dancer(2)->yaw, 0.0f);

    ASSERT_TRUE(until("camera photo")) << "the next action cleared the track's turn";

    ASSERT_TRUE(until("action 3 12"));
    const std::vector<std::string> both = Calls("action");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].substr(0, 12), "action 2 12 ");
    EXPECT_EQ(both[0].substr(12), both[1].substr(12)) << "both partners, one drawn index";
    EXPECT_LE(std::stoi(both[0].substr(12)), 2);

    ASSERT_TRUE(until("default camera"));
    Frames(1);
    EXPECT_EQ(Calls("drop").size(), 3u);
    m_state->OnShortcutKey(REPLAY_CAMERA_KEY, 0, nullptr);
    EXPECT_TRUE(Calls("preset camera").empty()) << "the love test took the camera key away";
}

// Action indexes the replay decides: the mascot's motions on seat 0, a drawn end motion by the
// seat's place, the pose's effect, and the win and lose actions that end the round's song.
TEST_F(StateReplayPlayback, ActionsOfTheMascotAndTheEndPlayAsRecorded) {
    ReplayContents    file   = MakeFile(2);
    const std::string mascot = Gbk("节拍熊");
    std::copy(mascot.begin(), mascot.end(), file.players[0]->nickname);
    const std::pair<uint8_t, std::array<uint8_t, 2>> actions[] = {
        {0, {5, 3}}, {0, {4, 2}},  {0, {7, 255}}, {1, {7, 255}},
        {1, {5, 1}}, {1, {10, 0}}, {0, {8, 1}},
    };
    for (const auto& [seat, a] : actions) {
        ReplayEvent e = Event(seat, 13, 100);
        e.b2          = a[0];
        e.b3          = a[1];
        file.events.push_back(e);
    }
    Play(std::move(file), 20);
    EXPECT_TRUE(m_state->IsMascotGame());
    std::vector<std::string> shown;
    for (const auto& c : log.calls)
        if (c != "frame" && c != "camera fixed" && c.rfind("song", 0) != 0 && c != "dances" &&
            c.rfind("lights", 0) != 0)
            shown.push_back(c);
    const std::vector<std::string> expected = {
        "mascot walk 0 0",   "action 0 5 255",  "effect20 0",  // a pose: any pose, its effect
        "mascot motion 0 0", "action 0 4 2",                   //
        "action 0 7 0",      "action 1 7 1",                   // seat 0 within the one round
        "action 1 5 255",    "effect20 1",                     // no mascot on seat 1
        "trails off",        "no hit effect 1", "action 1 10 0", "action 0 8 1",
    };
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(log.songOn) << "the win action ended the song";
    EXPECT_FALSE(m_state->Trails(0)) << "the win and lose actions end the trails";
}

// The dancers' start flags: the playback's first step sets them on every dancer, and an end
// pose (category 10 or 11) of any one dancer clears them on all, the seat that left aside.
TEST_F(StateReplayPlayback, TheFirstStepSetsTheStartFlagsAndAnEndPoseClearsEveryDancers) {
    using Flags = std::array<uint8_t, 2>;
    for (const uint8_t category : {10, 11}) {
        SCOPED_TRACE("category " + std::to_string(category));
        ReplayContents file = MakeFile(3);
        ReplayEvent    end  = Event(1, 13, 1000);
        end.b2              = category;
        end.b3              = 0;
        file.events.push_back(end);
        Play(std::move(file), 2);
        IReplayScene* const scene = m_state->GetScene();
        ASSERT_NE(scene, nullptr);
        for (uint8_t seat = 0; seat < 3; ++seat) {
            ASSERT_NE(scene->ReplayDancer(seat), nullptr);
            EXPECT_EQ(scene->ReplayDancer(seat)->startFlags, (Flags{1, 1})) << int(seat);
        }
        Frames(30);
        ASSERT_EQ(Calls("action"),
                  (std::vector<std::string>{"action 1 " + std::to_string(category) + " 0"}));
        for (uint8_t seat = 0; seat < 3; ++seat) {
            EXPECT_EQ(scene->ReplayDancer(seat)->startFlags, (Flags{0, 0})) << int(seat);
        }
    }
}

// Pair rounds: the round's pair dances, turned to its places; the next round takes the next
// pair, without a seat that left; the round cameras come with the round's voice.
TEST_F(StateReplayPlayback, PairRoundsStepTheirPairAndTurnToTheNext) {
    ReplayContents file = MakeFile(4, 1);
    for (uint8_t seat = 0; seat < 4; ++seat) {
        for (uint32_t group = 1; group <= 3; ++group)
            file.steps[seat].push_back({seat, group, 0, 500.0f, 0, 0, 0});
    }
    // The round's intro (kind 4) starts its song and its pair's steps.
    file.events = {Event(255, 4, 50), Event(0, 18, 100), Event(1, 1, 100), Event(0, 10, 3000)};
    Play(std::move(file), 40);
    EXPECT_EQ(m_state->GetActivePair(), (std::array<uint8_t, 2>{0, 2}));
    for (const auto& [seat, group] : log.groups) {
        EXPECT_TRUE(seat == 0 || seat == 2) << "seat " << int(seat) << " stepped out of its round";
    }
    EXPECT_FALSE(log.groups.empty());
    CDancer* const d0 = m_state->GetScene()->ReplayDancer(0);
    EXPECT_FLOAT_EQ(d0->yaw, 270.0f);
    EXPECT_FLOAT_EQ(m_state->GetScene()->ReplayDancer(2)->yaw, 90.0f);
    EXPECT_TRUE(m_state->Trails(0) && m_state->Trails(2));
    EXPECT_FALSE(m_state->Trails(3)) << "only the round's pair trails";
    EXPECT_EQ(log.cameraSets, (std::vector<int32_t>{9, 3}));
    EXPECT_EQ(Calls("voice"), (std::vector<std::string>{"voice SE\\VOICE_0016.wav"}));
    EXPECT_EQ(Calls("clear cameras").size(), 1u);

    Frames(40);
    EXPECT_EQ(m_state->GetActivePair(), (std::array<uint8_t, 2>{REPLAY_NO_SEAT, 3}))
        << "seat 1 left: it is not taken back";
    EXPECT_FLOAT_EQ(m_state->GetScene()->ReplayDancer(3)->yaw, 30.0f);
    EXPECT_TRUE(m_state->Trails(3));
    EXPECT_FALSE(m_state->Trails(0));
}

// --- pets ---

TEST(ReplayPetTables, ACompanionsGroupWrapsInsideItsSequence) {
    struct Case {
        uint32_t                recorded, groups;
        bool                    later;
        std::optional<uint32_t> group;
    };
    const Case cases[] = {
        {1, 6, false, 1},
        {5, 6, false, 1},  // wraps over all but the last two
        {2, 6, true, 5},
        {3, 6, true, std::nullopt},  // three in: past the end
        {7, 2, false, std::nullopt},
        {7, 1, true, std::nullopt},
        {7, 0, false, std::nullopt},  // nothing to loop over, and no division by zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplayPetGroup(c.recorded, c.groups, c.later), c.group)
            << c.recorded << " of " << c.groups << (c.later ? ", later" : ", first");
    }
    EXPECT_EQ(ReplayNextShowPetGroup(3), 4u);
    EXPECT_EQ(ReplayNextShowPetGroup(49), 50u);
    EXPECT_EQ(ReplayNextShowPetGroup(50), 5u) << "after group 50 the dance goes on from 5";
}

// A game of pets: each player dances the recorded group, the companion the wrapped group of
// its own sequence; a pose is struck with the seat's own pet.
TEST_F(StateReplayPlayback, AGameOfPetsStepsTheCompanionsThroughTheirOwnDance) {
    for (const uint32_t petGroups : {6u, 2u}) {
        SCOPED_TRACE(petGroups);
        log                 = {};
        log.petGroups       = petGroups;
        ReplayContents file = MakeFile(2, REPLAY_TEAM_MODE_PETS);
        for (uint32_t group = 1; group <= 3; ++group)
            file.steps[0].push_back({0, group, 0, 500.0f, 0, 0, 0});
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->kind  = 1000121;
        pet->stage = 2;
        file.players[1]->SetPet(0, std::move(pet));
        file.players[1]->SetCarriedPet(0);
        ReplayEvent pose = Event(1, 13, 100);
        pose.b2          = 5;
        pose.b3          = 1;
        file.events      = {pose};
        Play(std::move(file), 40);
        EXPECT_EQ(log.groups, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 1}, {0, 2}, {0, 3}}));
        const std::vector<std::string> petSteps =
            petGroups == 6 ? std::vector<std::string>{"pet group 0 1", "pet group 0 5"}
                           : std::vector<std::string>{};
        EXPECT_EQ(Calls("pet group"), petSteps) << "group 3 wraps past the sequence: skipped";
        EXPECT_EQ(Calls("pet action"), (std::vector<std::string>{"pet action 1 5 1000121 2"}));
        EXPECT_TRUE(Calls("action").empty());
        m_state.reset();
    }
}

// A pet show: the recorded pet dances group after group from its third, is called (red, then
// blinking every 100 ms), cheers with the owners, and stops dancing with its last event.
TEST_F(StateReplayPlayback, APetShowsPetDancesBlinksAndEnds) {
    ReplayContents file = MakeFile(2);
    file.header[145]    = 2;  // the room mode byte: a pet show
    ReplayEvent cheer   = Event(0, 13, 1000);
    cheer.b2            = 4;
    ReplayEvent late    = Event(1, 13, 3000);
    late.b2             = 85;
    file.events         = {Event(255, 37, 500), cheer, Event(255, 39, 2000), late};
    log.showPet         = true;
    log.petBusy         = true;
    Play(std::move(file), 1);
    EXPECT_EQ(log.cameraSets, (std::vector<int32_t>{14, 9, 128, 129}));
    EXPECT_EQ(Calls("action"), (std::vector<std::string>{"action 0 85 255"}))
        << "the even seats greet their pets";
    EXPECT_EQ(Calls("show pet group"), (std::vector<std::string>{"show pet group 2"}));

    log.petBusy = false;  // its group has run out: the next one follows
    Frames(1);
    EXPECT_EQ(Calls("show pet group").back(), "show pet group 3");
    log.petBusy = true;
    log.calls.clear();
    Frames(12);  // to 650 ms: called at 500
    EXPECT_EQ(Calls("pet"), (std::vector<std::string>{"pet motion 25", "pet red", "pet plain"}))
        << "red at once, plain 100 ms on";
    Frames(2);
    EXPECT_EQ(Calls("pet").back(), "pet red");
    EXPECT_TRUE(m_state->ShowPetBlinking());

    log.calls.clear();
    Frames(10);  // to 1250 ms: the cheer
    EXPECT_EQ(Calls("pet motion"), (std::vector<std::string>{"pet motion 24"}));
    log.calls.clear();
    Frames(20);  // to 2250 ms: the end of its dance
    EXPECT_EQ(Calls("pet motion"), (std::vector<std::string>{"pet motion 27"}));
    EXPECT_TRUE(m_state->ShowPetDanceOver());
    EXPECT_FALSE(m_state->ShowPetBlinking());
    log.petBusy = false;
    log.calls.clear();
    Frames(30);  // past 3000 ms: a cheer after the end
    EXPECT_EQ(Calls("action"), (std::vector<std::string>{"action 1 85 0"}));
    EXPECT_TRUE(Calls("pet").empty()) << "no dance, motion or blink once it is over";
}

// Until the pets' dance is set up the owners, having greeted their pets once, wait (motion 21,
// once) and the song, the dances and the pet show's dance cameras wait with them.
TEST_F(StateReplayPlayback, APetShowWaitsForItsPetsDance) {
    ReplayContents file = MakeFile(3);
    file.header[145]    = 2;  // the room mode byte: a pet show
    log.showPet         = true;
    log.petReady        = false;
    Play(std::move(file), 10);
    EXPECT_EQ(log.cameraSets, (std::vector<int32_t>{14, 9, 128}));
    EXPECT_EQ(Calls("action"),
              (std::vector<std::string>{"action 0 85 255", "action 2 85 255", "action 0 21 255",
                                        "action 1 21 255", "action 2 21 255"}));
    EXPECT_TRUE(Calls("song").empty());
    EXPECT_TRUE(Calls("dances").empty());
    EXPECT_TRUE(Calls("show pet group").empty());

    log.petReady = true;
    log.calls.clear();
    Frames(1);
    EXPECT_EQ(log.cameraSets, (std::vector<int32_t>{14, 9, 128, 129}));
    EXPECT_TRUE(Calls("action").empty()) << "no second greeting";
    EXPECT_EQ(Calls("song").size(), 1u);
}

TEST_F(StateReplayPlayback, PetEventsWithoutAPetChangeNothing) {
    ReplayContents file = MakeFile(1);
    file.events         = {Event(255, 37, 100), Event(255, 38, 200), Event(255, 39, 300)};
    Play(std::move(file), 20);
    EXPECT_TRUE(Calls("pet").empty());
    EXPECT_FALSE(m_state->ShowPetDanceOver());
}

// A newer couples' file: the song starts (time base - lead-in) after the mark, the camera key
// with it, and the steps once the time base has passed.
TEST_F(StateReplayPlayback, ANewerCouplesFileStartsItsSongAndStepsLate) {
    log.firstBeats      = 4;  // a lead-in of 2000 ms
    ReplayContents file = MakeFile(4, 2);
    ReplayPutU32(file.header.data(), REPLAY_AT_TIME_BASE, 5000);
    for (uint32_t group = 1; group <= 20; ++group)
        file.steps[0].push_back({0, group, 0, 500.0f, 0, 0, 0});
    Start(std::move(file));
    Frames(1);
    EXPECT_TRUE(Calls("song").empty());
    EXPECT_FALSE(m_state->ShortcutOpen());
    Frames(59);  // 2950 ms after the mark
    EXPECT_TRUE(Calls("song").empty());
    EXPECT_TRUE(log.groups.empty());
    Frames(1);
    EXPECT_EQ(Calls("song"), (std::vector<std::string>{"song music\\.ogg"}));
    EXPECT_TRUE(m_state->ShortcutOpen());
    Frames(39);  // 4950 ms
    EXPECT_TRUE(log.groups.empty()) << "the events play, the steps wait";
    Frames(3);
    ASSERT_FALSE(log.groups.empty());
    EXPECT_EQ(log.groups.front(), (std::pair<uint8_t, uint32_t>{0, 1}));
    EXPECT_EQ(m_state->GetNextState(), -1) << "the song it waited for does not end the replay";
}

// The list cameras follow the own seat's dancer until it leaves, or the own couple's heart.
TEST_F(StateReplayPlayback, TheCamerasFollowTheOwnDancerOrTheOwnCouplesHeart) {
    ReplayContents file               = MakeFile(2);
    file.header[REPLAY_INFO_OWN_SEAT] = 1;
    file.events                       = {Event(1, 1, 500)};
    Play(std::move(file), 1);
    m_state->GetScene()->ReplayDancer(1)->basePosition = {5, 0, 7};
    EXPECT_EQ(m_state->FollowPoint(), (Vec3{5, 0, 7}));
    Frames(12);  // seat 1 leaves
    EXPECT_EQ(m_state->FollowPoint(), (Vec3{})) << "the origin once the dancer is gone";
    m_state.reset();

    ReplayContents couples               = MakeFile(4, 2);
    const uint8_t  seats[]               = {0, 1, 2, 3, 255, 255};
    couples.header[REPLAY_INFO_OWN_SEAT] = 3;
    std::copy(std::begin(seats), std::end(seats), couples.header.begin() + REPLAY_AT_COUPLES);
    Play(std::move(couples), 1);
    EXPECT_EQ(m_state->FollowPoint(), (Vec3{-90, 0, 105})) << "60 below couple 1's big heart";
}

TEST_F(StateReplayPlayback, RoundCamerasByTeamModeAndPlayers) {
    struct Case {
        const char*          name;
        uint32_t             players;
        uint8_t              teamMode;
        std::vector<int32_t> sets;  // loaded by kind 18
        bool                 voice;
    };
    const Case cases[] = {
        {"four in couples", 4, 2, {5}, false},
        {"six in couples", 6, 2, {4}, false},
        {"six in pair rounds", 6, 7, {3}, true},
        {"a solo dance", 1, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log                 = {};
        ReplayContents file = MakeFile(c.players, c.teamMode);
        file.events         = {Event(0, 18, 100)};
        Play(std::move(file), 0);
        log.cameraSets.clear();
        Frames(5);
        EXPECT_EQ(log.cameraSets, c.sets);
        EXPECT_EQ(Calls("voice").size(), c.voice ? 1u : 0u);
        m_state.reset();
    }
}

// The camera key steps through the six preset cameras and back to the lists; a couples' game
// of a newer file keeps it locked until its song plays.
TEST_F(StateReplayPlayback, TheCameraKeyStepsThePresets) {
    Start(MakeFile(4, 2));
    m_state->OnShortcutKey(REPLAY_CAMERA_KEY, 0, nullptr);
    EXPECT_TRUE(Calls("preset camera").empty()) << "locked before the song";
    Frames(1);
    for (int i = 0; i < 7; ++i)
        m_state->OnShortcutKey(REPLAY_CAMERA_KEY, 0, nullptr);
    m_state->OnShortcutKey(REPLAY_CAMERA_KEY + 1, 0, nullptr);  // another key
    EXPECT_EQ(Calls("preset camera"),
              (std::vector<std::string>{"preset camera 0", "preset camera 1", "preset camera 2",
                                        "preset camera 3", "preset camera 4", "preset camera 5",
                                        "preset camera -1"}));
}

// A file without an end event ends once every event is taken and the song has ended.
TEST_F(StateReplayPlayback, AReplayWithoutAnEndEventStillEnds) {
    ReplayContents file = MakeFile(1);
    // A pose at the time base never fires: it must not keep the replay open.
    file.events = {Event(0, 6, 100, 1), Event(0, 5, 0)};
    Play(std::move(file), 10);
    EXPECT_EQ(m_state->GetNextState(), -1);
    log.songOn = false;  // the song has played out
    Frames(1);
    Frames(int(REPLAY_FADE_MS / 50) + 1);
    EXPECT_EQ(m_state->GetNextState(), 16);
}

TEST_F(StateReplayPlayback, TheStageLightsStartWithThePlaybackAndStepEveryHundredMs) {
    Play(MakeFile(1), 9);  // 400 ms of playback after its first frame
    EXPECT_EQ(Calls("lights"),
              (std::vector<std::string>{"lights start", "lights step", "lights step", "lights step",
                                        "lights step"}));
}

// Every sample replay of the dance kinds reads whole and plays to its end.
TEST_F(StateReplayPlayback, TheSampleReplaysPlayToTheirEnd) {
    struct Case {
        const char* file;
        int32_t     song;  // the song the state looks up
        bool        keyMusic;
    };
    const Case cases[] = {{"090309070500.rec", 4, false}, {"090310120000.rec", 4, false},
                          {"090311203000.rec", 4, false}, {"090312210000.rec", 6, false},
                          {"090313180000.rec", 2, true},  {"090314190000.rec", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ReplayReadResult read = ReadReplayFile(
            TestBuildPath(std::string("sample/replays/") + c.file), REPLAY_TAGS_DANCE);
        ASSERT_TRUE(read.contents);
        ReplayPutU32(read.contents->header.data(), 24, 4);  // the test's song finder knows song 4
        log = {};
        Play(std::move(*read.contents), 1);
        if (c.keyMusic) {
            // The result, the pair count, then both note blocks, all zero.
            m_state->OnMessage(MsgWriter(MSG_REPLAY_NOTES)
                                   .i32(0)
                                   .u8(0)
                                   .bytes(std::vector<uint8_t>(2 * REPLAY_NOTE_BLOCK))
                                   .Get());
        }
        ASSERT_NE(m_state->GetPhase(), REPLAY_PHASE_SETUP) << m_state->GetFailure();
        log.songOn = false;
        Frames(40000 / 50);  // the longest sample ends at 34 s
        EXPECT_EQ(m_state->GetNextState(), 16);
    }
}

// --- hearts ---

TEST(ReplayHearts, ADisplayHasFortyFourBillboardsAndWinksEveryTwoHundredMs) {
    CHeartDisplay display;
    display.Build({0, 60, 10});
    EXPECT_EQ(display.BillboardCount(), REPLAY_HEART_BILLBOARDS);
    display.Destroy();
    EXPECT_EQ(display.BillboardCount(), 0u);

    struct Case {
        uint32_t              pattern;
        std::vector<uint32_t> at0, at200;  // the hearts winking at 0 ms and after 200 ms
    };
    const Case cases[] = {
        {0, {1, 21}, {2, 22}},     // one wink runs along each side
        {1, {1, 3, 21}, {2, 22}},  // odd hearts, then even ones
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        CHeartWink wink(1000, c.pattern);
        wink.SetLimits(3, 2);
        const auto winking = [&] {
            std::vector<uint32_t> out;
            wink.Highlight([&](uint32_t j) { out.push_back(j); });
            return out;
        };
        EXPECT_EQ(winking(), c.at0);
        wink.Advance(1199);
        EXPECT_EQ(winking(), c.at0) << "not before 200 ms";
        wink.Advance(1200);
        EXPECT_EQ(winking(), c.at200);
    }
}

// Against the test server: the first key-music replay gets its notes, the second is refused.
TEST_F(StateReplayTest, KeyMusicNotesComeFromTheServerOrTheReplayGoesBack) {
    CManualClockScope clock{1000};
    CInstanceMgr      instance;
    CTestServer              server(ScriptFile("replay_notes.lua"));
    INetHandler* const       client = instance.GetNetHandler();
    std::vector<int32_t>     phases;
    std::vector<std::string> failures;
    useConnection   = true;
    const auto play = [&] {
        ReplayContents file = MakeFile(1, 0, REPLAY_KEY_MUSIC_KIND);
        ReplayPutU32(file.header.data(), REPLAY_AT_ROUND_MUSIC, 2);
        Start(std::move(file));
    };
    const auto* handler = client->AddHandler([&](CMsg& msg) {
        msg.Clear();
        if (msg.GetID() != MSG_REPLAY_NOTES || m_state == nullptr)
            return;
        m_state->OnMessage(msg);
        phases.push_back(m_state->GetPhase());
        failures.push_back(m_state->GetFailure());
        if (phases.size() == 1)
            play();  // a second replay asks again
    });
    RunScriptSession(server, *client, [&] { play(); });
    client->RemoveHandler(handler);
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0], REPLAY_PHASE_READY);
    EXPECT_TRUE(failures[0].empty());
    EXPECT_EQ(phases[1], REPLAY_PHASE_SETUP);
    EXPECT_FALSE(failures[1].empty());
}

// --- the sample screens ---

TEST(ReplaySampleLayouts, HoldEveryControlTheStateFinds) {
    struct Case {
        const char*              layout;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"replay/replay.xml",
         {"Exit", "ShortCutWin", "TransPunish1", "TransPunish2", "TransFamillywin1",
          "TransFamillywin2"}},
        {"replay/recordavi.xml", {"label_avi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(
            TestSourcePath(std::string("content/pack/Datas/UI/") + c.layout).c_str()));
        for (const std::string& name : c.names) {
            EXPECT_TRUE(doc.find_node([&](const pugi::xml_node& n) {
                return name == n.attribute("name").value();
            })) << name;
        }
    }
}

// The dance motions a replay binds are the song's: leaving it empties the lists, so the next
// song's indexes start again at 0.
TEST_F(StateReplayTest, LeavingTheReplayForgetsItsDanceMotions) {
    CMotionLib lib;
    EXPECT_EQ(lib.AddDanceMotion("wdance01.mot"), 0);
    Start(MakeFile(1));
    Frames(2);
    m_state->Exit();
    EXPECT_EQ(lib.AddDanceMotion("wdance01.mot"), 0);
}

// A mascot on seat 0 walks and poses with the antenna doll's motions: the replay loads them, as
// no stage room may have done before; a replay without a mascot leaves them for a real doll.
TEST_F(StateReplayTest, AMascotReplayLoadsTheDollMotions) {
    for (const bool mascot : {false, true}) {
        SCOPED_TRACE(mascot ? "mascot" : "no mascot");
        CMotionLib     lib;
        ReplayContents file = MakeFile(2);
        if (mascot) {
            const std::string name = Gbk("音符兔");
            std::copy(name.begin(), name.end(), file.players[0]->nickname);
        }
        Start(std::move(file));
        Frames(2);
        EXPECT_EQ(lib.HasDollMotions(), mascot);
        m_state->Exit();
    }
}

// --- capture ---

TEST_F(StateReplayTest, ACaptureWritesTheVideoAndClearsTheOption) {
    CTempDir    dir;
    CScopedEnv  data("XDG_DATA_HOME", dir.Path().string());
    CGameConfig config;
    config.SetRecordVideo(1);
    log.frames          = true;
    log.firstBeats      = 0;
    ReplayContents file = MakeFile(1);
    file.events         = {Event(255, 7, 3000)};
    Start(std::move(file));
    ASSERT_TRUE(m_state->IsCapturing());
    Frames(120);  // the end at 3 s, then the fade
    EXPECT_EQ(m_state->GetNextState(), 16);
    m_state->Exit();
    EXPECT_FALSE(m_state->IsCapturing());
    EXPECT_EQ(config.GetRecordVideo(), 0) << "one capture covers one replay";
    const std::filesystem::path video = m_state->GetVideoPath();
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video.extension(), ".avi");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    EXPECT_EQ(files, std::vector<std::filesystem::path>{video}) << "no temporary file left";

    AVFormatContext* in = nullptr;
    ASSERT_EQ(avformat_open_input(&in, video.string().c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(in, nullptr), 0);
    ASSERT_GE(in->nb_streams, 1u);
    EXPECT_EQ(in->streams[0]->codecpar->width, 800);
    EXPECT_EQ(in->streams[0]->codecpar->height, 600);
    EXPECT_NEAR(av_q2d(in->streams[0]->avg_frame_rate), 20.0, 0.01);
    AVPacket* packet = av_packet_alloc();
    int       frames = 0;
    while (av_read_frame(in, packet) >= 0) {
        frames += packet->stream_index == 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&in);
    EXPECT_NEAR(frames, 60 + 20, 2) << "three seconds and the second of the fade";
}

}  // namespace replay_state_test
