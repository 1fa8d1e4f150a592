// The research room on its sample layout, with the company's technology progress in the store
// and the countdowns on a hand clock: what each group's row offers, the booking of a research
// against the time its reply took, its cancel, speed-up and end, and the room's upgrade.

#include "dialog/agency/ResearchRoomDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTip.h"
#include "AgencyScriptLink.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/agency/AgencyDialogs.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace {

TEST(ResearchNumbers, RequirementsRowsAndTheStartReply) {
    // The level is padded to two columns: 5 gets a blank before it, 12 fills the field, so the
    // texts line up in the list.
    EXPECT_EQ(GbkToUtf8(research::RequirementText(5)), "需要 5级研发室");
    EXPECT_EQ(GbkToUtf8(research::RequirementText(12)), "需要12级研发室");
    // One row makes 0 the only index with an entry; 1 equals the size and -1 lies below the table,
    // and both ends must give null rather than a read outside it.
    const std::vector<CTechnologyRow> table = {{"a1", 1, 10, 60}};
    EXPECT_NE(research::TechnologyAt(table, 0), nullptr);
    EXPECT_EQ(research::TechnologyAt(table, 1), nullptr);
    EXPECT_EQ(research::TechnologyAt(table, -1), nullptr);

    CMsg                cut = IntsMsg(MSG_AGENCY_RESEARCH_STARTED, {0, 3});  // ok, the group
    CResearchStartReply reply;
    // The 9 is a marker no message carries, so finding it again after the failed read proves the
    // reader fills the reply only once the whole message has been read.
    reply.group = 9;
    EXPECT_FALSE(ReadResearchStarted(cut, reply)) << "a success without the M coins is short";
    EXPECT_EQ(reply.group, 9) << "nothing of a short reply is kept";
    // A refusal ends after its result, so the same reader that finds two integers too short for a
    // success must accept one here.
    CMsg refused = IntsMsg(MSG_AGENCY_RESEARCH_STARTED, {2});
    EXPECT_TRUE(ReadResearchStarted(refused, reply));
    EXPECT_EQ(reply.result, 2);
}

// Tests drive the dialog from both ends: Click and ChooseRow raise control events, Deliver hands
// it a server message, and m_sent records what it asked for. Time moves only when a test adds to
// m_now, which makes the countdowns exact. The company, the players and the timers are read back
// directly, since the dialog works on these shared stores rather than on copies held by the test.
class ResearchRoomDlgTest : public CNoticeFixture {
protected:
    // The clock lambda reads m_now at the moment it is called, so adding to the field moves the
    // countdowns already running.
    ResearchRoomDlgTest() : m_timers([this] { return m_now; }) {
        for (const char* set :
             {"VevivStarDialog/SpeedUpDlg", "VevivStarDialog/ResearchRoomDlg", "tips"}) {
            PrepareSet(set);
        }
        PrepareLayout("VevivStarDialog/SpeedUpDlg/SpeedUpDlg.xml");
        PrepareLayout("VevivStarDialog/ResearchRoomDlg/ResearchRoomDlg.xml");
        PrepareLayout("Tips/sample.xml");
        m_pics.LoadPics("VevivStarDialog\\SpeedUpDlg\\");
        m_pics.LoadPics("VevivStarDialog\\ResearchRoomDlg\\");
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        m_players.AddPlayer(local, true, true);
        // The password session belongs to a single instance that outlives the test. It is reset
        // here and again in the destructor, so a password entered in one test cannot spare the
        // next one its prompt.
        CSecurityPassword::GetInstance().ResetSession();
        m_timers.OpenGroup(CResearchRoomDlg::UPGRADES);
        m_timers.OpenGroup(CResearchRoomDlg::RESEARCH);
        // These numbers decide the upgrade cases. Room level 3 uses the table row at index 3,
        // which asks for company level 3, 400 star coins and 90 s: level 4 is enough, and 10000
        // coins become 9600. Once the room is at 4, the row at index 4 asks for company level 9,
        // which this company lacks.
        auto company           = std::make_unique<CStarCompanyInfo>();
        company->level         = 4;
        company->researchLevel = 3;
        company->starCoins     = 10000;
        m_company.SetCurrentCompany(std::move(company));
        // Technology t of the table: "T<t>级", needing room level t, costing 10 t, 120 s.
        std::vector<CTechnologyRow> technologies;
        for (int32_t t = 0; t < 14; ++t) {
            technologies.push_back({"T" + std::to_string(t) + Gbk("级"), t, 10 * t, 120});
        }
        // Technology 2 gets a need far above the room's level 3, and one of two digits, so row 2
        // covers both the refused research and the unpadded requirement text.
        technologies[2].roomLevel = 12;
        // Group 1 complete at technology 1; group 9 names a technology past the table.
        for (int32_t g = 0; g < 10; ++g) {
            const bool        complete = g == 1;
            const std::string letter(1, static_cast<char>('a' + g));  // no number: no bonus
            // The empty next effect is what marks a group as complete. Group 9 stores 40 against a
            // table of 14 technologies, so looking it up must fail without harm.
            m_company.AddTechProgress("now" + letter, g == 9 ? 40 : g,
                                      complete ? "" : "next" + letter);
        }
        // The room's upgrade to level 4 needs company level 3 and takes 90 s.
        m_dialog.SetTables({{1, 100, 90}, {2, 200, 90}, {3, 300, 90}, {3, 400, 90}, {9, 500, 90}},
                           std::move(technologies));
    }
    ~ResearchRoomDlgTest() override { CSecurityPassword::GetInstance().ResetSession(); }

    // Call this first in a test that uses m_dialog: it creates the controls the helpers look up by
    // name. The six frames let the opening run its course, and m_sent is emptied last, so index 0
    // is the first message the test itself causes.
    void Open() {
        m_dialog.Run();
        for (int i = 0; i < 6; ++i) {
            Frame(50);
        }
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_dialog.IsCreated());
        m_sent.clear();
    }
    static Ctl2D::CCtlReportList* List() {
        return dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl("TechnologyList"));
    }
    // The event is raised directly, without asking whether the button is shown or enabled. A click
    // on a disabled button therefore still reaches the handler, which lets the tests check the
    // handler's own conditions.
    static void Click(const char* name) {
        FindUIControl(name)->m_onCommand.Invoke(0, FindUIControl(name), 0);
    }
    // The selection is set before the click event is raised, so a handler that asks the list for
    // its chosen row finds the new one.
    static void ChooseRow(int32_t row) {
        List()->SelectItem(row);
        List()->m_onRowClick.Invoke(List(), row);
    }
    // The list holds GBK text and the expected strings are UTF-8, hence the conversion here and in
    // the other text helpers.
    static std::string Cell(int32_t row, int32_t column) {
        std::string text;
        List()->GetCellText(row, column, &text);
        return GbkToUtf8(text);
    }
    static uint32_t    CellColour(int32_t row) { return List()->GetRowData(row)->cells[1].colour; }
    static std::string Text(const char* name) {
        const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(FindUIControl(name));
        // The marker keeps a missing label apart from one whose text is empty, which is a state
        // the tests expect of TechnologyName.
        return label != nullptr ? GbkToUtf8(label->GetText()) : std::string("(none)");
    }
    static bool Shown(const char* name) { return FindUIControl(name)->IsShownFlag(); }
    static bool Enabled(const char* name) { return !FindUIControl(name)->IsDisabled(); }
    std::string BoxText() const {
        CNoticeDlg* const box = m_ui.GetMessageBox();
        return box != nullptr ? GbkToUtf8(box->GetText()) : std::string();
    }
    // The box is closed after the answer, so a later BoxText or null check speaks of a new box and
    // not of this one.
    void AnswerYes() {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(NOTICE_YES);
        m_ui.CloseMessageBox();
    }
    void Deliver(uint16_t id, std::initializer_list<int32_t> ints) {
        CMsg msg = IntsMsg(id, ints);
        m_dialog.OnMsg(&msg);
    }
    // Works on a copy, because reading moves the message's position. Clear must come first: it
    // sets the copy back to the start of its body and does not empty it, as the integers read
    // afterwards show. Fewer than four bytes at the end are ignored, and a missing message makes
    // at() throw.
    std::vector<int32_t> SentInts(size_t i) const {
        CMsg sent = m_sent.at(i);
        sent.Clear();
        std::vector<int32_t> ints;
        uint32_t             v = 0;
        while (sent.GetRemaining() >= 4) {
            MsgReadDword(sent, v);
            ints.push_back(static_cast<int32_t>(v));
        }
        return ints;
    }
    // Starts a research of group 0 whose reply comes `waitMs` after the request.
    void StartResearch(uint32_t waitMs) {
        // Row 0 stands at technology 0, whose price is 10 * 0, hence the 0 in the question.
        ChooseRow(0);
        Click("ResearchAndDevelopment");
        EXPECT_EQ(BoxText(), "需要花费0M币进行研发，是否研发？");
        AnswerYes();
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sent[0].GetID(), MSG_AGENCY_RESEARCH);
        // Groups count from 1 on the wire, so row 0 is sent as 1.
        EXPECT_EQ(SentInts(0), (std::vector<int32_t>{1, 0}));
        // The clock moves between the request and its reply, which is the span the booking takes
        // into account.
        m_now += waitMs;
        // Result 0 is success, 1 is the group counted from 1, and 77 becomes the player's M coins.
        Deliver(MSG_AGENCY_RESEARCH_STARTED, {0, 1, 77});
        m_sent.clear();
    }

    // Milliseconds, while the countdowns are in seconds: adding 20000 takes 20 off a timer. It
    // stands before m_timers so that it has its value by the time the clock can be asked.
    uint32_t          m_now = 100000;
    CCountdownMgr     m_timers;
    CPlayerInfoMgr    m_players;
    CVevivStarCompany m_company;
    // Declared last and so destroyed first, while the company, the players and the timers are
    // still there.
    CResearchRoomDlg  m_dialog;
};

TEST_F(ResearchRoomDlgTest, EachRowShowsItsGroupsStateAndWhatItNeeds) {
    Open();
    ASSERT_EQ(List()->GetItemCount(), 10);
    EXPECT_EQ(Cell(0, 1), "T0级");
    EXPECT_EQ(CellColour(0), research::COLOUR_OPEN);
    EXPECT_EQ(Cell(1, 1), "T1级（完成）");
    EXPECT_EQ(CellColour(1), research::COLOUR_GREY);
    EXPECT_EQ(Cell(2, 2), "需要12级研发室");
    EXPECT_EQ(Cell(5, 2), "需要 5级研发室");
    // Both groups have a technology and a next effect just as row 5 has, so the mark does not come
    // from the progress data: the dialog holds these rows back by their position.
    for (const int32_t row : {6, 8}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(row, 1), "T" + std::to_string(row) + "级（敬请期待）");
        EXPECT_EQ(CellColour(row), research::COLOUR_GREY);
        EXPECT_FALSE(List()->GetRowData(row)->enabled);
    }
    EXPECT_EQ(Cell(9, 1), "") << "a technology past the table shows nothing";
    EXPECT_FALSE(List()->GetRowData(9)->enabled);

    // Row 0 is chosen at the start: its next effect, cost and time, and research allowed.
    EXPECT_EQ(Text("Description"), "nexta");
    EXPECT_EQ(Text("Time"), FormatCountdown(120));
    EXPECT_TRUE(Shown("ResearchAndDevelopment"));
    EXPECT_TRUE(Enabled("ResearchAndDevelopment"));
    EXPECT_FALSE(Enabled("SpeedUp"));

    ChooseRow(1);  // complete: its current effect, nothing offered
    EXPECT_EQ(Text("Description"), "nowb");
    EXPECT_FALSE(Shown("ResearchAndDevelopment"));
    EXPECT_FALSE(Shown("RDTip"));

    ChooseRow(2);  // needs a room of 12
    // Technology 2 costs 10 * 2 = 20.
    EXPECT_EQ(Text("Money"), "＄20（M币）");
    EXPECT_FALSE(Enabled("ResearchAndDevelopment"));
    // The tip takes over where the button is disabled, and its text names the level 12 that the
    // room at 3 has not reached.
    EXPECT_TRUE(Enabled("RDTip"));
    EXPECT_EQ(GbkToUtf8(FindUIControl("RDTip")->GetTipWindow()->GetText()),
              "需要研发室到达Lv12，才可升级！");

    ChooseRow(9);
    Click("ResearchAndDevelopment");
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "a row past the table asks nothing";
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(ResearchRoomDlgTest, AResearchIsBookedAgainstTheTimeItsReplyTook) {
    struct Case {
        uint32_t waitMs;
        uint32_t booked;
    };
    // A reply after 1 s leaves the full 120, one after 10 s takes 5 off, and one after 600 s,
    // longer than the research itself, must stop at 0 because the seconds are unsigned and would
    // wrap.
    const Case cases[] = {{1000, 120}, {10000, 115}, {600000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitMs);
        // The case before left a research marked as running and its countdown booked. Both must
        // go, or the new dialog would offer no research.
        m_company.CurrentCompany()->research = 0;
        m_timers.RemoveDefaultTimer(CResearchRoomDlg::RESEARCH);
        // A fresh dialog for each case replaces m_dialog, which this test never opens, so the
        // lookups by name find the controls of this one.
        CResearchRoomDlg            dialog;
        // Ten equal rows with price 0 and room level 1, which the room at 3 meets, leave the wait
        // as the only thing that differs between the cases.
        std::vector<CTechnologyRow> technologies(10, {Gbk("T1级"), 1, 0, 120});
        dialog.SetTables({{1, 100, 90}}, std::move(technologies));
        dialog.Run();
        for (int i = 0; i < 6; ++i) {
            Frame(50);
        }
        m_sent.clear();
        ChooseRow(0);
        Click("ResearchAndDevelopment");
        AnswerYes();
        ASSERT_EQ(m_sent.size(), 1u);
        m_now += c.waitMs;
        CMsg reply = IntsMsg(MSG_AGENCY_RESEARCH_STARTED, {0, 1, 77});
        dialog.OnMsg(&reply);
        EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CResearchRoomDlg::RESEARCH), c.booked);
        EXPECT_EQ(m_company.CurrentCompany()->research, 1);
        EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 77);
    }
}

TEST_F(ResearchRoomDlgTest, WhileOneRunsNoRowOffersResearchUntilItIsCancelled) {
    Open();
    StartResearch(1000);
    EXPECT_EQ(Cell(0, 1), "T0级（研发中）");
    EXPECT_EQ(CellColour(0), research::COLOUR_GREY);
    // The running research is named without the state that its row adds.
    EXPECT_EQ(Text("TechnologyName"), "T0级");
    {
        const auto* const icon = dynamic_cast<const Ctl2D::CCtlStatic*>(FindUIControl("Icon"));
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(icon->GetBackground(), nullptr);
        EXPECT_FALSE(icon->GetBackground()->GetFrames().empty()) << "the group's badge";
        EXPECT_TRUE(icon->IsShownFlag());
    }
    EXPECT_TRUE(Enabled("SpeedUp"));
    EXPECT_TRUE(Enabled("Cancel"));
    // Row 0 is the one running, row 3 would be allowed by the room's level and row 5 would not: a
    // running research hides the button for all three.
    for (const int32_t row : {0, 3, 5}) {
        SCOPED_TRACE(row);
        ChooseRow(row);
        EXPECT_FALSE(Shown("ResearchAndDevelopment"));
    }
    m_now += 20000;
    m_dialog.Update();
    // The reply took 1 s, so 120 s were booked; 20 s later 100 remain. The label follows on
    // Update.
    EXPECT_EQ(Text("RemainingTime"), FormatCountdown(100));

    // The speed-up asks for the chosen row + 1 through the guard.
    Click("SpeedUp");
    EXPECT_TRUE(Shown("SP"));
    Click("SP:SpeedUp");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_AGENCY_RESEARCH_SPEEDUP);
    EXPECT_EQ(SentInts(0), std::vector<int32_t>{1});
    Deliver(MSG_AGENCY_RESEARCH_SPEEDUP_RESULT, {0, 50, 60});
    // The reply ends the wait that the request began.
    EXPECT_TRUE(m_dialog.GetAwaitedIds().empty());
    m_sent.clear();

    ChooseRow(0);
    Click("Cancel");
    EXPECT_EQ(BoxText(), "是否取消该物品的研发？");
    AnswerYes();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_AGENCY_RESEARCH_CANCEL);
    Deliver(MSG_AGENCY_RESEARCH_CANCELLED, {1});  // refused: nothing changes
    EXPECT_EQ(m_company.CurrentCompany()->research, 1);
    // Success undoes the whole booking: the company's mark, the countdown, the row's state and the
    // name shown, and the button comes back.
    Deliver(MSG_AGENCY_RESEARCH_CANCELLED, {0});
    EXPECT_EQ(m_company.CurrentCompany()->research, 0);
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CResearchRoomDlg::RESEARCH), 0u);
    EXPECT_EQ(Cell(0, 1), "T0级");
    EXPECT_EQ(CellColour(0), research::COLOUR_OPEN);
    EXPECT_TRUE(Shown("ResearchAndDevelopment"));
    EXPECT_FALSE(Enabled("Cancel"));
    EXPECT_EQ(Text("TechnologyName"), "");
}

TEST_F(ResearchRoomDlgTest, ARunOutResearchIsNeitherHurriedNorCancelledAndItsEndShowsTheGroup) {
    Open();
    StartResearch(1000);
    // One second more than the 120 booked. Update is not called, so the handlers have to look at
    // the countdown itself and cannot rely on the buttons having been refreshed.
    m_now += 121000;
    Click("SpeedUp");
    Click("SP:SpeedUp");
    Click("Cancel");
    // Cancel still asks, as AnswerYes needs a box; the expired countdown is what keeps the yes
    // from sending.
    AnswerYes();
    EXPECT_TRUE(m_sent.empty());

    // The state has moved the group on to its last technology and ended the research.
    m_company.SetTechProgress(0, "nowa+", 1, "");
    // The company is changed before the notice goes out, because the dialog redraws the row from
    // the company's data when the notice arrives.
    m_company.CurrentCompany()->research = 0;
    Deliver(AGENCY_NOTICE_RESEARCH, {0});
    EXPECT_EQ(Cell(0, 1), "T1级（完成）");
    EXPECT_EQ(CellColour(0), research::COLOUR_GREY);
    EXPECT_EQ(Text("Description"), "nowa+");
    EXPECT_FALSE(Enabled("SpeedUp"));
}

TEST_F(ResearchRoomDlgTest, RefusalsAndAGroupOutsideTheTableChangeNothing) {
    Open();
    Deliver(MSG_AGENCY_RESEARCH_STARTED, {2});
    EXPECT_EQ(BoxText(), "M币不足！");
    m_ui.CloseMessageBox();
    // Counted from 1 on the wire, 0 becomes index -1 and 11 becomes index 10, just past the ten
    // groups. Each reply reports success, so it is the group alone that stops the booking.
    for (const int32_t group : {0, 11, 10}) {  // 10: group 9 names a technology past the table
        SCOPED_TRACE(group);
        Deliver(MSG_AGENCY_RESEARCH_STARTED, {0, group, 5});
        EXPECT_EQ(m_company.CurrentCompany()->research, 0);
        EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CResearchRoomDlg::RESEARCH), 0u);
    }
}

TEST_F(ResearchRoomDlgTest, TheRoomUpgradesOnItsCountdownAndItsSpeedUpFinishesIt) {
    Open();
    EXPECT_TRUE(Enabled("Upgrade"));
    Click("Upgrade");
    EXPECT_EQ(BoxText(), "需要花费400星币升级研发室，是否升级？");
    AnswerYes();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_AGENCY_UPGRADE);
    // The same 2 leads the body of the room's speed-up request below.
    EXPECT_EQ(SentInts(0), std::vector<int32_t>{2});
    m_sent.clear();
    Deliver(MSG_AGENCY_UPGRADE_RESULT, {0, 400});
    // 10000 less the 400 of the reply.
    EXPECT_EQ(m_company.CurrentCompany()->starCoins, 9600);
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CResearchRoomDlg::UPGRADES), 90u);
    EXPECT_FALSE(Shown("Upgrade"));
    EXPECT_TRUE(Shown("UpgradeTimer"));

    Click("UpgradeSpeedUp");
    Click("SP:SpeedUp");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_AGENCY_UPGRADE_SPEEDUP);
    EXPECT_EQ(SentInts(0), (std::vector<int32_t>{2, 1}));
    // The reply carries the M coins left and then the seconds left, and the countdown is set to
    // the second number.
    Deliver(MSG_AGENCY_UPGRADE_SPEEDUP_RESULT, {0, 40, 30});
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CResearchRoomDlg::UPGRADES), 30u);
    // Zero seconds left completes the upgrade at once, without waiting for the clock: the level
    // rises to 4 and the button replaces the timer.
    Deliver(MSG_AGENCY_UPGRADE_SPEEDUP_RESULT, {0, 30, 0});
    EXPECT_EQ(m_company.CurrentCompany()->researchLevel, 4);
    EXPECT_EQ(Text("Level"), "4");
    EXPECT_TRUE(Shown("Upgrade"));
    // The company is at level 4, so the button is shown but disabled and its tip names the 9.
    EXPECT_FALSE(Enabled("Upgrade")) << "level 5 needs company level 9";
    EXPECT_EQ(GbkToUtf8(FindUIControl("UpgradeTip")->GetTipWindow()->GetText()),
              "当经济公司达到Lv9时方可升级！");
    EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 30);
}

TEST_F(ResearchRoomDlgTest, WithoutACompanyTheButtonsDoNothing) {
    Open();
    // The company goes after the dialog has opened, so the handlers themselves meet the null.
    m_company.SetCurrentCompany(nullptr);
    for (const char* button : {"ResearchAndDevelopment", "Upgrade", "Cancel"}) {
        SCOPED_TRACE(button);
        Click(button);
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    }
    EXPECT_TRUE(m_sent.empty());
}

}  // namespace

// --- against the test server's script ------------------------------------------------------------

namespace {

// Runs the same dialog and stores against a server script instead of handmade replies. Requests
// travel through m_link, so a test has to pump until the state it waits for is reached.
class ResearchRoomScript : public ResearchRoomDlgTest {
protected:
    ResearchRoomScript() {
        // Group 0's next technology is of level 1.
        m_company.SetTechProgress(0, "nowa", 1, "nexta");
    }
    bool Pump(const std::function<bool()>& done) { return m_link.Pump(done); }
    // Types the password into the dialog the guard opened, and waits for the reply.
    void TypePasswordAndWait() {
        std::string typed = "secret";
        CSecurityPassword::GetInstance().OnDialogOk(typed);
        // An empty wait list says that a reply came, not that it was a success; the tests check
        // the outcome on the stores.
        ASSERT_TRUE(Pump([this] { return m_dialog.GetAwaitedIds().empty(); }));
    }

    // Refers to the base's m_dialog, and as a member of the derived class it is destroyed before
    // it.
    CAgencyScriptLink m_link{m_dialog};
};

TEST_F(ResearchRoomScript, RefusalsThenAResearchHurriedCancelledAndTheRoomUpgraded) {
    CTestServer server(
        TestServerScript::File(TestSourcePath("tools/testserver/scripts") / "agency_work.lua"),
        {.params = {{"part", "research"}}});
    RunScriptSession(server, m_link.Net(), [this] {
        Open();
        // A cancelled password sends nothing and gives the window back.
        Click("ResearchAndDevelopment");
        AnswerYes();
        // The guard asks for the password only after the question has been answered with yes.
        EXPECT_EQ(m_link.passwordDialogs, 1);
        CSecurityPassword::GetInstance().OnDialogCancel();
        EXPECT_TRUE(m_dialog.GetAwaitedIds().empty());
        // While the guard waits the window is held; cancelling must release it, or the second
        // attempt below could not be made by a user.
        EXPECT_TRUE(Enabled("WinResearchRoomDlg"));

        Click("ResearchAndDevelopment");
        AnswerYes();
        TypePasswordAndWait();
        ASSERT_TRUE(Pump([this] { return m_company.CurrentCompany()->research == 1; }));
        EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 300);
        m_ui.CloseMessageBox();

        for (int i = 0; i < 2; ++i) {
            Click("SpeedUp");
            Click("SP:SpeedUp");
            TypePasswordAndWait();
        }
        // Both passes need a box to answer, so the research must still be running after the first
        // reply; the wait after the loop is for its end.
        for (int i = 0; i < 2; ++i) {
            Click("Cancel");
            AnswerYes();
            ASSERT_TRUE(Pump([this] { return m_dialog.GetAwaitedIds().empty(); }));
        }
        ASSERT_TRUE(Pump([this] { return m_company.CurrentCompany()->research == 0; }));

        Click("Upgrade");
        AnswerYes();
        // 10000 less the price of 400 for the step from level 3.
        ASSERT_TRUE(Pump([this] { return m_company.CurrentCompany()->starCoins == 9600; }));
        m_ui.CloseMessageBox();
        for (int i = 0; i < 2; ++i) {
            Click("UpgradeSpeedUp");
            Click("SP:SpeedUp");
            TypePasswordAndWait();
        }
        ASSERT_TRUE(Pump([this] { return m_company.CurrentCompany()->researchLevel == 4; }));
        EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 200);
        // One cancelled prompt, one for the research, two for its speed-ups and two for the room's
        // make 6. Cancelling a research and starting the upgrade ask for no password.
        EXPECT_EQ(m_link.passwordDialogs, 6);
    });
}

}  // namespace
