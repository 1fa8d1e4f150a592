// The puzzle-piece dialog on its sample layout: the task block and what accepting costs, the
// pieces and the transform panel, the puzzle pages, the titles and the guarded requests.

#include "dialog/pieces/PiecesDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// Feeds server messages straight into the pieces dialog, clicks its controls by name, and checks
// the resulting control states, box texts and outgoing messages. Apart from the title test, which
// calls a static function, the tests begin with Open and then TaskInfo, and Pieces supplies the
// owned counts where a test needs them. Outgoing messages pile up in m_sent, so it is cleared
// before a step whose sends are counted. The fixture also answers the dialog's file probe, which
// decides how many pieces a puzzle has.
class PiecesDlgTest : public CNoticeFixture {
protected:
    PiecesDlgTest() {
        PrepareSet("PiecesDlg");
        PrepareLayout("PiecesDlg/PiecesDlg.xml");
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        // The password guard is a singleton that outlives the fixture, so its session is reset
        // here and again in the destructor to keep one test's state out of the next.
        CSecurityPassword::GetInstance().ResetSession();
        // Puzzle 1 has seven pieces, puzzle 2 four; the rest none.
        m_dialog.SetProbe([](const std::string& path) -> int64_t {
            // The probe answers 0 for a picture that exists and -1 otherwise. Only the male folder
            // answers, so the local player's gender must lead the dialog there.
            for (int n = 1; n <= 7; ++n) {
                if (path ==
                    "Datas\\UI\\PiecesDlg\\male\\unchecked\\1\\" + std::to_string(n) + ".png") {
                    return 0;
                }
            }
            for (int n = 1; n <= 4; ++n) {
                if (path ==
                    "Datas\\UI\\PiecesDlg\\male\\unchecked\\2\\" + std::to_string(n) + ".png") {
                    return 0;
                }
            }
            // For example, the first picture of puzzle 3 ends up here, which leaves that puzzle's
            // catalogue entry empty.
            return -1;
        });
    }
    ~PiecesDlgTest() override { CSecurityPassword::GetInstance().ResetSession(); }

    // A failed ASSERT leaves this helper, not the calling test. The opening request is checked and
    // dropped so that later checks see what the test itself caused.
    void Open() {
        m_dialog.Run();
        Settle();
        ASSERT_TRUE(m_dialog.IsCreated());
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_PIECE_TASK_REQUEST});
        m_sent.clear();
    }
    // 62004: key 1, state 0, progress 0, the count and the six prices 10..60.
    void TaskInfo(int32_t count, int32_t state = 0) {
        // The first five prices belong to tasks six to ten: count 5 asks 10 and count 9 asks 50.
        // The sixth, 60, is the one the Change question quotes.
        Deliver(MSG_PIECE_TASK, {0, 1, state, 0, count, 10, 20, 30, 40, 50, 60});
        m_sent.clear();
    }
    // Calls the handler directly, so its effects are there on return; work left to later frames
    // still needs Settle.
    void Deliver(uint16_t id, std::initializer_list<int32_t> ints) {
        CMsg msg = IntsMsg(id, ints);
        m_dialog.OnMsg(&msg);
    }
    // 62002 with {raw, count} entries.
    void Pieces(std::initializer_list<std::pair<uint32_t, uint32_t>> entries) {
        // Writes a leading 0, the entry count, then three 32-bit values per entry. One entry
        // {100011, 4} gives 0, 1, 100011, 0, 4.
        MsgWriter msg(MSG_PIECES);
        msg.i32(0).u32(static_cast<uint32_t>(entries.size()));
        for (const auto& [raw, count] : entries) {
            msg.u32(raw).u32(0).u32(count);  // the middle field is unused
        }
        m_dialog.OnMsg(&msg.Get());
    }
    // A control missing from the layout counts as hidden, so a false result does not prove that
    // the name exists.
    bool Shown(const std::string& name) {
        const auto* c = m_ui.FindControl(name);
        return c != nullptr && c->IsShownFlag();
    }
    // False means either disabled or missing, as with Shown.
    bool Enabled(const std::string& name) {
        const auto* c = m_ui.FindControl(name);
        return c != nullptr && !c->IsDisabled();
    }
    // The marker for a missing label keeps it apart from a label that is there but empty, which is
    // what the PieceCount checks look for.
    std::string Text(const std::string& name) {
        const auto* label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    // Takes the button's index on the page, not the puzzle number: button i stands for puzzle
    // GetFirstShown() + i.
    bool Marked(int i) {
        const auto* b = m_ui.FindControlAs<Ctl2D::CCtlButton>("Puzzle" + std::to_string(i));
        return b != nullptr && b->IsPressed();
    }
    // Gives the same empty string for no box and for a box without text.
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText()) : "";
    }
    void Click(const std::string& name) { ClickControl(m_ui.FindControl(name)); }
    static std::vector<uint8_t> Body(const CMsg& msg) {
        const uint8_t* const b = msg.GetBuff() + MSG_HEADER_SIZE;
        // The two pointers pick the vector's range constructor, so this copies the payload and
        // leaves the header out of comparisons.
        return {b, b + msg.GetBodySize()};
    }
    // Builds the expected bytes with the same writer as the incoming messages, so both sides share
    // one integer layout.
    static std::vector<uint8_t> Ints(std::initializer_list<int32_t> ints) {
        return MsgWriter().i32s(ints).Body();
    }

    // Declared before the dialog, so it is destroyed after it.
    CPlayerInfoMgr m_players;
    CPiecesDlg     m_dialog;
};

TEST_F(PiecesDlgTest, AcceptingIsFreeForFiveThenAsksTheDaysPrice) {
    struct AcceptCase {
        int32_t     count;
        bool        sentAtOnce;
        const char* question;  // empty: none
        const char* counted;   // the count shown once the server took it
    };
    // With 4 taken, the fifth task is free and goes out at once. With 5 taken, the sixth costs the
    // first price, 10; with 9 taken, the tenth costs the fifth price, 50.
    const AcceptCase cases[] = {
        {4, true, "", "5"},
        {5, false,
         "今日免费任务已全部完成，要接受第6个任务，需要花费10M币，但获得碎片的机率有所提高，是否接"
         "受任务", ""},
        {9, false,
         "今日免费任务已全部完成，要接受第10个任务，需要花费50M币，但获得碎片的机率有所提高，是否接"
         "受任务", ""},
        {11, false, "", ""},  // past the prices: nothing asked or sent
        // A count no day holds wraps as the server's byte does, and the shown count stays put.
        {INT32_MAX, true, "", "2147483647"},
    };
    Open();
    for (const AcceptCase& c : cases) {
        SCOPED_TRACE(c.count);
        // One dialog serves all the cases, so the previous question has to go first: count 11
        // expects no box right after count 9 opened one.
        m_ui.CloseMessageBox();
        Settle();
        // A fresh task in state 0 also brings back the Accept button that an acknowledged accept
        // has hidden.
        TaskInfo(c.count);
        EXPECT_EQ(Shown("Accept"), true);
        Click("Accept");
        EXPECT_EQ(m_sent.size(), c.sentAtOnce ? 1u : 0u);
        EXPECT_EQ(BoxText(), c.question);
        if (c.sentAtOnce) {
            EXPECT_EQ(m_sent[0].GetID(), MSG_PIECE_TASK_ACCEPT);
            // The shown count moves on the acknowledgement, not on the click: 4 becomes 5 here.
            Deliver(MSG_PIECE_TASK_ACCEPT_ACK, {0});
            EXPECT_EQ(Text("NumAccept"), c.counted);
            EXPECT_FALSE(Shown("Accept"));
            EXPECT_TRUE(Enabled("Abandon"));
        }
        m_sent.clear();
    }
    // Ten is the first count with no price left, one past the 50 asked at count 9, so accepting
    // and changing are both off.
    TaskInfo(10);
    EXPECT_FALSE(Enabled("Accept"));
    EXPECT_TRUE(Shown("AcceptHideTip"));
    EXPECT_FALSE(Enabled("Change"));
}

TEST_F(PiecesDlgTest, PiecesFillThePuzzlesAndACountPastTheBodyIsRefused) {
    Open();
    TaskInfo(0);
    // Held by reference because the complete flags are read again after later messages have
    // changed them.
    const auto& catalogue = m_dialog.GetCatalogue();
    EXPECT_EQ(catalogue[1].unchecked.size(), 7u);
    EXPECT_EQ(catalogue[2].unchecked.size(), 4u);
    EXPECT_TRUE(catalogue[3].unchecked.empty());

    // Raw 100011 is piece 1 of puzzle 1000; four copies keep both transforms off.
    Pieces({{100011, 4}, {100022, 1}});
    // Counts are stored under a key without the raw number's tens digit: 100011 is found under
    // 100001 and 100022 under 100002.
    EXPECT_EQ(m_dialog.GetCounts().at(100001), 4u);
    EXPECT_EQ(m_dialog.GetCounts().at(100002), 1u);
    EXPECT_EQ(Text("PieceCount"), "") << "no piece chosen yet";
    EXPECT_FALSE(catalogue[1].complete);
    EXPECT_TRUE(Enabled("WinPiecesSys"));

    // One copy of each of puzzle 2's four pieces is enough to complete it.
    Pieces({{100011, 5}, {200001, 1}, {200002, 1}, {200003, 1}, {200004, 1}});
    EXPECT_TRUE(catalogue[2].complete);

    // A count the body cannot hold is refused whole.
    m_dialog.OnMsg(&MsgWriter(MSG_PIECES).i32(0).u32(1000).Get());
    // The message claims 1000 entries but carries none. The five from the previous list must
    // survive, so the size check has to come before the old counts are dropped.
    EXPECT_EQ(m_dialog.GetCounts().size(), 5u);
}

TEST_F(PiecesDlgTest, PagesShowOneToSixThenTwoToSevenAndButtonsCloseTheTitles) {
    Open();
    TaskInfo(0);
    Pieces({});
    EXPECT_EQ(m_dialog.GetFirstShown(), 1);
    EXPECT_TRUE(Marked(0));
    EXPECT_FALSE(Enabled("PuzzleFirst"));
    Click("PuzzleLast");
    EXPECT_EQ(m_dialog.GetFirstShown(), 2);
    // The current puzzle is still 1, which is off the page showing 2 to 7, so no button may carry
    // the mark.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(Marked(i)) << i;
    }
    // Button 5 on a page starting at 2 shows 2 + 5 = 7.
    EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlButton>("Puzzle5")->GetText()), "7");
    Click("PuzzlePre");
    EXPECT_EQ(m_dialog.GetFirstShown(), 1);
    EXPECT_TRUE(Marked(0));

    Click("RankButton");
    EXPECT_TRUE(Shown("WinRankList"));
    // On the page starting at 1, button 1 picks puzzle 2, and the click also closes the title
    // list.
    Click("Puzzle1");
    EXPECT_FALSE(Shown("WinRankList"));
    EXPECT_EQ(m_dialog.GetCurrent(), 2);
}

TEST_F(PiecesDlgTest, TitlesStopAtTheTablesEnd) {
    // The row with -1 ends the table. The row after it asks for just 1, so reading on would add a
    // title to the results below.
    const std::vector<HonourTitleRow> table = {
        {0, "start", ""},  {5, "five", ""}, {30, "thirty", ""},     {100, "hundred", ""},
        {300, "last", ""}, {-1, "", ""},    {1, "past the end", ""}};
    // Level 0 gets no row although its 0 is reached, and the tip counts up to the next row: 30 - 5
    // = 25.
    const PieceTitleView five = CPiecesDlg::TitleView(table, 5);
    EXPECT_EQ(five.rows, std::vector<std::string>{"five"});
    EXPECT_EQ(GbkToUtf8(five.tip), "再兑换25张拼图就能开启新头衔哦！");
    const PieceTitleView all = CPiecesDlg::TitleView(table, 5000);
    EXPECT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(GbkToUtf8(all.tip), "您已获得所有头衔！");
    // Level 0: the start not reached shows no row.
    const std::vector<HonourTitleRow> late = {{10, "ten", ""}, {-1, "", ""}};
    EXPECT_TRUE(CPiecesDlg::TitleView(late, 3).rows.empty());
}

TEST_F(PiecesDlgTest, ACancelledPasswordOnAChangeLeavesThePanelsEnabled) {
    Open();
    TaskInfo(0);
    Pieces({{100011, 1}});
    Deliver(MSG_PIECE_PRICES, {0, 1, 2, 3, 4, 5, 6, 7});
    Deliver(MSG_PLAYER_INFO, {});
    // Both outstanding answers have arrived, so a disabled panel further down can be put down to
    // the password wait.
    ASSERT_TRUE(m_dialog.GetAwaitedIds().empty());
    ASSERT_TRUE(Enabled("WinPiecesSys"));
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    // With a password set, a yes to the question has to pass the guard before the change request
    // may go out.
    guard.m_hasPassword      = 1;
    Click("Change");
    EXPECT_EQ(BoxText(), "更换任务花费60M币，是否更换");
    m_ui.GetMessageBox()->Answer(NOTICE_YES);
    Settle();
    EXPECT_TRUE(m_sent.empty());
    EXPECT_FALSE(Enabled("WinPiecesSys"));
    // Cancelling drops the held request and must still release the panel, or the dialog would stay
    // locked.
    guard.OnDialogCancel();
    EXPECT_TRUE(Enabled("WinPiecesSys"));
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(PiecesDlgTest, PieceButtonsFollowTheCountsAndFiveCopiesOpenTheTransforms) {
    Open();
    TaskInfo(0);
    // Piece 1 four times, piece 3 five times, and raw 100010 (piece number 0): no button.
    Pieces({{100011, 4}, {100023, 5}, {100010, 9}});
    // Piece n sits on button n - 1, so pieces 1 and 3 light buttons 0 and 2. Piece number 0 would
    // give index -1 and must be skipped.
    for (int i = 0; i < CPiecesDlg::PIECE_BUTTONS; ++i) {
        EXPECT_EQ(Shown("Piece" + std::to_string(i)), i == 0 || i == 2) << i;
    }
    struct PieceCase {
        const char* button;
        uint32_t    key;
        const char* count;
        bool        transforms;
    };
    // Four and five copies sit on either side of the threshold for both transforms.
    const PieceCase cases[] = {{"Piece0", 100001, "4", false}, {"Piece2", 100003, "5", true}};
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        EXPECT_EQ(m_dialog.GetSelected(), c.key);
        EXPECT_EQ(Text("PieceCount"), c.count);
        EXPECT_EQ(Enabled("TransformMaterial"), c.transforms);
        EXPECT_EQ(Enabled("TransformPiece"), c.transforms);
    }
    // The chosen piece gone from the next list: nothing to show, nothing to transform.
    Pieces({{100011, 4}});
    EXPECT_EQ(Text("PieceCount"), "");
    EXPECT_FALSE(Enabled("TransformPiece"));
}

TEST_F(PiecesDlgTest, TheTransformPanelWrapsItsTargetsAndTheNewPieceOpensTheAwardBox) {
    Open();
    TaskInfo(0);
    Pieces({{100023, 5}, {200001, 1}, {200002, 1}, {200003, 1}, {200004, 1}});
    Deliver(MSG_PIECE_PRICES, {0, 1, 2, 3, 4, 5, 6, 7});
    Deliver(MSG_PLAYER_INFO, {});
    Click("Piece2");
    Click("TransformPiece");
    EXPECT_TRUE(Shown("WinTransformPiece"));
    EXPECT_FALSE(Enabled("WinPiecesSys"));
    // Targets run from 0 to 7 as a ring, 0 being the random one: back from 0 gives 7, and forward
    // from 7 gives 0.
    Click("TransformPre");
    EXPECT_EQ(m_dialog.GetTarget(), 7);
    Click("TransformNext");
    EXPECT_EQ(m_dialog.GetTarget(), 0);
    m_sent.clear();
    Click("Transform");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_PIECE_TRANSFORM});
    // The request carries the raw number 100023, not the key 100003 that the selection uses.
    EXPECT_EQ(Body(m_sent[0]), Ints({100023, CPiecesDlg::RANDOM_TARGET}));

    // A refusal closes the panel and gives the puzzle panel back.
    Deliver(MSG_PIECE_TRANSFORM_ACK, {1});
    EXPECT_EQ(BoxText(), "余额不足！");
    EXPECT_FALSE(Shown("WinTransformPiece"));
    m_ui.CloseMessageBox();
    Settle();
    EXPECT_TRUE(Enabled("WinPiecesSys"));
    // A complete puzzle is no target: it says so and sends nothing.
    Click("TransformPiece");
    // Two steps from target 0 reach puzzle 2, which the list above completed.
    Click("TransformNext");
    Click("TransformNext");
    ASSERT_EQ(m_dialog.GetTarget(), 2);
    m_sent.clear();
    Click("Transform");
    EXPECT_EQ(BoxText(), "拼图已集齐，请转化为其他碎片吧");
    EXPECT_TRUE(m_sent.empty());

    // The acknowledgement is handled even though no request went out this time, and its award box
    // takes the place of the notice still on screen.
    Deliver(MSG_PIECE_TRANSFORM_ACK, {0, 100032});
    EXPECT_FALSE(Shown("WinTransformPiece"));
    CNoticeDlg* const box = m_ui.GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetKind(), 9);
    const Ctl2D::CCtlLabel* const text = box->GetLabel(CNoticeDlg::CTL_AWARD_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(GbkToUtf8(text->GetText()), "恭喜你获得了新碎片1块");
    auto* const well =
        dynamic_cast<Ctl2D::CCtlWindow*>(box->GetControl(CNoticeDlg::CTL_ITEM_AWARD));
    ASSERT_NE(well, nullptr);
    const Ctl2D::CCtlWindow* const piece = well->GetFirstChild();
    ASSERT_NE(piece, nullptr) << "the new piece's picture in the item well";
    EXPECT_FLOAT_EQ(piece->m_scaleX, 0.64f);
    EXPECT_FLOAT_EQ(piece->m_y, 3);
    // The new piece changes the counts, so the dialog asks for the whole list again.
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PIECES_REQUEST});

    // A piece of a puzzle the catalogue lacks shows nothing but still asks for the pieces.
    m_ui.CloseMessageBox();
    m_sent.clear();
    Deliver(MSG_PIECE_TRANSFORM_ACK, {0, 900032});
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PIECES_REQUEST});
}

}  // namespace
