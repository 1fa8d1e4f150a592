// The activity hub and the event inquiry against the test server's scripts over the real
// connection: every reply each dialog reads and every answer code, with the scripts checking
// each request field by field.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/LayerControls.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"
#include "room/RoomDialogsFixture.h"

namespace {

// Runs a real dialog against a server script: messages from the connection reach m_dialog through
// one handler, and Until drives the exchange until the test's condition holds. A test puts its
// dialog into m_dialog before running it, because a message that arrives while the pointer is null
// is neither counted nor delivered.
class HubScript : public CRoomDialogsFixture {
protected:
    HubScript() : m_env("XDG_DATA_HOME", (m_dir.Path() / "data").string()) {
        for (const char* layout : {"ActiveDegree/ActiveDegree.xml",
                                   "EventInquires/EventInquires.xml", "logindlg/NoticeDlg.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
        m_instance.SetNetHandler(CreateWirelink());
        // The handler looks m_dialog up on each message instead of capturing a dialog, so it can
        // be registered here, before a test has created one.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_dialog != nullptr) {
                ++m_received;
                m_dialog->OnMsg(&msg);
            }
        });
        SetGameLinks(ConnectionLinks());
        SetText(m_players.GetLocalPlayer()->nickname, Gbk("舞者").c_str());
        m_room.m_channelKind    = 8;
        m_room.m_enteredChannel = 1;
    }
    // The connection closes first, so no message is routed while the dialog goes away. The dialog
    // is then destroyed while the base fixture's UI still exists.
    ~HubScript() override {
        m_instance.GetNetHandler()->Close();
        m_dialog.reset();
    }

    // Time moves on only while a test waits: each check of the condition adds 100 to m_now and
    // updates the dialog before done is asked. Starting from 100000, the third check sees 100300.
    bool Until(const std::function<bool()>& done) {
        return PumpClientUntil(*m_instance.GetNetHandler(), [&] {
            m_now += 100;
            if (m_dialog != nullptr) {
                m_dialog->Update();
            }
            return done();
        });
    }
    // An absent box reads as an empty string, so a wait can compare the text before the first box
    // has appeared.
    std::string Box() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : std::string();
    }
    std::string Label(const char* name) const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    static CTestServer Server(const char* script) {
        return CTestServer(
            TestServerScript::File(TestSourcePath("tools/testserver/scripts") / script));
    }

    CScopedEnv                   m_env;
    CInstanceMgr                 m_instance;
    std::unique_ptr<CDialogBase> m_dialog;
    uint32_t                     m_now      = 100000;
    int32_t                      m_received = 0;
};

TEST_F(HubScript, TheHubsSummaryMaterialsAndOffer) {
    CTestServer server = Server("hub.lua");
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        auto* const hub = new CActiveDegreeDlg();
        // m_dialog owns the hub from here, and the raw pointer stays valid for the whole session
        // because the reset comes in the destructor.
        m_dialog.reset(hub);
        hub->SetClock([this] { return m_now; });
        hub->Run();
        ASSERT_TRUE(Until([&] { return hub->HasOffer() && Label("Piece") == "11"; }));
        // The index counts from zero and the label from one, so index 22 is shown as level 23.
        EXPECT_EQ(hub->GetLevelIndex(), 22);
        EXPECT_EQ(Label("Level"), "23");
        EXPECT_EQ(Label("MsgBoxInfo1"), "您有2位好友在线");
        EXPECT_EQ(Label("MsgBoxInfo6"), "您的4个每日任务未完成");
        EXPECT_GE(hub->GetSynthesisCount(), 1);
        EXPECT_EQ(Label("Rob"), "") << "the sample catalogue is not loaded: nothing is shown";
        // The refusals leave no visible change to wait for, so the wait is on the number of
        // messages delivered to the hub.
        ASSERT_TRUE(Until([&] { return m_received >= 7; })) << "the two refusals too";
        hub->OnPkStar();
        EXPECT_TRUE(hub->HasOffer()) << "the refused offer changed nothing";
        EXPECT_EQ(hub->GetOfferPhase(), 7);
        EXPECT_EQ(Label("Piece"), "11");
    });
}

TEST_F(HubScript, TheEventInquirysContestsSignUpRankingBetsAndGifts) {
    CTestServer server = Server("event_inquiry.lua");
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        auto* const dialog = new CEventInquiresDlg();
        m_dialog.reset(dialog);
        dialog->SetClock([this] { return m_now; });
        dialog->Run();
        // The checks below read the first and last contest, so they wait until the list has its
        // full nine entries.
        ASSERT_TRUE(Until([&] { return dialog->GetContests().size() == 9; }));
        EXPECT_EQ(dialog->GetContests().back().id, 201) << "the first received is filed last";
        EXPECT_EQ(dialog->GetSignUpTime(), 600);

        dialog->OnSign();
        EXPECT_TRUE(layerctl::IsVisible("SignDlg"));
        dialog->OnSignUp();
        ASSERT_TRUE(Until([&] { return Box() == "鲜花非100 的倍数"; }));  // the last shown

        dialog->OnBuy(0);
        // The wait is on the third bet's picture; the other two pictures and the labels are then
        // checked without waiting again.
        ASSERT_TRUE(Until([&] { return dialog->GetBetPicture(2) == "BetPlaying.an"; }));
        EXPECT_EQ(dialog->GetBetPicture(0), "BetWin.an");
        EXPECT_EQ(dialog->GetBetPicture(1), "BetLose.an");
        EXPECT_EQ(Label("BetPlayerRed"), "红9");
        EXPECT_EQ(Label("CurAllPrize"), "990");

        dialog->OnBetListPick(0);
        auto* const cost = m_ui.FindControlAs<Ctl2D::CCtlEdit>("BetPlayerCost");
        // The assertion leaves the session's lambda when the edit is missing, before the pointer
        // is used to type the stake.
        ASSERT_NE(cost, nullptr);
        cost->GetTextEngine()->SetText("200");
        dialog->OnOk();
        ASSERT_TRUE(Until([&] { return Box() == "参赛选手不能献花"; }));
    });
}

}  // namespace
