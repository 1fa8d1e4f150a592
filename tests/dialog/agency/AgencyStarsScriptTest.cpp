// The agency's star dialogs against the test server's script over the real connection: the
// scouts, the record card and the rankings in turn, the M-coin requests going out only after
// the security password. Every request is checked field by field by the script; each step here
// waits for what the reply shows.

#include <gtest/gtest.h>

#include <memory>

#include "AgencyStarsFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/agency/DetectorDlg.h"
#include "dialog/agency/RankDlg.h"
#include "dialog/agency/RecordDlg.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"

namespace {

class AgencyStarsScript : public CAgencyStarsFixture {
protected:
    // The base prepares the scouts' layout; the loop adds the other two dialogs that the same test
    // opens later.
    AgencyStarsScript() : CAgencyStarsFixture("DetectorDlg") {
        for (const char* folder : {"RecordDlg", "RankDlg"}) {
            const std::string set = std::string("VevivStarDialog/") + folder;
            PrepareSet(set);
            PrepareLayout(set + "/" + folder + ".xml");
        }
        m_instance.SetNetHandler(CreateWirelink());
        // The password's result goes to the password and the rest to whichever dialog is open;
        // with none open a reply is dropped.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
                CSecurityPassword::GetInstance().OnVerifyResult(msg);  // as the router would
            } else if (m_dialog != nullptr) {
                msg.Clear();
                m_dialog->OnMsg(&msg);
            }
        });
        SetGameLinks(ConnectionLinks());
        CSecurityPassword& guard = CSecurityPassword::GetInstance();
        guard.m_hasPassword      = 1;
        SecurityPasswordHooks hooks;
        hooks.accountName = [] { return std::string("acct"); };
        // Stands in for the player: as soon as the password is asked for it is typed and
        // confirmed, so a guarded request goes on without a further step in the test.
        hooks.openDialog  = [&guard] {
            std::string typed = "secret";
            guard.OnDialogOk(typed);
        };
        guard.SetHooks(std::move(hooks));
        // Company level 5 meets the level 3 that the test's only table row asks for, so the
        // upgrade is open from the start.
        OwnCompany(5, 0);
        m_timers.OpenGroup(CDetectorDlg::GROUP_UPGRADE);
    }
    ~AgencyStarsScript() override {
        // The connection closes first so that no reply can reach a dialog being destroyed; the
        // hooks go last, since the password singleton lives on.
        m_instance.GetNetHandler()->Close();
        m_dialog.reset();
        CSecurityPassword::GetInstance().SetHooks({});
    }

    template <class Dialog>
    Dialog* OpenDialog() {
        // Destroys the old dialog before the new one is built; the assignment below alone would
        // let the two overlap. The returned pointer is good until the next OpenDialog.
        m_dialog.reset();
        auto        owned = std::make_unique<Dialog>();
        auto* const dlg   = owned.get();
        // Stored before Run, so that replies to what the dialog asks for on opening already find
        // it.
        m_dialog          = std::move(owned);
        dlg->Run();
        Settle();
        return dlg;
    }
    void WaitFor(const std::function<bool()>& done, const char* what) {
        // A wait that runs out is recorded under its name, but the test goes on to the next step.
        EXPECT_TRUE(PumpClientUntil(*m_instance.GetNetHandler(), done)) << what;
    }
    // Waits for the box to say `text`, then closes it.
    void WaitBox(const char* text) {
        WaitFor([&] { return BoxText() == text; }, text);
        m_ui.CloseMessageBox();
    }

    CInstanceMgr                 m_instance;
    std::unique_ptr<CDialogBase> m_dialog;
};

TEST_F(AgencyStarsScript, ScoutsRecordAndRankings) {
    CTestServer server(ScriptFile("agency_stars.lua"));
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        // The scouts.
        CDetectorDlg* const scouts = OpenDialog<CDetectorDlg>();
        scouts->SetRows({{3, 500, 3600, 1800, 0}});
        WaitFor([&] { return Text("StarName_1") == "SB"; }, "the report");
        // The same button is pressed twice: the script first answers that the star limit is
        // reached, then lets the signing through.
        Click("Buy_1");
        WaitBox("明星到达上限");
        Click("Buy_1");
        WaitBox("恭喜你，成功签约艺人：SB");
        Click("Submit");
        AnswerBox(NOTICE_YES);
        WaitBox("M币不足！");
        m_now += 60000;  // the next report falls due
        // Moving the clock does nothing by itself; the tick is what finds the countdown run out
        // and makes the dialog ask for its report.
        m_timers.Tick();
        WaitFor([&] { return Text("StarName_0") == "NA"; }, "the report that fell due");
        Click("Update");
        AnswerBox(NOTICE_YES);
        WaitBox("星币不足！");
        Click("Update");
        AnswerBox(NOTICE_YES);
        // Closes the question by hand, since success brings no box of its own to wait for, only
        // the countdown's controls.
        m_ui.CloseMessageBox();
        WaitFor([&] { return Shown("Limit"); }, "the upgrade");
        Click("SpeedUp");
        // The panel opens on row 0, finishing now, so this press asks for the whole upgrade to
        // end.
        Click("SP:SpeedUp");
        WaitFor([&] { return Shown("Update"); }, "the upgrade done");
        EXPECT_EQ(Local().mMoney, 90);
        EXPECT_EQ(m_company.CurrentCompany()->scoutLevel, 1);

        // The record card.
        m_star.ClearAgencies();
        // Ann's 999 experience is above each of the figures set below, so her upgrade to level 2
        // is not held back by it.
        OwnStars({{1, "Ann", 1, 0, 999}});
        m_star.SetStarLevelExp(1, 0);
        m_star.SetStarLevelExp(2, 100);
        m_star.SetStarLevelExp(3, 200);
        OpenDialog<CRecordDlg>();
        Click("Btn_RecordUpgrade");
        WaitBox("明星Ann, 升级成功,当前等级为:2 级");
        Click("Btn_RecordJieYue");
        AnswerBox(NOTICE_YES);
        // The question has to go before WaitBox, which looks for the reply's text in the current
        // box.
        m_ui.CloseMessageBox();
        WaitBox("明星状态错误");
        Click("Btn_RecordJieYue");
        AnswerBox(NOTICE_YES);
        m_ui.CloseMessageBox();
        WaitBox("明星Ann, 解约成功");
        EXPECT_EQ(m_star.GetStarCount("Me"), 0);

        // The rankings.
        OpenDialog<CRankDlg>();
        // Ten names make a page: page 2 starts at R10, and R24 is the fifth name on page 3.
        WaitFor([&] { return Text("Lab_RankPage") == "1/3"; }, "the level ranking");
        Click("Btn_RankNextPage");
        WaitFor([&] { return Text("Lab_RankList_Name_0") == "R10"; }, "page 2");
        Click("Btn_RankNextPage");
        WaitFor([&] { return Text("Lab_RankList_Name_4") == "R24"; }, "page 3");
        EXPECT_FALSE(Enabled("Btn_RankNextPage"));
        Click("Btn_RankSell");
        // An empty ranking still stands on page 1, of 0 pages.
        WaitFor([&] { return Text("Lab_RankPage") == "1/0"; }, "the empty money ranking");
        Click("Btn_RankLevel");
        WaitFor([&] { return Text("Lab_RankPage") == "1/2"; }, "the level ranking of 20");
        Click("Btn_RankRef");
        WaitFor([&] { return Text("Lab_RankPage") == "1/5"; }, "the level ranking of 50");
        EXPECT_EQ(Text("Lab_RankList_NoName_No"), "57");
        EXPECT_TRUE(Shown("Lab_RankList_NoName_No"));
        // Ends the session from inside its body; the destructor's later Close then meets a
        // connection already closed.
        m_instance.GetNetHandler()->Close();
    });
}

}  // namespace
