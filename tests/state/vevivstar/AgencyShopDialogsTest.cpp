// The agency's customer, satisfaction purchase, help and daily grade dialogs on the real UI
// manager with the sample layouts, and the daily grades' arithmetic on pinned dates.

#include <gtest/gtest.h>

#include <cmath>

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/agency/ApproveDlg.h"
#include "dialog/agency/CustomerDlg.h"
#include "dialog/agency/DailyGradeDlg.h"
#include "dialog/agency/HelpDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/vevivstar/StateVevivStar.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

namespace {

// --- the daily grades' arithmetic ------------------------------------------------------------

std::tm GradeTestDay(int32_t year, int32_t month, int32_t day) {
    // std::tm counts years from 1900 and months from 0, so April 2026 is stored as 126 and 3. The
    // weekday field stays 0 whatever the date, so code given this value has to work out the
    // weekday from the date itself.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon  = month - 1;
    t.tm_mday = day;
    t.tm_hour = 15;
    return t;
}

TEST(DailyGrades, TheGradeIsTheFirstStepTheDayFallsShortOf) {
    struct Case {
        uint32_t gross, numerator, denominator;
        int32_t  grade;
    };
    // Both the gross and the rate must reach a step. 9999 at a full rate stays at grade 1 and so
    // does 10000 at 49 percent, while 10000 at 50 percent gets 2. A gross of 100,000,000 is still
    // held at 6 by a rate of 99 percent. In the overflow case 50,000,000 x 100 is 5,000,000,000,
    // above the 32-bit limit of 4,294,967,295.
    const Case cases[] = {
        {9999, 1, 1, 1},
        {35000, 75, 100, 3},
        {20000000, 100, 100, 8},
        {20000000, 7, 0, 1},                // no denominator: rate 0
        {20000000, 50000000, 50000000, 8},  // x 100 would pass 32 bits
        {10000, 49, 100, 1},
        {10000, 50, 100, 2},
        {100000000, 99, 100, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gross) + " " + std::to_string(c.numerator) + "/" +
                     std::to_string(c.denominator));
        EXPECT_EQ(CDailyGradeDlg::GetDayGrade(c.gross, c.numerator, c.denominator), c.grade);
    }
}

TEST(DailyGrades, WeekdaysAndMonthLengthsFollowTheCalendar) {
    // Weekdays count from Sunday as 0, so a Saturday is 6.
    EXPECT_EQ(dailygrade::Weekday(2026, 12, 17), 4);  // a Thursday
    EXPECT_EQ(dailygrade::Weekday(2027, 1, 1), 5);
    EXPECT_EQ(dailygrade::Weekday(2000, 2, 29), 2);
    EXPECT_EQ(dailygrade::Weekday(2026, 8, 1), 6);
    // 1900 is no leap year but 2000 is, as centuries need to divide by 400. Month 0 stands for the
    // December before, so the month preceding January can be asked for as month - 1.
    const std::pair<std::pair<int32_t, int32_t>, int32_t> lengths[] = {
        {{2024, 2}, 29}, {{1900, 2}, 28}, {{2000, 2}, 29}, {{2026, 4}, 30}, {{2026, 0}, 31}};
    for (const auto& [ym, days] : lengths) {
        EXPECT_EQ(dailygrade::DaysOfMonth(ym.first, ym.second), days)
            << ym.first << "-" << ym.second;
    }
}

TEST(DailyGrades, TheCalendarShowsFiveWeeksWithTheNeighbouringMonthsFaded) {
    // August 2026 starts on a Saturday and has 31 days: the 30th and 31st need a sixth row.
    const auto august = dailygrade::CalendarCells(2026, 8);
    // Rows start on Sunday, so a month that begins on a Saturday has six leading cells. They show
    // July's last six days, from 31 - 6 + 1 = 26. Cell 34 is then 34 - 6 + 1 = 29, the last day
    // that fits, and cell 10 is Wednesday the 5th in plain opaque white.
    EXPECT_EQ(august[0].shown, 26);
    EXPECT_TRUE(august[0].outside);
    EXPECT_EQ(august[0].colour, 0xDFFF0000u) << "a faded Sunday";
    EXPECT_EQ(august[6].shown, 1);
    EXPECT_FALSE(august[6].outside);
    EXPECT_EQ(august[34].shown, 29);
    EXPECT_EQ(august[10].colour, 0xFFFFFFFFu);
    // February 2026 starts on a Sunday: no leading days, March's first days fill the last row.
    const auto february = dailygrade::CalendarCells(2026, 2);
    // With no leading cells the 28 days fill cells 0 to 27, so cell 28 is the 1st of March and
    // cell 34 the 7th.
    EXPECT_EQ(february[0].shown, 1);
    EXPECT_FALSE(february[0].outside);
    EXPECT_EQ(february[28].shown, 1);
    EXPECT_TRUE(february[28].outside);
    EXPECT_EQ(february[34].shown, 7);
}

TEST(DailyGrades, GradesRunFromTheFirstCellToYesterday) {
    // Newest first: entry 0 is yesterday's grade and each later entry is one day older, so the
    // grades run against the order of the cells.
    const std::vector<uint8_t> grades = {8, 7, 6, 5, 4, 3, 2, 1, 2, 3, 4, 5, 6, 7};
    struct Case {
        const char* name;
        int32_t     year, month;
        std::tm     today;
        int32_t     start;
    };
    // The start is the cell of yesterday, or -1 when yesterday lies before the first cell. January
    // 2027 has five leading cells, so the 10th is cell 5 + 9 = 14 and yesterday is 13. February's
    // page begins on the 31st of January, which is after today. November 2026 begins on a Sunday,
    // so today is cell 0 itself.
    const Case cases[] = {
        // January 2027 begins on a Friday: the first cell is the 27th of December.
        {"January shows December's leading days graded", 2027, 1, GradeTestDay(2027, 1, 10), 13},
        {"a later month has no grades", 2027, 2, GradeTestDay(2027, 1, 10), -1},
        {"the first cell's own day has none", 2026, 11, GradeTestDay(2026, 11, 1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t start = dailygrade::GradeStartIndex(c.year, c.month, c.today);
        EXPECT_EQ(start, c.start);
        const auto cells = dailygrade::CellGrades(start, grades);
        // Cell i takes grades[start - i]. With start 13 the first cell takes the last of the 14
        // grades and cell 13 the first one; a start of -1 leaves all cells at 0.
        if (start < 0) {
            EXPECT_EQ(cells, (std::array<uint8_t, dailygrade::CAL_CELLS>{}));
            continue;
        }
        EXPECT_EQ(cells[0], grades[static_cast<size_t>(start)]) << "the 27th of December";
        EXPECT_EQ(cells[static_cast<size_t>(start)], grades[0]) << "yesterday";
        EXPECT_EQ(cells[static_cast<size_t>(start) + 1], 0) << "today";
    }
    // Days older than the grades carry none.
    const auto few = dailygrade::CellGrades(4, {3, 2});
    // Cell 4 takes the 3 and cell 3 the 2; the list is then used up and cells 2 to 0 stay 0.
    EXPECT_EQ(few, (std::array<uint8_t, dailygrade::CAL_CELLS>{0, 0, 0, 2, 3}));
}

TEST(DailyGrades, TheChartsAxesFollowTheLargestValueAndTheLastWeek) {
    // The step is in units of 10,000, and five steps have to reach the largest value. 1,234,567 is
    // 123.4567 units, a fifth of that is about 24.7, and the next ten up is 30. The largest 32-bit
    // value is about 429,496.7 units, whose fifth of 85,899.3 becomes 85,900. With no values the
    // step is 10, so the axis still has labels.
    EXPECT_EQ(dailygrade::ChartStep(nullptr, 0), 10u);
    const uint32_t values[] = {5, 1234567, 99};
    EXPECT_EQ(dailygrade::ChartStep(values, 3), 30u);
    const uint32_t top[] = {0xFFFFFFFFu};
    EXPECT_EQ(dailygrade::ChartStep(top, 1), 85900u);

    // The 3rd, after a 31-day month: the 27th of last month .. the 2nd.
    const auto dates = dailygrade::ChartDates(GradeTestDay(2026, 4, 3));
    EXPECT_EQ(dates[0].month, 3);
    EXPECT_EQ(dates[0].day, 27);
    EXPECT_EQ(dates[4].day, 31);
    EXPECT_EQ(dates[5].month, 4);
    EXPECT_EQ(dates[6].day, 2);
    const auto january = dailygrade::ChartDates(GradeTestDay(2027, 1, 2));
    EXPECT_EQ(january[0].month, 12);
    EXPECT_EQ(january[0].day, 26);

    // 44 pixels a step on both pieces; a zero label raises nothing.
    EXPECT_FLOAT_EQ(dailygrade::PointRise(15.0f, 30.0f, 150.0f, 44.0f, 176.0f), 22.0f);
    EXPECT_FLOAT_EQ(dailygrade::PointRise(90.0f, 30.0f, 150.0f, 44.0f, 176.0f), 132.0f);
    EXPECT_FLOAT_EQ(dailygrade::PointRise(90.0f, 0.0f, 0.0f, 44.0f, 176.0f), 0.0f);
    EXPECT_FLOAT_EQ(dailygrade::PointRise(90.0f, 30.0f, 30.0f, 44.0f, 176.0f), 132.0f);

    // These pin the layout in pixels. Y grows downwards, so the highest Y label, number 4, has a
    // top of 12, while the origin's label sits at 247.
    const dailygrade::Rect origin = dailygrade::OriginLabelRect();
    EXPECT_EQ((std::array<int32_t, 4>{origin.left, origin.top, origin.right, origin.bottom}),
              (std::array<int32_t, 4>{11, 247, 61, 262}));
    const dailygrade::Rect x0 = dailygrade::XLabelRect(0), y4 = dailygrade::YLabelRect(4);
    EXPECT_EQ((std::array<int32_t, 4>{x0.left, x0.top, x0.right, x0.bottom}),
              (std::array<int32_t, 4>{91, 248, 142, 268}));
    EXPECT_EQ((std::array<int32_t, 4>{y4.left, y4.top, y4.right, y4.bottom}),
              (std::array<int32_t, 4>{10, 12, 60, 32}));
}

TEST(DailyGrades, TheReplyIsReadWholeOrNotAtAll) {
    const auto day = [](MsgWriter& w, uint32_t gross) {
        // One day is six 32-bit numbers and a string: the rate's numerator and denominator, the
        // gross, three more figures and the text. The reader has to step over the text to reach
        // the next day.
        w.i32(3).i32(4).i32(static_cast<int32_t>(gross)).i32(1).i32(2).i32(3).str("x");
    };
    MsgWriter good(MSG_AGENCY_DAILY_GRADE);
    good.i32(2);
    day(good, 50000);
    day(good, 70000);
    std::vector<dailygrade::DayFigures> days;
    good.Get().Clear();
    ASSERT_TRUE(dailygrade::ReadDailyGrades(good.Get(), days));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[1].gross, 70000u);
    EXPECT_EQ(days[0].denominator, 4u);

    // Both bodies below hold two complete days, so only the count is wrong. With a count of 3 the
    // reader gets through two days before it fails.
    const std::vector<std::pair<const char*, int32_t>> bad = {{"a negative count", -1},
                                                              {"a count past the body", 3}};
    for (const auto& [name, n] : bad) {
        SCOPED_TRACE(name);
        MsgWriter w(MSG_AGENCY_DAILY_GRADE);
        w.i32(n);
        day(w, 1);
        day(w, 2);
        w.Get().Clear();
        // Starts with one element, so a reader that cleared or filled the caller's list before
        // failing would be noticed by the size check.
        std::vector<dailygrade::DayFigures> kept(1);
        EXPECT_FALSE(dailygrade::ReadDailyGrades(w.Get(), kept));
        EXPECT_EQ(kept.size(), 1u);
    }
}

// --- the dialogs on the sample layouts -----------------------------------------------------

std::tm PinnedApril3() {
    // A plain function, so its address can be handed to SetClock as the dialog's source of today's
    // date.
    return GradeTestDay(2026, 4, 3);
}

// Runs one dialog at a time without a server. Open builds it and plays its opening, Deliver hands
// it a reply directly, and m_net keeps what it sends for SentIds to list. The player and company
// stores are filled in the constructor, before a dialog can read them.
class ShopDialogs : public CStateScreenFixture {
protected:
    ShopDialogs() {
        for (const char* layout :
             {"VevivStarDialog/CustomerDlg/CustomerDlg.xml",
              "VevivStarDialog/ApproveDlg/ApproveDlg.xml", "VevivStarDialog/HelpDlg/HelpDlg.xml",
              "VevivStarDialog/DailyGradeDlg/DailyGradeDlg.xml"}) {
            Install(layout);
        }
        const std::filesystem::path game = TestGameDir();
        std::filesystem::create_symlink(game / "Datas.sai", m_dir.Path() / "Datas.sai");
        std::filesystem::create_directory_symlink(game / "Data", m_dir.Path() / "Data");
        CArcFile::StartArc("Datas");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        m_players.AddPlayer(local, true, true);
        auto company          = std::make_unique<CStarCompanyInfo>();
        company->owner        = "p1";
        // This number comes back in the text of the purchase question.
        company->satisfaction = 42;
        m_company.SetCurrentCompany(std::move(company));
    }
    ~ShopDialogs() override {
        // The dialog goes while the archive is still open.
        m_dialog.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }
    // Destroys the previous dialog before building the next, so the two never exist together and
    // controls are not looked up by name among both. The sent list is cleared after construction
    // but before the first run, so requests made while opening are kept for the test. The
    // reference is good until the next Open.
    template <class T, class... Args>
    T& Open(Args&&... args) {
        m_dialog.reset();
        auto dialog = std::make_unique<T>(std::forward<Args>(args)...);
        T&   ref    = *dialog;
        m_dialog    = std::move(dialog);
        m_net->sent.clear();
        Settle();
        return ref;
    }
    // The first frame builds the dialog; the opening effects end before it takes input.
    void Settle() {
        // Gives the opening at most 100 frames of 20 ms, two seconds. It does not report a dialog
        // that is still closed after that; the test's own checks would have to show it.
        m_dialog->Run();
        for (int32_t i = 0; i < 100 && !m_dialog->IsOpened(); ++i) {
            Frame(20);
            m_dialog->Run();
        }
    }
    // Clear rewinds the freshly written body so that the dialog reads it from the start.
    void Deliver(MsgWriter&& body) {
        CMsg& msg = body.Get();
        msg.Clear();
        m_dialog->OnMsg(&msg);
    }
    bool Shown(const std::string& name) {
        auto* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    // False for a missing control too, so an expected false does not prove that the control
    // exists.
    bool Enabled(const std::string& name) {
        auto* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    std::string Text(const std::string& name) {
        if (auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlProgressBar>(name)) {
            return GbkToUtf8(bar->GetLabelText());
        }
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    // 63055 naming these keys.
    void Kinds(const std::vector<int32_t>& keys) {
        MsgWriter w(MSG_AGENCY_CUSTOMER_KINDS);
        // A result of 0 and the number of entries come first, then three numbers for each entry,
        // of which only the key is filled in here.
        w.i32(0).i32(static_cast<int32_t>(keys.size()));
        for (const int32_t key : keys) {
            w.i32(key).i32(0).i32(0);
        }
        Deliver(std::move(w));
    }

    CPlayerInfoMgr               m_players;
    CVevivStarCompany            m_company;
    CCustomerDlg::Kinds          m_kinds;
    std::unique_ptr<CDialogBase> m_dialog;
};

TEST_F(ShopDialogs, CustomerInfoRowsAreTargetsByKindAndAPlaceOutsideHasNone) {
    // Places count the accepted rows, not the lines of the text: "7 8 9" is on the fourth line but
    // is place 1. Its carriage return does not spoil the last number.
    const auto table = CCustomerDlg::ParseCustomerInfo("1 2 3\n\n4 5\n7 8 9\r\n");
    ASSERT_EQ(table.size(), 2u) << "a blank line and a short one are skipped";
    // Kinds 1 to 3 read the columns in turn and kind 4 shares the third, so place 1 gives 9 for
    // it. Kinds 0 and 5 and places outside the table give 0.
    const std::pair<std::array<int32_t, 2>, int32_t> cases[] = {
        {{0, 1}, 1}, {{0, 2}, 2},  {{0, 3}, 3}, {{1, 4}, 9},
        {{2, 1}, 0}, {{-1, 1}, 0}, {{1, 0}, 0}, {{1, 5}, 0},
    };
    for (const auto& [placeKind, target] : cases) {
        EXPECT_EQ(CCustomerDlg::TargetOf(table, placeKind[0], placeKind[1]), target)
            << "place " << placeKind[0] << " kind " << placeKind[1];
    }
}

TEST_F(ShopDialogs, AnEmptyAgencyShowsAnEmptyPlaceEverywhereAndThePagesStopAtTheirEnds) {
    CCustomerDlg& dlg = Open<CCustomerDlg>(m_kinds);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_CUSTOMER_KINDS_REQUEST});
    // Six pages of ten places, one row of the table for each place.
    ASSERT_EQ(dlg.GetInfo().size(), 60u) << "the sample table";
    Kinds({});
    for (int32_t page = 0; page < CCustomerDlg::PAGES; ++page) {
        SCOPED_TRACE(page);
        Click("Page_" + std::to_string(page));
        EXPECT_EQ(dlg.GetPage(), page);
        for (int32_t slot = 0; slot < CCustomerDlg::SLOTS; ++slot) {
            const std::string n = std::to_string(slot);
            EXPECT_TRUE(Shown("CustomerPic_" + n)) << slot;
            EXPECT_FALSE(Shown("Customer_" + n)) << slot;
            EXPECT_FALSE(Enabled("Customer_Btn_" + n)) << slot;
        }
        EXPECT_EQ(Text("Lab_CustomerName"), "");
        EXPECT_FALSE(Shown("CD_Lab"));
    }
    Click("Next_Btn");
    EXPECT_EQ(dlg.GetPage(), 5) << "no page after the sixth";
    Click("Page_0");
    Click("Pre_Btn");
    EXPECT_EQ(dlg.GetPage(), 0);
}

TEST_F(ShopDialogs, AChosenCustomerShowsTheGoodsOfItsKindAndItsColumnsTarget) {
    // The key is the place over all pages, and the values are the customer's progress and its
    // kind. They are filled in before the dialog is opened on them.
    m_kinds[0]        = {5, 4};
    m_kinds[1]        = {7, 2};
    m_kinds[3]        = {9, 3};
    m_kinds[10]       = {3, 1};
    m_kinds[11]       = {3, 6};  // a kind past 4 buys nothing and has no bar
    CCustomerDlg& dlg = Open<CCustomerDlg>(m_kinds);
    Kinds({0, 1, 2, 3, 10, 11});  // key 2 is not the state's
    struct Case {
        int32_t     slot;
        const char* bar;
        bool        cd, film, magazine;
        const char* level;
    };
    // Sample rows: place k has 20 + 10k, 30 + 12k, 50 + 15k.
    const Case cases[] = {
        {0, "5/50", true, true, true, "LV 4"},
        {1, "7/42", true, false, false, "LV 2"},
        {3, "9/95", true, true, false, "LV 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        Click("Customer_Btn_" + std::to_string(c.slot));
        EXPECT_EQ(dlg.GetSlot(), c.slot);
        EXPECT_TRUE(Check("Customer_Btn_" + std::to_string(c.slot))->IsChecked());
        EXPECT_FALSE(Check("Customer_Btn_" + std::to_string((c.slot + 1) % 10))->IsChecked());
        EXPECT_EQ(Text("Pro_CustomerLevel"), c.bar);
        EXPECT_EQ(Text("Pro_CustomerLv_" + std::to_string(c.slot)), c.bar);
        EXPECT_EQ(Shown("CD_Lab"), c.cd);
        EXPECT_EQ(Shown("Film_Lab"), c.film);
        EXPECT_EQ(Shown("Magazine_Lab"), c.magazine);
        EXPECT_EQ(Text("PlayerLevel"), c.level);
    }
    EXPECT_FALSE(Enabled("Customer_Btn_2")) << "a key the state does not hold is an empty place";
    EXPECT_TRUE(Enabled("Customer_Btn_3"));

    // Starts from slot 3, so that the return to slot 0 on the next page is a visible change.
    Click("Customer_Btn_3");
    Click("Next_Btn");
    EXPECT_EQ(dlg.GetPage(), 1);
    EXPECT_EQ(dlg.GetSlot(), 0) << "a page change chooses its first place";
    EXPECT_TRUE(Check("Customer_Btn_0")->IsChecked());
    EXPECT_FALSE(Check("Customer_Btn_3")->IsChecked());
    // Slot 0 of page 1 is place 1 x 10 + 0 = 10, whose first column is 20 + 10 x 10 = 120.
    EXPECT_EQ(Text("Pro_CustomerLv_0"), "3/120") << "place 10, kind 1";
    EXPECT_EQ(Text("Pro_CustomerLv_1"), " ") << "place 11's kind has no column";
}

TEST_F(ShopDialogs, ACustomerReplyWithAnErrorOrABadCountChangesNothing) {
    m_kinds[0]        = {5, 4};
    CCustomerDlg& dlg = Open<CCustomerDlg>(m_kinds);
    Kinds({0});
    // The writer's calls return a reference to the temporary, so std::move is needed to pass it on
    // as an rvalue; the temporary lives until Deliver returns. The reply has to be dropped as a
    // whole, leaving the one customer from before.
    Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS).i32(0).i32(4).i32(1)));
    EXPECT_EQ(dlg.GetCount(), 1) << "four entries promised, a part of one sent";
    EXPECT_EQ(BoxText(), "");
    EXPECT_TRUE(Enabled("Customer_Btn_0"));
    // A result other than 0 ends the reading: the box reports an unknown error and the list stays
    // as it was.
    Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS).i32(2)));
    EXPECT_EQ(BoxText(), "未知错误");
    EXPECT_EQ(dlg.GetCount(), 1);
}

TEST_F(ShopDialogs, TheSatisfactionPurchaseAsksFirstAndSendsTheChosenPackage) {
    struct Case {
        const char* name;
        const char* tick;  // nullptr: untouched
        int32_t     answer;
        int32_t     sent;  // -1: nothing
    };
    // The package sent is the zero-based number of the ticked box. The first box is ticked from
    // the start, so an untouched dialog buys package 0.
    const Case cases[] = {
        {"untouched, yes", nullptr, NOTICE_YES, 0},
        {"the third, yes", "Chk_Item_2", NOTICE_YES, 2},
        {"the second, no", "Chk_Item_1", NOTICE_NO, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open<CApproveDlg>();
        EXPECT_TRUE(Check("Chk_Item_0")->IsChecked());
        if (c.tick != nullptr) {
            Click(c.tick);
            EXPECT_TRUE(Check(c.tick)->IsChecked());
            EXPECT_FALSE(Check("Chk_Item_0")->IsChecked());
        }
        Click("Btn_ApproveAccept");
        EXPECT_EQ(BoxKind(), 6);
        EXPECT_EQ(BoxText(), "当前满意值为42, 是否需要购买满意值?");
        EXPECT_TRUE(m_net->sent.empty()) << "nothing before the answer";
        // The request goes out from the answer, not from the accept button, and only for a yes.
        m_ui.GetMessageBox()->Answer(c.answer);
        if (c.sent < 0) {
            EXPECT_TRUE(m_net->sent.empty());
            continue;
        }
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_BUY_SATISFACTION});
        CMsg& sent = m_net->sent.back();
        sent.Clear();
        // Starts at a value that is no package here, so a failed read cannot pass for package 0.
        uint8_t package = 0xFF;
        MsgReadByte(sent, package);
        EXPECT_EQ(package, c.sent);
        EXPECT_EQ(sent.GetRemaining(), 0u);
    }
    // Removes the last case's box, so that the empty text below can only mean that no new question
    // was asked.
    m_ui.CloseMessageBox();
    m_company.SetCurrentCompany(nullptr);
    Open<CApproveDlg>();
    Click("Btn_ApproveAccept");
    EXPECT_EQ(BoxText(), "") << "without a company nothing is asked";
}

TEST_F(ShopDialogs, TheHelpShowsOnlyTheButtonsAPageNeeds) {
    CHelpDlg& dlg = Open<CHelpDlg>();
    struct Page {
        bool pre, next, close;
    };
    const Page pages[] = {
        {false, true, false}, {true, true, false}, {true, true, false}, {true, false, true}};
    for (int32_t page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(dlg.GetPage(), page);
        const Page& p = pages[page];
        EXPECT_EQ(Shown("Btn_HelpPre"), p.pre);
        EXPECT_EQ(Shown("Btn_HelpNext"), p.next);
        EXPECT_EQ(Shown("Btn_HelpClose"), p.close);
        // Also clicked on the last page, where the button is hidden; the page must stay at 3.
        Click("Btn_HelpNext");
    }
    EXPECT_EQ(dlg.GetPage(), 3) << "no page past the last";
    Click("Btn_HelpPre");
    EXPECT_EQ(dlg.GetPage(), 2);
}

// The daily grades on the 3rd of April 2026 (the 1st is a Wednesday).
class DailyGradeDialog : public ShopDialogs {
protected:
    // Does by hand what Open does, because the clock has to be set between construction and the
    // first run, which already uses today's date for the month shown and the request.
    CDailyGradeDlg& OpenPinned() {
        auto dialog = std::make_unique<CDailyGradeDlg>();
        dialog->SetClock(&PinnedApril3);
        CDailyGradeDlg& ref = *dialog;
        m_dialog            = std::move(dialog);
        m_net->sent.clear();
        Settle();
        return ref;
    }
    // The figures go newest first, yesterday at index 0. Every day has a rate of 100/100, so its
    // grade depends on the gross alone.
    void Days(const std::vector<uint32_t>& gross) {
        MsgWriter w(MSG_AGENCY_DAILY_GRADE);
        w.i32(static_cast<int32_t>(gross.size()));
        for (const uint32_t g : gross) {
            w.i32(100).i32(100).i32(static_cast<int32_t>(g)).i32(1).i32(2).i32(3).str("");
        }
        Deliver(std::move(w));
    }
    static std::string LabelText(const Ctl2D::CCtlLabel* label) {
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
};

TEST_F(DailyGradeDialog, TheCalendarOpensOnTheMonthAndAsksOnceWhileItWaits) {
    CDailyGradeDlg& dlg = OpenPinned();
    // Settle has run the dialog for several frames by now, so a single id shows that the request
    // is not repeated while the reply is awaited.
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_DAILY_GRADE_REQUEST});
    EXPECT_FALSE(Enabled("WinDailyGradeDlg")) << "while 63074 waits";
    EXPECT_EQ(Text("Years"), "2026年4月");
    EXPECT_TRUE(Shown("WinCalendar"));
    EXPECT_FALSE(Shown("WinGradeStandard"));
    auto* const list = m_ui.FindControlAs<Ctl2D::CCtlReportList>("CalendarList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 5);
    std::string first;
    // The 1st is a Wednesday, so three days of March lead, the first being 31 - 3 + 1 = 29. The
    // cell's text has a leading space.
    list->GetCellText(0, 0, &first);
    EXPECT_EQ(first, " 29") << "March's last days lead";
    Days({});
    EXPECT_TRUE(Enabled("WinDailyGradeDlg"));
    EXPECT_TRUE(dlg.GetDayGrades().empty());
    // An empty reply still ends the wait. The axes fall back to the step of 10, which labels them
    // from 10 to 50, and no point is shown.
    for (int32_t chart = 0; chart < 4; ++chart) {
        SCOPED_TRACE(chart);
        const CTurnoverChart* const c = dlg.GetChart(chart);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(LabelText(c->GetYLabel(0)), "10万");
        EXPECT_EQ(LabelText(c->GetYLabel(4)), "50万");
        for (int32_t i = 0; i < 7; ++i) {
            ASSERT_NE(c->GetPoint(i), nullptr);
            EXPECT_FALSE(c->GetPoint(i)->IsShownFlag()) << i;
        }
    }
    Click("ForwardGradeStandard");
    EXPECT_TRUE(Shown("WinGradeStandard"));
    EXPECT_FALSE(Shown("WinCalendar"));
}

TEST_F(DailyGradeDialog, ThreeDaysDrawTheRightmostPointsJoinedByTwoLines) {
    CDailyGradeDlg& dlg = OpenPinned();
    // The newest day goes to the rightmost point: 1,234,567 to point 6, 35,000 to 5 and 9,999 to
    // 4. Segment i joins points i and i + 1, so segments 4 and 5 are shown and segment 3, which
    // would need point 3, is not.
    Days({1234567, 35000, 9999});
    EXPECT_EQ(dlg.GetDayGrades(), (std::vector<uint8_t>{5, 3, 1}));
    const CTurnoverChart& gross = *dlg.GetChart(0);
    EXPECT_EQ(LabelText(gross.GetYLabel(0)), "30万");
    EXPECT_EQ(LabelText(gross.GetYLabel(4)), "150万");
    EXPECT_EQ(LabelText(gross.GetXLabel(0)), "3/27");
    EXPECT_EQ(LabelText(gross.GetXLabel(6)), "4/2");
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(gross.GetPoint(i)->IsShownFlag(), i >= 4) << "point " << i;
    }
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(gross.GetSegment(i)->IsShownFlag(), i >= 4) << "segment " << i;
    }
    // Yesterday's 1,234,567 stands 44 pixels a step of 30: about 181 above its base.
    EXPECT_NEAR(gross.GetBaseY(6) - gross.GetPoint(6)->m_y, 123.4567f * 44.0f / 30.0f, 0.01f);
    // Each line runs from its point's centre to the next one's, turned as the sprite turns it;
    // its picture spans a column at scale 1.
    const float column =
        static_cast<float>(dailygrade::XLabelRect(1).left - dailygrade::XLabelRect(0).left);
    for (int32_t i = 4; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Ctl2D::CCtlLabel& line   = *gross.GetSegment(i);
        const Ctl2D::CCtlLabel& right  = *gross.GetPoint(i + 1);
        // The rotation is a quaternion about the z axis that holds the sine and cosine of half the
        // angle, hence the factor of 2.
        const float             turn   = 2.0f * std::atan2(line.m_rotation.z, line.m_rotation.w);
        const float             length = column * line.m_scaleX;
        // The line turns about the middle of its left edge, so the start is m_x and half the
        // height down. Adding the length along the angle must land on the centre of the next
        // point, within a pixel and a half.
        const float             startY = line.m_y + static_cast<float>(line.GetHeight()) * 0.5f;
        EXPECT_NEAR(line.m_x + length * std::cos(turn),
                    right.m_x + static_cast<float>(right.GetWidth()) * 0.5f, 1.5f);
        EXPECT_NEAR(startY + length * std::sin(turn),
                    right.m_y + static_cast<float>(right.GetHeight()) * 0.5f, 1.5f);
    }
    EXPECT_TRUE(Shown("RecordTurnoverChart"));
    EXPECT_FALSE(Shown("FilmTurnoverChart"));
    Click("Magazine");
    EXPECT_TRUE(Shown("MagazineTurnoverChart"));
    EXPECT_FALSE(Shown("RecordTurnoverChart"));
    // Four months back from April 2026 is December 2025, and five forward from there is May 2026,
    // so both directions cross the year's end.
    dlg.StepMonth(-4);
    EXPECT_EQ(Text("Years"), "2025年12月") << "back across the year";
    dlg.StepMonth(5);
    EXPECT_EQ(Text("Years"), "2026年5月");
}

}  // namespace
