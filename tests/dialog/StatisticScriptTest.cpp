// The result screen against the test server's statis.lua: the test is the play state that owns
// each screen (it hands the results message and the server's messages over and reads the next
// state), and what the screens send goes back on the same connection for the script to check.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "system/KeyBindings.h"

namespace {

// OnMsg and Step are the two entry points and share three things: m_index picks the current
// scenario, m_dlg holds its screen, and m_ran says whether that screen has had its first run.
// Whichever is called first opens the screen; the results message fills it and lets the scenario
// act; a later Step sees it finished, checks it and moves m_index on. Messages carry no scenario
// name, so each one applies to the current scenario and the list must keep the order of the
// server's script. The players live as long as the fixture, so what one scenario changes in them
// the next one finds.
class StatisticScript : public CNoticeFixture {
protected:
    // Filled by position in the tests' lists, so the order of the fields matters. Only setup has a
    // default and may be left off the end; an empty act, check or setup is skipped.
    struct Scenario {
        const char*                         name;
        uint8_t                             gameKind;
        StatisShape                         shape;
        uint8_t                             subKind;
        uint16_t                            channelKind;
        bool                                early;  // the results come before the first run
        int32_t                             next;
        std::function<void(CStatisticDlg&)> act;    // the player, once the rows are in
        std::function<void()>               check;  // once the screen has ended
        std::function<void(StatisRoom&, CStatisticDlg&)> setup = {};  // before the first run
    };

    StatisticScript() : m_env("XDG_DATA_HOME", (m_home.Path() / "data").string()) {
        PrepareSet("Statis/Statistic");
        PrepareLayout("Statis/Statistic/MrvStatistic.xml");
        SetGameLinks(ConnectionLinks());
        // Team 1 gets seats 0, 2 and 4, team 2 seats 1, 3 and 5. The seats point at m_players,
        // which is why the checks can read results back from there.
        for (int i = 0; i < STATIS_ROWS; ++i) {
            SetText(m_players[i].nickname, "P" + std::to_string(i));
            m_players[i].level = 20;
            m_seats.players[i] = &m_players[i];
            m_seats.names[i]   = "P" + std::to_string(i);
            m_seats.teams[i]   = static_cast<uint8_t>(1 + i % 2);
            m_seats.slots[i]   = static_cast<uint8_t>(i);
        }
        m_seats.local       = &m_players[0];
        m_seats.dancerCount = STATIS_ROWS;
        // Starting points for two scenarios: "degree" expects the points to go from 15 to 20, and
        // "certification" the level from 1 to 2.
        m_players[0].degreeLevel  = 1;
        m_players[0].degreePoints = 15;
    }
    // Drops the screen while the players, the instance and the base's UI still exist, whatever the
    // order of the members.
    ~StatisticScript() override { m_dlg.reset(); }

    CKeyBindings m_keys;

    // Builds the current scenario's screen without running it, so that results can still arrive
    // before the first run. Needs m_index inside the list, which both callers check.
    void Open() {
        const Scenario& s = m_scenarios[m_index];
        m_dlg = std::make_unique<CStatisticDlg>(s.gameKind, 1, 3, 0, 0, 96);
        StatisRoom room;
        room.playerCount = 6;
        room.teamCount   = 2;
        room.subKind     = s.subKind;
        room.channelKind = s.channelKind;
        room.gameKind    = s.shape.roomGameKind;
        room.localName   = "P0";
        for (int i = 0; i < STATIS_ROWS; ++i) {
            room.seatPlayers[i] = &m_players[i];
        }
        // Has to come before SetRoom: setup changes the local room, and the dialog is handed it
        // just below.
        if (s.setup) {
            s.setup(room, *m_dlg);
        }
        m_dlg->SetRoom(room);
        m_dlg->SetSpectatorFlag(0);
        m_keys.SetPressCount(640);  // the song's presses, as the key bindings counted them
        m_ran = false;
    }
    // The first run of a screen; from here on Step runs it each frame.
    void RunDialog() {
        m_dlg->Run();
        m_ran = true;
    }
    // The owner's message handler.
    void OnMsg(CMsg& msg) {
        // Answered ahead of the index check, so the connection is kept up even after the last
        // scenario has ended.
        if (msg.GetID() == MSG_KEEP_ALIVE) {
            g_pInstanceMgr->GetNetHandler()->Send(CMsg(MSG_KEEP_ALIVE_ACK), 0);
            return;
        }
        // Past the last scenario there is no entry to read, so late messages are dropped.
        if (m_index >= m_scenarios.size()) {
            return;
        }
        if (!m_dlg) {
            Open();  // the results may come before the owner's first frame
        }
        const Scenario& s = m_scenarios[m_index];
        if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
            CSecurityPassword::GetInstance().OnVerifyResult(msg);  // as the router would
            return;
        }
        if (msg.GetID() == MSG_PLAY_RESULTS) {
            EXPECT_TRUE(m_dlg->TakeResultMsg(msg, s.shape, m_seats, 6)) << s.name;
            // Only an early screen, or one just opened by this message, is still waiting here; it
            // runs with the results already taken.
            if (!m_ran) {
                RunDialog();
            }
            // If this ends the screen, nothing is destroyed here: the next Step notices, so the
            // dialog stays valid for the rest of the handler.
            if (s.act) {
                s.act(*m_dlg);
            }
            return;
        }
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    // The owner's frame.
    void Step() {
        if (m_index >= m_scenarios.size()) {
            return;
        }
        if (!m_dlg) {
            Open();
            // An early screen stays open but not run until OnMsg brings its results.
            if (!m_scenarios[m_index].early) {
                RunDialog();
            }
        } else if (m_ran) {
            m_dlg->Run();
        }
        if (m_dlg->IsFinished()) {
            const Scenario& s = m_scenarios[m_index];
            SCOPED_TRACE(s.name);
            EXPECT_EQ(m_dlg->GetNextState(), s.next);
            // Runs before the reset because the checks still read the screen through m_dlg.
            if (s.check) {
                s.check();
            }
            m_dlg.reset();
            ++m_index;
        }
    }
    std::string Nick(int row) {
        const auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl("nick" + std::to_string(row)));
        return label != nullptr ? label->GetText() : "<none>";
    }
    // Gives -1 for a missing control, a value no check here expects.
    int32_t Number(const std::string& name) {
        const auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(m_ui.FindControl(name));
        return number != nullptr ? number->GetShownValue() : -1;
    }

    // Must stay declared before m_env, whose initialiser uses its path: members are built in the
    // order of declaration.
    CTempDir                       m_home;
    CScopedEnv                     m_env;
    CInstanceMgr                   m_instance;
    CPlayerInfo                    m_players[STATIS_ROWS];
    StatisSeats                    m_seats;
    std::unique_ptr<CStatisticDlg> m_dlg;
    bool                           m_ran   = false;
    size_t                         m_index = 0;
    std::vector<Scenario>          m_scenarios;
};

TEST_F(StatisticScript, EachFormOfTheResultsFillsItsScreen) {
    StatisShape pet;
    pet.gameKind = pet.roomGameKind = STATIS_KIND_PET;
    StatisShape degree;
    degree.subKind = STATIS_SUB_DEGREE;
    StatisShape cert;
    cert.gameKind = cert.roomGameKind = STATIS_KIND_CERTIFICATION;
    // Only the results' kind is set here. Open copies roomGameKind into the room, so this room
    // keeps the default kind while the dialog itself is built with the lover kind.
    StatisShape lover;
    lover.gameKind = STATIS_KIND_LOVER;
    const auto ok = [](CStatisticDlg& dlg) { dlg.OnOk(0, nullptr, 0); };
    const auto click = [this](const char* name) {
        return [this, name](CStatisticDlg&) {
            Ctl2D::CCtlEventSink* const button = m_ui.FindControl(name);
            // ASSERT_NE leaves just this lambda, not the test; that is enough to keep the null
            // button from being used below.
            ASSERT_NE(button, nullptr) << name;
            button->m_onCommand.Invoke(0, button, 0);
        };
    };
    const int32_t moved = CStatisticDlg::NEXT_SERVER_SELECT;
    m_scenarios = {
        {"early solo", 0, {}, 0, 0, true, moved, {},
         [this] {
             EXPECT_EQ(Nick(1), "P0");
             EXPECT_EQ(Number("perfect1"), 62);
             EXPECT_EQ(Number("miss1"), 2);
             EXPECT_EQ(Number("combo1"), 52);
             EXPECT_EQ(Number("score1"), 123456);
             EXPECT_EQ(Number("hitint1"), 96);
             EXPECT_EQ(Number("hitdeci1"), 87);
             EXPECT_EQ(m_dlg->GetGradeFrame(0), 1);
         }},
        {"teams", 0, {}, 0, 0, false, CStatisticDlg::NEXT_MATCH_LOBBY, {},
         [this] {
             // Team 2 (seats 1, 3, 5) holds place 1 and comes first, each team by place.
             const char* order[] = {"P1", "P3", "P5", "P0", "P2", "P4"};
             for (int row = 1; row <= 6; ++row) {
                 EXPECT_EQ(Nick(row), order[row - 1]) << row;
             }
             EXPECT_EQ(m_players[0].level, 20);
         }},
        {"pet", STATIS_KIND_PET, pet, 0, 0, false, moved, {},
         [this] { EXPECT_EQ(Number("score1"), 5000); }},
        {"degree", 0, degree, STATIS_SUB_DEGREE, 0, false, moved, {},
         [this] { EXPECT_EQ(m_players[0].degreePoints, 20); }},
        {"certification", STATIS_KIND_CERTIFICATION, cert, 0, 0, false, moved, {},
         [this] {
             EXPECT_EQ(m_players[0].certificationPassed, 1);
             EXPECT_EQ(m_players[0].degreeLevel, 2);
             EXPECT_EQ(Number("score1"), 7000);
         }},
        {"lover", STATIS_KIND_LOVER, lover, 0, 0, false, moved, {},
         [this] { EXPECT_EQ(Nick(1), "P0"); }},
        {"stage match", 0, {}, 0, CHANNEL_KIND_STAGE_MATCH, false, CStatisticDlg::NEXT_ROOM,
         [](CStatisticDlg& dlg) {
             dlg.OnStageOver(0, nullptr, 0);  // as the ten seconds would
             dlg.OnOk(0, nullptr, 0);
         },
         [this] { EXPECT_EQ(m_dlg->GetStageDecision(), 0); }},
        {"badge challenge", 0, {}, STATIS_SUB_BADGE, 0, false, CStatisticDlg::NEXT_ROOM, ok, {}},
        {"partner, nobody placed", 0, {}, 0, CHANNEL_KIND_PARTNER, false, moved,
         [](CStatisticDlg& dlg) { dlg.OnContinueChallengeAnswer(NOTICE_YES); },
         [this] {
             // The box outlives the answer given in act, so it can still be examined once the
             // screen has ended.
             ASSERT_NE(m_ui.GetMessageBox(), nullptr);
             EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 6) << "the question";
         },
         [](StatisRoom& room, CStatisticDlg&) {
             // The same name Open gives as localName, in seat 0, so the decision falls to this
             // player.
             room.partnerDecider = "P0";
             room.masterSeat     = 0;
         }},
        {"red envelopes", 0, {}, 0, 0, false, moved, click("redbaoS2"),
         [this] {
             // The setup put in 3, and one click leaves 2.
             EXPECT_EQ(m_dlg->GetGiftStock().smallEnvelopes, 2);
             ASSERT_NE(m_ui.GetMessageBox(), nullptr);
             EXPECT_EQ(m_ui.GetMessageBox()->GetText(), Gbk("没那么多神灯送"));
         },
         [](StatisRoom& room, CStatisticDlg& dlg) {
             room.festiveKind = 1;
             StatisGiftStock stock;
             stock.equippedEnvelope = 100965;
             stock.smallEnvelopes   = 3;
             dlg.SetGiftStock(stock);
         }},
        {"roses", 0, {}, 0, 0, false, moved, click("GiftRose2"),
         [this] { EXPECT_EQ(m_dlg->GetGiftStock().freeGifts, 1); },
         [this](StatisRoom& room, CStatisticDlg& dlg) {
             room.festiveKind     = 3;
             room.firstItemResult = 1;
             room.dropItem        = 3;
             room.dropPriceKind   = 3;
             // These genders stay set for the scenario that follows, as the players are shared.
             m_players[0].gender  = 1;
             m_players[1].gender  = 0;
             StatisGiftStock stock;
             stock.gender    = 1;
             stock.freeGifts = 2;
             dlg.SetGiftStock(stock);
             // The player has a security password and types it when asked.
             CSecurityPassword& guard = CSecurityPassword::GetInstance();
             guard.ResetSession();
             guard.m_hasPassword = 1;
             SecurityPasswordHooks hooks;
             hooks.accountName = [] { return std::string("acct"); };
             // Stands in for the password window by answering at once. The result message then
             // reaches the same object through OnMsg.
             hooks.openDialog  = [&guard] {
                 std::string typed = "secret";
                 guard.OnDialogOk(typed);
             };
             guard.SetHooks(std::move(hooks));
         }},
        {"no rows", 0, {}, 0, 0, false, moved, {},
         [this] {
             EXPECT_EQ(m_dlg->GetStage(), CStatisticDlg::STAGE_ROWS);
             EXPECT_FALSE(m_ui.FindControl("Rank1")->IsShownFlag());
         }},
    };
    INetHandler& net = *m_instance.GetNetHandler();
    // In place before the session starts, so no message can arrive without a receiver.
    const auto* const handler = net.AddHandler([this](CMsg& msg) { OnMsg(msg); });
    CTestServer       server(ScriptFile("statis.lua"));
    RunScriptSession(server, net, {}, [this] { Step(); });
    // The handler captures this fixture, so it must not stay registered after the test.
    net.RemoveHandler(handler);
    // The password object is a singleton: without this the hooks and the session would carry over
    // into other tests.
    CSecurityPassword::GetInstance().SetHooks({});
    CSecurityPassword::GetInstance().ResetSession();
    // Step checks a scenario only when its screen finishes, so a screen that hangs would otherwise
    // go unnoticed here.
    EXPECT_EQ(m_index, m_scenarios.size());
}

// The sandbox adds up the song's group reports and answers its last report (4129) with the
// results, which fill the screen: 62 PERFECT, 2 MISS, a highest combo of 52.
TEST_F(StatisticScript, TheSandboxSendsTheSongsResultsAfterItsLastReport) {
    m_scenarios = {{"sandbox", 0, {}, 0, 0, false, CStatisticDlg::NEXT_ROOM, {}, {}}};
    INetHandler& net = *m_instance.GetNetHandler();
    const auto* const handler = net.AddHandler([this](CMsg& msg) { OnMsg(msg); });
    CTestServer server(TestServerScript::Sandbox());
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    ASSERT_TRUE(net.Connect("127.0.0.1", server.GetPort())) << GbkToUtf8(net.GetLastError());
    // Opens and runs the screen before any report goes out, so the results meet a screen already
    // running.
    Step();
    const auto report = [&net](uint32_t group, uint16_t perfect, uint16_t miss, uint32_t combo) {
        // The group, the next moment, the four judgement counts, the combo, the life, the items.
        MsgWriter msg(MSG_PLAY_REPORT);
        msg.u32(group).f32(2.0f).u16(perfect).u16(0).u16(0).u16(miss).u32(combo).i32(1000).i32(0);
        net.Send(msg.Get(), 1);
    };
    // Perfects and misses add up over the two groups, but the combo is the higher of 30 and 52,
    // not 82.
    report(1, 30, 1, 30);
    report(2, 32, 1, 52);
    net.Send(MsgWriter(4129).u32(0).Get(), 1);  // the song's last report: its bonus count
    // A grade frame of 0 or more marks the first row as filled. m_dlg is tested first because Step
    // may drop the screen.
    ASSERT_TRUE(PumpClientUntil(net, [this] { return m_dlg && m_dlg->GetGradeFrame(0) >= 0; },
                                [this] { Step(); }))
        << server.GetOutput();
    EXPECT_EQ(Nick(1), "P0");
    EXPECT_EQ(Number("perfect1"), 62);
    EXPECT_EQ(Number("miss1"), 2);
    EXPECT_EQ(Number("combo1"), 52);
    EXPECT_EQ(Number("score1"), 62000);
    // 62 hits of 64 are 96.875 %, shown as 96 and 87: the decimals are cut off, not rounded to 88.
    EXPECT_EQ(Number("hitint1"), 96);
    EXPECT_EQ(Number("hitdeci1"), 87);
    EXPECT_EQ(m_dlg->GetGradeFrame(0), 1);
    CStatisticDlg* const dlg = m_dlg.get();
    // No Step may come between this and the checks below: it would find the screen finished and
    // destroy it, leaving dlg dangling.
    dlg->OnOk(0, nullptr, 0);
    EXPECT_TRUE(dlg->IsFinished());
    EXPECT_EQ(dlg->GetNextState(), CStatisticDlg::NEXT_ROOM);
    net.RemoveHandler(handler);
    net.Close();
    server.Stop();
    // Read after Stop. The script's own checks report through the output, so a FAIL there fails
    // this test too.
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

}  // namespace
