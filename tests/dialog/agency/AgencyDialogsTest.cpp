// The agency dialogs' shared pieces on a small host layout (beside the panel's pictures) that
// takes in the sample speed-up panel: the panel's costs and tiers as the countdown runs down, what
// its two buttons hand the dialog, the questions, and the paging of a star list.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/DialogBase.h"
#include "dialog/agency/AgencyDialogs.h"
#include "dialog/agency/SpeedUpPanel.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// The panel's own file comes in under the name "SP", so its controls are found as "SP:CostList",
// "SP:Money" and so on. It stands beside WinOwner, not inside it, which keeps the panel usable
// while WinOwner is disabled. StarList is 104 high with rows of 20, so five whole rows show and
// the paging test counts in fives.
constexpr const char* AGENCY_HOST_LAYOUT = R"(<Screen name="AgencyHost">
  <WinMainEffect name="WinMainEffect" x="100" y="60" w="600" h="480">
    <Window name="WinOwner" x="0" y="0" w="600" h="480">
      <ReportList name="StarList" x="10" y="10" w="400" h="104" height="20"><Columns count="2"><Column width="200"/><Column width="200"/></Columns></ReportList>
      <Button name="Previous" x="10" y="120" w="40" h="20" bgnormal="btn.an"/>
      <Button name="Next" x="60" y="120" w="40" h="20" bgnormal="btn.an"/>
      <Label name="Page" x="110" y="120" w="40" h="20"/>
    </Window>
    <InterfaceWindow name="SP" xmlpath="VevivStarDialog\SpeedUpDlg\SpeedUpDlg.xml" x="150" y="120" w="300" h="236"/>
  </WinMainEffect>
</Screen>)";

class AgencyDialogsTest : public CNoticeFixture {
protected:
    // The pictures and both layouts have to be in place before LoadUILayout takes them in, and the
    // panel is created only once the controls it works on exist.
    AgencyDialogsTest() {
        PrepareSet("VevivStarDialog/SpeedUpDlg");
        PrepareLayout("VevivStarDialog/SpeedUpDlg/SpeedUpDlg.xml");
        Write("VevivStarDialog\\SpeedUpDlg\\AgencyHost.xml", AGENCY_HOST_LAYOUT);
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        // The sum that the panel's money label has to show in the cost test.
        local.mMoney = 4321;
        m_players.AddPlayer(local, true, true);
        EXPECT_TRUE(LoadUILayout("VevivStarDialog\\SpeedUpDlg\\AgencyHost.xml", true));
        m_panel.CreateSpeedUpPanel();
        // Keeps each row the panel hands over, in order, so a test sees both how often the
        // listener was called and with what.
        m_panel.AddSpeedUpListener(
            NewDelegateFn<int32_t>([this](int32_t row) { m_chosen.push_back(row); }));
    }

    // Null when the control is missing or is no report list; the cost test asserts this once
    // before using the list.
    Ctl2D::CCtlReportList* CostList() {
        return dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl("SP:CostList"));
    }
    // A missing label reads as "(none)", so a wrong name fails the comparison instead of crashing
    // the run.
    static std::string Text(const char* name) {
        const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(FindUIControl(name));
        return label != nullptr ? std::string(label->GetText()) : std::string("(none)");
    }
    // Shown, Enabled and Click use the found control directly, so the name has to exist in the
    // layout loaded at that moment.
    static bool Shown(const char* name) { return FindUIControl(name)->IsShownFlag(); }
    static bool Enabled(const char* name) { return !FindUIControl(name)->IsDisabled(); }
    static void Click(const char* name) {
        // Fires the command event itself with no mouse input behind it, so nothing here asks
        // whether the button is enabled.
        FindUIControl(name)->m_onCommand.Invoke(0, FindUIControl(name), 0);
    }

    CPlayerInfoMgr       m_players;
    // The first name is the panel's prefix in the layout, the second the window it disables while
    // it is open.
    CSpeedUpPanel        m_panel{"SP", "WinOwner"};
    std::vector<int32_t> m_chosen;
};

TEST(SpeedUpCost, FollowsTheCurveFromTenTowardsHalfAMillion) {
    struct Case {
        uint32_t seconds;
        int32_t  cost;
    };
    // The cost moves by whole minutes: 540 and 599 seconds are both nine minutes and cost 100,
    // while 600 starts on ten and costs 110. The largest countdown a uint32_t holds stays below
    // half a million, which also shows that nothing overflows on the way.
    const Case cases[] = {{0, 10},    {59, 10},    {540, 100},     {599, 100},
                          {600, 110}, {3540, 600}, {86400, 14007}, {0xFFFFFFFFu, 499651}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(SpeedUpCost(c.seconds), c.cost);
    }
}

TEST_F(AgencyDialogsTest, TheCostListOffersOnlyTiersNoDearerThanFinishingNow) {
    Ctl2D::CCtlReportList* const list = CostList();
    ASSERT_NE(list, nullptr);
    // Row 0 is finishing now, whose cost follows the countdown; rows 1 to 4 are the fixed tiers.
    ASSERT_EQ(list->GetItemCount(), 5);
    EXPECT_EQ(list->GetCurSel(), 0);
    struct Case {
        uint32_t          seconds;
        const char*       cost;
        std::vector<bool> tiers;  // rows 1..4
    };
    // A tier is on when it costs no more than row 0. At 0 seconds finishing costs 10M and all four
    // tiers are dearer; at 86400 it costs 14007M, so even the last tier at 13997M is offered.
    const Case cases[] = {
        {0, "10M币", {false, false, false, false}},
        {600, "110M币", {true, false, false, false}},
        {86400, "14007M币", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        m_panel.UpdateSpeedUpPanel(&c.seconds);
        std::string cost;
        list->GetCellText(0, 1, &cost);
        EXPECT_EQ(cost, Gbk(c.cost));
        EXPECT_TRUE(list->GetRowData(0)->enabled);
        for (int32_t row = 1; row <= 4; ++row) {
            // The tiers vector starts at row 1, hence the index one lower than the row.
            EXPECT_EQ(list->GetRowData(row)->enabled, c.tiers[static_cast<size_t>(row - 1)])
                << "row " << row;
        }
        EXPECT_EQ(Text("SP:Money"), "4321");
    }
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, shown as 01:02:05.
    const uint32_t seconds = 3725;
    m_panel.UpdateSpeedUpPanel(&seconds);
    EXPECT_EQ(Text("SP:RemainingTime"), "01:02:05");
    // The fixed tiers keep their own costs whatever the countdown.
    std::string tier;
    list->GetCellText(4, 1, &tier);
    EXPECT_EQ(tier, Gbk("13997M币"));
}

TEST_F(AgencyDialogsTest, SpeedUpHandsTheChosenRowAndCloseHandsNothing) {
    m_panel.Open();
    EXPECT_TRUE(m_panel.IsShown());
    // The owner window is off for as long as the panel is open; either button has to turn it on
    // again, or the dialog beneath would stay dead.
    EXPECT_FALSE(Enabled("WinOwner"));

    Click("SP:Close");
    EXPECT_TRUE(m_chosen.empty());
    EXPECT_FALSE(m_panel.IsShown());
    EXPECT_TRUE(Enabled("WinOwner"));

    m_panel.Open();
    CostList()->SelectItem(2);
    Click("SP:SpeedUp");
    m_panel.Open();
    EXPECT_EQ(CostList()->GetCurSel(), 0) << "opening chooses finishing now again";
    // With no row selected the button still closes the panel and calls the listener, handing it
    // -1, so a listener has to expect a row that is not in the list.
    CostList()->ClearSelection();
    Click("SP:SpeedUp");
    EXPECT_EQ(m_chosen, (std::vector<int32_t>{2, -1}));
    EXPECT_FALSE(m_panel.IsShown());
    EXPECT_TRUE(Enabled("WinOwner"));
}

TEST_F(AgencyDialogsTest, TheUpgradeTimerControlsShowAndHideTogether) {
    Write("VevivStarDialog\\SpeedUpDlg\\AgencyTimers.xml", R"(<Screen name="AgencyTimers">
  <WinMainEffect name="WinMainEffect" x="0" y="0" w="300" h="100">
    <Label name="Timer" x="0" y="0" w="90" h="20"/>
    <Label name="UpgradeTimer" x="100" y="0" w="90" h="20"/>
    <Button name="UpgradeSpeedUp" x="200" y="0" w="90" h="20" bgnormal="btn.an"/>
  </WinMainEffect>
</Screen>)");
    ASSERT_TRUE(LoadUILayout("VevivStarDialog\\SpeedUpDlg\\AgencyTimers.xml", true));
    // Hiding, showing and hiding again makes both directions a real change, whatever state the
    // layout starts in.
    for (const bool show : {false, true, false}) {
        ShowUpgradeTimerControls(show);
        for (const char* name : {"Timer", "UpgradeTimer", "UpgradeSpeedUp"}) {
            EXPECT_EQ(Shown(name), show) << name;
        }
    }
}

TEST_F(AgencyDialogsTest, AQuestionActsOnYesOnlyAndNotForAGoneDialog) {
    struct Case {
        int32_t answer;
        bool    dialogGone;
        int     acted;
    };
    const Case cases[] = {{NOTICE_YES, false, 1}, {NOTICE_NO, false, 0}, {NOTICE_YES, true, 0}};
    for (const Case& c : cases) {
        // The added 100 tells the two YES cases apart in a failure message.
        SCOPED_TRACE(c.answer + (c.dialogGone ? 100 : 0));
        int  acted  = 0;
        // The dialog is on the heap so that it can be destroyed while its question is still open.
        auto dialog = std::make_unique<CDialogBase>();
        AskAgencyQuestion(*dialog, Gbk("是否确定要生产？"), [&acted] { ++acted; });
        CNoticeDlg* const box = m_ui.GetMessageBox();
        ASSERT_NE(box, nullptr);
        if (c.dialogGone) {
            // The box outlives the dialog that asked; a YES given now must not run the action,
            // which could reach into the destroyed dialog.
            dialog.reset();
        }
        box->Answer(c.answer);
        EXPECT_EQ(acted, c.acted);
        // Puts this box away so that the next case cannot pick it up as its own.
        m_ui.CloseMessageBox();
    }
}

TEST_F(AgencyDialogsTest, PagingCountsWholePagesUpToTheLastRow) {
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl("StarList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetVisibleRows(), 5);
    for (int i = 0; i < 12; ++i) {
        list->AddItem(std::to_string(i).c_str());
    }
    // The rows are added by hand, so the scroll range has to be brought up to date before the
    // pager moves through the list.
    list->UpdateScrollRange();
    CStarListPager pager;
    // Twelve rows at five a page make three pages: rows 0 to 4, 5 to 9, and 10 and 11.
    pager.SetUp(list, 12);
    EXPECT_FALSE(Enabled("Previous"));
    EXPECT_TRUE(Enabled("Next"));
    EXPECT_EQ(Text("Page"), "1");

    struct Step {
        bool        next;
        const char* page;
        bool        previousOn, nextOn;
    };
    // The steps run on from one another: the third presses Next on page 3 and has to stay there,
    // and the fourth then goes back to 2, not to a page counted past the end.
    const Step steps[] = {{true, "2", true, true},
                          {true, "3", true, false},
                          {true, "3", true, false},  // no page past the last row
                          {false, "2", true, true},
                          {false, "1", false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.page);
        s.next ? pager.Next() : pager.Previous();
        EXPECT_EQ(Text("Page"), s.page);
        EXPECT_EQ(Enabled("Previous"), s.previousOn);
        EXPECT_EQ(Enabled("Next"), s.nextOn);
    }
    // A company with exactly one page has nowhere to go.
    pager.SetUp(list, 5);
    // The list still holds its twelve rows; the pager goes by the count it was given, and five
    // rows fill one page.
    EXPECT_FALSE(Enabled("Next"));
}

// A reply carries its values only when its result is 0; a refusal is whole with its result
// alone, and a reply cut short is refused.
TEST(AgencyReply, ValuesFollowOnlyASuccessAndAShortReplyIsRefused) {
    const struct {
        // The values are what the array holds after reading, also on failure: the short {0, 7} is
        // refused but leaves 7 behind. A caller has to look at the return value before using them.
        std::vector<uint32_t> body;
        bool                  whole;
        std::array<uint32_t, 3> values;
    } cases[] = {
        {{0, 7, 9}, true, {0, 7, 9}},
        {{2}, true, {2, 0, 0}},
        {{0, 7}, false, {0, 7, 0}},
        {{}, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Copied, because the writer is a temporary that is gone after this statement.
        CMsg                    msg = MsgWriter(MSG_AGENCY_UPGRADE_RESULT).u32s(c.body).Get();
        std::array<uint32_t, 3> values{};
        EXPECT_EQ(ReadAgencyReply(msg, values, "a reply"), c.whole) << c.body.size();
        EXPECT_EQ(values, c.values) << c.body.size();
    }
}

TEST(AgencyStarStates, NameAndColourOfEachStateAndNothingForOthers) {
    EXPECT_EQ(StarStateName(0), Gbk("空闲"));
    EXPECT_EQ(StarStateName(3), "show");
    EXPECT_EQ(StarStateColour(2), 0xffff5a00u);
    // 4 and -1 lie just outside the known states on either side; they give an empty name and the
    // fallback colour instead of reading past a table.
    EXPECT_EQ(StarStateName(4), "");
    EXPECT_EQ(StarStateColour(-1), 0xffffffffu);
}

}  // namespace
