// The ranking screen on its sample layout and pictures: tabs and paging that ask only for pages
// not yet received, late replies filed under the page they answer, the rows' pictures, levels
// and colours, the own-place row, and the row menu with its friend request.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "MsgWriter.h"
#include "StagedPicSets.h"
#include "StateScreenFixture.h"
#include "UITestSupport.h"
#include "dialog/DialogBase.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/RankRecords.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/web/StateWeb.h"
#include "system/InputMgrDInput.h"
#include "system/UIPicMgr.h"

namespace {

// A mouse that stays where the test puts it.
class CRankPointer final : public CInputMgrDInput {
public:
    // The pointer position is kept apart from the mouse events, so a test can press on a row while
    // the pointer is reported elsewhere, here near the screen's corner.
    void GetMousePos(int32_t& x, int32_t& y) const override {
        x = m_x;
        y = m_y;
    }
    int32_t m_x = 0, m_y = 0;
};

// One row serves the different ranking kinds; PutRow picks the fields that a kind's layout holds,
// so a test sets just those it checks and leaves the rest at their defaults.
struct Row {
    int32_t                rank = 1;
    std::string            name;
    int32_t                value    = 0;  // Level: experience; Intimate: intimacy
    int32_t                previous = 0;  // Integrate
    // Integrate's seven figures. They differ from one another so that a column drawn from the
    // wrong index shows: values[3], which is 4, is expected in list column 7.
    std::array<int32_t, 7> values{1, 2, 3, 4, 5, 6, 7};
    std::string            partner = "B";
    uint8_t                head    = 1;
};

// A row in its wire layout, byte by byte from the layout tables.
void PutRow(MsgWriter& msg, RankKind kind, const Row& r) {
    // The 17 bytes start as zeros, so a short name is padded. A longer one is cut at 17 by the min
    // below and then has no closing zero.
    std::vector<uint8_t> field(17);  // the name in a fixed field
    std::memcpy(field.data(), r.name.data(), std::min(r.name.size(), field.size()));
    // The order of the writes is the layout itself, so moving a call changes what the screen
    // reads. Integrate starts with the name and puts the rank near its end, while the other kinds
    // start with the rank.
    switch (kind) {
        case RankKind::Integrate:
            msg.bytes(field).u8(r.head).u8s({0, 0}).i32(1);
            msg.i32s({r.values.begin(), r.values.end()}).i32(r.rank).i32(r.previous);
            break;
        case RankKind::Level:
            msg.i32(r.rank).bytes(field).u8(r.head).u8s({0, 0}).i32(r.value).i32(1);
            break;
        case RankKind::Intimate:
            // Both names go out as strings here, not as fixed fields, so the length of an Intimate
            // row depends on its names.
            msg.i32(r.rank).str(r.name).str(r.partner).u8(r.head).i32(1).i32(r.value);
            break;
        default:
            msg.i32(r.rank).bytes(field).u8(r.head).u8s({0, 0}).i32(1).i32(r.value);
            // The row so far is 4 + 17 + 1 + 2 + 4 + 4 = 32 bytes. Kinds with 36-byte records
            // carry one more number, sent as value + 1 so that the two can be told apart: a Win
            // row with 9 shows 10 in column 4.
            if (RankRecordSize(kind) == 36) {
                msg.i32(r.value + 1);
            }
            break;
    }
}

// The reply names its kind by its message id but carries no page number, so the screen has to
// match it to a request it has made.
CMsg PageReply(RankKind kind, const std::vector<Row>& rows) {
    MsgWriter msg(RankPageReplyId(kind));
    // The row count takes four bytes for Intimate and one byte for the other kinds; a wrong width
    // would shift each row after it.
    if (kind == RankKind::Intimate) {
        msg.i32(static_cast<int32_t>(rows.size()));
    } else {
        msg.u8(static_cast<uint8_t>(rows.size()));
    }
    for (const Row& r : rows) {
        PutRow(msg, kind, r);
    }
    return msg.Get();
}

// Rows first + 1 .. first + n, named "p<rank>".
std::vector<Row> Ranks(int32_t first, int32_t n) {
    std::vector<Row> rows;
    for (int32_t i = 1; i <= n; ++i) {
        Row r;
        r.rank  = first + i;
        r.name  = "p" + std::to_string(first + i);
        r.value = 100 * (first + i);
        rows.push_back(r);
    }
    return rows;
}

// One message id serves every kind, and nothing in the body tells which one is meant. The first
// number is 0 when a row follows and 1 when the player is unranked, in which case the body ends
// there.
CMsg OwnReply(RankKind kind, const std::optional<Row>& row) {
    MsgWriter msg(MSG_RANK_OWN_PLACE);
    msg.i32(row ? 0 : 1);
    if (row) {
        PutRow(msg, kind, *row);
    }
    return msg.Get();
}

class StateWebRankings : public CStateScreenFixture {
protected:
    StateWebRankings() {
        // Besides the screen's own layout, these cover the windows its row menu opens: player
        // information and mail, with their pop-up menus.
        for (const char* layout :
             {"StateWeb/StateWeb.xml", "StateWeb/PopMenu.xml", "StateCommunityHall/PopMenu.xml",
              "PlayerInformationDlg/PlayerInformationDlg_man.xml",
              "PlayerInformationDlg/PopMenu.xml", "MailDlg/MailDlg.xml"}) {
            Install(layout);
        }
        // The picture files must be in the test's folder before LoadPics reads the set from there.
        InstallPictures("StateWeb");
        m_pics.LoadPics("StateWeb\\");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        // This nickname is what the own-place row shows when the reply carries no row.
        SetText(local.nickname, "player");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
    }
    // The screen is destroyed here, while the pictures and players below and the fixture's
    // controls and network still exist. m_web is also declared last, which gives the same order.
    ~StateWebRankings() override { m_web.reset(); }

    void InstallPictures(const std::string& set) {
        // The map outlives the test, so later tests write the files again from memory into their
        // own folders. It holds one set, the one the constructor names.
        static std::map<std::string, std::string> built;  // read once a process
        if (built.empty()) {
            std::string error;
            ASSERT_TRUE(ReadStagedPicSet("Datas/UI/" + set, &built, &error)) << error;
        }
        for (const auto& [name, bytes] : built) {
            // The three index files come without a folder and are put under the set's own. Other
            // names are taken as paths below Datas/UI, with their backslashes turned for the file
            // system.
            const bool  setFile = name == "pid.dat" || name == "ani.dat" || name == "ann.dat";
            std::string file    = setFile ? set + "/" + name : name;
            std::replace(file.begin(), file.end(), '\\', '/');
            const std::filesystem::path full = m_dir.Path() / "Datas" / "UI" / file;
            std::filesystem::create_directories(full.parent_path());
            WriteWholeFile(full, bytes);
        }
    }

    // The ranking screen, its three opening requests answered by a total of `total` rows.
    void Open(int32_t total = 137) {
        // The page kind is set before the screen is built and initialised, since that is what
        // makes it open on the rankings.
        m_config.m_webPageKind = WEB_PAGE_RANKINGS;
        // On a second call within a test, the old screen is gone before Initialize runs on the new
        // one. The messages already recorded stay in m_net->sent.
        m_web                  = std::make_unique<CStateWeb>();
        m_web->Initialize();
        // Just the total is answered. The requests for Integrate's page 0 and own place stay open,
        // and tests that go on with Integrate answer them first.
        CMsg reply = IntsMsg(MSG_RANK_TOTAL, {total});
        m_web->OnMessage(reply);
    }
    void Deliver(CMsg msg) { m_web->OnMessage(msg); }
    // The command is invoked directly on the control, without mouse input or a check that it is
    // shown, so items of a hidden menu can be clicked too. A missing control ends this helper but
    // not the calling test.
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, control, 0);
    }
    // The sent messages as "id value" from `from` on.
    std::vector<std::string> Sent(size_t from = 0) {
        std::vector<std::string> out;
        for (size_t i = from; i < m_net->sent.size(); ++i) {
            // Reading goes through a copy, so the recorded message stays as it was sent and Sent
            // can be called again. The copy is cleared first so that the read starts at the front
            // of the body.
            CMsg msg = m_net->sent[i];
            msg.Clear();
            int32_t value = 0;
            msg.ReadData(&value, sizeof value);
            out.push_back(std::to_string(msg.GetID()) + " " + std::to_string(value));
        }
        return out;
    }
    Ctl2D::CCtlReportList* List(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlReportList>(name);
    }
    const Ctl2D::ListCell& Cell(const std::string& list, int32_t row, int32_t column) {
        // A static empty cell gives the failure path something valid to return by reference; the
        // test is marked as failed and carries on.
        static const Ctl2D::ListCell none;
        Ctl2D::CCtlReportList* const l = List(list);
        // The order matters: the list is checked before its row, and the row before its cells. A
        // negative column turns into a huge size_t and fails the last check too.
        if (l == nullptr || l->GetRowData(row) == nullptr ||
            l->GetRowData(row)->cells.size() <= static_cast<size_t>(column)) {
            ADD_FAILURE() << list << " has no cell " << row << ", " << column;
            return none;
        }
        return l->GetRowData(row)->cells[static_cast<size_t>(column)];
    }
    // Cells hold GBK text; it is converted so that it can be compared with the UTF-8 literals of
    // this file.
    std::string Text(const std::string& list, int32_t row, int32_t column) {
        return GbkToUtf8(Cell(list, row, column).text);
    }
    uint32_t Picture(const char* name) const { return m_pics.GetAnim(name).texture; }
    // A missing control counts as not shown, so expecting false also passes when the control does
    // not exist.
    bool     Shown(const std::string& name) {
            const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
            return control != nullptr && control->IsShownFlag();
    }
    // Each label is the button's text, then * if the button is checked and g if its text is grey:
    // "11*" is the current page, "15g" a page past the end.
    std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (int32_t i = 0; i < RANK_BUTTONS; ++i) {
            auto* const button =
                m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("RankNum" + std::to_string(i));
            labels.push_back(button->GetText() + (button->IsChecked() ? "*" : "") +
                             (button->GetTextColour() == 0xFFC4C4C4u ? "g" : ""));
        }
        return labels;
    }

    CUIPicMgr                  m_pics;
    CPlayerInfoMgr             m_players;
    std::unique_ptr<CStateWeb> m_web;
};

TEST_F(StateWebRankings, TabsAskOnlyForPagesNotYetReceivedAndShowKeptPagesAtOnce) {
    Open();
    // Requests for Integrate's page 0, for the own place and for the total. The number with 55014
    // is the ranking kind: 0 for Integrate, 3 for Win.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"55000 0", "55014 0", "55020 0"}));
    m_net->sent.clear();
    // Two clicks before any reply leave two requests open for the same page, hence the two replies
    // below.
    Click("WinCheck");
    Click("WinCheck");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"55014 3", "55006 0", "55014 3", "55006 0"}))
        << "nothing marks a page as asked for";
    Deliver(PageReply(RankKind::Win, Ranks(0, 10)));
    Deliver(PageReply(RankKind::Win, Ranks(0, 10)));
    EXPECT_TRUE(Shown("WinRankList"));
    EXPECT_TRUE(Shown("AngelRank"));
    EXPECT_FALSE(Shown("AngelRankList"));
    m_net->sent.clear();
    Click("WinCheck");
    // The page is now held, so just the own place is asked for again.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"55014 3"}));

    // Win is left on page 2, which is not answered. Coming back to the tab starts at page 0, which
    // is held, so no page request goes out and button 1 is checked.
    Click("RankNum2");
    Click("CharmCheck");
    Deliver(PageReply(RankKind::Charm, Ranks(0, 10)));
    m_net->sent.clear();
    Click("WinCheck");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"55014 3"}));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1*", "2", "3", "4", "5"}));
    EXPECT_TRUE(Shown("WinRankList"));
    EXPECT_FALSE(Shown("CharmRankList"));
    EXPECT_EQ(Text("WinRankList", 4, 2), "p5");
    EXPECT_TRUE(Shown("FlashStar"));
}

TEST_F(StateWebRankings, ALateReplyIsFiledUnderThePageItAnswersAndDrawnOnlyWhileShown) {
    Open();
    Deliver(PageReply(RankKind::Integrate, Ranks(0, 10)));
    Click("LevelCheck");
    Click("RankNum1");  // page 1 asked for before page 0 came back
    m_net->sent.clear();
    // Level has pages 0 and 1 open, in that order, so the first reply is filed as page 0 and the
    // second as page 1.
    Deliver(PageReply(RankKind::Level, Ranks(0, 10)));
    EXPECT_FALSE(Shown("LevelRankList")) << "page 0 came while page 1 shows";
    Deliver(PageReply(RankKind::Level, Ranks(10, 10)));
    EXPECT_EQ(Text("LevelRankList", 0, 2), "p11");
    // The star was shown over Win's first page; on page 1 it is hidden.
    EXPECT_FALSE(Shown("FlashStar"));
    Click("RankNum0");
    EXPECT_TRUE(Sent().empty()) << "page 0 was kept";
    EXPECT_EQ(Text("LevelRankList", 0, 2), "p1");

    // An Integrate page asked for and answered after the tab changed stays off the screen.
    Click("IntegrateCheck");
    Click("RankNum3");
    Click("AngelCheck");
    Deliver(PageReply(RankKind::Integrate, Ranks(30, 10)));
    EXPECT_FALSE(Shown("IntegrateRankList"));
    // The reply stayed off the screen but was still filed, so page 3 need not be asked for again.
    EXPECT_FALSE(m_web->GetRankCache(RankKind::Integrate).IsPageMissing(3));
    // And a reply nobody asked for is dropped.
    Deliver(PageReply(RankKind::Online, Ranks(0, 10)));
    EXPECT_EQ(m_web->GetRankCache(RankKind::Online).GetSize(), 0u);
}

TEST_F(StateWebRankings, RowsShowTheirPicturesLevelsAndChanges) {
    Open();
    // The change is previous minus rank: 12 - 5 = 7 places up, drawn as ↑7 in red. The next row is
    // the reverse, and equal places give a dash in the column's own colour.
    Row up         = {.rank = 5, .name = " Ann ", .previous = 12};
    Row down       = {.rank = 12, .name = "Bo", .previous = 5};
    Row same       = {.rank = 3, .name = "Cy", .previous = 3};
    // A zero among the seven figures means unranked there; values[2] is drawn in column 6.
    same.values[2] = 0;
    Deliver(PageReply(RankKind::Integrate, {up, down, same}));
    EXPECT_EQ(Text("IntegrateRankList", 0, 2), "↑7");
    EXPECT_EQ(Cell("IntegrateRankList", 0, 2).colour, 0xFFDD0000u);
    EXPECT_EQ(Text("IntegrateRankList", 1, 2), "↓7");
    EXPECT_EQ(Cell("IntegrateRankList", 1, 2).colour, 0xFF00981Bu);
    EXPECT_EQ(Text("IntegrateRankList", 2, 2), "-");
    EXPECT_EQ(Cell("IntegrateRankList", 2, 2).colour,
              List("IntegrateRankList")->GetColumns()[2].colour);
    EXPECT_EQ(Text("IntegrateRankList", 0, 3), "Ann") << "names trimmed";
    EXPECT_EQ(Text("IntegrateRankList", 2, 6), "未上榜");
    EXPECT_EQ(Text("IntegrateRankList", 2, 7), "4");
    // Rank 3 is drawn as a picture with no text, while rank 12 gets the empty picture with its
    // number as text.
    EXPECT_EQ(Cell("IntegrateRankList", 2, 1).texture, Picture("StateWeb\\Number3.an"));
    EXPECT_EQ(Text("IntegrateRankList", 2, 1), "");
    EXPECT_EQ(Cell("IntegrateRankList", 1, 1).texture, Picture("StateWeb\\empty.an"));
    EXPECT_EQ(Text("IntegrateRankList", 1, 1), "12");
    EXPECT_EQ(Cell("IntegrateRankList", 0, 0).texture, Picture("StateWeb\\HeadGreen.an"));
    for (int32_t row = 3; row < 10; ++row) {
        EXPECT_EQ(Text("IntegrateRankList", row, 3), "") << row;
        EXPECT_EQ(Cell("IntegrateRankList", row, 1).texture, Picture("StateWeb\\empty.an"));
    }
    EXPECT_TRUE(Shown("FlashStar"));
    // Three rows came and seven blanks fill the page, so Integrate's page counts as held in full.
    // Admire and Win, in a later test, keep short pages without such filling.
    EXPECT_EQ(m_web->GetRankCache(RankKind::Integrate).GetSize(), 10u) << "seven blank records";

    // Drawn again from the cache: the same rows, the same blanks.
    Click("LevelCheck");
    m_net->sent.clear();
    Click("IntegrateCheck");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"55014 0"}));
    EXPECT_EQ(Text("IntegrateRankList", 0, 2), "↑7");
    EXPECT_EQ(Text("IntegrateRankList", 5, 3), "");

    // Levels: experience 0 and 100, a sign level, a super level.
    const struct {
        int32_t     experience;
        const char* level;
        const char* sign;
        const char* progress;
        uint32_t    nameColour;  // 0: the column's
    } levels[] = {
        {0, "1", "", "0.00%", 0},
        {100, "1", "", "50.00%", 0},
        {ExperienceOfLevel(195), "", "StateWeb\\sun.an", "0.00%", 0},
        {ExperienceOfLevel(196), "S1", "", "0.00%", 0xFFFF7600u},
        {ExperienceOfLevel(198) + 5, "S3", "", "100.00%", 0xFFFF7600u},
    };
    std::vector<Row> rows;
    for (const auto& l : levels) {
        rows.push_back({.rank = 11, .name = "L", .value = l.experience});
    }
    Click("LevelCheck");
    Deliver(PageReply(RankKind::Level, rows));
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(levels)); ++i) {
        SCOPED_TRACE(levels[i].experience);
        const Ctl2D::ListCell& level = Cell("LevelRankList", i, 4);
        EXPECT_EQ(Text("LevelRankList", i, 4), levels[i].level);
        // The sign's picture name is read only if the cell holds a control; a cell without one is
        // compared as an empty name.
        EXPECT_EQ(level.control != nullptr ? level.controlPicture : "", levels[i].sign);
        EXPECT_EQ(Text("LevelRankList", i, 6), levels[i].progress);
        EXPECT_EQ(Cell("LevelRankList", i, 2).colour,
                  levels[i].nameColour != 0 ? levels[i].nameColour
                                            : List("LevelRankList")->GetColumns()[2].colour);
    }

    // The level columns of Charm, Famous and Intimate.
    Click("CharmCheck");
    // 14 and 15 lie on either side of the first Charm step, giving levels 0 and 1. Famous, below,
    // starts at 1 even with a value of 0.
    Deliver(PageReply(RankKind::Charm, {{.rank = 1, .name = "a", .value = 14},
                                        {.rank = 2, .name = "b", .value = 15},
                                        {.rank = 3, .name = "c", .value = 99040}}));
    EXPECT_EQ(Text("CharmRankList", 0, 3), "0");
    EXPECT_EQ(Text("CharmRankList", 1, 3), "1");
    EXPECT_EQ(Text("CharmRankList", 2, 3), "48");
    EXPECT_EQ(Text("CharmRankList", 2, 4), "99040");
    Click("FamousCheck");
    Deliver(PageReply(RankKind::Famous, {{.rank = 1, .name = "a", .value = 0},
                                         {.rank = 2, .name = "b", .value = 729723}}));
    EXPECT_EQ(Text("FamousRankList", 0, 3), "1");
    EXPECT_EQ(Text("FamousRankList", 1, 3), "80");
    Click("IntimateCheck");
    Deliver(
        PageReply(RankKind::Intimate, {{.rank = 1, .name = "a", .value = 7540, .partner = " b "},
                                       {.rank = 2, .name = "c", .value = 29}}));
    EXPECT_EQ(Text("IntimateRankList", 0, 3), "b");
    EXPECT_EQ(Text("IntimateRankList", 0, 4), "24");
    EXPECT_EQ(Text("IntimateRankList", 1, 4), "0");
    EXPECT_EQ(Text("IntimateRankList", 1, 5), "29");
}

TEST_F(StateWebRankings, ShortOversizedAndCutPagesKeepOnlyWhatArrived) {
    Open();
    // The tab asks for page 0 and the button for page 1, so two replies are due before page 1 can
    // be drawn.
    Click("AdmireCheck");
    Click("RankNum1");
    Deliver(PageReply(RankKind::Admire, Ranks(0, 10)));  // page 0: filed, not shown
    Deliver(PageReply(RankKind::Admire, Ranks(10, 10)));
    Click("RankNum2");
    Deliver(PageReply(RankKind::Admire, Ranks(20, 4)));
    EXPECT_EQ(Text("AdmireRankList", 3, 2), "p24");
    EXPECT_EQ(Text("AdmireRankList", 4, 2), "") << "the previous page's rows are blanked";
    // 10 + 10 + 4 records: the short third page adds just the rows that came.
    EXPECT_EQ(m_web->GetRankCache(RankKind::Admire).GetSize(), 24u) << "no blank records";
    // Going back and forth draws page 2 again from the cache, where its four rows must not be
    // followed by leftovers from page 1.
    Click("RankNum1");
    Click("RankNum2");
    EXPECT_EQ(Text("AdmireRankList", 9, 2), "");

    // Twelve rows: read, the last two never filed under the next page.
    Click("OnlineCheck");
    Deliver(PageReply(RankKind::Online, Ranks(0, 12)));
    EXPECT_EQ(m_web->GetRankCache(RankKind::Online).GetSize(), 10u);
    EXPECT_TRUE(m_web->GetRankCache(RankKind::Online).IsPageMissing(1));

    // A row cut off by the body: the rows before it stand, nothing is kept for the rest.
    Click("WinCheck");
    // Ten bytes less than three rows ends inside the third one, so two whole rows are left to
    // read.
    Deliver(CutShort(PageReply(RankKind::Win, Ranks(0, 3)), 10));
    EXPECT_EQ(Text("WinRankList", 1, 2), "p2");
    EXPECT_EQ(Text("WinRankList", 2, 2), "");
    EXPECT_EQ(m_web->GetRankCache(RankKind::Win).GetSize(), 2u);
}

TEST_F(StateWebRankings, TheOwnPlaceRowShowsThePlaceOrThePlayerUnranked) {
    Open();
    Click("WinCheck");
    // Opening the screen asked for Integrate's place and the tab then for Win's. Replies are
    // matched in that order, so this first one fills Integrate's list, 9 - 5 = 4 places up, while
    // Win is showing.
    Deliver(OwnReply(RankKind::Integrate, Row{.rank = 5, .name = "me", .previous = 9}));
    EXPECT_FALSE(Shown("MyIntegrateRankList")) << "read as the Integrate row it answers";
    EXPECT_EQ(Text("MyIntegrateRankList", 0, 2), "↑4");
    Deliver(OwnReply(RankKind::Win, Row{.rank = 2, .name = "  me ", .value = 9}));
    EXPECT_TRUE(Shown("MyWinRankList"));
    EXPECT_EQ(Cell("MyWinRankList", 0, 1).texture, Picture("StateWeb\\Number2.an"));
    EXPECT_EQ(Text("MyWinRankList", 0, 1), "");
    EXPECT_EQ(Text("MyWinRankList", 0, 2), "me");
    EXPECT_EQ(Text("MyWinRankList", 0, 4), "10");
    // Another click opens another request; without one, the next reply would be dropped.
    Click("WinCheck");
    Deliver(OwnReply(RankKind::Win, Row{.rank = 17, .name = "me"}));
    // The new place replaces the old row instead of being added below it.
    EXPECT_EQ(List("MyWinRankList")->GetItemCount(), 1);
    EXPECT_EQ(Cell("MyWinRankList", 0, 1).texture, Picture("StateWeb\\empty.an"));
    EXPECT_EQ(Text("MyWinRankList", 0, 1), "17");

    Click("IntegrateCheck");
    Deliver(OwnReply(RankKind::Integrate, std::nullopt));
    EXPECT_TRUE(Shown("MyIntegrateRankList"));
    EXPECT_EQ(Text("MyIntegrateRankList", 0, 3), "player");
    EXPECT_EQ(Cell("MyIntegrateRankList", 0, 1).texture, Picture("StateWeb\\NoNumber.an"));
    EXPECT_EQ(Cell("MyIntegrateRankList", 0, 0).texture, Picture("StateWeb\\HeadGreen.an"));
    Deliver(OwnReply(RankKind::Integrate, std::nullopt));  // nobody asked: dropped
    // If the extra reply above had been kept, it could be taken for an answer to this tab's
    // request. The name is in column 2 here, but in column 3 for Integrate.
    Click("CharmCheck");
    Deliver(OwnReply(RankKind::Charm, std::nullopt));
    EXPECT_EQ(Text("MyCharmRankList", 0, 2), "player");
}

TEST_F(StateWebRankings, TheBarShowsLabelsAndGreyPagesOfTheIntegrateTotal) {
    Open(140);
    Click("LastPage");
    // 140 rows make 14 pages. LastPage goes to page 10, the start of the last group of five, so
    // the fifth label, 15, stands for a page that does not exist and is grey.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"11*", "12", "13", "14", "15g"}));
    EXPECT_EQ(Sent().back(), "55000 10");
    // 30 rows make pages 0 to 2. RightPage goes straight to page 2; after that both 0 and 2 are
    // held, so a request from LastPage or LeftPage would mean a page that was not expected.
    Open(30);
    Deliver(PageReply(RankKind::Integrate, Ranks(0, 10)));
    m_net->sent.clear();
    Click("RightPage");
    Deliver(PageReply(RankKind::Integrate, Ranks(20, 10)));
    Click("LastPage");
    Click("LeftPage");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"55000 2"})) << "and no page below 0";
}

TEST_F(StateWebRankings, TheRowMenuActsOnTheNameOfTheRowItOpenedOn) {
    CRankPointer pointer;
    Open();
    Deliver(PageReply(RankKind::Integrate, Ranks(0, 10)));
    auto* const list = List("IntegrateRankList");
    ASSERT_NE(list, nullptr);
    // A left press only selects.
    float xy[2] = {0, 0};
    list->GetScreenPos(xy);
    // The offset from the list's corner puts the press on a row, which the right press below needs
    // to open the menu.
    const int32_t x = static_cast<int32_t>(xy[0]) + 100, y = static_cast<int32_t>(xy[1]) + 36;
    m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
    m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
    // The menu's controls do not exist until it is first opened; later it is hidden, not removed.
    EXPECT_EQ(m_ui.FindControl("Rank_Pop_Menu"), nullptr);
    // A right press opens it, near the corner kept inside the screen.
    pointer.m_x = 790;
    pointer.m_y = 595;
    m_ui.HandleInput(MouseEvent(INPUT_RBUTTON_DOWN, x, y));
    auto* const menu = m_ui.FindControlAs<Ctl2D::CCtlStatic>("Rank_Pop_Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsShownFlag());
    EXPECT_LE(menu->m_x + menu->GetWidth(), 800);
    EXPECT_LE(menu->m_y + menu->GetHeight(), 600);
    EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>("Rank_Pop1")->GetText()), "加为好友");

    // Opening on row 4 and then on row 1 without a choice in between: the later row counts, so the
    // request names p2 and not p5.
    m_web->OpenRankPopMenu(list, 4);
    m_web->OpenRankPopMenu(list, 1);
    m_net->sent.clear();
    Click("Rank_Pop1");
    ASSERT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_FRIEND_ADD}));
    CMsg sent = m_net->sent[0];
    sent.Clear();
    std::string name;
    sent >> name;
    EXPECT_EQ(name, "p2") << "column 3 of the second row";
    EXPECT_FALSE(m_ui.FindControl("Rank_Pop_Menu")->IsShownFlag());

    // The Level tab takes column 2; a blank row sends and opens nothing.
    Click("LevelCheck");
    // Two rows fill rows 0 and 1, so row 5, used below, is blank.
    Deliver(PageReply(RankKind::Level, Ranks(0, 2)));
    m_web->OpenRankPopMenu(List("LevelRankList"), 1);
    m_net->sent.clear();
    Click("Rank_Pop1");
    // Just the number of messages is checked, since this body starts with a name and not with a
    // number.
    EXPECT_EQ(Sent().size(), 1u);
    m_web->OpenRankPopMenu(List("LevelRankList"), 5);
    m_net->sent.clear();
    // The items are clicked even though the menu should not have opened, to show that no name from
    // the earlier opening is left to act on.
    for (const char* item : {"Rank_Pop0", "Rank_Pop1", "Rank_Pop2"}) {
        Click(item);
    }
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(m_web->GetPlayerInfo(), nullptr);
    EXPECT_EQ(m_web->GetMail(), nullptr);

    // Player information and mail: a second opening replaces the first.
    for (int i = 0; i < 2; ++i) {
        m_web->OpenRankPopMenu(List("LevelRankList"), i);
        Click("Rank_Pop0");
        m_web->OpenRankPopMenu(List("LevelRankList"), i);
        Click("Rank_Pop2");
    }
    EXPECT_NE(m_web->GetPlayerInfo(), nullptr);
    EXPECT_NE(m_web->GetMail(), nullptr);
}

}  // namespace
