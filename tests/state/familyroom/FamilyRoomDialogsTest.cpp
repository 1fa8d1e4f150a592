// The clubhouse's dialogs on their sample layouts, with the test as their owner: the message
// board's pages, order, titles, rights and search; the check-in's lists, labels and levels; the
// badge cells and the exchange; the bank's pages and donations behind the password.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "dialog/family/BadgeExchangeDlg.h"
#include "dialog/family/CheckInDlg.h"
#include "dialog/family/FamilyDialog_local.h"
#include "dialog/family/FamilyFortuneDlg.h"
#include "dialog/family/MessageBoardDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

class FamilyDialogsTest : public CStateScreenFixture {
protected:
    FamilyDialogsTest() {
        for (const char* layout :
             {"MessageBoardDlg/MessageBoardDlg.xml", "CheckInDlg/CheckInDlg.xml",
              "BadgeExchange/BadgeExchange.xml", "FamilyFortuneDlg/FamilyFortuneDlg.xml"}) {
            Install(layout);
        }
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "player");
        SetText(local.familyName, "family");
        local.familyId   = 101;
        local.familyRole = 255;
        local.hasFamily  = 1;
        m_players.AddPlayer(local, true, true);
    }
    ~FamilyDialogsTest() override { m_dialog.reset(); }

    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    template <typename T>
    T* Open() {
        auto     dialog = std::make_unique<T>();
        T* const at     = dialog.get();
        m_dialog        = std::move(dialog);
        m_dialog->Run();
        return at;
    }
    void Deliver(CMsg& msg) {
        msg.Clear();
        m_dialog->OnMsg(&msg);
    }
    std::string Cell(const std::string& list, int32_t row, int32_t column) {
        std::string text;
        if (auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list)) {
            rows->GetCellText(row, column, &text);
        }
        return text;
    }
    int32_t Rows(const std::string& list) {
        auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list);
        return rows != nullptr ? rows->GetItemCount() : -1;
    }
    bool Enabled(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    std::string LabelText(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : "?";
    }
    int32_t Number(const std::string& name) {
        auto* const digits = m_ui.FindControlAs<Ctl2D::CCtlNumLabel>(name);
        return digits != nullptr ? digits->GetShownValue() : -1;
    }
    std::vector<bool> EnabledRow(const char* pattern, int32_t count) {
        std::vector<bool> on;
        for (int32_t i = 0; i < count; ++i) {
            std::string name = pattern;
            name.replace(name.find("%d"), 2, std::to_string(i));
            on.push_back(Enabled(name));
        }
        return on;
    }
    // The board's list: ids 1..count, `pinned` pinned, in one part or in two.
    void Board(int32_t count, const std::vector<int32_t>& pinned, bool twoParts = false,
               const std::vector<std::string>& titles = {}) {
        const int32_t half = twoParts ? count / 2 : count;
        for (const auto& [first, last] : {std::pair{1, half}, std::pair{half + 1, count}}) {
            if (first > last && !(first == 1)) {
                continue;
            }
            MsgWriter w(MSG_FAMILY_BOARD_LIST);
            w.i32(last - first + 1).u8(last < count ? 1 : 0);
            for (int32_t id = first; id <= last; ++id) {
                const bool        pin = std::find(pinned.begin(), pinned.end(), id) != pinned.end();
                const std::string title = static_cast<size_t>(id) <= titles.size()
                                              ? titles[static_cast<size_t>(id - 1)]
                                              : "title" + std::to_string(id);
                w.i32(id).i32(0).str("author").str(title).u8(pin ? 1 : 0).str("202612171230");
            }
            Deliver(w.Get());
            if (last == count) {
                break;
            }
        }
    }

    CPlayerInfoMgr               m_players;
    CFamilyMgr                   m_family;
    std::unique_ptr<CDialogBase> m_dialog;
};

TEST_F(FamilyDialogsTest, BoardPagesSixAPinnedMessageFirstAndSevenPageButtonsAtATime) {
    CMessageBoardDlg* const board = Open<CMessageBoardDlg>();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_BOARD_LIST_REQUEST});
    Board(13, {2}, true);
    ASSERT_EQ(board->GetShown().size(), 13u) << "both parts";
    EXPECT_EQ(board->GetShown()[0].id, 2) << "a small pinned id before every unpinned one";
    EXPECT_EQ(board->GetShown()[1].id, 13);
    EXPECT_TRUE(Shown("LBSnPutter_0"));
    EXPECT_FALSE(Shown("LBSnPutter_1"));
    EXPECT_EQ(EnabledRow("PGRankNum%d", 7),
              (std::vector<bool>{true, true, true, false, false, false, false}));
    EXPECT_FALSE(Enabled("BnNextInMesBdDlg"));
    board->OnPageButton(2);
    EXPECT_EQ(Rows("FamMesList"), 1);
    EXPECT_EQ(Cell("FamMesList", 0, 0), "13");
    EXPECT_EQ(Cell("FamMesList", 0, 3), "2026-12-17  12:30");

    Board(50, {});
    EXPECT_TRUE(Enabled("BnNextInMesBdDlg"));
    board->OnNextGroup();
    EXPECT_EQ(board->GetFirstButton(), 8);
    EXPECT_EQ(board->GetPage(), 8);
    EXPECT_EQ(LabelText("PGRankNum0"), "8");
    EXPECT_EQ(EnabledRow("PGRankNum%d", 7),
              (std::vector<bool>{true, true, false, false, false, false, false}));
    board->OnPrevGroup();
    EXPECT_EQ(board->GetFirstButton(), 1);
}

TEST_F(FamilyDialogsTest, BoardTitlesAreCutWholeAndTheSearchFindsAnyCase) {
    CMessageBoardDlg* const board = Open<CMessageBoardDlg>();
    const std::string       wide  = std::string(19, 'a') + Gbk("中") + "bcde";
    Board(3, {}, false, {wide, "xxABCxx", "other"});
    EXPECT_EQ(Cell("FamMesList", 2, 2), wide.substr(0, 21));
    Type("Edit_FMBdSearch_Title", "abc");
    board->OnSearch();
    ASSERT_EQ(board->GetShown().size(), 1u);
    EXPECT_EQ(board->GetShown()[0].title, "xxABCxx");

    // A reply to the selected message: "RE:" once, and the title cut to 37 bytes.
    Board(1, {}, false, {std::string(40, 't')});
    board->OnRowSelect(0);
    board->OnReply();
    auto* const title = m_ui.FindControlAs<Ctl2D::CCtlEdit>("Edit_FMBdIssue_Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetTextEngine()->GetText(), "RE:" + std::string(37, 't'));
}

TEST_F(FamilyDialogsTest, OnlyOfficeHoldersPinAndDeleteAndTheRefreshIsRefusedOnce) {
    Local().familyRole            = 0;
    CMessageBoardDlg* const board = Open<CMessageBoardDlg>();
    Board(2, {1});
    board->OnRowSelect(1);
    EXPECT_FALSE(Enabled("putter"));
    EXPECT_FALSE(Enabled("DelFamMes"));
    Local().familyRole = 2;
    board->OnRowSelect(0);
    EXPECT_TRUE(Enabled("CancelPutter"));
    EXPECT_FALSE(Shown("putter"));
    EXPECT_TRUE(Enabled("DelFamMes"));

    m_net->sent.clear();
    board->OnRefresh();
    board->OnRefresh();
    EXPECT_EQ(BoxText(), "您的点击速度太快，请休息一下");
    board->OnRefresh();
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_FAMILY_BOARD_LIST_REQUEST,
                                                       MSG_FAMILY_BOARD_LIST_REQUEST}));
}

// 7554: a head part with today and more to come, then the rest.
void CheckIns(MsgWriter& w, const std::vector<std::pair<int32_t, std::string>>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        w.str("m" + std::to_string(i)).i32(entries[i].first).str(entries[i].second);
    }
}

// A dialog that asks the server from its Create stands under a wait box whose root has the name
// of its own: its effects take its own window, not the box's, which goes when the answer comes.
TEST_F(FamilyDialogsTest, TheDialogsWaitingFromTheirStartKeepTheirOwnWindow) {
    Install("logindlg/NoticeDlg.xml");
    const struct {
        const char*                   name;
        std::function<CDialogBase*()> open;
        const char*                   own;  // a control of the dialog's layout
    } CASES[] = {
        {"check-in", [this] { return Open<CCheckInDlg>(); }, "BnCloseCheckInDlg"},
        {"bank", [this] { return Open<CFamilyFortuneDlg>(); }, "BnCloseFamFortune"},
        {"board", [this] { return Open<CMessageBoardDlg>(); }, "closeMB"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        const CDialogBase* const dialog = c.open();
        ASSERT_NE(m_ui.GetMessageBox(), nullptr) << "the wait box stands";
        const Ctl2D::CCtlWindow* at = m_ui.FindControlAs<Ctl2D::CCtlWindow>(c.own);
        ASSERT_NE(at, nullptr);
        while (at != nullptr && at != dialog->GetRootWindow()) {
            at = at->GetParent();
        }
        EXPECT_NE(at, nullptr) << "the effects' window holds the dialog's own controls";
        m_ui.CloseMessageBox();
        m_dialog.reset();
    }
}

TEST_F(FamilyDialogsTest, CheckInBuildsItsTabsOnceWholeAndCountsSignInsFromMidnight) {
    CCheckInDlg* const checkIn = Open<CCheckInDlg>();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_CHECKIN_LIST_REQUEST});
    MsgWriter head(MSG_FAMILY_CHECKIN_LIST);
    head.i32(255).str("20261217083000").i32(0).i32(2).u8(1);
    CheckIns(head, {{-1, "20261217000000"}, {193, "20261216235959"}});
    Deliver(head.Get());
    EXPECT_TRUE(checkIn->GetSigned().empty()) << "not before the last part";
    MsgWriter rest(MSG_FAMILY_CHECKIN_LIST);
    rest.i32(10).u8(0);
    std::vector<std::pair<int32_t, std::string>> more = {
        {65535, "00000000000000"}, {196, "20261217120000"}, {20, "2026121712"}};
    for (int i = 0; i < 7; ++i) {
        more.push_back({30, "20261201100000"});
    }
    CheckIns(rest, more);
    Deliver(rest.Get());
    ASSERT_EQ(checkIn->GetAll().size(), 12u);
    EXPECT_EQ(checkIn->GetSigned().size(), 2u);
    EXPECT_EQ(LabelText("LabelScale"), "02/12");
    EXPECT_EQ(Number("NumLabelScale"), 16);
    EXPECT_EQ(LabelText("LabelCurDate"), "2026-12-17");
    EXPECT_EQ(Cell("FamMemberList", 0, 1), "???");
    EXPECT_EQ(Cell("FamMemberList", 1, 1), "S1");
    EXPECT_EQ(Cell("FamMemberList", 0, 3), "2026-12-17  00:00");

    checkIn->OnUnsignedTabClick();
    auto* const scroll = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("scoll_inCheckInDlg");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetMaximum(), 1) << "ten entries: two pages";
    EXPECT_EQ(Cell("FamMemberList", 0, 1), "") << "193 is a picture";
    EXPECT_EQ(Cell("FamMemberList", 1, 1), "65535");
    EXPECT_EQ(Cell("FamMemberList", 1, 3), "0000-00-00  00:00");
    EXPECT_EQ(Cell("FamMemberList", 2, 3), "2026121712") << "a text of another shape as it is";
}

TEST_F(FamilyDialogsTest, CheckInWithEveryoneOrNoOneSigned) {
    struct Case {
        int32_t     count;
        int32_t     signedIn;
        std::string scale;
        int32_t     percent;
        bool        all;
        int32_t     lastPage;
    };
    for (const Case& c : {Case{0, 0, "00/00", 0, false, 0}, Case{12, 12, "12/12", 100, true, 2},
                          Case{11, 11, "11/11", 100, true, 2}, Case{5, 5, "05/05", 100, true, 0}}) {
        SCOPED_TRACE(c.count);
        Open<CCheckInDlg>();
        MsgWriter w(MSG_FAMILY_CHECKIN_LIST);
        w.i32(255).str("20261217083000").i32(0).i32(c.count).u8(0);
        CheckIns(w, std::vector<std::pair<int32_t, std::string>>(static_cast<size_t>(c.count),
                                                                 {20, "20261217070000"}));
        Deliver(w.Get());
        EXPECT_EQ(LabelText("LabelScale"), c.scale);
        EXPECT_EQ(Shown("allSigned"), c.all);
        EXPECT_EQ(Shown("NumLabelScale"), !c.all);
        if (!c.all) {
            EXPECT_EQ(Number("NumLabelScale"), c.percent);
        }
        auto* const scroll = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("scoll_inCheckInDlg");
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->GetMaximum(), c.lastPage);
    }
}

// A server that sends the check-in list or the board in parts without end: each keeps what came
// up to the limit; the check-in list after a whole one is the next list, not more of the last.
TEST_F(FamilyDialogsTest, CheckInAndBoardListsInEndlessPartsStayBounded) {
    CCheckInDlg* const checkIn = Open<CCheckInDlg>();
    const std::vector<std::pair<int32_t, std::string>> part(2000, {20, "20261217070000"});
    for (int32_t n = 0; n < 4; ++n) {
        MsgWriter w(MSG_FAMILY_CHECKIN_LIST);
        w.i32(2000).u8(n < 3 ? 1 : 0);
        CheckIns(w, part);
        Deliver(w.Get());
    }
    EXPECT_EQ(checkIn->GetAll().size(), familydlg::LIST_LIMIT);
    MsgWriter next(MSG_FAMILY_CHECKIN_LIST);
    next.i32(2).u8(0);
    CheckIns(next, {{20, "20261217070000"}, {21, "20261217070000"}});
    Deliver(next.Get());
    EXPECT_EQ(checkIn->GetAll().size(), 2u) << "a new list";

    CMessageBoardDlg* const board = Open<CMessageBoardDlg>();
    for (int32_t n = 0; n < 4; ++n) {
        MsgWriter w(MSG_FAMILY_BOARD_LIST);
        w.i32(2000).u8(n < 3 ? 1 : 0);
        for (int32_t id = 0; id < 2000; ++id) {
            w.i32(n * 2000 + id).i32(0).str("a").str("t").u8(0).str("202612171230");
        }
        Deliver(w.Get());
    }
    EXPECT_EQ(board->GetShown().size(), familydlg::LIST_LIMIT);
}

TEST_F(FamilyDialogsTest, BadgeCellsShowTheKindsHeldAndTheExchangeSendsTheCellsKind) {
    Local().specialBadgeGrade       = 5;
    CBadgeExchangeDlg* const badges = Open<CBadgeExchangeDlg>();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_EMBLEM_LIST_REQUEST});
    EXPECT_TRUE(Shown("able0"));
    EXPECT_TRUE(Shown("equiped4"));
    EXPECT_TRUE(Shown("enable4"));
    EXPECT_FALSE(Shown("unable4"));
    MsgWriter held(MSG_EMBLEM_LIST);
    held.i32(0).i32(3).u8(3).i16(7).u8(20).i16(1).u8(60).i16(9);
    Deliver(held.Get());
    ASSERT_EQ(badges->GetHeld().size(), 2u) << "a kind past 49 has no cell";
    badges->OnFamilyTabClick();
    EXPECT_EQ(Number("emblemown"), 2);
    EXPECT_EQ(Number("num3"), 7);
    EXPECT_FALSE(Shown("BadgeShadow3"));
    EXPECT_TRUE(Shown("BadgeShadow4"));
    auto* const scroll = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("familycreat_scoll");
    ASSERT_NE(scroll, nullptr);
    scroll->SetPosition(10);
    badges->FillBadgeCells(10);
    EXPECT_EQ(Number("num10"), 1);

    m_net->sent.clear();
    badges->OnCellClick(4);
    badges->OnExchangeClick();
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_EMBLEM_EXCHANGE});
    CMsg    sent = m_net->sent[0];
    int32_t kind = 0;
    sent.Clear();
    sent.ReadData(&kind, sizeof kind);
    EXPECT_EQ(kind, 14);

    m_net->sent.clear();
    MsgWriter refused(MSG_EMBLEM_EXCHANGED);
    refused.i32(3);
    Deliver(refused.Get());
    EXPECT_EQ(BoxText(), "个数不足");
    EXPECT_TRUE(m_net->sent.empty());
}

TEST_F(FamilyDialogsTest, SpecialBadgesWithoutAGrade) {
    Local().specialBadgeGrade = 0;
    Open<CBadgeExchangeDlg>();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Shown("unable" + std::to_string(i)));
        EXPECT_FALSE(Shown("able" + std::to_string(i)));
    }
}

TEST_F(FamilyDialogsTest, BankPagesByFiveAndNamesUnknownItemsByNothing) {
    CFamilyFortuneDlg* const bank = Open<CFamilyFortuneDlg>();
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_FAMILY_DONATIONS_REQUEST, MSG_FAMILY_PURCHASES_REQUEST}));
    MsgWriter donations(MSG_FAMILY_DONATIONS);
    donations.i32(0).i32(0).i32(6);
    for (int i = 0; i < 6; ++i) {
        donations.str("d" + std::to_string(i)).i32(100).str("202612171930");
    }
    Deliver(donations.Get());
    EXPECT_EQ(EnabledRow("CBNum%d", 6),
              (std::vector<bool>{true, true, false, false, false, false}));
    bank->OnPageButtonClick(1);
    EXPECT_EQ(Rows("FamDonationList"), 1);
    EXPECT_EQ(Cell("FamDonationList", 0, 1), "100" + Gbk(" M币"));
    EXPECT_EQ(Cell("FamDonationList", 0, 2), "2026-12-17");

    FamilyShopSections shop;
    shop[1].push_back(FamilyShopItem{});
    shop[1][0].name = "board";
    bank->SetShopItems(shop);
    MsgWriter purchases(MSG_FAMILY_PURCHASES);
    purchases.i32(0).i32(0).i32(2);
    purchases.str("a").i32(201).i32(300).str("202612051200");
    purchases.str("b").i32(699).i32(300).str("20261205");
    Deliver(purchases.Get());
    bank->OnConsumeTabClick();
    EXPECT_EQ(Cell("FamConsumeList", 0, 1), Gbk("购买") + "board");
    EXPECT_EQ(Cell("FamConsumeList", 1, 1), Gbk("购买"));
    EXPECT_EQ(Cell("FamConsumeList", 1, 3), "20261205");
}

TEST_F(FamilyDialogsTest, ADonationIsATypedPositiveAmountAndWaitsForThePassword) {
    for (const char* text : {"", "0", "2147483648", "99999999999"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDonation(text).has_value());
    }
    EXPECT_EQ(ParseDonation("2147483647"), 2147483647);

    CFamilyFortuneDlg* const bank = Open<CFamilyFortuneDlg>();
    bank->OnDonateClick();
    m_net->sent.clear();
    Type("Edit_HowMuch2ComeDown", "0");
    bank->OnConfirmDonateClick();
    EXPECT_EQ(BoxText(), "最少捐款1M币");
    EXPECT_TRUE(m_net->sent.empty());

    CSecurityPassword&    guard = CSecurityPassword::GetInstance();
    SecurityPasswordHooks hooks;
    hooks.openDialog = [] {};
    guard.SetHooks(std::move(hooks));
    guard.m_hasPassword = 1;
    guard.m_enabled     = 1;
    Type("Edit_HowMuch2ComeDown", "50");
    bank->OnConfirmDonateClick();
    EXPECT_TRUE(m_net->sent.empty()) << "held for the password";
    EXPECT_TRUE(guard.HasHeld());
    guard.ResetSession();
    guard.m_hasPassword = 0;
    guard.m_enabled     = 0;
    bank->OnConfirmDonateClick();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_DONATE});
    guard.SetHooks({});

    m_net->sent.clear();
    MsgWriter done(MSG_FAMILY_DONATE_ACK);
    done.i32(0).i32(250);
    Deliver(done.Get());
    EXPECT_EQ(Local().mMoney, 250);
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_FAMILY_BY_NAME, MSG_FAMILY_DONATIONS_REQUEST}));
}

}  // namespace
