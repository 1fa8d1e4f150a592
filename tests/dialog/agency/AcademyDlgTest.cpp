// The star academy on its sample layout, with the agency's data in the global stores and the
// countdowns on a hand clock: who may enter a classroom, its hours, the study's progress, the
// booking of a study against the time its reply took, and the academy's upgrade.

#include "dialog/agency/AcademyDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTip.h"
#include "AgencyScriptLink.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace {

// Checks the academy's arithmetic on its own, then CAcademyDlg over a sample layout and real data
// stores. The fixture fills the stores with one local player, one company and five star levels; a
// test adds stars, opens the dialog, selects rows, clicks, and hands in replies through OnMsg.
// Sent messages land in m_sent and the countdowns read m_now, so neither a server nor real time
// takes part. AcademyScript runs the same dialog against a test server's script, where replies
// arrive by pumping the link.
TEST(AcademyNumbers, ProgressBookingAndUpgradeTimes) {
    struct Progress {
        int64_t exp, levelExp, nextExp;
        bool    top;
        int32_t percent;
    };
    // The percent is the way from levelExp to nextExp: (1500 - 1000) / (2000 - 1000) gives 50.
    // 2600 would give 160 and stops at 100. At the top the answer is 99 whatever the numbers say.
    // A nextExp equal to or below levelExp leaves no range to divide by and counts as 100.
    const Progress progress[] = {{1500, 1000, 2000, false, 50},
                                 {2600, 1000, 2000, false, 100},
                                 {1500, 1000, 2000, true, 99},
                                 {1500, 1000, 1000, false, 100},
                                 {1500, 1000, 0, false, 100}};
    for (const Progress& p : progress) {
        SCOPED_TRACE(p.exp * 10 + p.nextExp);
        EXPECT_EQ(academy::Progress(p.exp, p.levelExp, p.nextExp, p.top), p.percent);
    }
    EXPECT_EQ(academy::BookedSeconds(3600, 2), 3600);
    // A reply after 2 s costs nothing, while one after 10 s takes 5 s off the booking: 3600
    // becomes 3595.
    EXPECT_EQ(academy::BookedSeconds(3600, 10), 3595);
    EXPECT_EQ(academy::BookedSeconds(90, 400), 0) << "stops at 0 rather than wrapping";
    EXPECT_EQ(academy::StudyExp(2, 10, 0, 100), 200);
    // The second argument works as tenths: two hours at 100 with 10 give 2 * 100 * 1.0 = 200
    // above, and 1800 s, half an hour, with 15 give 100 * 1.5 * 0.5 = 75.
    EXPECT_EQ(academy::GainedExp(100, 15, 0, 1800), 75);
    // A bonus of 50 percent divides the time by 1.5, so 90 becomes 60. At -100 the divisor would
    // be 0, and the time is returned unchanged.
    EXPECT_EQ(academy::UpgradeSeconds(90, 50), 60);
    EXPECT_EQ(academy::UpgradeSeconds(90, -100), 90) << "no division by zero";
}

// The dialog works on the stores held here as members. m_dialog is declared last, so it is built
// after them and destroyed before them.
class AcademyDlgTest : public CNoticeFixture {
protected:
    AcademyDlgTest() : m_timers([this] { return m_now; }) {
        // Pictures and layouts have to be in place before a test runs the dialog. The speed-up
        // window has its own set, and its controls are found under the "SP:" prefix.
        for (const char* set :
             {"VevivStarDialog/SpeedUpDlg", "VevivStarDialog/AcademyDlg", "tips"}) {
            PrepareSet(set);
        }
        PrepareLayout("VevivStarDialog/SpeedUpDlg/SpeedUpDlg.xml");
        PrepareLayout("VevivStarDialog/AcademyDlg/AcademyDlg.xml");
        PrepareLayout("Tips/sample.xml");
        m_pics.LoadPics("VevivStarDialog\\SpeedUpDlg\\");
        m_pics.LoadPics("VevivStarDialog\\AcademyDlg\\");
        CPlayerInfo local;
        // AddStar and FindStar use this same name as the owner, so the stars count as the local
        // player's own.
        std::strcpy(local.nickname, "Me");
        m_players.AddPlayer(local, true, true);
        // The password session is one object for the whole process. It is reset here and in the
        // destructor, so a password given in one test does not carry over to the next.
        CSecurityPassword::GetInstance().ResetSession();
        GameLinks links;
        links.send = [this](const CMsg& msg, int) { m_sent.push_back(msg); };
        SetGameLinks(std::move(links));
        // Two groups keep the countdowns apart: the academy's upgrade uses the default timer of
        // its group, a study the timer under its star's name.
        m_timers.OpenGroup(CAcademyDlg::UPGRADES);
        m_timers.OpenGroup(CAcademyDlg::STUDIES);
        // Star level v begins at (v - 1) x 1000 experience.
        for (int32_t v = 1; v <= 5; ++v) {
            m_stars.AddShopLevelRow({v, (v - 1) * 1000, 100, 10, 30});
        }
        // The store takes the company over, so tests change and read it through CurrentCompany().
        auto company          = std::make_unique<CStarCompanyInfo>();
        company->level        = 4;
        company->academyLevel = 2;
        company->starCoins    = 10000;
        m_company.SetCurrentCompany(std::move(company));
        // Normal study reaches level 3 at academy level 2, level 5 at the top (3).
        m_dialog.SetTable({{1, 1000, 90, 2}, {3, 2000, 90, 3}, {5, 4000, 120, 5}});
    }
    ~AcademyDlgTest() override { CSecurityPassword::GetInstance().ResetSession(); }

    // The level stays 2 whatever the experience, so it is exp that decides which classroom a star
    // may enter. State 0 is idle, 1 studying.
    CVevivStarInfo& AddStar(const char* name, int32_t state, uint32_t exp) {
        auto star            = std::make_unique<CVevivStarInfo>();
        star->id             = ++m_ids;
        star->name           = name;
        star->level          = 2;
        star->state          = state;
        star->exp            = exp;
        // Taken before the move, which leaves star empty. The store then owns the object, and
        // callers use the reference to set further fields such as studyHours.
        CVevivStarInfo& held = *star;
        m_stars.AddStar("Me", std::move(star));
        return held;
    }
    void Open() {
        m_dialog.Run();
        // These frames do not move m_now, so a countdown shows the same time before and after
        // opening.
        for (int i = 0; i < 6; ++i) {
            Frame(50);
        }
        ASSERT_TRUE(m_dialog.IsCreated());
        // Whatever the dialog asked for while opening is dropped, so a test counts its own sends
        // from 0.
        m_sent.clear();
    }
    static Ctl2D::CCtlReportList* List(const char* name) {
        return dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl(name));
    }
    // The named control has to exist here and in Shown and Enabled, which use the result of the
    // search directly; Text answers "(none)" instead.
    static void Click(const char* name) {
        FindUIControl(name)->m_onCommand.Invoke(0, FindUIControl(name), 0);
    }
    static std::string Text(const char* name) {
        const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(FindUIControl(name));
        return label != nullptr ? std::string(label->GetText()) : std::string("(none)");
    }
    static bool Shown(const char* name) { return FindUIControl(name)->IsShownFlag(); }
    static bool Enabled(const char* name) { return !FindUIControl(name)->IsDisabled(); }
    // The box holds GBK, while the expected texts in this file are UTF-8. No box gives an empty
    // string, which is how a case says that no notice may appear.
    std::string BoxText() const {
        CNoticeDlg* const box = m_ui.GetMessageBox();
        return box != nullptr ? GbkToUtf8(box->GetText()) : std::string();
    }
    // Hands the message straight to the dialog, with no connection between.
    void Deliver(uint16_t id, std::initializer_list<int32_t> ints) {
        CMsg msg = IntsMsg(id, ints);
        m_dialog.OnMsg(&msg);
    }
    // Selects the list rows of these stars, in list order.
    static void Select(const std::vector<std::string>& names) {
        // Sets the rows' flags directly, after clearing the earlier choice. A name that is not in
        // the list is passed over without a failure, so a misspelt one shows up as an empty
        // selection.
        Ctl2D::CCtlReportList* const list = List("StarList");
        list->ClearSelection();
        for (int32_t row = 0; row < list->GetItemCount(); ++row) {
            std::string name;
            list->GetCellText(row, 1, &name);
            for (const std::string& wanted : names) {
                if (name == wanted) {
                    list->GetRowData(row)->selected = true;
                }
            }
        }
    }

    uint32_t          m_now = 100000;
    int32_t           m_ids = 0;
    CCountdownMgr     m_timers;
    CPlayerInfoMgr    m_players;
    CVevivStarData    m_stars;
    CVevivStarCompany m_company;
    CAcademyDlg       m_dialog;
};

TEST_F(AcademyDlgTest, OnlyIdleStarsUnderTheLimitEnterAClassroom) {
    AddStar("Busy", 1, 0);
    AddStar("Low", 0, 500);
    AddStar("High", 0, 2500);  // past level 3's 2000
    Open();
    struct Case {
        std::vector<std::string> stars;
        const char*              classroom;
        const char*              notice;  // empty: the classroom opens
        size_t                   seated;
    };
    // A busy star is left out, and when nobody idle remains the class is refused. One star over
    // the limit turns the whole choice away: High has 2500, past 2000. The efficient classroom
    // takes Low and High and drops Busy, which makes two.
    const Case cases[] = {
        {{"Busy"}, "NormalClassroom", "只有选择了空闲的明星才可以学习哦", 0},
        {{"Low", "High", "Busy"},
         "NormalClassroom",
         "当前学院只有那些没实力晋升3级的明星才可以学习哦",
         0},
        {{"Low", "High", "Busy"}, "EfficientClassroom", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        Select(c.stars);
        Click(c.classroom);
        EXPECT_EQ(BoxText(), c.notice);
        EXPECT_EQ(Shown("WinClassroom"), c.seated != 0);
        if (c.seated != 0) {
            EXPECT_EQ(m_dialog.GetClassStars().size(), c.seated);
            // The main window is disabled while the classroom is open, so each opening case closes
            // it before the next one.
            EXPECT_FALSE(Enabled("WinAcademyDlg"));
            Click("ClassroomClose");
        }
        // Without this the next case would read the old notice, and the one expecting none would
        // fail.
        m_ui.CloseMessageBox();
    }
    // At the top academy level even the efficient classroom turns a full star away.
    m_company.CurrentCompany()->academyLevel = 3;
    AddStar("Full", 0, 4500);
    // The star was added after the list was filled; this notice makes the dialog list the stars
    // again so that Full can be selected. Its 4500 is past the 4000 where level 5 begins.
    Deliver(AGENCY_NOTICE_STARS, {});
    Select({"Full"});
    Click("EfficientClassroom");
    EXPECT_EQ(BoxText(), "有明星已经修满学业了，请选择那些未能晋升5级的明星进行修炼");
    EXPECT_FALSE(Shown("WinClassroom"));
}

TEST_F(AcademyDlgTest, HoursStayWithinTheClassroomsLimits) {
    AddStar("Low", 0, 500);
    Open();
    for (const auto& [classroom, most] :
         {std::pair{"NormalClassroom", "10"}, std::pair{"EfficientClassroom", "24"}}) {
        SCOPED_TRACE(classroom);
        Select({"Low"});
        Click(classroom);
        // Thirty clicks are more than either classroom allows, so the value has to stop by itself
        // at 10 or 24; thirty down then stop at 1, not 0.
        for (int i = 0; i < 30; ++i) {
            Click("TimeUp");
        }
        EXPECT_EQ(Text("StudyTime"), most);
        for (int i = 0; i < 30; ++i) {
            Click("TimeDown");
        }
        EXPECT_EQ(Text("StudyTime"), "1");
        // One up from 1 makes two hours. At 100 an hour the normal classroom gives 200 and the
        // efficient one, at one and a half times, 300.
        Click("TimeUp");
        std::string exp;
        List("ClassroomStarList")->GetCellText(0, 2, &exp);
        EXPECT_EQ(exp, std::string(classroom) == "NormalClassroom" ? "200" : "300");
        Click("ClassroomClose");
    }
}

TEST_F(AcademyDlgTest, AStudyIsBookedAgainstTheTimeItsReplyTook) {
    struct Case {
        uint32_t waitMs;
        uint32_t booked;
    };
    // One click on TimeUp makes two hours, 7200 s. A reply after 2 s books them whole; after 10 s
    // it books 7195.
    const Case cases[] = {{2000, 7200}, {10000, 7195}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitMs);
        // A fresh dialog for each case, so nothing remembered from the first booking reaches the
        // second. It needs the table again, since the fixture gave it to m_dialog alone.
        CAcademyDlg dialog;
        dialog.SetTable({{1, 1000, 90, 2}, {3, 2000, 90, 3}, {5, 4000, 120, 5}});
        // The star of the first case is still studying in the shared store, so the second needs an
        // idle one under another name.
        const std::string name = "Low" + std::to_string(c.waitMs);
        AddStar(name.c_str(), 0, 500);
        dialog.Run();
        for (int i = 0; i < 6; ++i) {
            Frame(50);
        }
        m_sent.clear();
        Select({name});
        Click("NormalClassroom");
        Click("TimeUp");
        Click("Study");
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sent[0].GetID(), MSG_AGENCY_STUDY);
        // The reply time is the distance on m_now between the Study click and OnMsg, so the clock
        // has to move exactly here.
        m_now += c.waitMs;
        CMsg reply = IntsMsg(MSG_AGENCY_STUDY_STARTED, {0, 0, 300, 77});
        dialog.OnMsg(&reply);
        EXPECT_EQ(m_timers.GetTimerSeconds(CAcademyDlg::STUDIES, name), c.booked);
        EXPECT_EQ(m_stars.FindStar("Me", name)->state, 1);
        EXPECT_FALSE(Shown("WinClassroom"));
    }
    // The price is the third number of the reply, 300, charged once in each of the two cases.
    EXPECT_EQ(m_company.CurrentCompany()->starCoins, 10000 - 600);
}

TEST_F(AcademyDlgTest, TheTopAcademyCannotUpgradeAndAnEmptyChoiceSendsZero) {
    m_company.CurrentCompany()->academyLevel = 3;
    // Started before the dialog opens, so it has to pick up an upgrade already under way and show
    // its timer.
    m_timers.SyncAndSetDefaultTimer(CAcademyDlg::UPGRADES, 300);
    Open();
    EXPECT_FALSE(Enabled("Upgrade"));
    EXPECT_TRUE(Enabled("UpgradeTip"));
    const Ctl2D::CCtlTip* const tip = FindUIControl("UpgradeTip")->GetTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(GbkToUtf8(tip->GetText()), "已经达到最高等级！");
    EXPECT_TRUE(Shown("UpgradeTimer"));

    Click("UpgradeSpeedUp");
    EXPECT_TRUE(Shown("SP"));
    // With no row chosen the request still goes out, carrying 0 as the choice.
    dynamic_cast<Ctl2D::CCtlListCtrl*>(FindUIControl("SP:CostList"))->ClearSelection();
    Click("SP:SpeedUp");
    ASSERT_EQ(m_sent.size(), 1u);
    CMsg sent = m_sent[0];
    // Works on a copy, and puts reading back to the start of the body before the two values are
    // taken.
    sent.Clear();
    // Both start at 9, so the 0 expected for the choice can come only from the message.
    uint32_t kind = 9, choice = 9;
    MsgReadDword(sent, kind);
    MsgReadDword(sent, choice);
    EXPECT_EQ(sent.GetID(), MSG_AGENCY_UPGRADE_SPEEDUP);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(choice, 0u);

    // The speed-up that finishes it raises the level; the notice of another facility is not ours.
    Deliver(MSG_AGENCY_UPGRADE_SPEEDUP_RESULT, {0, 40, 0});
    // The level rises by one from 3, and the reply's second number, 40, becomes the player's
    // mMoney.
    EXPECT_EQ(m_company.CurrentCompany()->academyLevel, 4);
    EXPECT_FALSE(Shown("UpgradeTimer"));
    EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 40);
}

TEST_F(AcademyDlgTest, TheUpgradeIsAskedAtItsRowsPriceAndARefusalBooksNothing) {
    m_company.CurrentCompany()->academyLevel = 1;
    Open();
    Click("Upgrade");
    EXPECT_EQ(BoxText(), "需要花费2000星币升级明星学院，是否升级？");
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    // The question alone sends nothing; the request goes out on yes.
    m_ui.GetMessageBox()->Answer(NOTICE_YES);
    m_ui.CloseMessageBox();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_AGENCY_UPGRADE);

    // A refusal carries its code and nothing more. The coins stay at 10000 and the button stays,
    // so the same upgrade can still succeed with the next reply.
    Deliver(MSG_AGENCY_UPGRADE_RESULT, {2});
    EXPECT_EQ(BoxText(), "经纪公司等级不够！");
    EXPECT_EQ(m_company.CurrentCompany()->starCoins, 10000);
    EXPECT_TRUE(Shown("Upgrade"));
    Deliver(MSG_AGENCY_UPGRADE_RESULT, {0, 2000});
    EXPECT_EQ(m_company.CurrentCompany()->starCoins, 8000);
    // The time comes from the same row as the price. The clock has not moved since the reply, so
    // the full 90 s remain.
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CAcademyDlg::UPGRADES), 90u);
    EXPECT_FALSE(Shown("Upgrade"));
    EXPECT_TRUE(Shown("UpgradeTimer"));
}

TEST_F(AcademyDlgTest, StoppedStudiesAreReadWholeBeforeAnyIsApplied) {
    AddStar("A", 1, 100).studyHours = 2;
    AddStar("B", 1, 100).studyHours = 2;
    Open();
    // Two entries promised, one sent: nothing changes.
    const int32_t exp = 900;
    CMsg cut = MsgWriter(MSG_AGENCY_STUDY_STOPPED_ALL).i32(0).i32(2).str("A").i32(exp).Get();
    m_dialog.OnMsg(&cut);
    EXPECT_EQ(m_stars.FindStar("Me", "A")->state, 1);

    MsgWriter whole(MSG_AGENCY_STUDY_STOPPED_ALL);
    whole.i32(0).i32(2).str("A").i32(exp).str("B").i32(exp);
    // The number sent is the new total, not a gain: B goes from 100 to 900, not to 1000.
    m_dialog.OnMsg(&whole.Get());
    EXPECT_EQ(m_stars.FindStar("Me", "A")->state, 0);
    EXPECT_EQ(m_stars.FindStar("Me", "B")->exp, 900u);
}

}  // namespace

// --- against the test server's script ------------------------------------------------------------

namespace {

// m_link is built on the base's m_dialog and, as a member of this class, is destroyed before it.
class AcademyScript : public AcademyDlgTest {
protected:
    bool Pump(const std::function<bool()>& done) { return m_link.Pump(done); }
    // The visible row of a star's name; -1 when it is not shown.
    static int32_t RowOf(const std::string& name) {
        Ctl2D::CCtlReportList* const list = List("StarList");
        for (int32_t row = 0; row < list->GetItemCount(); ++row) {
            std::string cell;
            list->GetCellText(row, 1, &cell);
            if (cell == name) {
                // The index counts from the first visible row, which is what the stop button's
                // member click takes: with the list scrolled by 2, row 3 becomes 1. A row scrolled
                // off above comes out negative too.
                return row - list->GetFirstVisible();
            }
        }
        return -1;
    }

    CAgencyScriptLink m_link{m_dialog};
};

TEST_F(AcademyScript, AStudyStartedAfterThePasswordThenStoppedAloneAndAll) {
    AddStar("Low", 0, 500);
    AddStar("A", 1, 100).studyHours = 2;
    // A is studying from the start, so its state, hours and countdown are set by hand to agree; it
    // is the star StopAll ends later.
    m_timers.SetTimer(CAcademyDlg::STUDIES, std::string("A"), 3600);
    CTestServer server(
        TestServerScript::File(TestSourcePath("tools/testserver/scripts") / "agency_work.lua"),
        {.params = {{"part", "academy"}}});
    RunScriptSession(server, m_link.Net(), [this] {
        Open();
        Select({"Low"});
        Click("NormalClassroom");
        Click("TimeUp");
        Click("Study");
        EXPECT_EQ(m_link.passwordDialogs, 1);
        std::string typed = "secret";
        // The study request waits for the password, so the star's state cannot change before this
        // call.
        CSecurityPassword::GetInstance().OnDialogOk(typed);
        ASSERT_TRUE(Pump([this] { return m_stars.FindStar("Me", "Low")->state == 1; }));
        EXPECT_EQ(m_company.CurrentCompany()->starCoins, 10000 - 200);
        EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 300);
        // Clears any box left by the start, so the one found after the stop click is the question
        // about stopping.
        m_ui.CloseMessageBox();

        const int32_t row = RowOf("Low");
        ASSERT_GE(row, 0);
        auto* const stop = dynamic_cast<Ctl2D::CCtlComboButton*>(FindUIControl("Stop"));
        stop->m_onMemberClick.Invoke(stop, row);
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(NOTICE_YES);
        m_ui.CloseMessageBox();
        // Waits on the experience rather than the state: 900 is the total the script sends for
        // this star, in place of 500.
        ASSERT_TRUE(Pump([this] { return m_stars.FindStar("Me", "Low")->exp == 900; }));
        EXPECT_EQ(m_stars.FindStar("Me", "Low")->state, 0);

        // Low has already stopped, so A is the one still studying; its new total of 700 shows that
        // the reply for all was applied to it.
        Click("StopAll");
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(NOTICE_YES);
        m_ui.CloseMessageBox();
        ASSERT_TRUE(Pump([this] { return m_stars.FindStar("Me", "A")->state == 0; }));
        EXPECT_EQ(m_stars.FindStar("Me", "A")->exp, 700u);
        EXPECT_EQ(m_link.passwordDialogs, 1) << "stopping spends nothing";
    });
}

}  // namespace
