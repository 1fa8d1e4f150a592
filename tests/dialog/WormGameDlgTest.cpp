// The worm game on its sample layout and pictures, with a driven clock: whole games through the
// real lane control (every key held, or none), the lives and their icons, the progress bar, the
// result report and when it goes, play again, and what the game leaves behind when it goes.

#include "dialog/minigame/WormGameDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlBeatupNote.h"
#include "2DControl/CtlProgressBar.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "dialog/LayerControls.h"
#include "dialog/garden/GardenRequests.h"
#include "gamedata/GameConfig.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/InputKeys.h"
#include "sound/SoundMgr.h"
#include "sound/SoundTables.h"
#include "sound/SysMusic.h"

namespace {

// Drives CWormGameDlg frame by frame and compares its state, controls, sounds and sent messages
// with fixed expectations. The WormGame fixture owns the game, the stores around it and a clock,
// m_now, that moves only when Step or a test advances it. A test goes through Open, then Start,
// then either Play or Miss, in that order, since each relies on the state the one before it
// brings. WormGameScript takes the same path with a connection to a test server, whose script sees
// the reports. The six numpad keys here are the ones Play holds down.
constexpr uint32_t WORM_KEYS[] = {KC_NUMPAD7, KC_NUMPAD4, KC_NUMPAD1,
                                  KC_NUMPAD9, KC_NUMPAD6, KC_NUMPAD3};

// Keeps the calls as text in one list, so a test compares their order as well as their content:
// binding 71 to itself is recorded as "71>71".
class CWormKeyRecorder : public IKeyBindingSink {
public:
    void SetBinding(int32_t physical, int32_t logical) override {
        calls.push_back(std::to_string(physical) + ">" + std::to_string(logical));
    }
    void ClearBindings() override { calls.push_back("clear"); }
    void InstallMatDefaults() override { calls.push_back("mat"); }

    std::vector<std::string> calls;
};

// The stores are declared before m_game, so they are built before it and destroyed after it. The
// clock and the effect listener capture this, so the game must not outlive the fixture.
class WormGame : public CNoticeFixture {
protected:
    WormGame() {
        PrepareSet("MiniGame");
        // Set before a game exists, so the sound the game plays while it opens is counted too.
        m_sound.SetEffectListener([this](int index) { m_heard.push_back(index); });
    }
    // This body runs before the members and the base class go, so the game takes down its layout,
    // mark and music while the fixture still has them.
    ~WormGame() override { m_game.reset(); }

    // The dialog made and run until the intro has brought the difficulty choice.
    void Open(uint8_t twoPlayer = 0) {
        PrepareLayout("MiniGame/WormGameDlg.xml");
        // The 3 comes back as the first byte of the report's body.
        m_game = std::make_unique<CWormGameDlg>(3, twoPlayer);
        // The clock goes in before the first Run, so each time the game takes from then on is on
        // m_now's scale.
        m_game->SetClock([this] { return m_now; });
        m_game->Run();
        // A failed ASSERT in these helpers returns from the helper alone: the calling test carries
        // on with the failure recorded.
        ASSERT_TRUE(m_game->IsCreated());
        ASSERT_TRUE(Until([] { return layerctl::IsVisible("BNStartGame"); }));
        EXPECT_TRUE(layerctl::IsVisible("win_difficult"));
        EXPECT_TRUE(layerctl::IsVisible("win_tips"));
        EXPECT_FALSE(layerctl::IsVisible("win_nboard"));
        EXPECT_FALSE(layerctl::IsVisible("win_hp"));
    }
    // One frame: the controls (the lanes among them), then the step machine.
    void Step() {
        // The lane moves first, so a worm caught or lost in this frame is already counted when Run
        // decides how the game goes on. The frame and m_now advance by the same 50 ms and have to
        // stay equal.
        Frame(50);
        m_now += 50;
        m_game->Run();
    }
    // Tests the condition before each step, so one that already holds costs no frame, and once
    // more after the last step. The default 100 frames are 5 s on the game's clock; a longer wait
    // has to pass its own count.
    bool Until(const std::function<bool()>& done, int frames = 100) {
        for (int i = 0; i < frames && !done(); ++i) {
            Step();
        }
        return done();
    }
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        // Raises the command event directly, with no mouse position involved. Nothing here looks
        // at whether the control is shown or enabled, so tests check those separately.
        control->m_onCommand.Invoke(0, control, 0);
    }
    void Start(const char* difficulty = "BNDiffEasy") {
        // The difficulty has to be chosen before the start button, because the board is made for
        // the one in force at the start.
        Click(difficulty);
        Click("BNStartGame");
        ASSERT_TRUE(Until([this] { return m_game->GetStep() == CWormGameDlg::STEP_RUNNING; }));
        EXPECT_TRUE(layerctl::IsVisible("BUNote"));
        EXPECT_TRUE(layerctl::IsVisible("LBHP6"));
    }
    // Frames until the game has ended; with the keys held every worm is caught in its zone.
    void Play(bool holdKeys) {
        // The bound of 2000 frames is 100 s on the game's clock, so a game that does not end fails
        // the ASSERT below instead of hanging the test.
        for (int i = 0; i < 2000 && m_game->GetStep() == CWormGameDlg::STEP_RUNNING; ++i) {
            for (const uint32_t key : WORM_KEYS) {
                if (holdKeys) {
                    // Sent again in each frame with no key-up between, so the keys count as held
                    // whenever a worm reaches its zone.
                    m_ui.HandleInput({INPUT_KEY_DOWN, key, 0, 0});
                }
            }
            Step();
        }
        ASSERT_NE(m_game->GetStep(), CWormGameDlg::STEP_RUNNING);
        Step();  // the result shows
    }
    Ctl2D::CCtlBeatupNote* Lane() const {
        return m_ui.FindControlAs<Ctl2D::CCtlBeatupNote>("BUNote");
    }
    // Raises the lane's loss event without waiting for a worm to get through. No frame runs, so
    // several misses can be made at one clock time and the step machine sees them together at the
    // next Step.
    void    Miss() { Lane()->m_onLoss.Invoke(Lane(), Lane()->GetField(), 0); }
    int32_t Heard(int index) const {
        return static_cast<int32_t>(std::count(m_heard.begin(), m_heard.end(), index));
    }
    static std::vector<uint8_t> Body(const CMsg& msg) {
        return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
    }

    CStateMgr                     m_states;
    CGrowSysData                  m_grow;
    CSysMusic                     m_music;
    CSoundMgr                     m_sound;
    std::vector<int>              m_heard;
    std::unique_ptr<CWormGameDlg> m_game;
    uint32_t                      m_now = 70000;
};

TEST_F(WormGame, AWonGameCatchesEveryWormAndReportsFiveSecondsLater) {
    m_grow.m_inHouse     = 1;
    m_grow.m_partnerCare = 1;
    Open();
    Start();
    const WormBoard& board = m_game->GetBoard();
    // A cell of 1 is a worm. The count comes from the board in play and has to be above 0, or the
    // comparison with the squash sounds would prove nothing.
    const auto       worms = std::count(board.cells.begin(), board.cells.end(), 1);
    ASSERT_GT(worms, 0);
    EXPECT_EQ(m_game->GetSpeed(), 120.0f);
    EXPECT_EQ(m_game->GetProgressTotal(), (48 + 1) * board.maxColumn);
    Play(true);

    EXPECT_EQ(m_game->GetLives(), CWormGameDlg::LIVES);
    EXPECT_EQ(Heard(CWormGameDlg::SOUND_HIT), worms) << "one squash a worm";
    EXPECT_EQ(Heard(CWormGameDlg::SOUND_MISS), 0);
    EXPECT_GT(Heard(CWormGameDlg::SOUND_KEY), 0);
    EXPECT_TRUE(m_game->IsWon());
    EXPECT_TRUE(layerctl::IsVisible("LBWin"));
    EXPECT_FALSE(layerctl::IsVisible("BUNote"));
    EXPECT_FALSE(layerctl::IsEnabled("BNplayAgain"));
    EXPECT_EQ(Lane()->GetField()->CountNotes(), 0);
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("pro_bugs")->GetPos(), 99);

    // The wait runs from the clock of Play's last Step, when the result came up. One millisecond
    // short of WIN_CLOSE_MS nothing is sent; the next millisecond sends the report.
    m_now += CWormGameDlg::WIN_CLOSE_MS - 1;
    m_game->Run();
    EXPECT_TRUE(m_sent.empty());
    m_now += 1;
    m_game->Run();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_GAME_RESULT});
    // After the 3 from Open, the third byte is 0 for a game played alone, the fourth 1 for won,
    // the fifth 1 for easy, and the last two are the 1s put into m_grow above.
    EXPECT_EQ(Body(m_sent[0]), (std::vector<uint8_t>{3, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(m_sentFlags[0], 1);
    Click("BNclose");
    EXPECT_EQ(m_sent.size(), 1u) << "reported once";
}

TEST_F(WormGame, SixMissesTakeTheLivesFromTheLastIconAndEndTheGame) {
    Open();
    Start();
    // The icons go from the highest number down: the first miss leaves 5 lives and hides LBHP6,
    // and with 3 lives left icons 1 to 3 show and 4 to 6 do not.
    for (int32_t lives = CWormGameDlg::LIVES - 1; lives >= 0; --lives) {
        Miss();
        ASSERT_EQ(m_game->GetLives(), lives);
        for (int32_t icon = 1; icon <= CWormGameDlg::LIVES; ++icon) {
            EXPECT_EQ(layerctl::IsVisible(layerctl::Named("LBHP%d", icon)), icon <= lives)
                << lives << " lives, icon " << icon;
        }
    }
    Miss();  // a worm still on its way after the last life
    EXPECT_EQ(m_game->GetLives(), 0) << "lives stop at 0";
    // Six misses and the late one make seven: the sound plays even when there is no life left to
    // take.
    EXPECT_EQ(Heard(CWormGameDlg::SOUND_MISS), 7);
    // The misses ran no frame, so the game gets two here, as at the end of Play, to leave the
    // running step and put up the result.
    Step();
    Step();
    EXPECT_EQ(m_game->GetStep(), CWormGameDlg::STEP_IDLE);
    EXPECT_FALSE(layerctl::IsVisible("BUNote"));
    EXPECT_TRUE(layerctl::IsVisible("LBLose"));
    EXPECT_FALSE(layerctl::IsVisible("LBWin"));
    EXPECT_TRUE(layerctl::IsEnabled("BNplayAgain"));
}

// Played alone only a win is reported; played with the partner, a loss too, with won 0. A
// game closed before any start sends nothing either way.
TEST_F(WormGame, ALossIsReportedOnlyWhenPlayedWithThePartner) {
    const struct {
        uint8_t twoPlayer;
        bool    started;
        bool    sent;
    } cases[] = {{0, true, false}, {1, true, true}, {1, false, false}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "two-player " << int{c.twoPlayer} << ", started " << c.started);
        // The old game has to go before Open makes the next one. Assigning over it would build the
        // new game first and then run the old one's cleanup on the layout and mark they share.
        m_game.reset();
        m_sent.clear();
        Open(c.twoPlayer);
        if (c.started) {
            Start("BNDiffHard");
            Play(false);  // the worms get through
            ASSERT_TRUE(layerctl::IsVisible("LBLose"));
        }
        Click("BNclose");
        if (c.sent) {
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_GAME_RESULT});
            // Against the won game's body, the third byte is now 1 for the partner, the fourth 0
            // for lost and the fifth 3 for hard; the last two are 0 because m_grow was left alone.
            EXPECT_EQ(Body(m_sent[0]), (std::vector<uint8_t>{3, 1, 1, 0, 3, 0, 0}));
        } else {
            EXPECT_TRUE(m_sent.empty());
        }
        EXPECT_TRUE(Until([this] { return m_game->IsClosed(); }));
    }
}

TEST_F(WormGame, PlayAgainReturnsToTheIntroOnEasyAndTheGamesKeepCounting) {
    Open();
    Start("BNDiffNomal");
    EXPECT_EQ(m_game->GetDifficulty(), 2);
    EXPECT_EQ(m_game->GetBoard().length, 110);
    for (int i = 0; i < CWormGameDlg::LIVES; ++i) {
        Miss();
    }
    Step();
    Step();
    ASSERT_TRUE(layerctl::IsEnabled("BNplayAgain"));
    Click("BNplayAgain");
    EXPECT_FALSE(layerctl::IsVisible("LBLose"));
    EXPECT_FALSE(layerctl::IsEnabled("BNplayAgain"));
    EXPECT_EQ(m_game->GetDifficulty(), 1);
    EXPECT_TRUE(layerctl::IsChecked("BNDiffEasy"));
    EXPECT_FALSE(layerctl::IsChecked("BNDiffNomal"));
    EXPECT_EQ(m_game->GetStep(), CWormGameDlg::STEP_INTRO);
    Step();
    EXPECT_FALSE(layerctl::IsVisible("win_nboard")) << "the intro again";
    ASSERT_TRUE(Until([] { return layerctl::IsVisible("BNStartGame"); }));
    // Start would click a difficulty. Pressing the start button alone shows that the easy setting
    // restored by play again makes the board: 90 long, where the first was 110.
    Click("BNStartGame");
    ASSERT_TRUE(Until([this] { return m_game->GetStep() == CWormGameDlg::STEP_RUNNING; }));
    EXPECT_EQ(m_game->GetBoard().length, 90);
    EXPECT_EQ(m_game->GetLives(), CWormGameDlg::LIVES);
    EXPECT_TRUE(layerctl::IsVisible("LBHP6"));
    // Play again reuses the same dialog object, so its count goes on from 1 instead of starting
    // over.
    EXPECT_EQ(m_game->GetGamesStarted(), 2);
}

// The bar shows the whole distance covered out of the board's; before a board there is none to
// divide by and the bar stays where it stands.
TEST_F(WormGame, TheProgressBarFollowsTheDistanceAndStaysWithoutABoard) {
    Open();
    auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("pro_bugs");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPos(), 99);
    Lane()->m_onMeanDistance.Invoke(Lane(), Lane()->GetField(), 500.0f);
    EXPECT_EQ(bar->GetPos(), 99);
    EXPECT_EQ(m_game->GetProgress(), 0.0f);

    Start();
    Lane()->Stop();  // the distances come from the test alone
    EXPECT_EQ(m_game->GetProgress(), 0.0f);
    const auto total = static_cast<float>(m_game->GetProgressTotal());
    // Rounding a quarter up adds less than 1, so two quarters overshoot half by less than 2. Above
    // 200 that is under one percent, which keeps the expected 50 from becoming 51.
    ASSERT_GT(total, 200.0f);
    const float quarter = std::ceil(total / 4);
    // The distances add up, and the bar takes the whole part. For a total of 490 the quarter is
    // 123: 123.5 shows 123 * 100 / 490 = 25, then 246.5 shows 50. A further 490 would pass the
    // end, so progress stops at the total, and the full bar stands at 99, not 100.
    const struct {
        float   distance;
        float   progress;
        int32_t pos;
    } steps[] = {{quarter + 0.5f, quarter + 0.5f, 25},
                 {quarter, 2 * quarter + 0.5f, 50},
                 {total, total, 99}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.distance);
        Lane()->m_onMeanDistance.Invoke(Lane(), Lane()->GetField(), s.distance);
        EXPECT_FLOAT_EQ(m_game->GetProgress(), s.progress);
        EXPECT_EQ(bar->GetPos(), s.pos);
    }
}

TEST_F(WormGame, WhileItLivesTheMusicIsOffTheKeypadIsBoundAndTheMarkHolds) {
    CGameConfig      config;
    CWormKeyRecorder keys;
    config.SetKeyBindingSink(&keys);
    // A known starting state: the music found stopped after Open is then the game's doing.
    m_sound.SetMusicStopped(false);
    EXPECT_EQ(m_states.m_miniGameOpen, 0);
    Open();
    EXPECT_EQ(m_states.m_miniGameOpen, 1);
    EXPECT_TRUE(m_sound.IsMusicStopped());
    EXPECT_EQ(Heard(CWormGameDlg::SOUND_MUSIC), 1);
    // The whole list is compared, so the clear has to come first, where it cannot wipe the new
    // bindings, and no other binding may follow the six.
    EXPECT_EQ(keys.calls, (std::vector<std::string>{"clear", "71>71", "75>75", "79>79", "73>73",
                                                    "77>77", "81>81"}));
    // Drops an announcement already pending, so the one found below can come only from the game's
    // going.
    m_music.ClearAnnounce();
    m_game.reset();
    EXPECT_EQ(m_states.m_miniGameOpen, 0);
    EXPECT_FALSE(m_sound.IsMusicStopped());
    EXPECT_TRUE(m_music.IsAnnouncePending()) << "the background music started again";
    EXPECT_GE(m_music.GetCurrentKind(), BGM_RANDOM_FIRST);
    EXPECT_EQ(m_ui.FindControl("BUNote"), nullptr) << "the layout went with it";
}

// A layout without the game's controls: each is logged and skipped, the steps go on as far as
// they can and the close still works.
TEST_F(WormGame, ALayoutWithoutItsControlsIsSkippedAndStillCloses) {
    // Written in place of the sample layout, so it has to be there before the first Run loads it.
    Write("MiniGame\\WormGameDlg.xml",
          "<Screen name=\"WormGameDlg\"><WinMainEffect name=\"WinMainEffect\" x=\"0\" y=\"0\" "
          "w=\"200\" h=\"100\"><Button name=\"BNclose\" x=\"0\" y=\"0\" w=\"24\" h=\"24\" "
          "bgnormal=\"x.an\" bghover=\"x.an\" bgpushed=\"x.an\" bggray=\"x.an\"/>"
          "</WinMainEffect></Screen>");
    // Played with the partner, where even a loss is reported, so the empty m_sent at the end shows
    // that no game counted as started.
    m_game = std::make_unique<CWormGameDlg>(1, 1);
    m_game->SetClock([this] { return m_now; });
    m_game->Run();
    ASSERT_TRUE(m_game->IsCreated());
    // Called directly, since this layout has no start button to click.
    m_game->OnStartGame();
    for (int i = 0; i < 5; ++i) {
        Step();
    }
    EXPECT_EQ(m_game->GetStep(), CWormGameDlg::STEP_IDLE) << "no intro effect to wait for";
    m_game->OnProgress(nullptr, nullptr, 10.0f);
    // The last argument is 2, yet one life goes: a call costs one life whatever it carries.
    m_game->OnLaneMiss(nullptr, nullptr, 2);
    EXPECT_EQ(m_game->GetLives(), CWormGameDlg::LIVES - 1);
    Click("BNclose");
    EXPECT_TRUE(m_sent.empty()) << "no game was started";
    EXPECT_TRUE(Until([this] { return m_game->IsClosed(); }));
}

// --- against the test server's script ---------------------------------------------------------

class WormGameScript : public WormGame {
protected:
    WormGameScript() {
        // The game's sends now go out over this connection, where the script can read them.
        m_instance.SetNetHandler(CreateWirelink());
        SetGameLinks(ConnectionLinks());
    }
    ~WormGameScript() override {
        // m_instance belongs to this class and is destroyed before the base destructor runs, so
        // leaving the reset to the base would let the game outlive the connection.
        m_game.reset();
        m_instance.GetNetHandler()->Close();
    }

    CInstanceMgr m_instance;
};

// A lost game with the partner, closed, then a won game alone: the script checks each report's
// bytes.
TEST_F(WormGameScript, EachReportCarriesItsBytesInOrder) {
    CTestServer server(ScriptFile("worm.lua"), {});
    PrepareLayout("MiniGame/WormGameDlg.xml");
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        m_grow.m_inHouse     = 1;
        m_grow.m_partnerCare = 1;
        // Open is not used because it fixes the first argument at 3; here 4 and then 2 tell the
        // two reports apart.
        m_game               = std::make_unique<CWormGameDlg>(4, 1);
        m_game->SetClock([this] { return m_now; });
        m_game->Run();
        ASSERT_TRUE(Until([] { return layerctl::IsVisible("BNStartGame"); }));
        Start("BNDiffNomal");
        for (int i = 0; i < CWormGameDlg::LIVES; ++i) {
            Miss();
        }
        Step();
        Step();
        Click("BNclose");
        m_game.reset();

        m_grow.m_inHouse     = 0;
        m_grow.m_partnerCare = 0;
        m_game               = std::make_unique<CWormGameDlg>(2, 0);
        m_game->SetClock([this] { return m_now; });
        m_game->Run();
        ASSERT_TRUE(Until([] { return layerctl::IsVisible("BNStartGame"); }));
        Start("BNDiffHard");
        // An emptied field with no life lost counts as a win, so the game reports and closes by
        // itself. That includes the wait after a win, hence 200 frames, 10 s, instead of the
        // default 100.
        Lane()->GetField()->Clear();  // every worm caught at once
        ASSERT_TRUE(Until([this] { return m_game->IsClosed(); }, 200));
    });
}

// The sandbox a person plays against: catching the insects of the shared house's apple tree is
// answered with the worm game's care kind, which opens the game, and the won game's report gets
// the care's result for that kind.
TEST_F(WormGameScript, TheSandboxsInsectCareStartsTheGameAndAnswersItsReport) {
    CSecurityPassword::GetInstance().ResetSession();
    PrepareLayout("MiniGame/WormGameDlg.xml");
    CTestServer  server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    INetHandler& client = *m_instance.GetNetHandler();
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    {
        const CTempDir   dataHome;
        // Declared after the directory and so undone first: the variable stops pointing there
        // before the directory object goes. Both last just for the connect.
        const CScopedEnv dataEnv("XDG_DATA_HOME", dataHome.Path().string());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
    }
    uint8_t resultKind = 0;
    int32_t gained     = 0;
    // Holds references to resultKind and gained, so no message may be pumped once this test body
    // has returned.
    client.AddHandler([&](CMsg& msg) {
        // Does not drop the body: the reads below take it from its start.
        msg.Clear();
        // Starts at -1, so a message too short to fill it is not taken for a success.
        int32_t result = -1;
        uint8_t pot = 0, kind = 0, doubled = 0;
        msg.ReadData(&result, 4);
        MsgReadByte(msg, pot);
        MsgReadByte(msg, kind);
        if (msg.GetID() == MSG_GARDEN_CARED && result == 0 && kind == CARE_CATCH_INSECTS) {
            m_game = std::make_unique<CWormGameDlg>(pot, 0);
            m_game->SetClock([this] { return m_now; });
        } else if (msg.GetID() == MSG_GARDEN_CO_RESULT && result == 0) {
            // Two single bytes are read past to reach the amount: 4 for the result and 4 single
            // ones put it at byte 8.
            MsgReadByte(msg, doubled);
            MsgReadByte(msg, doubled);
            msg.ReadData(&gained, 4);
            // Set after gained, because the wait below watches resultKind and then reads both.
            resultKind = kind;
        }
    });
    SendPlantCare(1, CARE_CATCH_INSECTS, 0, 0, "walker", 0, 0);
    ASSERT_TRUE(PumpClientUntil(client, [this] { return m_game != nullptr; }))
        << server.GetOutput();
    // The handler just makes the game; its first Run comes here, once the pump has returned.
    m_game->Run();
    ASSERT_TRUE(Until([] { return layerctl::IsVisible("BNStartGame"); }));
    Start();
    Lane()->GetField()->Clear();
    ASSERT_TRUE(Until([this] { return m_game->IsClosed(); }, 200));
    ASSERT_TRUE(PumpClientUntil(client, [&] { return resultKind != 0; })) << server.GetOutput();
    EXPECT_EQ(resultKind, CARE_CATCH_INSECTS);
    EXPECT_EQ(gained, 3) << "a won game";
    client.Close();
    server.Stop();
    server.Wait();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

}  // namespace
