// The scouts' dialog on its sample layout: its table and rules, the candidates and signing, the
// paid and the due report (the paid one through the security password), the upgrade's
// countdown measured on a hand clock, its speed-up and its end, and what closing drops.

#include "dialog/agency/DetectorDlg.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string_view>
#include <vector>

#include "2DControl/CtlTip.h"
#include "AgencyStarsFixture.h"

namespace {

// Row 0: company level 3, 500 coins, 3600 s; row 1: level 8, 900 coins, 7200 s; intervals
// 1800 and 1200 s.
const std::vector<CDetectorRow> DETECTOR_ROWS = {{3, 500, 3600, 1800, 0}, {8, 900, 7200, 1200, 0}};

// Appends one candidate in the order the readers expect: name, gender, six floats, four item
// codes. The floats alternate between a value and its growth, so the growths are 0.5, 0.25 and 1.
// Returns the writer so that a sign reply can add the star's id.
MsgWriter& Candidate(MsgWriter& w, const std::string& name, int32_t gender) {
    w.str(name).i32(gender);
    for (const float v : {4.0f, 0.5f, 3.0f, 0.25f, 2.0f, 1.0f}) {
        // The message carries a float as its 32 bits; a plain conversion to an integer would turn
        // 0.5 into 0.
        w.i32(std::bit_cast<int32_t>(v));
    }
    return w.i32(101).i32(102).i32(103).i32(105);
}

// The result, a further number and the seconds until the next report come before the candidates. A
// whole report has four, and the number of names is left to the caller so that a test can build a
// short one.
MsgWriter Report(uint32_t seconds, const std::vector<std::string>& names) {
    MsgWriter w(MSG_AGENCY_SCOUT_REPORT);
    w.i32(0).i32(9).i32(static_cast<int32_t>(seconds));
    for (const std::string& name : names) {
        Candidate(w, name, 1);
    }
    return w;
}

class DetectorDlgTest : public CAgencyStarsFixture {
protected:
    DetectorDlgTest() : CAgencyStarsFixture("DetectorDlg") {
        // Level 5 lies between the two rows of the table: enough for the first upgrade, which asks
        // for 3, but not for the second, which asks for 8.
        OwnCompany(5, 0);
        m_timers.OpenGroup(CDetectorDlg::GROUP_UPGRADE);  // the agency state opens it
    }

    void Open() {
        m_dialog.reset();  // never two at once
        m_dialog = std::make_unique<CDetectorDlg>();
        m_dialog->Run();
        Settle();
        ASSERT_TRUE(m_dialog->IsCreated());
        // The rows arrive after Run, so the upgrade button has to be judged again with them.
        m_dialog->SetRows(DETECTOR_ROWS);
        m_dialog->RefreshUpgradeButton();
    }
    // The clock counts milliseconds and the countdowns seconds; without the tick a countdown that
    // has run out would go unnoticed.
    void Advance(uint32_t ms) {
        m_now += ms;
        m_timers.Tick();
    }
    // The upgrade asked for and agreed to.
    void AskUpgrade() {
        Click("Update");
        // 500 is the price in row 0, so this helper only fits a company whose scouts are at level
        // 0.
        ASSERT_EQ(BoxText(), "需要花费500星币升级星探，是否升级？");
        AnswerBox(NOTICE_YES);
        m_ui.CloseMessageBox();
    }
    std::string Tip(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->GetTipWindow() != nullptr
                   ? GbkToUtf8(control->GetTipWindow()->GetText())
                   : "<none>";
    }

    std::unique_ptr<CDetectorDlg> m_dialog;
};

TEST(DetectorRules, TheTableTheUpgradeRuleAndTheDuration) {
    // Spaces and the comma both separate fields, and the carriage return and the blank line do no
    // harm. A row needs five numbers, so "2 900 1200" is dropped and the line after it becomes row
    // 1.
    const auto rows = ParseDetectorInfo("1 500 600 3600,0\r\n\n2 900 1200\n259 1 2 3,4\n");
    ASSERT_EQ(rows.size(), 2u) << "the short line is skipped";
    EXPECT_EQ(rows[1], (CDetectorRow{259, 1, 2, 3, 4}));

    struct RuleCase {
        int32_t     scouts, company;
        bool        available;
        const char* tip;
    } rules[] = {{2, 50, false, "已经达到最高等级！"},
                 {0, 2, false, "当经济公司达到Lv3时方可升级！"},
                 {0, 3, true, ""},
                 {1, 7, false, "当经济公司达到Lv8时方可升级！"}};
    for (const RuleCase& c : rules) {
        SCOPED_TRACE(testing::Message() << c.scouts << " " << c.company);
        const CScoutUpgradeRule rule = ScoutUpgradeRule(c.scouts, c.company, DETECTOR_ROWS);
        EXPECT_EQ(rule.available, c.available);
        EXPECT_EQ(rule.tip, c.tip);
    }
    // Only column 1's low byte counts: 259 asks for level 3.
    EXPECT_TRUE(ScoutUpgradeRule(0, 3, {{259, 0, 0, 0, 0}}).available);

    struct TimeCase {
        int32_t  base, tech;
        uint32_t reply, seconds;
    } times[] = {{3600, 20, 0, 3000}, {3600, 0, 2, 3600}, {3600, 0, 9, 3596},
                 {10, 0, 100, 0},     {-5, 0, 0, 0},      {3600, -100, 0, 360000}};
    for (const TimeCase& c : times) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.tech << " " << c.reply);
        EXPECT_EQ(ScoutUpgradeSeconds(c.base, c.tech, c.reply), c.seconds);
    }
}

TEST(DetectorReaders, CandidatesAreReadWholeAndTheirNamesCut) {
    MsgWriter w(MSG_AGENCY_SIGN_STAR_RESULT);
    w.i32(0);
    // 24 bytes of 0xB0 are twelve two-byte characters. The name may keep 19 bytes at most, and the
    // ninth whole character ends at 18.
    Candidate(w, std::string(24, '\xB0'), 0).i32(77);
    CSignStarReply reply;
    ASSERT_TRUE(ReadSignStar(w.Get(), reply));
    EXPECT_EQ(reply.star.name.size(), 18u) << "19 bytes would split a character";
    // The id comes last in the body, so it also shows that cutting the name did not shift the
    // reading of what follows.
    EXPECT_EQ(reply.star.id, 77);
    EXPECT_FLOAT_EQ(reply.star.growth[1], 0.25f);
    // The fourth code, 105, belongs in slot 5 and not in slot 3: the slots are not filled one
    // after another.
    EXPECT_EQ(reply.star.worn[5], 105);

    CScoutReportReply report;
    MsgWriter         three = Report(60, {"A", "B", "C"});
    EXPECT_FALSE(ReadScoutReport(three.Get(), report)) << "a fourth candidate is missing";
    MsgWriter wait(MSG_AGENCY_NEW_REPORT_RESULT);
    // Result 2 means that the report is not due yet; only the seconds still to wait follow it, and
    // no candidates.
    wait.i32(2).i32(45);
    ASSERT_TRUE(ReadNewScoutReport(wait.Get(), report));
    EXPECT_EQ(report.seconds, 45u);
}

// A result is read alone unless it is the one that carries more; one that carries more and
// stops after its result is short, as is an empty body.
TEST(DetectorReaders, AResultStandsAloneUnlessItCarriesMore) {
    struct Case {
        const char*          reader;
        std::vector<int32_t> body;
        bool                 whole;
    } cases[] = {
        {"report", {}, false},     {"report", {1}, true}, {"report", {0}, false},
        {"report", {0, 9}, false}, {"new", {}, false},    {"new", {3}, true},
        {"new", {0}, false},       {"new", {2}, false},   {"sign", {}, false},
        {"sign", {4}, true},       {"sign", {0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reader << " with " << c.body.size() << " fields");
        MsgWriter w(MSG_AGENCY_SCOUT_REPORT);
        for (const int32_t field : c.body) {
            w.i32(field);
        }
        // An empty body leaves the result at 0, the same as success, so the result says nothing
        // until the reader has returned true.
        const int32_t expected = c.body.empty() ? 0 : c.body[0];
        if (std::string_view(c.reader) == "sign") {
            CSignStarReply reply;
            EXPECT_EQ(ReadSignStar(w.Get(), reply), c.whole);
            EXPECT_EQ(reply.result, expected);
        } else {
            CScoutReportReply reply;
            const bool        read = std::string_view(c.reader) == "new"
                                         ? ReadNewScoutReport(w.Get(), reply)
                                         : ReadScoutReport(w.Get(), reply);
            EXPECT_EQ(read, c.whole);
            EXPECT_EQ(reply.result, expected);
        }
    }
}

TEST_F(DetectorDlgTest, CandidatesShowAndASignedOneStaysUnsignable) {
    // B is already among the own stars before the dialog opens, so the second candidate cannot be
    // signed from the first report on.
    OwnStars({{1, "B", 1, 1, 0}});
    Open();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_SCOUT_REPORT_REQUEST});
    Deliver(*m_dialog, Report(120, {"A", "B", "C", "D"}));
    EXPECT_EQ(Text("StarName_0"), "A");
    EXPECT_EQ(Text("GeYi_0"), "4.0");
    // The three growths add up to 0.5 + 0.25 + 1 = 1.75, shown with one decimal.
    EXPECT_EQ(Text("ChengZhang_0"), "1.8");
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CDetectorDlg::GROUP_REPORT), 120u);
    EXPECT_TRUE(Enabled("Buy_0"));
    EXPECT_FALSE(Enabled("Buy_1"));

    MsgWriter again(MSG_AGENCY_NEW_REPORT_RESULT);
    // The answer to a new report has its candidates straight after the result, without the two
    // numbers that Report puts between them.
    again.i32(0);
    for (const char* name : {"B", "E", "F", "G"}) {
        Candidate(again, name, 0);
    }
    Deliver(*m_dialog, std::move(again));
    // B has moved from the second place to the first and its disabled button with it: the match is
    // by name, not by position.
    EXPECT_FALSE(Enabled("Buy_0")) << "B was signed before";
    EXPECT_TRUE(Enabled("Buy_1"));
}

TEST_F(DetectorDlgTest, SigningAddsTheStarDressedAndTakesTheFeeOnlyWhenThereIsEnough) {
    struct Case {
        // Signing costs 200. With 150 the money stays as it is instead of going negative, though
        // the star is still added; with 500 it falls to 300.
        int32_t money, after;
    } cases[] = {{150, 150}, {500, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        // Takes away the star the last round signed, so that FindStar can only find this round's.
        m_star.ClearAgencies();
        Local().mMoney = c.money;
        Open();
        Deliver(*m_dialog, Report(120, {"A", "B", "C", "D"}));
        Click("Buy_2");
        CMsg* const sign = LastSent(MSG_AGENCY_SIGN_STAR);
        ASSERT_NE(sign, nullptr);
        std::string name;
        *sign >> name;
        EXPECT_EQ(name, "C");

        MsgWriter reply(MSG_AGENCY_SIGN_STAR_RESULT);
        reply.i32(0);
        // The reply names another star than the C that was asked for, and the reply's name is the
        // one to be stored. Its percent signs have to come out as they are, which they would not
        // if the name were used as a format string.
        Candidate(reply, "%n%s", 0).i32(31);
        Deliver(*m_dialog, std::move(reply));
        EXPECT_EQ(BoxText(), "恭喜你，成功签约艺人：%n%s");
        EXPECT_EQ(Local().mMoney, c.after);
        const CVevivStarInfo* const star = m_star.FindStar("Me", "%n%s");
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(star->id, 31);
        EXPECT_EQ(star->level, 1);
        EXPECT_EQ(star->gender, 0);
        // Each of the four item codes becomes an item of its own, worn for 7 days.
        ASSERT_EQ(star->items.size(), 4u);
        EXPECT_EQ(star->items[3].code, 105);
        EXPECT_EQ(star->items[3].days, 7);
        m_ui.CloseMessageBox();
    }
}

TEST_F(DetectorDlgTest, TheUpgradeButtonSaysWhyItIsOff) {
    OwnCompany(2, 0);
    Open();
    EXPECT_FALSE(Enabled("Update"));
    EXPECT_TRUE(Enabled("UpdateTip"));
    EXPECT_EQ(Tip("UpdateTip"), "当经济公司达到Lv3时方可升级！");

    OwnCompany(50, 2);
    // Changing the company tells the dialog nothing; the button and its tip follow only when
    // refreshed.
    m_dialog->RefreshUpgradeButton();
    EXPECT_FALSE(Enabled("Update"));
    EXPECT_EQ(Tip("UpdateTip"), "已经达到最高等级！");
    // Click raises the event even on a disabled button, so this shows that the handler checks the
    // rule itself.
    Click("Update");
    EXPECT_EQ(BoxText(), "") << "no question at the top level";
}

TEST_F(DetectorDlgTest, TheUpgradeCountsFromItsRequestAndEndsThroughTheSpeedUp) {
    struct Case {
        // The countdown runs from the request, not from the reply: an answer after 2 seconds still
        // leaves the full 3600, one after 9 seconds leaves 3596.
        uint32_t replyMs, seconds;
    } cases[] = {{2000, 3600}, {9000, 3596}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replyMs);
        OwnCompany(5, 0, 1000);
        Open();
        EXPECT_TRUE(Shown("Update"));
        EXPECT_FALSE(Shown("Limit"));
        AskUpgrade();
        CMsg* const upgrade = LastSent(MSG_AGENCY_UPGRADE);
        ASSERT_NE(upgrade, nullptr);
        EXPECT_EQ(I32(*upgrade), 0);
        // The clock moves between request and reply, which is the delay that the dialog measures.
        Advance(c.replyMs);
        // After the result comes the number of star coins left, which replaces the company's own
        // count. The writer is a temporary that lasts until the call returns, so lending it to
        // Deliver is fine.
        Deliver(*m_dialog, std::move(MsgWriter(MSG_AGENCY_UPGRADE_RESULT).i32(0).i32(500)));
        EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CDetectorDlg::GROUP_UPGRADE), c.seconds);
        EXPECT_EQ(m_company.CurrentCompany()->starCoins, 500);
        EXPECT_TRUE(Shown("Limit"));
        EXPECT_FALSE(Shown("Update"));
        // Stops this round's countdown, or the next Open would find an upgrade still running and
        // show Limit in place of Update.
        m_timers.RemoveDefaultTimer(CDetectorDlg::GROUP_UPGRADE);
    }

    // The speed-up's answer with no time left ends the upgrade.
    Deliver(*m_dialog, std::move(MsgWriter(MSG_AGENCY_UPGRADE_RESULT).i32(0).i32(0)));
    // The fields are the result, the M-coins left and the seconds left. Zero seconds is what
    // raises the scouts to level 1 and brings the upgrade button back.
    Deliver(*m_dialog,
            std::move(MsgWriter(MSG_AGENCY_UPGRADE_SPEEDUP_RESULT).i32(0).i32(77).i32(0)));
    EXPECT_EQ(Local().mMoney, 77);
    EXPECT_EQ(m_company.CurrentCompany()->scoutLevel, 1);
    EXPECT_EQ(Text("CurLv"), "1");
    EXPECT_TRUE(Shown("Update"));
    EXPECT_FALSE(Shown("Limit"));
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CDetectorDlg::GROUP_UPGRADE), 0u);
}

TEST_F(DetectorDlgTest, ASpeedUpWithNoTimeLeftSendsNothing) {
    Open();
    Click("SpeedUp");
    EXPECT_TRUE(Shown("SP"));
    EXPECT_FALSE(Enabled("WinDetectorDlg"));
    // Forgets the report request sent on opening, so that the list is empty unless the panel's
    // button sends something.
    m_sent.clear();
    Click("SP:SpeedUp");
    EXPECT_TRUE(m_sent.empty());

    // Now an upgrade is running, so the same two presses have something to shorten.
    m_timers.SyncAndSetDefaultTimer(CDetectorDlg::GROUP_UPGRADE, 600);
    Click("SpeedUp");
    Click("SP:SpeedUp");
    CMsg* const speedUp = LastSent(MSG_AGENCY_UPGRADE_SPEEDUP);
    ASSERT_NE(speedUp, nullptr);
    EXPECT_EQ(I32(*speedUp), 0);
    // The second field is the chosen row counted from 1.
    EXPECT_EQ(I32(*speedUp), 1) << "row 0 + 1";
}

TEST_F(DetectorDlgTest, TheDueReportGoesPlainlyAndThePaidOneWaitsForThePassword) {
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.m_hasPassword      = 1;
    // The password is set and switched on, so a guarded request would be held back; the due report
    // below goes out all the same.
    guard.m_enabled          = 1;
    Open();
    Deliver(*m_dialog, Report(1, {"A", "B", "C", "D"}));
    // Leaves only what the countdown itself sends when its single second has passed.
    m_sent.clear();
    Advance(1000);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_NEW_REPORT});
    EXPECT_EQ(I32(*LastSent(MSG_AGENCY_NEW_REPORT)), 0);
    EXPECT_EQ(m_sentFlags.back(), 1);

    m_sent.clear();
    Click("Submit");
    EXPECT_EQ(BoxText(), "需要花费200M币，可立即查看新一轮星探的汇报情况，确定？取消？");
    AnswerBox(NOTICE_YES);
    // Agreeing to the price is not enough: the request waits with the password and goes out only
    // once that is given.
    EXPECT_EQ(CountSent(MSG_AGENCY_NEW_REPORT), 0u);
    EXPECT_EQ(guard.CountHeld(), 1u);
}

TEST_F(DetectorDlgTest, ANewReportSetsTheIntervalOfTheScoutLevel) {
    struct Case {
        int32_t  scouts;
        uint32_t seconds;
    } cases[] = {{1, 1800}, {2, 1200}, {0, 0}};
    // The interval is in the row one below the scouts' level: level 1 waits the 1800 of row 0,
    // level 2 the 1200 of row 1. Level 0 has no such row and gets 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scouts);
        OwnCompany(5, c.scouts);
        Open();
        // A countdown already running shows that the reply replaces it, also when the new interval
        // is 0.
        m_timers.SyncAndSetDefaultTimer(CDetectorDlg::GROUP_REPORT, 5);
        MsgWriter reply(MSG_AGENCY_NEW_REPORT_RESULT);
        reply.i32(0);
        for (const char* name : {"E", "F", "G", "H"}) {
            Candidate(reply, name, 1);
        }
        Deliver(*m_dialog, std::move(reply));
        EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CDetectorDlg::GROUP_REPORT), c.seconds);
        EXPECT_EQ(Text("StarName_3"), "H");
    }
    // Not due yet: the server names the time.
    Deliver(*m_dialog, std::move(MsgWriter(MSG_AGENCY_NEW_REPORT_RESULT).i32(2).i32(45)));
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CDetectorDlg::GROUP_REPORT), 45u);
    // Result 0 promises four candidates, but only one number follows. The reply is dropped whole,
    // so neither the countdown nor the names may change.
    Deliver(*m_dialog, std::move(MsgWriter(MSG_AGENCY_NEW_REPORT_RESULT).i32(0).i32(1)));
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CDetectorDlg::GROUP_REPORT), 45u)
        << "a short report changes nothing";
    EXPECT_EQ(Text("StarName_3"), "H");
}

TEST_F(DetectorDlgTest, ClosingDropsTheReportTimerAndReopeningAsksAgain) {
    Open();
    Deliver(*m_dialog, Report(120, {"A", "B", "C", "D"}));
    // The dialog closes its own report group, but the upgrade goes on without it, so that
    // countdown has to outlive the dialog.
    m_timers.SyncAndSetDefaultTimer(CDetectorDlg::GROUP_UPGRADE, 300);
    m_dialog.reset();
    EXPECT_FALSE(m_timers.HasGroup(CDetectorDlg::GROUP_REPORT));
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(CDetectorDlg::GROUP_UPGRADE), 300u);

    m_sent.clear();
    Open();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_SCOUT_REPORT_REQUEST});
    EXPECT_TRUE(Shown("Limit")) << "the upgrade still runs";
    EXPECT_FALSE(Shown("Update"));
    // The state's notice of the finished upgrade.
    MsgWriter notice(CDetectorDlg::NOTICE_FACILITY);
    notice.i32(0);
    // The clock has not moved and 300 seconds are left, so it is the notice and not the countdown
    // that ends the upgrade here.
    Deliver(*m_dialog, std::move(notice));
    EXPECT_TRUE(Shown("Update"));
    EXPECT_FALSE(Shown("Limit"));
}

}  // namespace
