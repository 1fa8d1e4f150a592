// The play state around its session: the folders and the loading thread, the setup's numbers,
// the phases from the end of loading to the chart, the song end's choices and the exit.
// States here run without sample data: the dance load and the chart setup are replaced where a
// test needs the phases only.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "MrvUIMgr.h"
#include "DanceWriter.h"
#include "MsgWriter.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "note/NoteSoundOutput.h"
#include "platform/InputKeys.h"
#include "platform/MrvException.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Modes.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "StateMgr.h"
#include "dialog/DialogBase.h"
#include "system/CameraMgr.h"
#include "system/GaussianBlur.h"
#include "system/HierarchyResource.h"
#include "system/KeyBindings.h"
#include "room/RoomDialogsFixture.h"
#include "world/EffectMgr.h"

namespace {

// --- the note engine's marks -----------------------------------------------------------------

// Each mark list of the engine reaches its handler; a knocked-out player's bonus marks send and
// count nothing, while its cookie marks still count.
TEST(PlayMarks, EachMarkListReachesItsHandlerAndAKnockedOutPlayerReportsNone) {
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "knocked out" : "dancing");
        std::vector<uint16_t> sent;
        PlayServices          services;
        services.send = [&sent](CMsg& msg, int32_t) { sent.push_back(msg.GetID()); };
        CPlaySession song(services, PlayRoom{}, PlayPlayer{}, PlayHooks{});
        auto         dancer = std::make_unique<CDancer>(0, nullptr);
        dancer->lifeMax     = 1000;
        dancer->life        = down ? -150 : 1000;
        song.Seat(0, std::move(dancer));
        CNewNote note;
        BindPlayMarks(note, song);
        int32_t count = 3, value = 7;
        note.m_onPetMarkHit.Invoke(&count);
        for (auto* list : {&note.m_onMark1Hit, &note.m_onMark2Hit, &note.m_onMark3Hit,
                           &note.m_onMark4Hit}) {
            list->Invoke(&count);
        }
        note.m_onMark5Hit.Invoke(&value);
        note.m_onMark5Hit.Invoke(&value);
        EXPECT_EQ(song.cookieCount, 1);
        if (down) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(song.bonusCounter, 0);
        } else {
            EXPECT_EQ(sent, (std::vector<uint16_t>{MSG_PLAY_BONUS_B, MSG_PLAY_BONUS_C,
                                                   MSG_PLAY_BONUS_D, MSG_PLAY_BONUS_F}));
            EXPECT_EQ(song.bonusCounter, 14);
        }
    }
}

// --- loading ---------------------------------------------------------------------------------

TEST(PlayLoading, FoldersFollowKeyModeBeforeGameKind) {
    struct Case {
        const char*   name;
        PlaySelectors sel;
        uint8_t       subKind, family, partner;
        const char*   play;
        const char*   results;
    };
    const Case cases[] = {
        {"key music before bubble", {8, 6, 0}, 0, 0, 0, "gameplay\\PlayNuvo\\", "statis\\NuvoStatistic\\"},
        {"monster hunt before move-up", {0, 3, 0}, 2, 0, 0, "gameplay\\PlayMonsterHunter\\",
         "statis\\StatisticHunter\\"},
        {"family kind without the flag", {7, 0, 0}, 0, 0, 0, "gameplay\\PlayFamily\\", "statis\\Statistic\\"},
        {"show time", {0, 0, 1}, 0, 0, 0, "gameplay\\PlayShowTime\\", "statis\\ShowTimeStatistic\\"},
        {"plain", {0, 0, 0}, 0, 0, 0, "gameplay\\PlayNormal\\", "statis\\Statistic\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayFolders f = ChoosePlayFolders(c.sel, c.subKind, c.family, c.partner);
        EXPECT_STREQ(f.play, c.play);
        EXPECT_STREQ(f.results, c.results);
    }
    EXPECT_TRUE(ChoosePlayFolders({0, 0, 0}, 0, 0, 1).partner);
}

PlayStateRoom SoloRoom() {
    PlayStateRoom room;
    room.seated[0] = true;
    room.names[0]  = "P0";
    room.noteSettings.assign(84, 0);
    return room;
}

TEST(PlayLoading, KeyMusicBubbleRoomsLoadTheKeyMusicPicturesAndTheBubbleSounds) {
    PlayStateRoom room    = SoloRoom();
    room.bytes.gameKind   = 8;
    room.bytes.keyMode    = 6;
    CStateGameplay play(room);
    play.SetPlayLoad([] {});
    play.LoadPics();
    ASSERT_FALSE(play.GetLoadedFolders().empty());
    EXPECT_EQ(play.GetLoadedFolders()[0], "gameplay\\PlayNuvo\\");
    play.Initialize();
    EXPECT_TRUE(play.PreloadsBubbleSounds());
    while (play.PollPlayLoading() != 0) {
    }
}

// The stage's effects are drawn anisotropic from the song's start on; before it the effect
// manager draws them with point filtering.
TEST(PlayLoading, TheSongDrawsTheStagesEffectsAnisotropic) {
    CEffectMgr effects;
    ASSERT_EQ(effects.GetTextureFilter(), (std::array<uint32_t, 2>{0, 0}));
    CStateGameplay play(SoloRoom());
    play.SetPlayLoad([] {});
    play.Initialize();
    EXPECT_EQ(effects.GetTextureFilter(), (std::array<uint32_t, 2>{0, 2}));
    while (play.PollPlayLoading() != 0) {
    }
}

// The festive activities' pictures come with the song, and leave with it.
TEST(PlayLoading, AFestiveActivityLoadsItsRedEnvelopePictures) {
    for (const uint8_t kind : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(int(kind));
        PlayStateRoom room = SoloRoom();
        room.festiveKind   = kind;
        CStateGameplay play(room);
        play.LoadPics();
        const auto& folders = play.GetLoadedFolders();
        const bool  loaded =
            std::find(folders.begin(), folders.end(), "gameplay\\Hongbao\\") != folders.end();
        EXPECT_EQ(loaded, kind >= 1 && kind <= 3);
        play.Exit();
    }
}

// An item attack lasts by the roles the room gave the two seats: the song reads them from its
// copy of each seat's record, and a seat without one has no role.
TEST(PlayItemBattle, TheSeatsRolesComeFromTheSongsCopyOfTheirRecords) {
    PlayStateRoom room  = SoloRoom();
    room.bytes.gameKind = 5;
    for (uint8_t seat = 0; seat < 3; ++seat) {
        room.seated[seat]  = true;
        room.players[seat] = std::make_shared<CPlayerInfo>();
    }
    room.players[0]->battleRole = 0;
    room.players[1]->battleRole = 1;
    room.players[2]->battleRole = 7;
    CStateGameplay play(room);
    play.SetPlayLoad([] {});
    play.Initialize();
    const PlayModeHooks& hooks = play.GetSession().modeHooks;
    ASSERT_TRUE(hooks.seatRole);
    EXPECT_EQ(hooks.seatRole(0), PLAY_ROLE_ATTACK);
    EXPECT_EQ(hooks.seatRole(1), PLAY_ROLE_DEFENCE);
    EXPECT_EQ(hooks.seatRole(2), 7) << "an unknown role runs the 6 s of no role";
    EXPECT_EQ(hooks.seatRole(3), PLAY_ROLE_NONE);
    EXPECT_EQ(hooks.seatRole(9), PLAY_ROLE_NONE);
    EXPECT_EQ(PlayAttackLength(hooks.seatRole(0), hooks.seatRole(0)), 10000u);
    while (play.PollPlayLoading() != 0) {
    }
}

// The room leaves on a black screen under its "游戏开始……" notice; the song must be seen and
// its screen take clicks from the state's first step on.
TEST(PlayLoading, TheSongShowsWithoutTheRoomsFadeOrItsStartNotice) {
    CMrvUIMgr ui;
    ui.Initialize();
    ui.FadeOut(1000);
    ui.OpenMessageBox(0, 1, 0, 0);
    ASSERT_NE(ui.GetMessageBox(), nullptr);
    CStateGameplay play(SoloRoom());
    play.SetPlayLoad([] {});
    play.Initialize();
    EXPECT_FALSE(ui.IsFading());
    EXPECT_EQ(ui.GetMessageBox(), nullptr);
    EXPECT_FALSE(ui.GetLayerRoot(UI_LAYER_DIALOG)->IsDisabled()) << "the results' OK takes clicks";
    while (play.PollPlayLoading() != 0) {
    }
}

TEST(PlayLoading, ASongInNoListIsALoaderErrorRaisedOnceOnTheMainThread) {
    PlayStateRoom room = SoloRoom();
    room.song          = 77;
    CStateGameplay play(room);
    play.Initialize();
    std::string error;
    int         raised = 0;
    for (int frame = 0; frame < 10000 && error.empty(); ++frame) {
        try {
            if (play.PollPlayLoading() == 0) {
                break;
            }
        } catch (const CMrvException& e) {
            error = e.what();
            ++raised;
        }
    }
    EXPECT_EQ(raised, 1);
    EXPECT_NE(error.find("song 77"), std::string::npos) << error;
    EXPECT_EQ(play.PollPlayLoading(), 0);  // and never again
    EXPECT_EQ(play.PollPlayLoading(), 0);
}

TEST(PlayLoading, TheStateStaysBusyUntilThePhaseLeavesLoading) {
    CStateGameplay play(SoloRoom());
    play.SetPlayLoad([] {});
    play.SetChartSetup([] {});
    play.SetSender([](const CMsg&, int32_t) {});
    play.Initialize();
    while (play.PollPlayLoading() != 0) {
    }
    EXPECT_TRUE(play.IsBusy());  // the thread has ended; the phase is still 0
    play.StepNormalPlay();
    EXPECT_EQ(play.GetPhase(), PLAY_PHASE_WAIT_START);
    EXPECT_FALSE(play.IsBusy());
}

// --- setup -----------------------------------------------------------------------------------

TEST(PlaySetup, GaugeThresholdsByLevelPetAndKeyMode) {
    EXPECT_EQ(PlayGaugeThresholds(200, 1.0f, 0), (std::array<int32_t, 3>{120, 184, 320}));
    EXPECT_EQ(PlayGaugeThresholds(1199, 1.0f, 0), (std::array<int32_t, 3>{360, 552, 960}));
    EXPECT_EQ(PlayGaugeThresholds(199, 1.0f, 0), (std::array<int32_t, 3>{60, 92, 160}));
    EXPECT_EQ(PlayGaugeThresholds(5000, 1.0f, 0), (std::array<int32_t, 3>{420, 644, 1120}));
    EXPECT_EQ(PlayGaugeThresholds(800, 1.0f, 3), (std::array<int32_t, 3>{50, 150, 250}));
    // Truncated toward zero: 120 x 0.9 is 108, 184 x 0.9 is 165.6.
    EXPECT_EQ(PlayGaugeThresholds(200, 0.9f, 0), (std::array<int32_t, 3>{108, 165, 288}));

    EXPECT_FLOAT_EQ(PlayPetFactor(1000008, 27), 0.90f);
    EXPECT_FLOAT_EQ(PlayPetFactor(1000008, 55), 1.0f);
    EXPECT_FLOAT_EQ(PlayPetFactor(1000002, 0), 0.95f);
    EXPECT_FLOAT_EQ(PlayPetFactor(1000003, 27), 1.0f);
}

// The gauge pet the player carries lowers the song's thresholds; another pet, or none, does not.
TEST(PlaySetup, TheCarriedGaugePetGivesTheFactor) {
    struct Case {
        const char* what;
        int32_t     kind;
        uint8_t     level;
        bool        carried;
        float       factor;
    };
    const Case cases[] = {
        {"gauge pet of level 27", 1000008, 27, true, 0.90f},
        {"the other gauge pet", 1000002, 3, true, 0.95f},
        {"gauge pet at rest", 1000008, 27, false, 1.0f},
        {"another pet", 1000003, 27, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlayerInfo player;
        auto        pet = std::make_unique<CAvatarInfo>();
        pet->petId      = 7;
        pet->kind       = c.kind;
        pet->level      = c.level;
        player.SetPet(0, std::move(pet));
        if (c.carried) {
            player.SetCarriedPet(0);
        }
        EXPECT_FLOAT_EQ(PlayPetFactorOf(&player), c.factor);
    }
    EXPECT_FLOAT_EQ(PlayPetFactorOf(nullptr), 1.0f);
}

// The room's rings lay the chart out by their permutation word everywhere; both words reach the
// engine's lane option in the plain and key-music rooms, and a ringed plain song plays flat notes.
TEST(PlaySetup, TheRoomsRingsReachTheNotesOfPlainAndKeyMusicSongs) {
    struct Case {
        const char*             what;
        uint8_t                 gameKind, keyMode, showTime, subKind;
        std::array<uint32_t, 2> rings;
        uint32_t                permutation, laneOption;
        uint8_t                 noteStyle;
    };
    const Case cases[] = {
        {"plain, mirror and a band", 0, 0, 0, 0, {1, 0x10000}, 1, 0x10001, 1},
        {"plain with item rewards", 11, 0, 0, 0, {16, 0}, 16, 16, 1},
        {"plain without rings", 0, 0, 0, 0, {0, 0}, 0, 0, 11},
        {"key music", 0, 6, 0, 0, {256, 0x100000}, 256, 0x100100, 11},
        {"item battle", 5, 0, 0, 0, {1, 0x10000}, 1, 0, 11},
        {"show time", 0, 0, 1, 0, {1, 0}, 1, 0, 11},
        {"new lean", 0, 0, 0, 4, {1, 0}, 1, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayStateRoom room  = SoloRoom();
        room.bytes.gameKind = c.gameKind;
        room.bytes.keyMode  = c.keyMode;
        room.bytes.showTime = c.showTime;
        room.bytes.subKind  = c.subKind;
        room.rings          = c.rings;
        room.noteStyle      = 11;
        const PlayNoteRings r = PlayNoteRingsOf(room, c.keyMode);
        EXPECT_EQ(r.permutation, c.permutation);
        EXPECT_EQ(r.laneOption, c.laneOption);
        EXPECT_EQ(r.noteStyle, c.noteStyle);
    }
}

TEST(PlaySetup, BeatLengthWithoutMeasuresOrBeatsGivesNoGroups) {
    EXPECT_EQ(PlayBeatLength(34, 17, 4), 500u);
    EXPECT_EQ(PlayBeatLength(34, 0, 4), std::nullopt);
    EXPECT_EQ(PlayBeatLength(34, 17, 0), std::nullopt);
    EXPECT_EQ(PlayBeatLength(0, 17, 4), std::nullopt);
    EXPECT_EQ(PlayBeatLength(1, 500, 4), std::nullopt);  // 0 ms would end a group every frame
}

TEST(PlaySetup, RemindersSkipSongsTooShortForThem) {
    uint32_t   n    = 0;
    const auto draw = [&n] { return (n++ * 7919u) << 17; };
    EXPECT_EQ(PlayReminder(draw, 0, 20), PLAY_NO_REMINDER);
    EXPECT_EQ(PlayReminder(draw, 21, 20), PLAY_NO_REMINDER);
    EXPECT_EQ(PlayReminder(draw, 41, 40), PLAY_NO_REMINDER);
    const uint32_t first = PlayReminder(draw, 60, 20);
    EXPECT_GT(first, 20u);
    EXPECT_LT(first, 60u);
}

TEST(PlaySetup, TheGameInfoBlockLaysItsFieldsAtTheirOffsets) {
    PlayGameInfo info;
    info.song         = 4;
    info.ownSeat      = 3;
    info.difficulty   = 2;
    info.listSelector = 1;
    info.gameKind     = 4;
    info.teamLayout   = 2;
    info.beatLength   = 500;
    info.roomName     = std::string(80, 'r');  // longer than its field: cut, terminated
    const auto block  = BuildPlayGameInfo(info);
    const auto u32    = [&block](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, block.data() + at, 4);
        return v;
    };
    EXPECT_EQ(u32(0), 188u);
    EXPECT_EQ(u32(24), 4u);
    EXPECT_EQ(block[28], 3);
    EXPECT_EQ(block[40], 2);
    EXPECT_EQ(block[41], 1);
    EXPECT_EQ(block[42], 4);
    EXPECT_EQ(block[43], 2);
    EXPECT_EQ(u32(140), 500u);
    EXPECT_EQ(block[44 + 62], 'r');
    EXPECT_EQ(block[44 + 63], 0);
}

// --- phases ----------------------------------------------------------------------------------

class PlayPhases : public ::testing::Test {
protected:
    void Make(PlayStateRoom room) {
        m_play = std::make_unique<CStateGameplay>(room);
        m_play->SetClock([this] { return m_now; });
        m_play->SetServerClock([this] { return m_server; });
        m_play->SetSender([this](const CMsg& msg, int32_t) { m_sent.push_back(msg.GetID()); });
        m_play->SetStateRequest([this](int32_t id) { m_requests.push_back(id); });
        m_play->SetPlayLoad([] {});
        m_play->SetChartSetup([this, room] {
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                if (room.seated[seat]) {
                    m_play->GetSession().Seat(seat, std::make_unique<CDancer>(0, nullptr));
                }
            }
        });
        m_play->Initialize();
        // The loading thread may take a while on a loaded machine: wait on the clock, not on a count.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_play->GetPhase() == PLAY_PHASE_LOADING && std::chrono::steady_clock::now() < deadline) {
            m_play->StepNormalPlay();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NE(m_play->GetPhase(), PLAY_PHASE_LOADING) << "the loading thread never finished";
    }
    void Deliver(uint16_t id, const std::vector<uint32_t>& dwords, size_t words = 0) {
        MsgWriter msg(id);
        msg.u32s(dwords);
        for (size_t i = 0; i < words; ++i) {
            msg.u16(static_cast<uint16_t>(i));
        }
        m_play->OnMessage(msg.Get());
    }
    size_t Sent(uint16_t id) const { return std::count(m_sent.begin(), m_sent.end(), id); }

    std::unique_ptr<CStateGameplay> m_play;
    uint32_t                        m_now = 1000, m_server = 50000;
    std::vector<uint16_t>           m_sent;
    std::vector<int32_t>            m_requests;
};

TEST_F(PlayPhases, AnEmptyRoomWithTheLeaveFlagGoesToTheHall) {
    PlayStateRoom room;
    room.emptyLeave = 1;
    Make(room);
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_LEAVING);
    EXPECT_EQ(m_requests, (std::vector<int32_t>{PLAY_STATE_HALL}));
    EXPECT_EQ(Sent(MSG_PLAY_READY), 0u);
}

// A game kind play does not run goes back to the room once, instead of loading for ever with
// the network and the window close held.
TEST_F(PlayPhases, AKindPlayDoesNotRunGoesBackToTheRoom) {
    PlayStateRoom room  = SoloRoom();
    room.bytes.gameKind = 3;
    m_play = std::make_unique<CStateGameplay>(room);
    m_play->SetStateRequest([this](int32_t id) { m_requests.push_back(id); });
    m_play->SetPlayLoad([] {});
    m_play->Initialize();
    for (int i = 0; i < 3; ++i) {
        m_play->MainStep();
    }
    EXPECT_EQ(m_requests, (std::vector<int32_t>{PLAY_STATE_ROOM}));
}

// A song still loading a minute on is given up: back to the room once, and the state waits for
// its loader before it goes.
TEST_F(PlayPhases, ALoadThatDoesNotFinishInTimeGoesBackToTheRoom) {
    std::atomic<bool> release{false};
    m_play = std::make_unique<CStateGameplay>(SoloRoom());
    m_play->SetClock([this] { return m_now; });
    m_play->SetStateRequest([this](int32_t id) { m_requests.push_back(id); });
    m_play->SetPlayLoad([&release] {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    m_play->Initialize();
    m_play->StepNormalPlay();
    m_now += PLAY_LOAD_LIMIT_MS;
    m_play->StepNormalPlay();
    EXPECT_TRUE(m_requests.empty()) << "not yet";
    m_now += 1;
    m_play->StepNormalPlay();
    m_play->StepNormalPlay();
    EXPECT_EQ(m_requests, (std::vector<int32_t>{PLAY_STATE_ROOM}));
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_LOADING);
    release = true;
    m_play.reset();
}

TEST_F(PlayPhases, KeyModeTwoSaysReadyAgainWhenTheNoteBlockArrives) {
    PlayStateRoom room  = SoloRoom();
    room.bytes.keyMode  = 2;
    Make(room);
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_NOTE_BLOCK);
    EXPECT_EQ(Sent(MSG_PLAY_READY), 1u);
    m_play->StepNormalPlay();
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_NOTE_BLOCK);
    Deliver(MSG_PLAY_NOTE_BLOCK, {}, PLAY_NOTE_BLOCK);
    m_play->StepNormalPlay();
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_WAIT_START);
    EXPECT_EQ(Sent(MSG_PLAY_READY), 2u);
}

TEST_F(PlayPhases, APlainRoomStartsTheChartOnTheFirstFrameAfterTheMomentAndWaitsForTheMusic) {
    Make(SoloRoom());
    ASSERT_EQ(m_play->GetPhase(), PLAY_PHASE_WAIT_START);
    Deliver(MSG_PLAY_START, {m_server + 10});
    m_play->StepNormalPlay();
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_INTRO);
    m_server += 9;
    m_play->StepNormalPlay();
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_INTRO);
    m_server += 1;
    m_play->StepNormalPlay();
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_CHART);
    EXPECT_TRUE(m_play->IsChartStarted());
    // No music start: the chart runs on and the dance waits.
    for (int i = 0; i < 50; ++i) {
        m_now += 100;
        m_play->StepNormalPlay();
    }
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_CHART);
    m_play->GetSession().OnMusicStart();
    m_play->StepNormalPlay();
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_PLAYING);
}

TEST_F(PlayPhases, ShowTimeStartsTheChartAfterItsIntro) {
    PlayStateRoom room  = SoloRoom();
    room.bytes.showTime = 1;
    Make(room);
    Deliver(MSG_PLAY_START, {m_server});
    m_server += PLAY_SHOW_TIME_INTRO - 1;
    m_play->StepNormalPlay();
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_INTRO);
    m_server += 1;
    m_play->StepNormalPlay();
    EXPECT_EQ(m_play->GetPhase(), PLAY_PHASE_CHART);
}

// Marks C and D stay in the room after their reports; mark F catches the drop item chosen in the
// room, only in a plain room or a lover room while the settings run the drop items, and the
// results hear of the catch.
TEST_F(PlayPhases, BonusMarksLeaveTheirFlagsInTheRoom) {
    struct Case {
        const char*            name;
        uint8_t                gameKind, keyMode, eventMode, markFEvent, stage;
        std::array<uint8_t, 2> flags;
    };
    const Case cases[] = {
        {"stage 1", 0, 0, 3, 1, 1, {1, 0}},      {"stage 2", 11, 0, 3, 1, 2, {0, 1}},
        {"stage 3, lovers", 2, 0, 3, 1, 3, {0, 1}}, {"no event", 0, 0, 3, 0, 1, {0, 0}},
        {"settings off", 0, 0, 2, 1, 1, {0, 0}},  {"drums", 0, 4, 3, 1, 1, {0, 0}},
        {"item battle", 5, 0, 3, 1, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameConfig config;
        config.m_flowerEventValue = c.eventMode;
        CRoomData record;
        // The drop item the player chose in the room: chosen flag and kind.
        record.m_dropChosen = c.markFEvent;
        record.m_dropKind   = c.stage;
        PlayStateRoom room  = SoloRoom();
        room.bytes.gameKind = c.gameKind;
        room.bytes.keyMode  = c.keyMode;
        Make(room);
        CPlaySession& song = m_play->GetSession();
        song.OnBonusMark(MSG_PLAY_BONUS_F);
        EXPECT_EQ(record.m_eventFlags, c.flags);
        const StatisRoom results = StatisRoomOf(record, "me");
        EXPECT_EQ(results.dropMode, c.markFEvent);
        EXPECT_EQ(results.dropItem, c.stage);
        EXPECT_EQ(results.firstItemResult, c.flags[0]) << "the results never hear of the catch";
        EXPECT_EQ(results.laterItemResult, c.flags[1]);
        EXPECT_EQ(record.m_markC + record.m_markD, 0);
        song.OnBonusMark(MSG_PLAY_BONUS_C);
        song.OnBonusMark(MSG_PLAY_BONUS_D);
        EXPECT_EQ(record.m_markC, 1);
        EXPECT_EQ(record.m_markD, 1);
        m_play.reset();
    }
}

// A move-up song dances beat by beat: the dancers change group on the beat a group ends, and
// no group report goes to the server (move-up reports its segments instead).
TEST_F(PlayPhases, AMoveUpSongDancesByTheBeatAndReportsNoGroups) {
    PasRecord record;
    record.groups = {{0, 4, {PasStepRecord{"a.mot", 0, 10, 2.0f}}},
                     {0, 2, {PasStepRecord{"b.mot", 0, 10, 1.0f}}},
                     {0, 2, {PasStepRecord{"c.mot", 0, 10, 1.0f}}}};
    const std::string bytes = EncodePas(record);
    CDanceSequence    dance;
    ASSERT_TRUE(dance.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "beats"));
    PlayStateRoom room = SoloRoom();
    room.bytes.keyMode = 3;
    Make(room);
    CPlaySession& s = m_play->GetSession();
    // What the chart setup leaves: the song's dance and its beat.
    s.sequence    = &dance;
    s.beatLength  = 500.0f;
    s.groupLength = 2000;
    Deliver(MSG_PLAY_START, {m_server});
    for (int frame = 0; frame < 100 && m_play->GetPhase() < PLAY_PHASE_CHART; ++frame) {
        m_server += 100;  // the move-up intro
        m_play->StepNormalPlay();
    }
    s.OnMusicStart();
    m_play->StepNormalPlay();
    ASSERT_EQ(m_play->GetPhase(), PLAY_PHASE_PLAYING);
    m_sent.clear();
    CDancer* const own = s.DancerAtSeat(0);
    ASSERT_NE(own, nullptr);
    for (int beat = 1; beat <= 6; ++beat) {
        m_now += 500;
        m_play->StepNormalPlay();
        EXPECT_EQ(own->danceGroup, dance.GetGroup(beat < 4 ? 0 : beat < 6 ? 1 : 2)) << beat;
    }
    EXPECT_EQ(Sent(MSG_PLAY_REPORT), 0u) << "a group report in a move-up song";
}

// A pet room's companion dances the first group of its own sequence as the music starts, for
// the length of the song's group; the song's dance goes on beside it.
TEST_F(PlayPhases, APetRoomsCompanionStartsItsOwnDanceWithTheMusic) {
    const auto load = [](CDanceSequence& dance, const PasRecord& record) {
        const std::string bytes = EncodePas(record);
        return dance.LoadFromMemory(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "dance");
    };
    PasRecord song, pet;
    song.groups = {{0, 4, {PasStepRecord{"a.mot", 0, 10, 2.5f}}}};
    pet.groups  = {{0, 4, {PasStepRecord{"p.mot", 0, 10, 1.0f}}},
                   {0, 4, {PasStepRecord{"q.mot", 0, 10, 1.0f}}}};
    CDanceSequence songDance, petDance;
    ASSERT_TRUE(load(songDance, song));
    ASSERT_TRUE(load(petDance, pet));
    for (const uint8_t gameKind : {uint8_t{6}, uint8_t{0}}) {
        SCOPED_TRACE(int(gameKind));
        PlayStateRoom room  = SoloRoom();
        room.bytes.gameKind = gameKind;
        Make(room);
        CPlaySession& s = m_play->GetSession();
        // What the chart setup leaves: the song's dance and a companion's own beside its owner.
        auto* const skeleton = new CHierarchyResource();
        s.Seat(1, std::make_unique<CDancer>(0, nullptr, new CAvatarModel(skeleton)));
        skeleton->Release();
        s.sequence              = &songDance;
        s.companions[1].sequence = &petDance;
        Deliver(MSG_PLAY_START, {m_server});
        for (int frame = 0; frame < 100 && m_play->GetPhase() < PLAY_PHASE_CHART; ++frame) {
            m_server += 100;
            m_play->StepNormalPlay();
        }
        s.OnMusicStart();
        m_play->StepNormalPlay();
        ASSERT_EQ(m_play->GetPhase(), PLAY_PHASE_PLAYING);
        CDancer* const owner = s.DancerAtSeat(1);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->danceGroup, songDance.GetGroup(0));
        if (gameKind == 6) {
            EXPECT_EQ(owner->companionGroup, petDance.GetGroup(0));
            EXPECT_FLOAT_EQ(owner->companionRemaining, 2.5f - 1.0f) << "the song's group long";
        } else {
            EXPECT_EQ(owner->companionGroup, nullptr) << "only a pet room's companions dance";
        }
        m_play.reset();
    }
}

// The pet dance pack's file of a pet room's pet: by the room's choice while it is young, by its
// item code once grown, none for the rest.
TEST(PlayPetDances, APetsDanceFileGoesByItsStageItsCodeAndTheRoomsChoice) {
    struct Case {
        uint8_t     stage;
        int32_t     code, choice;
        const char* file;
    } const cases[] = {
        {0, 1000122, 0, "10955(P).dps"},    {0, 1000122, 2, "10984(P).dps"},
        {0, 1000122, 3, ""},                {0, 1000122, -1, ""},
        {1, 1000122, 0, "maonv-1.dps"},     {1, 1000130, 0, "dongji-1.dps"},
        {1, 1000169, 0, "dongji-1.dps"},    {1, 1000147, 0, "1000147_pdance.dps"},
        {1, 1000202, 0, "1000202_pdance.dps"}, {1, 1000238, 0, "1000238_pdance.dps"},
        {1, 1000204, 0, "10984(p).dps"},    {1, 1000173, 0, "xiaoxiong_1.dps"},
        {1, 1000121, 0, ""},                {1, 1000239, 0, ""},
        {2, 1000123, 0, "girl-2.dps"},      {2, 1000122, 0, "maonv-2.dps"},
        {2, 1000124, 0, ""},                {3, 1000122, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayPetDanceFile(c.stage, c.code, c.choice), c.file)
            << int(c.stage) << " " << c.code << " " << c.choice;
    }
}

// A certification's results change the player's own record, even when the room holds another
// player's record on the own seat by the time they come (a seat changed during the song).
TEST_F(PlayPhases, ACertificationsResultsChangeThePlayersOwnRecord) {
    CPlayerInfoMgr players;
    CRoomData      record;
    CPlayerInfo    me, other;
    SetText(me.nickname, "me");
    SetText(other.nickname, "other");
    players.AddPlayer(me, true, true);
    players.AddPlayer(other, false, true);
    CPlayerInfo* const local = players.GetLocalPlayer();
    CPlayerInfo* const held  = players.FindPlayer("other");
    ASSERT_TRUE(local != nullptr && held != nullptr);
    record.m_seatPlayers[0] = held;
    record.m_ownSeat        = 0;
    PlayStateRoom room      = SoloRoom();
    room.bytes.gameKind     = 9;
    room.ownSeat            = 0;
    Make(room);
    m_play->OpenResultDialog();
    ASSERT_NE(m_play->GetResultDialog(), nullptr);

    MsgWriter results(MSG_PLAY_RESULTS);
    results.u32(1);
    results.u8(0).u8(1).u32s({60, 0, 0, 0, 60, 6000}).u8(1).u16(0).u16(0);  // seat 0 passed
    results.u32(300).u32(50).u8(0).u32(0).u8(0);
    m_play->OnMessage(results.Get());
    m_play->StepNormalPlay();

    EXPECT_EQ(local->certificationPassed, 1);
    EXPECT_EQ(local->degreeLevel, 1);
    EXPECT_EQ(held->certificationPassed, 0) << "another player's record took the results";
    EXPECT_EQ(held->degreeLevel, 0);
}

// A hunter who is out hunts no more: its seat's hunting mark goes, and at GAME OVER the
// monster's blink stops; in another room the marks are not the knock-out's to touch.
TEST_F(PlayPhases, AHunterOutOfLifeLosesItsHuntingMarkAndGameOverStopsTheMonstersBlink) {
    for (const uint8_t subKind : {uint8_t{0}, uint8_t{2}}) {
        SCOPED_TRACE(int(subKind));
        PlayStateRoom room = SoloRoom();
        room.bytes.subKind = subKind;
        Make(room);
        CPlaySession& s = m_play->GetSession();
        ASSERT_NE(s.rules.dancer, nullptr);
        s.phase              = PLAY_PHASE_PLAYING;
        s.huntFlags[0]       = 1;
        s.huntState.blink    = true;
        s.rules.dancer->life = -150;
        m_play->StepNormalPlay();
        EXPECT_NE(s.rules.gameOverState, 0u);
        EXPECT_EQ(s.huntFlags[0], subKind == 2 ? 0 : 1);
        EXPECT_EQ(s.huntState.blink, subKind != 2);
    }
}

// Leaving after the answer to the leave request: to the hall once the screen is black; a
// certification's leaving also tells the angel badges that the challenge was danced.
TEST_F(PlayPhases, LeavingACertificationTellsTheAngelBadgesTheChallengeWasDanced) {
    for (const uint8_t subKind : {uint8_t{0}, uint8_t{3}}) {
        SCOPED_TRACE(int(subKind));
        CAngelBadgeMgr angels;
        PlayStateRoom  room = SoloRoom();
        room.bytes.subKind  = subKind;
        m_requests.clear();
        Make(room);
        Deliver(MSG_PLAY_START, {m_server + 1000});
        m_play->StepNormalPlay();
        ASSERT_EQ(m_play->GetPhase(), PLAY_PHASE_INTRO);
        EXPECT_TRUE(m_requests.empty());
        Deliver(MSG_ROOM_LEAVE_REPLY, {0});
        m_play->StepNormalPlay();
        EXPECT_EQ(m_requests, (std::vector<int32_t>{PLAY_STATE_HALL}));
        EXPECT_EQ(angels.returned, subKind == 3 ? 1 : 0);
    }
}

// The song's key presses count from the play state's creation, and no longer once its results
// are up (they report the count).
TEST_F(PlayPhases, KeyPressesCountFromThePlayStateUntilItsResults) {
    CRoomData    record;
    CKeyBindings keys;
    keys.SetPressCount(7);  // the last song's, never reported
    Make(SoloRoom());
    EXPECT_TRUE(record.IsInPlay());
    EXPECT_EQ(keys.GetPressCount(), 0);
    m_play->OpenResultDialog();
    EXPECT_FALSE(record.IsInPlay());
}

// --- song end and exit -----------------------------------------------------------------------

TEST(PlaySongEnd, LevelTasks) {
    PlayLevelTask task;
    task.level      = 79;
    task.songLevel  = 9;
    task.speedIndex = 7;
    task.counts     = {199, 0, 0, 1};
    EXPECT_FALSE(PlayLevelTaskPasses(task));  // 99.5 percent
    task.counts = {150, 50, 0, 0};
    EXPECT_TRUE(PlayLevelTaskPasses(task));
    task.speedIndex = 6;
    EXPECT_FALSE(PlayLevelTaskPasses(task));
    task.level = 2;  // no task at this level
    EXPECT_TRUE(PlayLevelTaskPasses(task));
}

TEST(PlaySongEnd, TheFaceOffRivalIsTheLowestBelowTheLeader) {
    EXPECT_EQ(PlayFaceOffRival({900, 500, 300}, 0), 2u);
    EXPECT_EQ(PlayFaceOffRival({900, 300, 300}, 0), std::nullopt);
    EXPECT_EQ(PlayFaceOffRival({900}, 0), std::nullopt);
    EXPECT_EQ(PlayFaceOffRival({300, 900}, 0), std::nullopt);
}

TEST(PlaySongEnd, SmallBodiesShrinkTheirOwnSlotAfterAnEmptySeat) {
    std::array<uint8_t, PLAY_SEATS + 1> seatSlot{};
    seatSlot.fill(PLAY_NO_SLOT);
    seatSlot[1] = 0;  // seat 0 is empty: seat 1 dances in slot 0
    seatSlot[2] = 1;
    std::array<bool, PLAY_SEATS> small{};
    small[1] = true;
    EXPECT_EQ(PlaySmallBodySlots(seatSlot, small), (std::vector<uint8_t>{0}));
}

TEST(PlayStateRoomOfRecord, OnlyAHuntRoomTakesTheHeldMonsterAsItsOwnCopy) {
    CRoomData room;
    ASSERT_TRUE(room.m_monster.CreateMonster(CMonsterHuntMgr::FIRST_MONSTER, 400));
    const struct {
        const char* name;
        uint8_t     kind;
        bool        monster;
        int32_t     life;
    } cases[] = {{"normal room", ROOM_KIND_NORMAL, false, 0},
                 {"beat battle", ROOM_KIND_BEAT_BATTLE, false, 0},
                 {"hunt room", ROOM_KIND_MONSTER_HUNT, true, 400}};
    for (const auto& c : cases) {
        room.m_roomKind = c.kind;
        const PlayStateRoom snapshot = PlayStateRoomOfRecord();
        EXPECT_EQ(snapshot.monster != nullptr, c.monster) << c.name;
        EXPECT_EQ(snapshot.monsterLife, c.life) << c.name;
    }
    // The song keeps its monster when the room's next start replaces the held one.
    const PlayStateRoom snapshot = PlayStateRoomOfRecord();
    ASSERT_TRUE(room.m_monster.CreateMonster(CMonsterHuntMgr::LAST_MONSTER, 9));
    ASSERT_NE(snapshot.monster, nullptr);
    EXPECT_EQ(snapshot.monster->kind, CMonsterHuntMgr::FIRST_MONSTER);
}

// The bubble battle's start gives every client the same seed for its bubbles: the engine has it
// before the chart is read. Other kinds leave the engine's seed alone.
TEST(PlayStateRoomOfRecord, TheBubbleBattlesSeedReachesTheNotesBeforeTheChart) {
    CRoomData record;
    record.m_teamMode8Seats  = {1, 0, 3, 2, 255, 255};
    record.m_beatBattleValue = 2024;
    for (const uint8_t kind : {8, 0}) {
        SCOPED_TRACE(kind);
        record.m_teamMode           = kind;
        const PlayStateRoom snapshot = PlayStateRoomOfRecord();
        CNewNote            note;
        PlayPrepareNote(note, snapshot, ChoosePlaySelectors(snapshot.bytes));
        EXPECT_EQ(note.GetRandomSeed(), kind == 8 ? 2024 : 0);
        const std::array<uint8_t, PLAY_SEATS> none{};
        EXPECT_EQ(snapshot.bubbleBytes, kind == 8 ? record.m_teamMode8Seats : none);
    }
}

// What the play screen shows of the room at its build comes with the snapshot: the two rings,
// the spectators in seat order, the hunt's monster life and catch balls, and the own defence
// item.
TEST(PlayStateRoomOfRecord, TheRingsTheSpectatorsTheBallsAndTheDefenceReachTheScreen) {
    CRoomData       record;
    CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
    CPlayerInfo     me{}, first{}, second{};
    SetText(me.nickname, "me");
    SetText(first.nickname, "first");
    SetText(second.nickname, "second");
    me.defenceItemKind      = 2;
    record.m_seatPlayers[0] = &me;
    record.m_seatPlayers[9] = &second;  // seats 6 and 8 stay empty
    record.m_seatPlayers[7] = &first;
    record.m_ownSeat        = 0;
    record.m_ring1          = 16;
    record.m_ring2          = 0x100000;
    hunt.SetBallCount(5);
    hunt.SelectBall(1);
    record.m_roomKind = ROOM_KIND_MONSTER_HUNT;
    ASSERT_TRUE(record.m_monster.CreateMonster(CMonsterHuntMgr::FIRST_MONSTER, 400));
    const PlayStateRoom room = PlayStateRoomOfRecord();
    EXPECT_EQ(room.rings, (std::array<uint32_t, 2>{16, 0x100000}));
    EXPECT_EQ(room.spectators, (std::vector<std::string>{"first", "second"}));
    CStateGameplay play(room);
    ASSERT_NE(play.GetScreen(), nullptr);
    const PlayScreenSetup& setup = play.GetScreen()->GetSetup();
    EXPECT_EQ(setup.rings, room.rings);
    EXPECT_EQ(setup.spectators, room.spectators);
    EXPECT_EQ(setup.ballCount, 5);
    EXPECT_EQ(setup.ballKind, 1);
    EXPECT_EQ(setup.battleItemChoice, 2);
    EXPECT_EQ(setup.monsterLife, 400) << "the monster's bars run from its whole life";
}

struct PlaySongConfig : CRoomDialogsFixture {
    static std::vector<uint8_t> Body() { return ConfigBody(); }
};

// The song header's level: a move-up song's first level whatever the room's difficulty, any
// other song's level at the difficulty.
TEST(PlayScreenSong, AMoveUpSongShowsItsFirstLevel) {
    CTempDir                    root;
    const std::filesystem::path saved = GetGameRoot();
    SetGameRoot(root.Path());
    const auto write = [&root](const std::string& relative, const std::string& text) {
        std::string list, error;
        ASSERT_TRUE(BuildSongList(text, list, error)) << error;
        std::filesystem::create_directories((root / relative).parent_path());
        WriteWholeFile(root / relative, list);
    };
    write("music/Songlist.dat", "7 1 120 30/40/50 3/6/9 s07.vzm s07.png Plain Seven\n");
    write("music/MoveUp/Songlist.dat", "401 1 90 60/60/60 2/5/8 m401.vzm m401.png Move One\n");
    CSongListMgr songs;
    ASSERT_TRUE(songs.LoadConfigBody(PlaySongConfig::Body()));
    const struct {
        uint8_t  keyMode;
        int32_t  song;
        uint16_t level;
    } cases[] = {{3, 401, 2}, {0, 7, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        PlayStateRoom room;
        room.bytes.keyMode = c.keyMode;
        room.song          = c.song;
        room.difficulty    = 1;
        CStateGameplay play(room);
        ASSERT_NE(play.GetScreen(), nullptr);
        EXPECT_EQ(play.GetScreen()->GetSetup().songLevel, c.level);
    }
    SetGameRoot(saved);
}

TEST(PlayExit, LeavingMarksTheOldOwnSeatAndWritesNothingPastTheSeats) {
    CRoomData room;
    room.m_ownSeat       = 3;
    room.m_seatStates[3] = SEAT_OCCUPIED;
    room.m_seatStates[4] = SEAT_OCCUPIED;
    LeavePlaySeats(room);
    EXPECT_EQ(room.m_ownSeat, ROOM_NONE);
    EXPECT_EQ(room.m_seatStates[3], -1);
    EXPECT_EQ(room.m_seatStates[4], SEAT_OPEN);
    LeavePlaySeats(room);  // no own seat left: nothing to mark
    EXPECT_EQ(room.m_ownSeat, ROOM_NONE);
}

TEST(PlayExit, ExitSaysTheClientHasLeftEvenBeforeTheSongWasSetUp) {
    CStateGameplay        play(SoloRoom());
    std::vector<uint16_t> sent;
    play.SetSender([&sent](const CMsg& msg, int32_t) { sent.push_back(msg.GetID()); });
    play.Exit();
    EXPECT_EQ(sent, (std::vector<uint16_t>{MSG_PLAY_LEFT}));
}

// The new-lean room plays the note field centred, the rounds, the item battle and show time on
// the left (the note field as the frames); whatever the song played it as, the exit gives the
// player's own place back.
TEST(PlayExit, TheNoteFieldPlaysWhereTheKindWantsItAndTheExitGivesThePlayersPlaceBack) {
    CGameConfig config;
    struct Case {
        const char* what;
        uint8_t     gameKind, showTime, subKind;
        int         during;  // -1: the player's own
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, -1}, {"new lean", 0, 0, 4, 1}, {"PK", 1, 0, 0, 0},
        {"family battle", 7, 0, 0, 0}, {"item battle", 5, 0, 0, 0}, {"show time", 0, 1, 0, 0},
        {"lover", 2, 0, 0, -1},
    };
    for (const Case& c : cases) {
        for (const uint8_t own : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (own == 1 ? ", centred" : ", left"));
            config.SetNotePadPos(own);
            PlayStateRoom room  = SoloRoom();
            room.bytes.gameKind = c.gameKind;
            room.bytes.showTime = c.showTime;
            room.bytes.subKind  = c.subKind;
            CStateGameplay play(room);
            const uint8_t  during = c.during < 0 ? own : uint8_t(c.during);
            EXPECT_EQ(config.GetNotePadPos(), during);
            // The note field itself sits where the play screen's frames expect it.
            std::unique_ptr<CNoteSoundMgrOutput> sound;
            auto board = MakePlayBoard(PlayNoteInputsOf(play.GetRoom(), play.GetSelectors()),
                                       SNoteSkinInputs{}, 1, sound);
            board->GetNote()->ResetPlayState();
            EXPECT_EQ(board->GetNote()->GetBoardX(), during == 1 ? 243 : 0);
            play.Exit();
            EXPECT_EQ(config.GetNotePadPos(), own);
        }
    }
}

// The rooms' downward choice moves the note field's judgement line up to 482.
TEST(PlayNotes, TheSettingsDownwardLineMovesTheJudgementLine) {
    CGameConfig config;
    for (const int32_t downward : {0, 1}) {
        SCOPED_TRACE(downward);
        config.m_downwardLine = downward;
        CStateGameplay                       play(SoloRoom());
        std::unique_ptr<CNoteSoundMgrOutput> sound;
        auto board = MakePlayBoard(PlayNoteInputsOf(play.GetRoom(), play.GetSelectors()),
                                   SNoteSkinInputs{}, 1, sound);
        board->GetNote()->ResetPlayState();
        EXPECT_EQ(board->GetNote()->GetJudgementLineY(), downward != 0 ? 482 : 484);
        play.Exit();
    }
}

// A song is no entrance into the room: the hall's announcement is disarmed as the song starts.
// The blur knows it is in a song until the exit, and the exit leaves the next state no pop-up of
// the song's.
TEST(PlayExit, TheSongDisarmsTheEntranceAndLeavesNeitherTheBlursFlagNorItsPopUp) {
    CStateMgr      states;
    CPlayerInfoMgr players;
    CGaussianBlur  blur(128, 3, 0);
    players.m_roomAnnouncement = 1;
    states.SetPopup(0, std::make_unique<CDialogBase>());
    CStateGameplay play(SoloRoom());
    play.SetPlayLoad([] {});
    play.SetSender([](const CMsg&, int32_t) {});
    play.Initialize();
    EXPECT_EQ(players.m_roomAnnouncement, 0);
    EXPECT_TRUE(blur.m_enabled);
    while (play.PollPlayLoading() != 0) {
    }
    play.Exit();
    EXPECT_FALSE(blur.m_enabled);
    EXPECT_EQ(states.GetPopup(0), nullptr);
}

// A pet song has its cameras look from a little lower; the others leave them as they are.
TEST(PlayCameras, APetSongLowersTheCameras) {
    for (const uint8_t kind : {0, 5, 6, 8}) {
        SCOPED_TRACE(int(kind));
        g_cameraLowered     = 0;
        PlayStateRoom room  = SoloRoom();
        room.bytes.gameKind = kind;
        CStateGameplay play(room);
        EXPECT_EQ(g_cameraLowered, kind == 6 ? 1 : 0);
        play.Exit();
    }
    g_cameraLowered = 0;
}

// --- the keys --------------------------------------------------------------------------------

// The settings' layouts bound into the input's key bindings.
class CBindingsOfInput : public IKeyBindingSink {
public:
    explicit CBindingsOfInput(CKeyBindings& keys) : m_keys(keys) {}
    void SetBinding(int32_t physical, int32_t logical) override {
        m_keys.SetBinding(physical, logical);
    }
    void ClearBindings() override { m_keys.ClearBindings(); }
    void InstallMatDefaults() override { m_keys.InstallMatDefaults(); }

private:
    CKeyBindings& m_keys;
};

// The lane a key plays, 0 for none.
uint32_t LaneOf(CKeyBindings& keys, uint8_t key) {
    keys.ClearTranslated();
    keys.Translate({INPUT_KEY_DOWN, key, 0, 0});
    const uint32_t lane = keys.GetTranslated().empty() ? 0 : keys.GetTranslated()[0].word1;
    keys.ClearTranslated();
    return lane;
}

// A song is played on the layout of its key mode, whatever the options' save bound last (it binds
// each layout over the one before); a move-up or drum song gives the four keys back as it ends.
TEST(PlayKeys, ASongIsPlayedOnTheLayoutOfItsKeyMode) {
    CGameConfig      config;
    CKeyBindings     keys;
    CBindingsOfInput sink(keys);
    config.SetKeyBindingSink(&sink);
    config.ResetToDefaults();  // four keys ← ↓ ↑ → and A S W D, six keys S D F J K L
    struct Key {
        uint8_t  key;
        uint32_t lane;
    };
    struct Case {
        const char*      what;
        uint8_t          keyMode, subKind;
        std::vector<Key> keys;
        uint32_t         leftAfter;  // what ← plays once the song has ended
    };
    const Case cases[] = {
        {"four keys", 0, 0, {{KC_S, KC_D}, {KC_D, KC_SPACE}, {KC_LEFT, KC_S}, {KC_J, 0}}, KC_S},
        {"new lean", 0, 4, {{KC_S, KC_D}, {KC_RIGHT, KC_SPACE}}, KC_S},
        {"move-up", 3, 0, {{KC_S, KC_S}, {KC_J, KC_SPACE}, {KC_SPACE, KC_L}, {KC_LEFT, 0}}, KC_S},
        {"drum", 4, 0, {{KC_LEFT, KC_LSHIFT}, {KC_RIGHT, KC_RSHIFT}, {KC_S, 0}}, KC_S},
        {"six keys", 5, 0, {{KC_S, KC_S}, {KC_D, KC_D}, {KC_J, KC_SPACE}, {KC_L, KC_K}}, 0},
        {"key music", 6, 0, {{KC_SPACE, KC_SPACE}, {KC_L, KC_L}, {KC_LEFT, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, 8> four{};
        std::array<uint8_t, 6> six{};
        std::ranges::copy(config.GetFourKeyCodes(), four.begin());
        std::ranges::copy(config.GetSixKeyCodes(), six.begin());
        config.SetKeyMap(four);  // as "save" binds them
        config.SetKeyMap6(six);
        PlayStateRoom room = SoloRoom();
        room.bytes.keyMode = c.keyMode;
        room.bytes.subKind = c.subKind;
        CStateGameplay play(room);
        for (const Key& k : c.keys) {
            EXPECT_EQ(LaneOf(keys, k.key), k.lane) << "key " << int(k.key);
        }
        play.Exit();
        EXPECT_EQ(LaneOf(keys, KC_LEFT), c.leftAfter);
    }
}

}  // namespace
