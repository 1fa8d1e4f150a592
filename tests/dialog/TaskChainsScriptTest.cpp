// The rainbow task, growth-wings and puzzle-piece dialogs against the test server's scripts over
// the real connection: every request they make and every reply the scripts give, the paid ones
// behind the security password. The scripts check each request field by field.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "ItemDlgScriptFixture.h"
#include "NoticeFixture.h"
#include "TestSupport.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "dialog/wings/ChinbangDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"

namespace {
namespace task_chains_test {

// Drives three dialogs through their controls while a script or the sandbox answers at the other
// end of a connection. A click sends a request; pumping the connection brings the reply to Route,
// which feeds the password session, opens the rainbow dialog afresh or hands the message to the
// dialog that stands. The tests then wait until the reply shows in a text, a flag or the player
// state before they click again, since the next step builds on it. m_dlg holds one dialog at a
// time and Route may replace it between frames, while the rainbow state lives in m_players and
// outlives such a change.
class TaskChains : public CNoticeFixture {
protected:
    TaskChains() {
        for (const char* set : {"RainbowDlg", "ChibangDlg", "PiecesDlg"}) {
            PrepareSet(set);
        }
        for (const char* layout : {"RainbowDlg/RainbowDlg.xml", "ChibangDlg/ChinbangDlg.xml",
                                   "PiecesDlg/PiecesDlg.xml"}) {
            PrepareLayout(layout);
        }
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender      = 1;
        local.puzzleCount = 500;
        m_players.AddPlayer(local, true, true);
        std::string colours;
        // Seven colour lines that differ only in their cup names, cup0 to cup6, so the colours the
        // scripts use have an entry to be looked up.
        for (int i = 0; i < 7; ++i) {
            colours += "100 200 1 1 10 1 40 2 80 3 cup" + std::to_string(i) + " cup" +
                       std::to_string(i) + "\n";
        }
        m_players.ParseHortationColor(colours);
        m_players.ParseRainbowMissions("dance\nsing\n");
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~TaskChains() override {
        // The dialog goes first, while the layer, the players and the password session it may use
        // still stand. The session is a singleton, so it is reset here as well to leave nothing to
        // the next test.
        m_dlg.reset();
        CSecurityPassword::GetInstance().ResetSession();
    }

    // The owner's part: the rainbow state opens its dialog afresh, the rest goes to the dialog.
    void Route(CMsg& msg) {
        msg.Clear();
        // The password result is read twice: by the session here, then, after another Clear, by
        // the dialog at the end of this method. There is no return in this branch for that reason.
        if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
            CSecurityPassword::GetInstance().OnVerifyResult(msg);
            msg.Clear();
        }
        // A rainbow state message never reaches OnMsg of a standing dialog. RainbowTaskOpensDialog
        // takes it in and decides whether a new dialog is due; otherwise the old one stays.
        if (msg.GetID() == MSG_RAINBOW_TASK) {
            if (RainbowTaskOpensDialog(msg, ClockNowMs())) {
                // Destroying the old dialog first matters: make_unique alone would build the new
                // one while the old one still stood, and two would share the layer.
                m_dlg.reset();
                m_dlg = std::make_unique<CRainbowDlg>();
                m_dlg->Run();
            }
            return;
        }
        if (m_dlg != nullptr) {
            m_dlg->OnMsg(&msg);
        }
    }
    // A click as a person makes it: a box still open is closed first, giving the dialog back.
    void Click(const std::string& name) {
        if (m_ui.GetMessageBox() != nullptr) {
            m_ui.CloseMessageBox();
            Settle();
        }
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        // A fatal assertion leaves only this helper, not the test that called it. After a missing
        // or disabled control the test runs on without the click, and a later wait usually fails
        // too.
        ASSERT_NE(control, nullptr) << name;
        ASSERT_FALSE(control->IsDisabled()) << name;
        ClickControl(control);
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        // A control that does not exist counts as not shown, so a check for false holds both for a
        // hidden window and for one that was never created.
        return control != nullptr && control->IsShownFlag();
    }
    std::string Text(const std::string& name) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl(name));
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    // A confirm box answered, then closed as its button would.
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        // The answer is given while the box still exists, and only then is the box closed; the
        // other way round there would be nothing left to answer.
        m_ui.GetMessageBox()->Answer(answer);
        m_ui.CloseMessageBox();
    }

    // The sample's puzzles as the pack holds them: puzzle 1 has seven pieces, puzzle 2 four.
    static CPiecesDlg::PictureProbe SampleProbe() {
        // Stands in for the picture files: 0 means the piece exists, -1 that it does not. For
        // puzzle 2 the path ending in 2\4.png gives 0 and 2\5.png gives -1, so a search that
        // counts upwards finds four pieces.
        return [](const std::string& path) -> int64_t {
            for (const auto& [puzzle, pieces] : {std::pair{1, 7}, std::pair{2, 4}}) {
                for (int n = 1; n <= pieces; ++n) {
                    if (path == "Datas\\UI\\PiecesDlg\\male\\unchecked\\" + std::to_string(puzzle) +
                                    "\\" + std::to_string(n) + ".png") {
                        return 0;
                    }
                }
            }
            return -1;
        };
    }

    CPlayerInfoMgr               m_players;
    std::unique_ptr<CDialogBase> m_dlg;
};

class TaskChainsScript : public CItemDlgScript<TaskChains> {
protected:
    // The rainbow state arrives before its dialog stands.
    void OnWire(CMsg& msg) override { Route(msg); }

    // Frames until `done`; the rainbow dialog stands only once its state has come.
    bool Until(const std::function<bool()>& done) {
        // Between looks at the connection a 16 ms frame runs and then the dialog's own Run. m_dlg
        // is tested in each step because Route can create or replace the dialog while this loop is
        // waiting.
        return PumpClientUntil(*m_instance.GetNetHandler(), done, [this] {
            Frame(16);
            if (m_dlg != nullptr) {
                m_dlg->Run();
            }
        });
    }
    bool UntilBox(const char* utf8) {
        // The whole text must match. Without a box BoxText gives "<no box>", so the wait simply
        // goes on until the right box opens.
        return Until([&] { return BoxText() == utf8; });
    }

    // Used by the puzzle test, where choosing the next dialog uses up the action stored here.
    CDialogRequest m_request;
};

TEST_F(TaskChainsScript, TheRainbowTaskFromTransformToTheFastCompletion) {
    RunScript("rainbow.lua", [this] {
        GameSend(CMsg(MSG_RAINBOW_REQUEST), 0);  // as the carnival hub asks
        // The dialog is not made by the test: the reply to the request makes Route build it, so
        // both its existence and its creation have to be awaited.
        ASSERT_TRUE(Until([&] { return m_dlg != nullptr && m_dlg->IsCreated(); }));
        // The reference points into m_players, not into the dialog, and so stays good when Route
        // puts a new dialog in place of the old one.
        const RainbowState& state = m_players.m_rainbow;
        EXPECT_EQ(state.colour, 2);
        EXPECT_EQ(state.cooldownMinutes, 1);
        EXPECT_TRUE(Shown("RainbowTransformBGRoot"));

        // The state starts at colour 2, and the script refuses to save it: the box says the colour
        // is wrong and purple need not be kept.
        WithPassword([&] {
            Click("RainbowDlg_Mission_Save");
            Answer(NOTICE_YES);
        });
        ASSERT_TRUE(UntilBox("颜色不对，紫色不需要保留"));

        Click("RainbowDlg_Free_Transform_chk");
        Click("RainbowDlg_Transform");
        EXPECT_EQ(BoxText(), "免费的七彩变幻任务,是否继续?");
        Answer(NOTICE_YES);
        // The free change moves the colour from 2 to 3 and brings the bonus of 5. The paid change
        // that follows, 40 G coins, is refused for its refresh mode and must leave the 3 in place.
        ASSERT_TRUE(Until([&] { return state.colour == 3; }));
        EXPECT_EQ(state.bonus, 5);
        WithPassword([&] {
            Click("RainbowDlg_GB_Transform_chk");
            Click("RainbowDlg_Transform");
            EXPECT_EQ(BoxText(), "七彩变幻任务需要花费40G币,是否继续?");
            Answer(NOTICE_YES);
        });
        ASSERT_TRUE(UntilBox("刷新方式不对"));
        EXPECT_EQ(state.colour, 3) << "refusals change nothing";

        WithPassword([&] {
            Click("RainbowDlg_Add");
            Answer(NOTICE_YES);
        });
        // The box says the cooldown is already over. Even so the reply is not without effect, as
        // the remaining minutes drop from 1 to 0.
        ASSERT_TRUE(UntilBox("冷却时间已过"));
        EXPECT_EQ(state.cooldownMinutes, 0);

        Click("RainbowDlg_Mission_Accept");
        ASSERT_TRUE(Until([&] { return state.accepted == 1; }));
        EXPECT_EQ(BoxText(), "接受任务成功");
        EXPECT_TRUE(Shown("RainbowMissionABGRoot"));

        WithPassword([&] {
            Click("RainbowDlg_Mission_Reload");
            Answer(NOTICE_YES);
        });
        // The reload takes the task back to not accepted and the colour to 0, so the task has to
        // be accepted once more before the fast completion can be tried.
        ASSERT_TRUE(Until([&] { return state.accepted == 0; }));
        EXPECT_EQ(BoxText(), "重置任务任务成功");
        EXPECT_EQ(state.colour, 0);

        Click("RainbowDlg_Mission_Accept");
        ASSERT_TRUE(Until([&] { return state.accepted == 1; }));
        Click("RainbowDlg_FastMissionA_GB_chk");
        WithPassword([&] {
            Click("RainbowDlg_Mission_FastA");
            Answer(NOTICE_YES);
        });
        ASSERT_TRUE(Until([&] { return state.stage == 2; }));
        // The state holds ring 19 while the box speaks of 20 completed rings.
        EXPECT_EQ(state.ring, 19);
        EXPECT_TRUE(Shown("RainbowMissionCompletedBGRoot"));
        EXPECT_EQ(BoxText(), "快速完成了20环任务，您可以提交任务一次获得所有的奖励");

        Click("RainbowDlg_Close");
        EXPECT_TRUE(m_dlg->IsClosed());
    });
}

TEST_F(TaskChainsScript, TheWingsTasksPurchasesAndLevelUp) {
    RunScript("wings.lua", [this] {
        m_dlg     = std::make_unique<CChinbangDlg>();
        // The cast and the reference stay valid for the whole test, because Route replaces m_dlg
        // only on a rainbow message.
        auto& dlg = static_cast<CChinbangDlg&>(*m_dlg);
        dlg.Run();
        ASSERT_TRUE(Until([&] { return Text("experienceTxt") == "100/325"; }));
        EXPECT_EQ(dlg.GetWingsCount(), 2);
        ASSERT_TRUE(Until([&] { return Text("AssignmentT4") != ""; }));

        WithPassword([&] {
            Click("immediacyButton");
            EXPECT_EQ(BoxText(), "一共需要1800M币,是否全部完成(额外任务除外)");
            Answer(NOTICE_OK);
        });
        // Completing the open tasks for 1800 M coins lifts the experience by 180, from 100 to 280.
        ASSERT_TRUE(Until([&] { return Text("experienceTxt") == "280/325"; }));
        EXPECT_EQ(BoxText(), "是任务刷新中，请稍候再试（0点任务刷新的时候会出现)")
            << "result 3 shows nothing after 4's text";

        Click("ServerNow1");
        ASSERT_TRUE(Until([&] { return Text("AssignmentT2").empty(); }));  // two extra rows
        WithPassword([&] {
            Click("ServerState0");
            EXPECT_EQ(BoxText(), "是否花费1000M币购买任务");
            Answer(NOTICE_OK);
        });
        ASSERT_TRUE(UntilBox("成功"));
        WithPassword([&] {
            Click("ServerState1");
            EXPECT_EQ(BoxText(), "是否花费600M币完成此任务");
            Answer(NOTICE_OK);
        });
        // The bought extra task is then completed for 600 M coins, which adds 25 experience: 280
        // becomes 305.
        ASSERT_TRUE(Until([&] { return Text("experienceTxt") == "305/325"; }));

        Click("NextButton");
        ASSERT_TRUE(Until([&] { return dlg.GetLevel() == 4; }));
        // There are two wings, so after one step the second is the last. The button may be gone or
        // disabled; only one that exists and is enabled fails the check.
        EXPECT_FALSE(m_ui.FindControl("NextButton") != nullptr &&
                     !m_ui.FindControl("NextButton")->IsDisabled());
        Click("upButton");
        ASSERT_TRUE(Until([&] { return dlg.GetLevel() == 5; }));
        EXPECT_EQ(m_players.GetLocalPlayer()->worn[WORN_WINGS], 7267);
        EXPECT_EQ(dlg.GetLevelUpEffect().GetEffectNumber(), CChinbangDlg::LEVEL_UP_EFFECT);
        ASSERT_TRUE(UntilBox("是任务刷新中，请稍候再试（0点任务刷新的时候会出现)"));
        Click("xButton");
        EXPECT_TRUE(dlg.IsClosed());
    });
}

TEST_F(TaskChainsScript, ThePiecesFromHubCodeSeven) {
    RunScript("pieces.lua", [this] {
        m_request.action          = 7;  // the hub's puzzle entry
        const CarnivalDialog next = NextCarnivalDialog(CarnivalDialog::Carnie, m_request);
        ASSERT_EQ(next, CarnivalDialog::Pieces);
        // The action is used up by the choice, so the same hub code cannot open the puzzle dialog
        // a second time.
        EXPECT_EQ(m_request.action, CARNIVAL_CODE_NONE);
        m_dlg     = MakeCarnivalDialog(next);
        auto& dlg = dynamic_cast<CPiecesDlg&>(*m_dlg);
        // The probe goes in before Run, so the catalogue is worked out from the sample's seven and
        // four pieces.
        dlg.SetProbe(SampleProbe());
        dlg.Run();
        // Completeness and price are awaited one after the other, as nothing here says that one
        // reply brings both.
        ASSERT_TRUE(Until([&] { return dlg.GetCatalogue()[1].complete; }));
        ASSERT_TRUE(Until([&] { return dlg.GetCatalogue()[1].price == 101; }));
        EXPECT_EQ(Text("NumAccept"), "4");
        // Task 11 is finished: it can be handed in once the opening effect has run.
        ASSERT_TRUE(
            Until([&] { return dlg.IsOpened() && !m_ui.FindControl("Submit")->IsDisabled(); }));

        Click("Submit");
        // rfind with position 0 tests for a prefix, "congratulations, you have won"; the prize
        // that follows is left open.
        ASSERT_TRUE(Until([&] { return BoxText().rfind("恭喜您获得", 0) == 0; }));
        // An empty set of awaited ids means no reply is outstanding. Going on earlier would let a
        // late reply mix with the next request.
        ASSERT_TRUE(Until([&] { return dlg.GetAwaitedIds().empty(); }));

        WithPassword([&] {
            Click("Change");
            EXPECT_EQ(BoxText(), "更换任务花费60M币，是否更换");
            Answer(NOTICE_YES);
        });
        ASSERT_TRUE(Until([&] { return dlg.GetAwaitedIds().empty(); }));
        Click("Accept");  // the fifth task is free
        ASSERT_TRUE(Until([&] { return Text("NumAccept") == "5"; }));
        Click("Abandon");
        EXPECT_EQ(BoxText(), "确定放弃任务");
        Answer(NOTICE_YES);
        ASSERT_TRUE(Until([&] { return dlg.GetAwaitedIds().empty() && Shown("Accept"); }));
        // Abandoning gives no free task back: the fifth stays counted, so the next one is the
        // sixth and costs 10 M coins.
        WithPassword([&] {
            Click("Accept");
            EXPECT_EQ(BoxText(),
                      "今日免费任务已全部完成，要接受第6个任务，需要花费10M币，但获得碎片的机率有"
                      "所提高，是否接受任务");
            Answer(NOTICE_YES);
        });
        ASSERT_TRUE(Until([&] { return Text("NumAccept") == "6"; }));

        Click("Piece0");
        EXPECT_EQ(Text("PieceCount"), "5");
        Click("TransformMaterial");
        Answer(NOTICE_YES);
        ASSERT_TRUE(UntilBox("恭喜你获得了小麦炼金元素1个"));
        ASSERT_TRUE(Until([&] { return dlg.GetAwaitedIds().empty(); }));

        Click("TransformPiece");
        Click("TransformPre");
        Click("TransformNext");
        // One step back and one forward cancel out, which leaves the target at 0.
        EXPECT_EQ(dlg.GetTarget(), 0);
        WithPassword([&] { Click("Transform"); });
        ASSERT_TRUE(Until([&] { return dlg.GetCounts().count(200003) != 0; }));
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 9) << "the award form";
        EXPECT_FALSE(Shown("WinTransformPiece"));

        m_ui.CloseMessageBox();
        Click("Exchange");
        ASSERT_TRUE(UntilBox("兑换成功，请去邮箱查收"));
        ASSERT_TRUE(Until([&] { return dlg.GetAwaitedIds().empty(); }));

        Click("RankButton");
        auto* const titles =
            dynamic_cast<Ctl2D::CCtlComboButton*>(m_ui.FindControl("RankListBody"));
        ASSERT_NE(titles, nullptr);
        // The list entry is picked by raising the event directly, with index 0 for the first
        // title; choosing it also closes the rank list.
        titles->m_onMemberClick.Invoke(titles, 0);
        ASSERT_TRUE(Until([&] { return dlg.GetAwaitedIds().empty(); }));
        EXPECT_FALSE(Shown("WinRankList"));
        m_dlg.reset();
    });
}

// The sandbox a person plays against: a rainbow at colour 2 waiting out a 1-minute cooldown, one
// wings at level 2 with three open tasks, and the pieces that complete puzzle 2.
TEST_F(TaskChainsScript, TheSandboxServesTheThreeChains) {
    CTestServer  server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    INetHandler& client = *m_instance.GetNetHandler();
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    {
        // The connection is made with the data directory pointing to a temporary one. At the end
        // of the block the variable is restored first and the directory removed after it, in
        // reverse order of declaration.
        const CTempDir   dataHome;
        const CScopedEnv dataEnv("XDG_DATA_HOME", dataHome.Path().string());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
    }
    const RainbowState& rainbow = m_players.m_rainbow;
    GameSend(CMsg(MSG_RAINBOW_REQUEST), 0);
    ASSERT_TRUE(Until([&] { return m_dlg != nullptr && m_dlg->IsCreated(); }))
        << server.GetOutput();
    EXPECT_EQ(rainbow.colour, 2);
    EXPECT_EQ(rainbow.accepted, 0);
    EXPECT_EQ(rainbow.cooldownMinutes, 1);
    Click("RainbowDlg_Free_Transform_chk");
    Click("RainbowDlg_Transform");
    Answer(NOTICE_YES);
    // The sandbox keeps the cooldown even for the free change: the box says the time is not over
    // yet.
    ASSERT_TRUE(UntilBox("冷却时间未到")) << server.GetOutput();

    m_dlg.reset();  // one dialog on the layer at a time
    m_dlg       = std::make_unique<CChinbangDlg>();
    auto& wings = static_cast<CChinbangDlg&>(*m_dlg);
    wings.Run();
    ASSERT_TRUE(Until([&] { return wings.GetLevel() == 2 && !Text("AssignmentT4").empty(); }));
    Click("immediacyButton");
    EXPECT_EQ(BoxText(), "一共需要1800M币,是否全部完成(额外任务除外)");
    Answer(NOTICE_OK);
    ASSERT_TRUE(UntilBox("成功"));

    m_dlg.reset();
    m_dlg        = std::make_unique<CPiecesDlg>();
    auto& pieces = static_cast<CPiecesDlg&>(*m_dlg);
    pieces.SetProbe(SampleProbe());
    pieces.Run();
    ASSERT_TRUE(Until([&] { return pieces.GetCatalogue()[2].complete; }));
    ASSERT_TRUE(Until([&] { return pieces.IsOpened() && pieces.GetAwaitedIds().empty(); }));
    Click("Puzzle1");
    // The buttons count from 0 and the puzzles from 1, so Puzzle1 selects puzzle 2, whose pieces
    // are complete and can be exchanged.
    EXPECT_EQ(pieces.GetCurrent(), 2);
    EXPECT_FALSE(m_ui.FindControl("Exchange")->IsDisabled());
    m_dlg.reset();
    client.Close();
    server.Stop();
    // Waiting for the server to end makes its output complete before it is searched for failures.
    server.Wait();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

}  // namespace task_chains_test
}  // namespace
