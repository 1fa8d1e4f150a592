// The production dialog on its sample layout, with the agency's data in the global stores and
// the productions' countdowns on a hand clock: the star list and its paging, the rows as their
// countdowns run, setting a production and the questions about shelf room, the replies, and the
// speed-up through the security password.

#include "dialog/agency/ManufactureDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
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

// Reads from a copy, so the message kept in m_sent stays as it was. Clear() has to come first: the
// dialog wrote the message, and the reads below start from its first field. A tail shorter than
// four bytes is dropped without notice.
std::vector<int32_t> ManufactureInts(const CMsg& sent) {
    CMsg msg = sent;
    msg.Clear();
    std::vector<int32_t> ints;
    while (msg.GetRemaining() >= 4) {
        uint32_t v = 0;
        MsgReadDword(msg, v);
        // The cast restores negative fields: a -1 goes out as 0xFFFFFFFF and is compared as -1 in
        // the speed-up test.
        ints.push_back(static_cast<int32_t>(v));
    }
    return ints;
}

// The member order matters. The clock lambda reads m_now, which is declared before m_timers, and
// m_dialog comes last so that it is destroyed while the stores and the flag its lambda reads still
// exist. m_rows is filled in the constructor body, after m_dialog was built from it, so the
// expected outputs depend on the dialog reading the vector later.
class ManufactureDlgTest : public CNoticeFixture {
protected:
    ManufactureDlgTest() : m_timers([this] { return m_now; }) {
        // The speed-up window's set is prepared as well, because the tests reach its controls (the
        // "SP:" names) through this same dialog.
        for (const char* set : {"VevivStarDialog/SpeedUpDlg", "VevivStarDialog/ManufactureDlg"}) {
            PrepareSet(set);
        }
        PrepareLayout("VevivStarDialog/SpeedUpDlg/SpeedUpDlg.xml");
        PrepareLayout("VevivStarDialog/ManufactureDlg/ManufactureDlg.xml");
        m_pics.LoadPics("VevivStarDialog\\SpeedUpDlg\\");
        m_pics.LoadPics("VevivStarDialog\\ManufactureDlg\\");
        // The name "Me" ties three things together: this local player, the owner given in AddStar,
        // and the countdown keys in the tests. Changing one alone would leave the dialog without
        // stars or countdowns.
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.mMoney = 500;
        m_players.AddPlayer(local, true, true);
        // The password guard is one instance for the whole process, so it is reset before and
        // after each test. Otherwise a password state left by one test would decide whether the
        // next one sends at once.
        CSecurityPassword::GetInstance().ResetSession();
        // Done here because two tests set countdowns in this group before the dialog has been
        // opened.
        m_timers.OpenGroup(CManufactureDlg::GROUP);
        // Level 1: 20 goods a shelf, 10 goods a half hour.
        CCompanyLevelRow row;
        row.stockCap = 20;
        row.output   = 10;
        m_rows.push_back(row);
        auto company       = std::make_unique<CStarCompanyInfo>();
        company->level     = 1;
        company->starCoins = 10000;
        m_company.SetCurrentCompany(std::move(company));
        // Groups 0..5: discounts and bonuses of 0 but group 4 (output +50%).
        for (int g = 0; g < 6; ++g) {
            // The bonus is given as text and has to reach the numbers: 10 goods a half hour become
            // 15, and eight half hours make 120 instead of 80.
            m_company.AddTechProgress(g == 4 ? "产量+50%" : "", g, "");
        }
    }
    ~ManufactureDlgTest() override { CSecurityPassword::GetInstance().ResetSession(); }

    // Puts a star into the store under the local player's name and returns a reference to it, so a
    // test can go on setting its fields, even while the dialog is open. The store owns the object;
    // the reference lasts only as long as the star stays there.
    CVevivStarInfo& AddStar(int32_t id, const char* name, int32_t state) {
        auto star     = std::make_unique<CVevivStarInfo>();
        star->id      = id;
        star->name    = name;
        star->level   = 3;
        star->state   = state;
        star->singing = star->acting = star->dance = 20.5f;
        // Bound before the move, since the unique_ptr is null afterwards. The object itself stays
        // at its address on the heap.
        CVevivStarInfo& held                       = *star;
        m_stars.AddStar("Me", std::move(star));
        return held;
    }
    // Clears m_sent at the end, so later checks see only what the test itself caused. A failed
    // ASSERT here returns from Open() alone; the test body carries on.
    void Open() {
        m_dialog.Run();
        Settle();
        ASSERT_TRUE(m_dialog.IsCreated());
        m_sent.clear();
    }
    // Gives the dialog one more Run and a frame. Tests call it after changing stars or countdowns
    // and before reading what is derived from them, such as the rows or the remaining time.
    void Step() {
        m_dialog.Run();
        Frame(20);
    }
    // Gives null when the name is unknown or belongs to another kind of control; the helpers below
    // dereference the result without a check.
    static Ctl2D::CCtlComboButton* Group(const char* name) {
        return dynamic_cast<Ctl2D::CCtlComboButton*>(FindUIControl(name));
    }
    // Item i of a group belongs to list row i, so the same index serves here and in Cell(). It is
    // not checked against the number of items.
    static bool SubShown(const char* group, int32_t i) {
        return Group(group)->GetItems()[static_cast<size_t>(i)]->IsShownFlag();
    }
    // Calls the member handler directly and so also reaches an item that is hidden. The speed-up
    // test relies on this when it presses "Magazine" on a producing star.
    static void Member(const char* group, int32_t i) {
        Group(group)->m_onMemberClick.Invoke(Group(group), i);
    }
    // Invokes the command handler without looking at the shown or enabled state, so a test of a
    // disabled button has to check Enabled() itself.
    static void Click(const char* name) {
        FindUIControl(name)->m_onCommand.Invoke(0, FindUIControl(name), 0);
    }
    static std::string Cell(int32_t row, int32_t column) {
        std::string text;
        dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl("StarList"))
            ->GetCellText(row, column, &text);
        return text;
    }
    // "(none)" keeps a missing control or one of another type apart from a label that is merely
    // empty.
    static std::string Text(const char* name) {
        const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(FindUIControl(name));
        return label != nullptr ? std::string(label->GetText()) : std::string("(none)");
    }
    static bool Shown(const char* name) { return FindUIControl(name)->IsShownFlag(); }
    static bool Enabled(const char* name) { return !FindUIControl(name)->IsDisabled(); }
    static Ctl2D::CCtlReportList* Times() {
        return dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl("ProduceTimeList"));
    }
    // Hands the reply straight to the dialog, with no connection involved, so a test can give
    // replies of any length and in any order.
    void Deliver(uint16_t id, std::initializer_list<int32_t> ints) {
        CMsg msg = IntsMsg(id, ints);
        m_dialog.OnMsg(&msg);
    }
    // Empty text also stands for no box at all, which lets a test check for silence with the same
    // call.
    std::string BoxText() const {
        CNoticeDlg* const box = m_ui.GetMessageBox();
        return box != nullptr ? box->GetText() : std::string();
    }

    // Milliseconds: the speed-up test adds 601 * 1000 to pass a countdown of 600 seconds.
    uint32_t                      m_now = 100000;
    CCountdownMgr                 m_timers;
    CPlayerInfoMgr                m_players;
    CVevivStarData                m_stars;
    CVevivStarCompany             m_company;
    std::vector<CCompanyLevelRow> m_rows;
    // Read through the lambda below each time the dialog asks, so a test can flip it while the
    // dialog is open.
    bool                          m_rowsMissing = false;
    CManufactureDlg               m_dialog{m_rows, [this] { return m_rowsMissing; }};
};

TEST(ManufactureNumbers, OutputCostsAndWhatIsMadeSoFar) {
    // The first argument is the row of the time list, counted from 0: row 7 is (7 + 1) * 10 = 80
    // goods, and +50% makes 120.
    EXPECT_EQ(manufacture::Output(7, 10, 50), 120);  // four hours of 10 a half hour, +50%
    // The fraction of the price is dropped before multiplying: 20 * 100 = 2000, less 10% is 1800.
    // Keeping the .9 would give 1881.
    EXPECT_EQ(manufacture::Cost(10, 20.9f, 100), 1800);
    // Dear goods in great numbers pass 32 bits.
    EXPECT_EQ(manufacture::Cost(0, 1.0e6f, 1000000), 1000000000000LL);
    // The bonus is a percentage on top of the base: 20 + 50% = 30.
    EXPECT_EQ(manufacture::ShelfCapacity(20, 50), 30);
    struct Case {
        uint32_t remaining;
        int32_t  minutes, quantity;
        int64_t  made;
    };
    // Remaining time is in seconds, the length in minutes. With 1800 of 3600 seconds left, half of
    // 100 is made. 9999 seconds is more than the whole hour and must give 0, not a negative count.
    const Case cases[] = {{1800, 60, 100, 50},
                          {0, 60, 100, 100},
                          {9999, 60, 100, 0},
                          {0, 0, 100, 100},  // no minutes: all made
                          {30, 0, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.remaining) + "/" + std::to_string(c.minutes));
        EXPECT_EQ(manufacture::MadeSoFar(c.remaining, c.minutes, c.quantity), c.made);
    }
    // The gain is not one fixed percentage: 30 brings 42, which is 40% more, while 300 brings 385,
    // about 28% more.
    const std::pair<float, int32_t> sales[] = {
        {10.9f, 15}, {35.0f, 48}, {300.0f, 385}, {30.0f, 42}, {250.0f, 323}};
    for (const auto& [value, income] : sales) {
        SCOPED_TRACE(value);
        EXPECT_EQ(manufacture::SaleIncome(value), income);
    }
}

TEST_F(ManufactureDlgTest, MoreStarsThanAPageTurnToPageTwo) {
    // Eight stars fill one page and part of a second, so a single Next reaches the end and has to
    // disable itself.
    for (int i = 0; i < 8; ++i) {
        AddStar(100 + i, ("Star" + std::to_string(i)).c_str(), 0);
    }
    Open();
    EXPECT_FALSE(Enabled("Previous"));
    EXPECT_TRUE(Enabled("Next"));
    EXPECT_EQ(Text("Page"), "1");
    Click("Next");
    EXPECT_EQ(Text("Page"), "2");
    EXPECT_TRUE(Enabled("Previous"));
    EXPECT_FALSE(Enabled("Next"));
}

TEST_F(ManufactureDlgTest, RowsFollowTheirStarsStatesAndCountdowns) {
    // No countdown is set for this star, so its time counts as run out and all 40 goods show. Its
    // jobSeconds of 30 alone keeps the speed-up on offer.
    CVevivStarInfo& done = AddStar(1, "Done", 2);  // run out, the server still counting
    done.productKind = 1, done.productQuantity = 40, done.productionMinutes = 60;
    done.jobSeconds       = 30;
    // Differs from the star above in that jobSeconds is not set, and that is what takes the
    // speed-up away.
    CVevivStarInfo& ended = AddStar(2, "Ended", 2);  // run out, nothing to hurry
    ended.productKind = 2, ended.productQuantity = 12, ended.productionMinutes = 30;
    CVevivStarInfo& half = AddStar(3, "Half", 2);
    half.productKind = 3, half.productQuantity = 100, half.productionMinutes = 60;
    half.jobSeconds = 1800;
    // The key is the owner's name with the star's id. 1800 of 3600 seconds left gives the
    // "00:30:00", the "+50" of 100 and the half-full bar checked below.
    m_timers.SetTimer(CManufactureDlg::GROUP, CCountdownOwnerKey{"Me", 3}, 1800);
    AddStar(4, "Idle", 0).stock = {1, 2, 3};
    AddStar(5, "Study", 1);
    Open();
    Step();

    // Producing first, then idle, studying.
    struct Row {
        const char* name;
        const char* time;
        const char* made;
        bool        product, speedUp, bar;
    };
    // A row offers either the three products (state 0) or a bar (state 2), never both; a studying
    // star (state 1) gets neither.
    const Row rows[] = {
        {"Done", "未收获", "+40", false, true, true},
        {"Ended", "未收获", "+12", false, false, true},
        {"Half", "00:30:00", "+50", false, true, true},
        {"Idle", "", "", true, false, false},
        {"Study", "---        ---", "            ---", false, false, false},
    };
    for (int32_t i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Cell(i, 0), r.name);
        // The expected text is converted with Gbk() because the cell holds its text in that
        // encoding. Column 8 is plain ASCII and needs no conversion.
        EXPECT_EQ(Cell(i, 7), Gbk(r.time));
        EXPECT_EQ(Cell(i, 8), r.made);
        for (const char* group : {"Record", "Film", "Magazine"}) {
            EXPECT_EQ(SubShown(group, i), r.product) << group;
        }
        EXPECT_EQ(SubShown("SpeedUp", i), r.speedUp);
        EXPECT_EQ(FindUIControl("Progress" + std::to_string(i))->IsShownFlag(), r.bar);
    }
    EXPECT_EQ(Cell(3, 5), "3");
    EXPECT_FALSE(SubShown("Record", 5)) << "a row without a star shows nothing";
    // Row 2 is "Half". The bar counts in seconds: 60 minutes are a maximum of 3600, and 1800 have
    // passed.
    auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(FindUIControl("Progress2"));
    EXPECT_EQ(bar->GetMax(), 3600);
    EXPECT_EQ(bar->GetPos(), 1800);
}

TEST_F(ManufactureDlgTest, FourHoursSendTwoHundredFortyMinutesAndNoRowSendsNone) {
    AddStar(7, "Idle", 0).stock = {5, 5, 0};
    Open();
    Step();
    Member("Record", 0);
    EXPECT_TRUE(Shown("WinSettingDlg"));
    EXPECT_FALSE(Enabled("WinManufactureDlg"));
    // The first time row is half an hour: 10 goods and +50% make 15.
    EXPECT_EQ(Text("ProduceOutput"), "15");
    // Selecting a row and clicking it are separate steps here. The click handler is what refreshes
    // the labels, so both calls are needed before reading them.
    Times()->SelectItem(7);
    Times()->m_onRowClick.Invoke(Times(), 7);
    EXPECT_EQ(Text("ProduceOutput"), "120");
    EXPECT_EQ(Text("ProduceTime"), Gbk("4.0 小时"));
    // 120 goods at 20 each, the star's 20.5 without its fraction, with no discount.
    EXPECT_EQ(Text("ProduceCost"), Gbk("2400星币"));
    Times()->SelectItem(0);
    Times()->m_onRowClick.Invoke(Times(), 0);
    Times()->SelectItem(7);  // the hours as the list holds them, whatever was shown
    Click("SettingEnter");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_PRODUCE});
    // Star id, product kind, then minutes: row 7 is the eighth half hour, 8 * 30 = 240.
    EXPECT_EQ(ManufactureInts(m_sent[0]), (std::vector<int32_t>{7, 1, 240}));
    EXPECT_FALSE(Shown("WinSettingDlg"));

    // A refusal closes the first exchange before the next production is set, and m_sent is cleared
    // so that only the second request is compared.
    Deliver(MSG_AGENCY_PRODUCE_RESULT, {6});
    m_sent.clear();
    Member("Film", 0);
    // No selected row counts as zero half hours. The request still goes out, with 0 minutes, and
    // is not held back by the dialog.
    Times()->ClearSelection();
    Click("SettingEnter");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_PRODUCE});
    EXPECT_EQ(ManufactureInts(m_sent[0]), (std::vector<int32_t>{7, 2, 0}));
}

TEST_F(ManufactureDlgTest, ShelfRoomDecidesWhetherToAsk) {
    const std::string full =
        Gbk("您目前销售该商品的栏位不足以存放此次的产量。请确保生产完成后有足够的空间，否则收获后"
            "存放不下的商品会被抛弃，是否确定要生产？");
    const std::string none = Gbk(
        "您已经没有多余的货架栏位销售新的商品了。请确保生产完成后有空余的空间，否则收获后只能全部"
        "抛弃，是否确定要生产？");
    // Half an hour makes 15; the shelf holds 20.
    struct Case {
        const char* what;
        int32_t     stock;
        bool        rowsMissing;
        // Empty means that no question is expected and the request leaves at once.
        std::string question;
    };
    // The limit itself still fits: 5 + 15 = 20 asks nothing, while 6 + 15 = 21 does. With a stock
    // of 0 the answer hangs on rowsMissing alone, as 15 would fit the shelf either way.
    const Case cases[] = {
        {"no stock, no missing rows: whatever the output", 0, false, none},
        {"stock and output fill the shelf exactly", 5, false, ""},
        {"stock and output overflow it", 6, false, full},
        {"no stock but rows missing, room enough", 0, true, ""},
    };
    CVevivStarInfo& star = AddStar(9, "Idle", 0);
    Open();
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changed through the reference into the store, with the dialog left open, so each case
        // also shows that stock and flag are read afresh on confirming.
        star.stock    = {c.stock, 0, 0};
        m_rowsMissing = c.rowsMissing;
        m_sent.clear();
        Member("Record", 0);
        Click("SettingEnter");
        if (c.question.empty()) {
            EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_PRODUCE});
            // Ends the exchange, so the next case does not start with a reply still awaited.
            Deliver(MSG_AGENCY_PRODUCE_RESULT, {6});
            continue;
        }
        EXPECT_TRUE(m_sent.empty());
        EXPECT_EQ(BoxText(), c.question);
        m_ui.GetMessageBox()->Answer(NOTICE_NO);
        m_ui.CloseMessageBox();
        EXPECT_TRUE(m_sent.empty()) << "No sends nothing";
        EXPECT_TRUE(Shown("WinSettingDlg")) << "and leaves the setting open";
        // After No the same confirmation has to ask again; the earlier answer must not be
        // remembered.
        Click("SettingEnter");
        m_ui.GetMessageBox()->Answer(NOTICE_YES);
        m_ui.CloseMessageBox();
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_PRODUCE});
        Deliver(MSG_AGENCY_PRODUCE_RESULT, {6});
    }
}

TEST_F(ManufactureDlgTest, AStartedProductionIsBookedAndAFailureOnlySaysWhy) {
    AddStar(4, "Idle", 0);
    Open();
    // A refusal carries its code alone. The star has to stay idle, as checked below.
    Deliver(MSG_AGENCY_PRODUCE_RESULT, {4});
    EXPECT_EQ(BoxText(), Gbk("星币不足！"));
    m_ui.CloseMessageBox();
    EXPECT_EQ(m_stars.FindStarById(4)->state, 0);

    // Success (0), star 4, kind 3, 60 goods, a cost of 900 taken from the 10000 coins, 120
    // minutes, and the 7200 seconds that start the countdown.
    Deliver(MSG_AGENCY_PRODUCE_RESULT, {0, 4, 3, 60, 900, 120, 7200});
    const CVevivStarInfo* const star = m_stars.FindStarById(4);
    EXPECT_EQ(star->state, 2);
    EXPECT_EQ(star->productKind, 3);
    EXPECT_EQ(star->productQuantity, 60);
    EXPECT_EQ(star->jobSeconds, 7200);
    EXPECT_EQ(m_company.CurrentCompany()->starCoins, 9100);
    EXPECT_EQ(m_timers.GetTimerSeconds(CManufactureDlg::GROUP, CCountdownOwnerKey{"Me", 4}), 7200u);
    Step();
    EXPECT_TRUE(SubShown("SpeedUp", 0));

    // A short reply changes nothing.
    Deliver(MSG_AGENCY_PRODUCE_RESULT, {0, 4, 1});
    // The reply begins with the success code but ends after three numbers. Booking it field by
    // field would leave the star and the coins half changed.
    EXPECT_EQ(m_company.CurrentCompany()->starCoins, 9100);
}

TEST_F(ManufactureDlgTest, SpeedUpGoesThroughThePasswordAndOnlyWhileCounting) {
    CVevivStarInfo& star = AddStar(5, "Busy", 2);
    // All four production fields are set together: state 2 makes the star producing, and the
    // countdown below matches its jobSeconds.
    star.productKind = 3, star.productQuantity = 10, star.productionMinutes = 60;
    star.jobSeconds = 600;
    m_timers.SetTimer(CManufactureDlg::GROUP, CCountdownOwnerKey{"Me", 5}, 600);
    Open();
    Step();
    ASSERT_FALSE(SubShown("Magazine", 0));
    // While the star is producing, the press on the hidden product must open the speed-up window
    // and not the setting of a new production.
    Member("Magazine", 0);  // hidden over the shown speed-up
    EXPECT_TRUE(Shown("SP"));
    EXPECT_FALSE(Enabled("WinManufactureDlg"));
    EXPECT_EQ(m_dialog.GetSpeedUpStar(), 5);
    Step();
    EXPECT_EQ(Text("SP:RemainingTime"), "00:10:00");

    // A cancelled password sends nothing and gives the windows back.
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    // With a password set, the click below only opens the question; the request waits for the
    // answer.
    guard.m_hasPassword      = 1;
    Click("SP:SpeedUp");
    EXPECT_TRUE(m_sent.empty());
    guard.OnDialogCancel();
    EXPECT_TRUE(m_sent.empty());
    // Nothing may stay awaited after a cancel, or the dialog would wait for a reply to a request
    // it never sent.
    EXPECT_TRUE(m_dialog.GetAwaitedIds().empty());
    EXPECT_TRUE(Enabled("WinManufactureDlg"));

    // After the reset no password stands in the way, so the same click now sends at once.
    guard.ResetSession();
    Member("SpeedUp", 0);
    // With no cost row selected, -1 goes out as the second number.
    dynamic_cast<Ctl2D::CCtlListCtrl*>(FindUIControl("SP:CostList"))->ClearSelection();
    Click("SP:SpeedUp");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_AGENCY_PRODUCTION_SPEEDUP});
    EXPECT_EQ(ManufactureInts(m_sent[0]), (std::vector<int32_t>{5, -1}));
    Deliver(MSG_AGENCY_PRODUCTION_SPEEDUP_RESULT, {0, 5, 0, 400});
    EXPECT_TRUE(Enabled("WinManufactureDlg"));

    // Run out: nothing left to hurry.
    m_sent.clear();
    // One second more than the 600 the countdown began with. No Step() follows, so the click
    // itself has to look at the clock and not at what was last drawn.
    m_now += 601 * 1000;
    Member("SpeedUp", 0);
    Click("SP:SpeedUp");
    EXPECT_TRUE(m_sent.empty());
}

}  // namespace

// --- against the test server's script ------------------------------------------------------------

namespace {

// m_link is built after the base's m_dialog and destroyed before it, so the dialog it refers to
// outlives it.
class ManufactureScript : public ManufactureDlgTest {
protected:
    // Lets the exchange run until `done` holds. The result has to be checked, since a false means
    // that the awaited state never came.
    bool Pump(const std::function<bool()>& done) { return m_link.Pump(done); }

    CAgencyScriptLink m_link{m_dialog};
};

TEST_F(ManufactureScript, RefusalsThenAProductionHurriedAfterThePassword) {
    AddStar(7, "Idle", 0).stock = {10, 0, 0};
    CTestServer server(
        TestServerScript::File(TestSourcePath("tools/testserver/scripts") / "agency_work.lua"));
    // The steps run inside a lambda, so a failed ASSERT leaves only the lambda and
    // RunScriptSession still gets to finish.
    RunScriptSession(server, m_link.Net(), [this] {
        Open();
        Step();
        Member("Record", 0);
        Times()->SelectItem(7);
        Click("SettingEnter");  // 10 + 120 overflow the shelf of 20: asked first
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(NOTICE_YES);
        m_ui.CloseMessageBox();
        // The state turns to 2 only when the server's reply has been handled, so waiting on it is
        // what makes the coin check below valid.
        ASSERT_TRUE(Pump([this] { return m_stars.FindStarById(7)->state == 2; }));
        EXPECT_EQ(m_company.CurrentCompany()->starCoins, 10000 - 2400);
        EXPECT_TRUE(m_dialog.GetAwaitedIds().empty());
        // Clears any box left by the reply before the speed-up step begins.
        m_ui.CloseMessageBox();

        Step();
        Member("SpeedUp", 0);
        Click("SP:SpeedUp");
        // Exactly one password dialog was asked for, and the request is held until OnDialogOk()
        // passes the typed text on.
        EXPECT_EQ(m_link.passwordDialogs, 1);
        std::string typed = "secret";
        CSecurityPassword::GetInstance().OnDialogOk(typed);
        // An empty list means that the reply has arrived, not just that the request was sent; only
        // then are the windows enabled again.
        ASSERT_TRUE(Pump([this] { return m_dialog.GetAwaitedIds().empty(); }));
        EXPECT_TRUE(Enabled("WinManufactureDlg"));
    });
}

}  // namespace
