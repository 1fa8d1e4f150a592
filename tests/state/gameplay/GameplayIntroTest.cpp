// The song intro of the play state: how long each mode's intro keeps the chart waiting on the
// server's clock, what each shows meanwhile, the panels and logo at the chart's start, and when
// the song information and the two start effects come up. The screen is a stand-in that records
// what the intro shows and starts; the test says when an effect has finished.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MsgWriter.h"
#include "avatar/Dancer.h"
#include "avatar/WingFlyEffect.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Effects.h"
#include "state/gameplay/StateGameplay_Intro.h"

namespace {

// The record is shared by both sides. The view writes what the intro shows, starts and sounds,
// while the test fills `finished` to end an effect and `missing` to take one out of the layout.
// `starts` keeps counting over restarts, so a test can tell a second start from the first.
struct IntroScreenRecord {
    std::map<std::string, bool> shown;
    std::map<std::string, int>  starts;
    std::set<std::string>       finished, missing;
    std::vector<int32_t>        sounds, loops;
};

// The play state owns the view, while the record it writes to belongs to the fixture. That is why
// a test can still read the record after handing the view over, and why a new state can be given a
// new view on the same record.
class IntroRecordingView final : public PlayIntroView {
public:
    explicit IntroRecordingView(IntroScreenRecord& r) : m_r(r) {}
    bool HasEffect(const std::string& e) override { return m_r.missing.count(e) == 0; }
    // The lookup adds an unknown control as false, so a name that was never shown, or is misspelt
    // in a test, reads as hidden.
    bool Shown(const std::string& c) override { return m_r.shown[c]; }
    void Show(const std::string& c, bool show) override { m_r.shown[c] = show; }
    void Move(const std::string&, float, float) override {}
    void Start(const std::string& e) override {
        if (HasEffect(e)) {
            ++m_r.starts[e];
            // A restart makes a finished effect run again, so a test has to mark an effect as
            // finished after the start it means to end, not before.
            m_r.finished.erase(e);
        }
    }
    // No effect ends by time here. Once started it runs until the test puts it into `finished`,
    // which lets the tests hold the intro at a logo for as long as they like.
    bool Running(const std::string& e) override {
        return m_r.starts[e] > 0 && m_r.finished.count(e) == 0;
    }
    bool Finished(const std::string& e) override { return m_r.finished.count(e) != 0; }
    void Sound(int32_t index) override { m_r.sounds.push_back(index); }
    void LoopSound(int32_t index) override { m_r.loops.push_back(index); }

private:
    IntroScreenRecord& m_r;
};

// The first `players` seats are taken and named P0, P1 and so on. The mode fields are left at
// their defaults, which makes this the plain room that each test turns into its own mode.
PlayStateRoom IntroRoom(uint8_t players = 1) {
    PlayStateRoom room;
    for (uint8_t seat = 0; seat < players; ++seat) {
        room.seated[seat] = true;
        room.names[seat]  = "P" + std::to_string(seat);
    }
    room.noteSettings.assign(84, 0);
    return room;
}

class PlayIntro : public ::testing::Test {
protected:
    // The state of `room`, run until it waits for the start, then the start message for a
    // moment 10 ms ahead on the server's clock.
    void Start(PlayStateRoom room) {
        m_play = std::make_unique<CStateGameplay>(room);
        m_play->SetClock([this] { return m_now; });
        m_play->SetServerClock([this] { return m_server; });
        m_play->SetSender([](const CMsg&, int32_t) {});
        m_play->SetStateRequest([](int32_t) {});
        m_play->SetPlayLoad([] {});
        // The room is captured by value, so the callback does not depend on this function's
        // parameter still being there when the state calls it.
        m_play->SetChartSetup([this, room] {
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                if (room.seated[seat]) {
                    m_play->GetSession().Seat(seat, std::make_unique<CDancer>(0, nullptr));
                }
            }
        });
        m_play->SetIntroView(std::make_unique<IntroRecordingView>(m_screen));
        m_play->Initialize();
        // The wait uses the real clock, because the test's own clocks stand still in this loop. If
        // loading never ends, the loop gives up after 20 seconds and the phase check below fails
        // instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_play->GetPhase() == PLAY_PHASE_LOADING &&
               std::chrono::steady_clock::now() < deadline) {
            m_play->StepNormalPlay();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(m_play->GetPhase(), PLAY_PHASE_WAIT_START);
        // The moment lies ahead, so no window has begun when this function returns. No frame is
        // run after the message either: whatever has started by then was started by the message
        // itself.
        m_moment = m_server + 10;
        m_play->OnMessage(MsgWriter(MSG_PLAY_START).put(m_moment).Get());
    }
    // A fresh screen and the state of a one-player room that `setup` changes, started.
    void StartWith(void (*setup)(PlayStateRoom&)) {
        // This also wipes `missing` and `finished`, so a test that prepares either of them
        // beforehand has to call Start instead.
        m_screen           = {};
        PlayStateRoom room = IntroRoom();
        setup(room);
        Start(room);
    }
    // One frame at `elapsed` ms past the start moment; the local clock moves as far.
    void FrameAt(uint32_t elapsed) {
        const uint32_t server = m_moment + elapsed;
        // The difference is unsigned, so the moments given to this function must not go backwards
        // within a test. From the start, with the moment at 50010, FrameAt(800) sets the server to
        // 50810 and moves the local clock by 810, from 1000 to 1810. Repeating a moment runs
        // another frame with no time passing.
        m_now += server - m_server;
        m_server = server;
        m_play->StepNormalPlay();
    }
    // The server clock stays where it is, so this cannot use up a mode's waiting window. It serves
    // for what is timed on the local clock and for frames that merely let the intro notice a
    // change.
    void FrameAfter(uint32_t localMs) {
        m_now += localMs;
        m_play->StepNormalPlay();
    }
    uint8_t Phase() const { return m_play->GetPhase(); }
    bool    InfoShown() {
           return m_screen.shown["s_musiclevel"] && m_screen.shown["s_musicname"] &&
                  m_screen.shown["s_musicbpm"];
    }
    int  Starts(const std::string& e) { return m_screen.starts[e]; }
    bool Sounded(int32_t sound) const {
        return std::count(m_screen.sounds.begin(), m_screen.sounds.end(), sound) > 0;
    }

    std::unique_ptr<CStateGameplay> m_play;
    IntroScreenRecord               m_screen;
    uint32_t                        m_now = 1000, m_server = 50000, m_moment = 0;
};

// How long each mode keeps the chart waiting past the start moment.
TEST_F(PlayIntro, EachModeWaitsItsWindowBeforeTheChartStarts) {
    struct Case {
        const char* name;
        uint32_t    window;
        void (*setup)(PlayStateRoom&);
    };
    // The window is counted in milliseconds from the start moment. The spectator's own seat is
    // PLAY_SEATS, one past the last real seat, and the wait is the same as for a player.
    const Case cases[] = {
        {"plain room", 0, [](PlayStateRoom&) {}},
        {"degree", 5000, [](PlayStateRoom& r) { r.bytes.subKind = 1; }},
        {"item battle", 5000, [](PlayStateRoom& r) { r.bytes.gameKind = 5; }},
        {"family battle", 3000, [](PlayStateRoom& r) { r.familyBattle = 1; }},
        {"new lean", 800, [](PlayStateRoom& r) { r.bytes.subKind = 4; }},
        {"move up", 5000, [](PlayStateRoom& r) { r.bytes.keyMode = 3; }},
        {"show time", 6200, [](PlayStateRoom& r) { r.bytes.showTime = 1; }},
        {"show time spectator", 6200,
         [](PlayStateRoom& r) {
             r.bytes.showTime = 1;
             r.ownSeat        = PLAY_SEATS;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.setup);
        // A start moment still ahead: the intro waits and starts nothing.
        m_server += 9;
        m_play->StepNormalPlay();
        EXPECT_EQ(Phase(), PLAY_PHASE_INTRO);
        EXPECT_EQ(Starts("TransDegreeLogo"), 0);
        // A window of 0 has no millisecond before it: the unsigned 0 - 1 would wrap round to a
        // huge elapsed time.
        if (c.window > 0) {
            FrameAt(c.window - 1);
            EXPECT_EQ(Phase(), PLAY_PHASE_INTRO);
            EXPECT_FALSE(m_play->IsChartStarted());
        }
        // The chart starts on the frame that reaches the window, not the one after. For 800 the
        // frame at 799 still belongs to the intro and the one at 800 to the chart.
        FrameAt(c.window);
        EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
        EXPECT_TRUE(m_play->IsChartStarted());
    }
}

// The start message itself starts the first mode's logo, which runs over the wait; only the
// first mode that applies shows one.
TEST_F(PlayIntro, TheStartMessageStartsTheFirstModesLogo) {
    struct Case {
        const char*              name;
        void (*setup)(PlayStateRoom&);
        std::vector<std::string> started;
        std::vector<int32_t>     sounds, loops;
    };
    // The third row sets two modes at once. Show time comes first, so neither the drum logo nor
    // the drum sound 215 may appear.
    const Case cases[] = {
        {"plain room", [](PlayStateRoom&) {}, {}, {}, {}},
        {"show time", [](PlayStateRoom& r) { r.bytes.showTime = 1; },
         {"TransShowTime1", "Cirwin1", "Cirwin2"}, {}, {78}},
        {"show time over the drums",
         [](PlayStateRoom& r) {
             r.bytes.showTime = 1;
             r.bytes.keyMode  = 4;
         },
         {"TransShowTime1", "Cirwin1", "Cirwin2"}, {}, {78}},
        {"family battle", [](PlayStateRoom& r) { r.familyBattle = 1; }, {"TransFamilyBattle1"},
         {}, {}},
        {"new lean", [](PlayStateRoom& r) { r.bytes.subKind = 4; },
         {"TransNewLean1", "NewLeanCirwin1", "NewLeanCirwin2"}, {}, {}},
        {"drums", [](PlayStateRoom& r) { r.bytes.keyMode = 4; }, {"TransDrum1"}, {215}, {}},
        {"six keys", [](PlayStateRoom& r) { r.bytes.keyMode = 5; }, {"TransSixkey1"}, {}, {}},
        {"key music", [](PlayStateRoom& r) { r.bytes.channelMode = 2; }, {"TransNUVOkey1"}, {},
         {}},
        {"bubbles", [](PlayStateRoom& r) { r.bytes.gameKind = 8; }, {"TransBubble1"}, {}, {}},
        {"monster hunt", [](PlayStateRoom& r) { r.bytes.subKind = 2; }, {"TransHunter1"}, {}, {}},
    };
    // The whole list is checked for every case, so a logo started by the wrong mode fails the test
    // as well as one that is absent. TransFamilly1 belongs to none of the cases and must never
    // start.
    const char* const logos[] = {"TransShowTime1",  "Cirwin1",        "Cirwin2",
                                 "TransFamilyBattle1", "TransNewLean1", "NewLeanCirwin1",
                                 "NewLeanCirwin2",  "TransDrum1",     "TransSixkey1",
                                 "TransNUVOkey1",   "TransBubble1",   "TransFamilly1",
                                 "TransHunter1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.setup);
        for (const char* logo : logos) {
            const bool expected =
                std::find(c.started.begin(), c.started.end(), logo) != c.started.end();
            EXPECT_EQ(Starts(logo), expected ? 1 : 0) << logo;
        }
        EXPECT_EQ(m_screen.sounds, c.sounds);
        EXPECT_EQ(m_screen.loops, c.loops);
    }
}

TEST_F(PlayIntro, APlainRoomShowsTheSongOnTheFirstFrameAfterTheStartAndStart2FourSecondsLater) {
    Start(IntroRoom());
    // The information does not wait for the start moment, only for the start message.
    FrameAfter(0);
    EXPECT_TRUE(InfoShown());
    EXPECT_EQ(Starts("Start1"), 1);
    EXPECT_EQ(Phase(), PLAY_PHASE_INTRO);
    FrameAt(0);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
    for (const char* panel : {"myhp_progress", "HpEft_Progress", "MyFullHp", "MyHpBack"}) {
        EXPECT_TRUE(m_screen.shown[panel]) << panel;
    }
    EXPECT_FALSE(m_screen.shown["MyHpBack_degree"]);
    EXPECT_EQ(Starts("Start1"), 1) << "the information comes up once";

    // Start2: Start1 has to have finished and more than 4000 ms passed since it began.
    FrameAfter(4500);
    EXPECT_EQ(Starts("Start2"), 0) << "Start1 still runs";
    m_screen.finished.insert("Start1");
    FrameAfter(0);
    EXPECT_EQ(Starts("Start2"), 1);
    FrameAfter(1000);
    EXPECT_EQ(Starts("Start2"), 1);
}

TEST_F(PlayIntro, Start2WaitsMoreThanFourSecondsAfterStart1) {
    Start(IntroRoom());
    FrameAfter(0);
    ASSERT_EQ(Starts("Start1"), 1);
    m_screen.finished.insert("Start1");
    // Exactly the delay is not enough, one millisecond more is. Start1 is already finished here,
    // so the time is the one thing still holding Start2 back.
    FrameAfter(PLAY_START2_DELAY_MS);
    EXPECT_EQ(Starts("Start2"), 0);
    FrameAfter(1);
    EXPECT_EQ(Starts("Start2"), 1);
}

TEST_F(PlayIntro, ShowTimeWaitsThenDemonstratesTheWingThenShowsItsLogoBeforeTheSong) {
    PlayStateRoom room  = IntroRoom();
    room.bytes.showTime = 1;
    Start(room);
    CPlayIntro& intro = m_play->GetIntro();
    FrameAt(799);
    EXPECT_FALSE(m_screen.shown["ShowTimeScore"]);
    EXPECT_EQ(intro.GetWing(), nullptr);
    EXPECT_FALSE(InfoShown()) << "show time waits for its logo";

    FrameAt(800);
    EXPECT_TRUE(m_screen.shown["ShowTimeScore"]);
    EXPECT_TRUE(m_screen.shown["WinMyEnergy"]);
    EXPECT_TRUE(Sounded(77));
    ASSERT_NE(intro.GetWing(), nullptr);
    EXPECT_TRUE(intro.GetWing()->shown);
    EXPECT_EQ(intro.demoStep, 1);
    // The demonstration is stamped with the local clock although it was released by the server's.
    // FrameAt moves both by the same amount, so the offsets below can be read as time since the
    // stamp: 800 + 1200 is 1200 ms into it.
    EXPECT_EQ(intro.demoStamp, m_now);
    // The wing climbs to the second threshold after 1200 ms, to the third 1200 ms later.
    FrameAt(800 + 1199);
    EXPECT_EQ(intro.demoStep, 1);
    FrameAt(800 + 1200);
    EXPECT_EQ(intro.demoStep, 2);
    FrameAt(800 + 2400);
    EXPECT_EQ(intro.demoStep, 3);
    FrameAt(6199);
    EXPECT_EQ(Phase(), PLAY_PHASE_INTRO);
    EXPECT_EQ(Starts("TransShowTime2"), 0);

    FrameAt(6200);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
    EXPECT_EQ(Starts("TransShowTime2"), 1);
    // The plates ran under the first logo from the start message on, and run again.
    EXPECT_EQ(Starts("Cirwin1"), 2);
    EXPECT_EQ(Starts("Cirwin2"), 2);
    EXPECT_FALSE(m_screen.shown["myhp_progress"]) << "show time has its own gauge";
    // The song information waits for the logo and both plates.
    m_screen.finished.insert("TransShowTime2");
    m_screen.finished.insert("Cirwin1");
    FrameAfter(16);
    EXPECT_FALSE(InfoShown());
    m_screen.finished.insert("Cirwin2");
    FrameAfter(16);
    EXPECT_TRUE(InfoShown());
    EXPECT_EQ(Starts("Start1"), 1);
    FrameAfter(16);
    EXPECT_EQ(Starts("Start1"), 1);
}

TEST_F(PlayIntro, AShowTimeSpectatorOnlyWaits) {
    PlayStateRoom room  = IntroRoom();
    room.bytes.showTime = 1;
    room.ownSeat        = PLAY_SEATS;
    Start(room);
    FrameAt(800);
    // A player's demonstration would have reached step 2 by now, 2200 ms after its beginning. For
    // the spectator it never began, and yet the chart waits for the same 6200 ms.
    FrameAt(3000);
    EXPECT_FALSE(m_screen.shown["ShowTimeScore"]);
    EXPECT_EQ(m_play->GetIntro().GetWing(), nullptr);
    EXPECT_EQ(m_play->GetIntro().demoStep, 0);
    EXPECT_FALSE(Sounded(77));
    FrameAt(6199);
    EXPECT_EQ(Phase(), PLAY_PHASE_INTRO);
    FrameAt(6200);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
}

TEST_F(PlayIntro, TheDegreeIntroRunsItsLogoAndTheSongWaitsForItsLastPart) {
    PlayStateRoom room = IntroRoom();
    room.bytes.subKind = 1;
    Start(room);
    CPlayIntro& intro = m_play->GetIntro();
    FrameAt(0);
    EXPECT_EQ(Starts("TransDegreeLogo"), 1);
    EXPECT_FALSE(Sounded(282));
    // The checks on both sides of a moment show where a part begins: the sound has come by 1001,
    // the fourth part starts after that and by 1126, and the seventh is still absent at exactly
    // 4000 and present at 4001.
    FrameAt(1001);
    EXPECT_TRUE(Sounded(282));
    EXPECT_EQ(Starts("TransDegreeLogo4"), 0);
    FrameAt(1126);
    EXPECT_EQ(Starts("TransDegreeLogo4"), 1);
    FrameAt(4000);
    EXPECT_EQ(Starts("TransDegreeLogo7"), 0);
    FrameAt(4001);
    EXPECT_EQ(Starts("TransDegreeLogo7"), 1);
    EXPECT_EQ(intro.degreeStep, 7);
    FrameAt(4999);
    EXPECT_EQ(Phase(), PLAY_PHASE_INTRO);
    EXPECT_FALSE(InfoShown());
    // The last part is marked as finished before the window ends, so the frame at 5000 starts the
    // chart and shows the song together. Without the mark the song would stay back.
    m_screen.finished.insert("TransDegreeLogo7");
    FrameAt(5000);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
    EXPECT_TRUE(InfoShown());
    EXPECT_TRUE(m_screen.shown["MyHpBack_degree"]);
    EXPECT_FALSE(m_screen.shown["MyFullHp"]);
    EXPECT_EQ(Starts("TransDegreeLogo4"), 1);
    EXPECT_EQ(Starts("TransDegreeLogo7"), 1);
}

TEST_F(PlayIntro, AFamilyBattleWaitsThreeSecondsAndShowsTheSongOnceItsLogoHasStarted) {
    PlayStateRoom room = IntroRoom();
    room.familyBattle  = 1;
    Start(room);
    FrameAt(2999);
    EXPECT_FALSE(InfoShown());
    EXPECT_EQ(Starts("TransFamilyBattle2"), 0);
    FrameAt(3000);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
    EXPECT_EQ(Starts("TransFamilyBattle2"), 1);
    EXPECT_EQ(m_play->GetIntro().familyBattle, 0);
    // The second logo is not marked as finished here. Its start has cleared the battle flag, and
    // that is enough for the song to appear on the next frame.
    FrameAfter(16);
    EXPECT_TRUE(InfoShown());
}

TEST_F(PlayIntro, AFamilyBattleLayoutWithoutItsLogoKeepsTheFlag) {
    PlayStateRoom room = IntroRoom();
    room.familyBattle  = 1;
    // This has to be set before the state starts, and with Start, since StartWith would clear it.
    m_screen.missing.insert("TransFamilyBattle2");
    Start(room);
    FrameAt(3000);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
    // With no logo to start, the flag stays set. The chart still begins on time, but the song
    // information, which waits for the flag to clear, does not come up.
    EXPECT_EQ(m_play->GetIntro().familyBattle, 1);
    FrameAfter(16);
    EXPECT_FALSE(InfoShown());
}

TEST_F(PlayIntro, TheMonsterHuntWaitsForItsCamerasThenForTheHunterLogo) {
    PlayStateRoom room = IntroRoom();
    room.bytes.subKind = 2;
    Start(room);
    CPlayIntro& intro = m_play->GetIntro();
    FrameAt(0);
    EXPECT_EQ(intro.cameraSetFlag, 1);
    EXPECT_EQ(Starts("TransHunter2"), 1);
    // The hunt has no time window, so 20 seconds change nothing. The logo start is asked for again
    // on such frames and is skipped while the logo runs, which is why the count stays at 1.
    FrameAt(20000);
    EXPECT_EQ(Phase(), PLAY_PHASE_INTRO) << "the hunters have not entered";
    EXPECT_EQ(Starts("TransHunter2"), 1) << "started only when not running";
    // One player: the monster enters on the first camera end, the intro goes on after the second.
    intro.OnCameraEnd(0);
    FrameAfter(16);
    EXPECT_EQ(Phase(), PLAY_PHASE_INTRO);
    // The last camera end sets the flag and the frame after it starts the chart. The song
    // information waits longer, until the hunter logo has finished.
    intro.OnCameraEnd(1);
    FrameAfter(16);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
    EXPECT_TRUE(m_screen.shown["monster_progress1"]);
    EXPECT_FALSE(m_screen.shown["myhp_progress"]);
    EXPECT_FALSE(InfoShown());
    m_screen.finished.insert("TransHunter2");
    FrameAfter(16);
    EXPECT_TRUE(InfoShown());
}

TEST_F(PlayIntro, MoreHuntersTakeThreeCameraEnds) {
    PlayStateRoom room = IntroRoom(3);
    room.bytes.subKind = 2;
    Start(room);
    CPlayIntro& intro = m_play->GetIntro();
    FrameAt(0);
    intro.OnCameraEnd(0);
    intro.OnCameraEnd(1);
    // Two ends were enough for a single player, but with three hunters the flag stays 0 until the
    // third. It is set inside the call, so no frame is needed in between.
    EXPECT_EQ(intro.monsterIntroFlag, 0);
    intro.OnCameraEnd(2);
    EXPECT_EQ(intro.monsterIntroFlag, 1);
}

TEST_F(PlayIntro, MoveUpShowsItsLogoThenHidesItForTheWingAndTheSong) {
    PlayStateRoom room = IntroRoom();
    room.bytes.keyMode = 3;
    Start(room);
    FrameAt(0);
    EXPECT_TRUE(m_screen.shown["WinMoveUpLogo"]);
    EXPECT_TRUE(Sounded(116));
    EXPECT_EQ(Starts("MoveUpTransItemBattle1"), 1);
    FrameAt(3999);
    EXPECT_EQ(Starts("AlphaMoveUpLogo2"), 0);
    FrameAt(4000);
    FrameAt(4500);
    EXPECT_EQ(Starts("AlphaMoveUpLogo2"), 1);
    // The logo's own effect is over, yet its window is still shown until 5000, and the song
    // information waits for the window to be hidden.
    m_screen.finished.insert("MoveUpTransItemBattle1");
    FrameAt(4999);
    EXPECT_FALSE(InfoShown()) << "the logo is still up";
    FrameAt(5000);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
    EXPECT_FALSE(m_screen.shown["WinMoveUpLogo"]);
    // The wing already exists when the chart starts but stays hidden until a special period
    // begins, as the next test shows.
    ASSERT_NE(m_play->GetIntro().GetWing(), nullptr);
    EXPECT_FALSE(m_play->GetIntro().GetWing()->shown);
    EXPECT_TRUE(m_screen.shown["myscore"]);
    EXPECT_FALSE(m_screen.shown["HpEft_Progress"]);
    EXPECT_FALSE(m_screen.shown["MyFullHp"]);
    FrameAfter(16);
    EXPECT_TRUE(InfoShown());
}

// Where along the track the wing goes in `phase`, as a share of the track.
float WingShare(const CWingFlyEffect& wing, int32_t phase) {
    // Dividing by the length of the track turns screen positions into a share from 0 at the start
    // to 1 at the end, so the tests need not know the layout. The track must not have zero length.
    return (wing.GetTarget(phase) - wing.GetStartPosition()) /
           (wing.GetEndPosition() - wing.GetStartPosition());
}

TEST_F(PlayIntro, TheMoveUpWingComesWithTheSpecialPeriodAndShowsTheGauge) {
    PlayStateRoom room = IntroRoom();
    room.bytes.keyMode = 3;
    Start(room);
    CPlayIntro& intro = m_play->GetIntro();
    // Fixed thresholds make the shares easy to work out. With a gauge of 100 the climb from 50 to
    // 150 is at (100 - 50) / (150 - 50) = 0.5, the share expected in phase 1.
    intro.thresholds  = [] { return std::array<int32_t, 3>{50, 150, 250}; };
    FrameAt(5000);
    ASSERT_EQ(Phase(), PLAY_PHASE_CHART);
    CPlaySession& s = m_play->GetSession();
    // No music plays in the test, so the flag is set by hand; the next frame then takes the chart
    // phase on to playing.
    s.musicStarted  = true;
    FrameAfter(16);
    ASSERT_EQ(Phase(), PLAY_PHASE_PLAYING);
    ASSERT_NE(intro.GetWing(), nullptr);
    const CWingFlyEffect& wing = *intro.GetWing();
    EXPECT_FALSE(wing.shown) << "no special period yet";
    EXPECT_FALSE(m_screen.shown["MoveUpSpace"]);

    ASSERT_NE(s.rules.dancer, nullptr);
    s.rules.dancer->gauge = 100;  // half way from the first threshold to the second
    s.rules.specialPeriod = true;
    FrameAfter(16);
    EXPECT_TRUE(wing.shown);
    EXPECT_TRUE(m_screen.shown["MoveUpSpace"]);
    EXPECT_NEAR(WingShare(wing, 1), 0.5f, 1e-4f);

    // The space goes at the fifth segment end; the wing stays for the period.
    s.rules.segmentCount = 5;
    FrameAfter(16);
    EXPECT_TRUE(wing.shown);
    EXPECT_FALSE(m_screen.shown["MoveUpSpace"]);
    s.rules.specialPeriod = false;
    s.rules.segmentCount  = 0;
    FrameAfter(16);
    EXPECT_FALSE(wing.shown);
    EXPECT_FALSE(m_screen.shown["MoveUpSpace"]);
}

TEST_F(PlayIntro, TheShowTimeWingShowsTheGaugeOnceItsDemonstrationHasEnded) {
    PlayStateRoom room  = IntroRoom();
    room.bytes.showTime = 1;
    Start(room);
    CPlayIntro& intro = m_play->GetIntro();
    // A gauge of 30 lies half way to the first threshold, 30 / 60 = 0.5. Later 126 lies half way
    // between the other two: (126 - 92) / (160 - 92) = 34 / 68 = 0.5.
    intro.thresholds  = [] { return std::array<int32_t, 3>{60, 92, 160}; };
    FrameAt(800);
    FrameAt(PLAY_INTRO_SHOW_TIME_MS);
    CPlaySession& s = m_play->GetSession();
    s.musicStarted  = true;
    FrameAfter(16);
    ASSERT_EQ(Phase(), PLAY_PHASE_PLAYING);
    ASSERT_NE(s.rules.dancer, nullptr);
    ASSERT_NE(intro.GetWing(), nullptr);
    const CWingFlyEffect& wing = *intro.GetWing();

    // While the demonstration still runs, the gauge does not move the wing.
    intro.demoStamp       = m_now;
    intro.demoStep        = 2;
    s.rules.dancer->gauge = 30;
    FrameAfter(16);
    EXPECT_GT(std::abs(WingShare(wing, 0) - 0.5f), 0.1f);
    EXPECT_EQ(intro.demoStep, 2) << "its next climb is 2400 ms after its start";

    // A zero stamp means that no demonstration is running, and from the next frame on the wing
    // follows the gauge.
    intro.demoStamp = 0;
    FrameAfter(16);
    EXPECT_TRUE(wing.shown);
    EXPECT_NEAR(WingShare(wing, 0), 0.5f, 1e-4f);
    s.rules.dancer->gauge = 126;  // half way from the second threshold to the third
    FrameAfter(16);
    EXPECT_NEAR(WingShare(wing, 2), 0.5f, 1e-4f);
}

// The hunt's strike message reaches the screen's strike effect.
TEST_F(PlayIntro, AMonsterStrikeSlashesAcrossThePlayersGauge) {
    PlayStateRoom room = IntroRoom();
    room.bytes.subKind = 2;
    Start(room);
    ASSERT_NE(m_play->GetScreenEffects(), nullptr);
    // Nothing has made the effect before the message, so the effect number read below can only
    // come from the strike.
    EXPECT_FALSE(m_play->GetScreenEffects()->Strike().IsCreated());
    m_play->OnMessage(MsgWriter(MSG_MONSTER_STRIKE).u8(50).Get());  // half the gauge
    EXPECT_EQ(m_play->GetScreenEffects()->Strike().GetEffectNumber(), 154);
}

TEST_F(PlayIntro, ItemBattleShowsItsSecondPieceThenTheOthersOnePerFrame) {
    PlayStateRoom room  = IntroRoom();
    room.bytes.gameKind = 5;
    Start(room);
    FrameAt(0);
    EXPECT_TRUE(m_screen.shown["ItemBattle1"]);
    EXPECT_EQ(Starts("TransItemBattle1"), 1);
    EXPECT_TRUE(Sounded(95));
    FrameAt(1099);
    EXPECT_FALSE(m_screen.shown["ItemBattle2"]);
    FrameAt(1100);
    EXPECT_TRUE(m_screen.shown["ItemBattle2"]);
    EXPECT_EQ(Starts("ScaleItem1"), 1);
    EXPECT_TRUE(Sounded(96));
    EXPECT_FALSE(m_screen.shown["ItemBattle3"]) << "one piece a frame";
    // Two frames at the same moment: no time passes between them, but each may bring up one piece.
    // That is enough for the third piece and ItemStar5, while ItemStar4 has to wait for a further
    // frame.
    FrameAt(3000);
    FrameAt(3000);
    EXPECT_TRUE(m_screen.shown["ItemBattle3"]);
    EXPECT_TRUE(m_screen.shown["ItemStar5"]);
    EXPECT_FALSE(m_screen.shown["ItemStar4"]) << "one piece a frame";
    FrameAt(4999);
    FrameAt(5000);
    EXPECT_EQ(Phase(), PLAY_PHASE_CHART);
    EXPECT_TRUE(m_screen.shown["winitem"]);
    EXPECT_EQ(Starts("TransItemBattle2"), 1);
    EXPECT_FALSE(InfoShown());
    // The chart has already begun, but the song information is held until this second logo has
    // finished.
    m_screen.finished.insert("TransItemBattle2");
    FrameAfter(16);
    EXPECT_TRUE(InfoShown());
}

}  // namespace
