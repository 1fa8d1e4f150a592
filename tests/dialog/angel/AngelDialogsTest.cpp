// The carnival on its sample layouts: the request-code chain its owners follow, the hub's
// strip and entries, the angel's hearts, wishes and reward sentences, the wish pool's choice,
// the gift showcase's tips and turning, and the two paged wish lists with their page cache.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTip.h"
#include "MsgWriter.h"
#include "dialog/angel/AngelDlg.h"
#include "dialog/angel/AngelGiftDlg.h"
#include "dialog/angel/CarnieDlg.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/angel/WishDlg.h"
#include "dialog/angel/WishGiftListDlg.h"
#include "dialog/angel/WishListDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogRequest.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "room/RoomDialogsFixture.h"

namespace {

// The dialogs are built without arguments and talk through shared state: the code a dialog leaves
// for the chain and the angel chosen land in m_request, and its requests to the server in m_sent.
// A test usually opens a dialog, feeds it a reply through OnMsg and reads the controls by name.
class AngelDialogs : public CRoomDialogsFixture {
protected:
    // The layouts have to be in the test's directory before a dialog runs. The notice layout is
    // among them because several tests answer a message box.
    AngelDialogs() {
        for (const char* layout :
             {"angel/carnie.xml", "angel/AngelDlg.xml", "angel/WishDlg.xml", "angel/AngelGift.xml",
              "angel/WishList.xml", "angel/WishGiftList.xml", "Tips/sample.xml",
              "logindlg/NoticeDlg.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
    }

    // The caller owns the dialog, and its controls can be looked up only while that pointer lives.
    // EXPECT is used since a fatal ASSERT cannot stand in a function that returns a value.
    template <class T>
    std::unique_ptr<T> Open() {
        auto dialog = std::make_unique<T>();
        dialog->Run();
        EXPECT_TRUE(dialog->IsCreated());
        return dialog;
    }
    // Raises the command directly, without checking that the control is shown or enabled.
    void Press(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    // A missing control counts as hidden, so a false result alone does not prove that the name
    // exists in the layout.
    bool Shown(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    std::string Text(const std::string& name) const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    // The marker covers a missing control as well as a control without a tip.
    std::string Tip(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->GetTipWindow() != nullptr
                   ? GbkToUtf8(control->GetTipWindow()->GetText())
                   : "<none>";
    }
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<none>";
    }
    // Only answers the box; the answer's handler runs inside this call, so its effects can be
    // checked right after it.
    void AnswerBox(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    static CMsg      Reply(uint16_t id, const MsgWriter& body) { return body.As(id); }
    // The argument types set the widths on the wire: a result of 4 bytes, then level (1) and
    // devotion (4) for the light and for the dark angel, the bouquets (4) and the rule (1), 19
    // bytes in all. Changing a parameter's type would change the message.
    static MsgWriter AngelInfo(uint8_t light, int32_t lightDevotion, uint8_t dark,
                               int32_t darkDevotion, int32_t bouquets, uint8_t rule) {
        MsgWriter w;
        w.put<int32_t>(0).put(light).put(lightDevotion).put(dark).put(darkDevotion).put(bouquets);
        w.put(rule);
        return w;
    }
    std::vector<RoomSent> SentOf(uint16_t id) const {
        std::vector<RoomSent> out;
        for (const RoomSent& s : m_sent) {
            if (s.id == id) {
                out.push_back(s);
            }
        }
        return out;
    }

    CDialogRequest m_request;
};

// --- the chain ----------------------------------------------------------------------------

TEST_F(AngelDialogs, TheChainNamesTheNextDialogAndTheCodeItReturnsWith) {
    using D = CarnivalDialog;
    // Each row gives the dialog that closes, the code it left, the dialog to open and the code
    // that one starts with. For the two lists the start code is the way back: Wish with 4 opens
    // WishList with 1, and WishList closing with 1 leads to Wish; Angel with 4 opens it with 2,
    // which leads back to Angel.
    const struct {
        D       closing;
        int32_t code;
        D       next;
        int32_t after;
    } cases[] = {
        {D::Carnie, 0, D::None, 0},         {D::Carnie, 6, D::Refine, 0},
        {D::Carnie, 7, D::Pieces, 0},       {D::Carnie, 8, D::TreasureHouse, 0},
        {D::Carnie, 9, D::RightsGame, 0},   {D::Carnie, 10, D::Rainbow, 0},
        {D::Carnie, 11, D::Certificate, 0}, {D::Carnie, 12, D::BangleShow, 0},
        {D::Carnie, 13, D::LoveTree, 0},    {D::Carnie, 2, D::None, 0},
        {D::AngelGift, 0, D::Wish, 0},      {D::AngelGift, 1, D::Wish, 1},
        {D::Wish, 2, D::Angel, 1},          {D::Wish, 3, D::AngelGift, 0},
        {D::Wish, 4, D::WishList, 1},       {D::Wish, 5, D::WishGiftList, 1},
        {D::Wish, 1, D::None, 0},           {D::Wish, 0, D::None, 0},
        {D::Angel, 1, D::Wish, 0},          {D::Angel, 4, D::WishList, 2},
        {D::Angel, 5, D::WishGiftList, 2},  {D::Angel, 2, D::None, 0},
        {D::WishList, 1, D::Wish, 0},       {D::WishList, 2, D::Angel, 1},
        {D::WishList, 4, D::None, 0},       {D::WishGiftList, 1, D::Wish, 0},
        {D::WishGiftList, 2, D::Angel, 1},  {D::WishGiftList, 0, D::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.closing) << " code " << c.code);
        // With the flag at 0 the detour for a first visit, tested below, stays out of this table.
        // The action has to be set anew each time because the call overwrites it.
        m_request.flag   = 0;
        m_request.action = c.code;
        EXPECT_EQ(NextCarnivalDialog(c.closing, m_request), c.next);
        EXPECT_EQ(m_request.action, c.after);
        if (c.next != D::None) {
            EXPECT_NE(MakeCarnivalDialog(c.next), nullptr);
        }
    }
}

TEST_F(AngelDialogs, TheGiftShowcaseComesFirstOnlyOnTheFirstAngelEntry) {
    // A new request starts with the flag set, which marks the first entry still to come.
    ASSERT_EQ(m_request.flag, 1);
    const CarnivalDialog expected[] = {CarnivalDialog::AngelGift, CarnivalDialog::Wish,
                                       CarnivalDialog::Wish};
    for (const CarnivalDialog next : expected) {
        // The first pass takes the showcase and clears the flag; the next two go straight to the
        // pool. The code is put back each time, since the call has replaced it with 1.
        m_request.action = CARNIVAL_CODE_ANGELS;
        EXPECT_EQ(NextCarnivalDialog(CarnivalDialog::Carnie, m_request), next);
        EXPECT_EQ(m_request.action, 1);  // the pool opened after the showcase sees it too
        EXPECT_EQ(m_request.flag, 0);
    }
}

// --- the hub ------------------------------------------------------------------------------

TEST_F(AngelDialogs, TheStripShowsTwoEntriesMoreAPositionAndHidesItsLastButtonAtTheEnd) {
    const auto    hub            = Open<CCarnieDlg>();
    // Button b at position p stands for entry 2p + b. There are seven entries, so at position 2
    // the last button would be entry 7: it becomes -1 and is hidden.
    const int32_t expected[3][4] = {{0, 1, 2, 3}, {2, 3, 4, 5}, {4, 5, 6, -1}};
    // The way back down checks that the hidden button returns.
    for (int32_t position : {0, 1, 2, 1, 0}) {
        SCOPED_TRACE(position);
        hub->OnScrollChanged(position);
        for (int32_t b = 0; b < 4; ++b) {
            EXPECT_EQ(hub->EntryOf(b), expected[position][b]);
            EXPECT_EQ(Shown("carnieCheck" + std::to_string(b)), expected[position][b] >= 0);
        }
    }
}

TEST_F(AngelDialogs, StripEntriesLeaveTheirCodeAndClose) {
    const struct {
        int32_t position, button, code;
    } cases[] = {{0, 0, 1}, {0, 1, 13}, {0, 2, 8}, {1, 1, 6}, {2, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A code that no entry leaves, so the check cannot pass on an old value.
        m_request.action = 99;
        const auto hub   = Open<CCarnieDlg>();
        hub->OnScrollChanged(c.position);
        hub->OnEntryClick(c.button);
        EXPECT_EQ(m_request.action, c.code);
        // Closing may take some frames, so at this point it is enough that the dialog is no longer
        // open; after the long frame and another Run it must be closed.
        EXPECT_TRUE(hub->IsClosed() || !hub->IsOpened());
        Frame(1000);
        hub->Run();
        EXPECT_TRUE(hub->IsClosed());
    }
}

TEST_F(AngelDialogs, TheLastEntryDoesNothingAndTheRainbowEntryClosesThenAsks) {
    const auto hub = Open<CCarnieDlg>();
    // Position 2 puts entries 4, 5 and 6 on the first three buttons and nothing on the fourth.
    hub->OnScrollChanged(2);
    m_request.action = 1;  // left by an earlier chain
    hub->OnEntryClick(2);  // entry 6
    hub->OnEntryClick(3);  // hidden
    // The same wait that completes a closing elsewhere, so a close begun by either click would
    // show up here.
    Frame(1000);
    hub->Run();
    EXPECT_FALSE(hub->IsClosed());
    EXPECT_TRUE(m_sent.empty());
    hub->OnEntryClick(1);  // entry 5
    // The entry sends its request itself and sets the action to 0, for which the chain opens no
    // dialog.
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].id, MSG_RAINBOW_REQUEST);
    EXPECT_EQ(m_sent[0].flag, 0);
    EXPECT_TRUE(m_sent[0].body.empty());
    EXPECT_EQ(m_request.action, 0);  // the stale code opens nothing behind it
    Frame(1000);
    hub->Run();
    EXPECT_TRUE(hub->IsClosed());
}

TEST_F(AngelDialogs, TheFixedButtonsLeaveTheirCodes) {
    const struct {
        const char* button;
        int32_t     code;
    } cases[] = {{"carnieCheck", 1},
                 {"RefineCheck", 8},
                 {"PiecesCheck", 7},
                 {"carnieCancel", 0},
                 {"carnieClose", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Two of the buttons leave 0, and only a different value beforehand shows that they really
        // write it.
        m_request.action = 99;
        const auto hub   = Open<CCarnieDlg>();
        Press(c.button);
        EXPECT_EQ(m_request.action, c.code);
    }
}

TEST_F(AngelDialogs, MovingTheScrollBarToItsPositionKeepsTheLayoutsPictures) {
    const auto  hub   = Open<CCarnieDlg>();
    auto* const first = m_ui.FindControlAs<Ctl2D::CCtlButton>("carnieCheck0");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetBackground(), nullptr);
    // The strip already stands at 0 when the dialog opens, so setting 0 again must not load other
    // pictures into the button; the number of frames would give that away.
    const auto before = first->GetBackground()->GetFrames().size();
    hub->OnScrollChanged(0);
    EXPECT_EQ(hub->GetScrollPosition(), 0);
    EXPECT_EQ(first->GetBackground()->GetFrames().size(), before);
}

// --- the angel ----------------------------------------------------------------------------

TEST_F(AngelDialogs, TheAngelShowsItsLevelAsHeartsWithinTheFiveThereAre) {
    // The tip shows level, devotion and what the next level still needs, the threshold less the
    // devotion: level 0 has threshold 0, so 40 gives -40; level 3 has 600, so 180 leaves 420;
    // level 9 is held to 5 with 1500, leaving 1320. The least 32-bit devotion needs 2147483648,
    // one more than that type holds, so the difference has to be taken in a wider one.
    const struct {
        uint8_t     chosen, light, dark;
        int32_t     hearts;
        std::string tip;
        int32_t     lightDevotion = 40;
    } cases[] = {
        {0, 0, 3, 0, "等级：0（40），升级需要-40"},
        {1, 0, 3, 3, "等级：3（180），升级需要420"},
        {1, 0, 9, 5, "等级：5（180），升级需要1320"},  // past the table: the top level
        {0, 0, 3, 0, "等级：0（-2147483648），升级需要2147483648", INT32_MIN},  // no wrap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        // 0 is the light angel and 1 the dark one; the dark one's devotion is 180 in each case.
        m_request.choiceB = c.chosen;
        const auto angel  = Open<CAngelDlg>();
        ASSERT_EQ(SentOf(MSG_ANGEL_INFO_REQUEST).size(), 1u);
        // Drops the request just counted, so the next case again finds exactly one.
        m_sent.clear();
        CMsg info = Reply(MSG_ANGEL_INFO, AngelInfo(c.light, c.lightDevotion, c.dark, 180, 5, 0));
        angel->OnMsg(&info);
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(Shown("AngelHeart" + std::to_string(i)), i < c.hearts) << i;
        }
        EXPECT_EQ(Tip("AngelHeartTip"), c.tip);
        EXPECT_EQ(Tip("AngelMyMoneyTip"), "天使花束：5");
        EXPECT_EQ(Text("AngelMyMoney"), "5");
        EXPECT_EQ(Shown("AngelbgW"), c.chosen == 0);
    }
}

TEST_F(AngelDialogs, WishSentencesNameTheRewardAndTheDevotion) {
    // Three negative rewards select a kind and show the amount; 0 and above take the item's name
    // and the mailbox hint instead. The rule sets the other angel's loss: 5 points for 0, 1 point
    // for 1, and no mention for 2. The chosen angel gains 1 in each row. The name made of percent
    // signs must come out unchanged, so it may not be used as a format.
    const struct {
        int32_t     reward, amount;
        std::string item;
        uint8_t     chosen, rule;
        std::string sentence;
    } cases[] = {
        {-100000, 3, "", 0, 0,
         "许愿成功啦！您获得了3个星座精灵，光天使虔诚度增加1点，暗天使虔诚度降低5点"},
        {-500000, 20, "", 1, 1,
         "许愿成功啦！您获得了20知名度，暗天使虔诚度增加1点，光天使虔诚度降低1点"},
        {-250000, 7, "", 0, 2, "许愿成功啦！您获得了7经验，光天使虔诚度增加1点"},
        {0, 0, "", 1, 2, "许愿成功啦！您获得了,快去邮箱领取吧，暗天使虔诚度增加1点"},
        {12, 0, "%s%n", 0, 2, "许愿成功啦！您获得了%s%n,快去邮箱领取吧，光天使虔诚度增加1点"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(GbkToUtf8(CAngelDlg::WishSentence(c.reward, c.amount, c.item, c.chosen, c.rule)),
                  c.sentence);
    }
}

TEST_F(AngelDialogs, AWishRewardShowsInTheAwardBoxAndAsksForTheAngelsAgain) {
    m_request.choiceB = 0;
    const auto angel  = Open<CAngelDlg>();
    // The rule 2 arrives here and not in the wish's reply, so the dialog has to keep it from the
    // last info for the sentence to leave out the other angel.
    CMsg       info   = Reply(MSG_ANGEL_INFO, AngelInfo(1, 40, 1, 180, 5, 2));
    angel->OnMsg(&info);
    m_sent.clear();
    // Longer than the dialog keeps: 300 letters go in and 259 appear in the sentence, with the
    // rest of the text intact after them.
    const std::string longName(300, 'a');
    MsgWriter         w;
    w.put<int32_t>(0).put<uint8_t>(0).put<int32_t>(12).str(longName);
    CMsg ack = Reply(MSG_ANGEL_WISH_ACK, w);
    angel->OnMsg(&ack);
    EXPECT_EQ(GbkToUtf8(angel->GetLastSentence()), "许愿成功啦！您获得了" + std::string(259, 'a') +
                                                       ",快去邮箱领取吧，光天使虔诚度增加1点");
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    ASSERT_EQ(m_ui.GetMessageBox()->GetShownItems().size(), 1u);
    EXPECT_EQ(m_ui.GetMessageBox()->GetShownItems()[0].code, 12);
    // The messages were cleared before the reply, so this one request is the refresh that brings
    // the new devotion and bouquets.
    EXPECT_EQ(SentOf(MSG_ANGEL_INFO_REQUEST).size(), 1u);
}

TEST_F(AngelDialogs, AWrittenWishClosesItsFormBeforeTheServerRefusesIt) {
    m_request.choiceB = 1;
    const auto angel  = Open<CAngelDlg>();
    m_sent.clear();
    // Without the overcheck mark the button only opens the form. Nothing is sent until the form is
    // confirmed and the box after it answered.
    Press("MakeOneWish");
    EXPECT_TRUE(Shown("WinMakeWish"));
    EXPECT_TRUE(m_sent.empty());
    Press("wishput");
    EXPECT_EQ(BoxText(), "许愿后将得到暗天使的回馈大礼，许愿会消耗1朵天使花束");
    AnswerBox(NOTICE_OK);
    const std::vector<RoomSent> wish = SentOf(MSG_ANGEL_WISH);
    ASSERT_EQ(wish.size(), 1u);
    EXPECT_EQ(wish[0].flag, 0);
    // The first byte is the chosen angel. The third is 0 for a written wish and 1 for the quick
    // wish in the next test.
    EXPECT_EQ(wish[0].body, (std::vector<uint8_t>{1, 3, 0, 0, 0, 0}));
    // The form closes on sending, without waiting for the reply, so the refusal below meets a form
    // already gone.
    EXPECT_FALSE(Shown("WinMakeWish"));
    MsgWriter w;
    w.put<int32_t>(-4);
    CMsg ack = Reply(MSG_ANGEL_WISH_ACK, w);
    angel->OnMsg(&ack);
    EXPECT_EQ(BoxText(), "许愿内容过长");
}

TEST_F(AngelDialogs, AQuickWishAsksFirstAndSendsOnlyOnOk) {
    m_request.choiceB = 0;
    const auto angel  = Open<CAngelDlg>();
    m_sent.clear();
    // With this mark set the button skips the form and goes straight to the question.
    m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("overcheck")->SetChecked(true);
    Press("MakeOneWish");
    EXPECT_FALSE(Shown("WinMakeWish"));
    AnswerBox(NOTICE_CANCEL);
    EXPECT_TRUE(SentOf(MSG_ANGEL_WISH).empty());
    // A cancelled question leaves the dialog ready: the same button asks again and this time the
    // wish goes out.
    Press("MakeOneWish");
    AnswerBox(NOTICE_OK);
    const std::vector<RoomSent> wish = SentOf(MSG_ANGEL_WISH);
    ASSERT_EQ(wish.size(), 1u);
    EXPECT_EQ(wish[0].body, (std::vector<uint8_t>{0, 3, 1, 0, 0, 0}));
}

TEST_F(AngelDialogs, KeyPricesShowAnAmountNoMessageSets) {
    const auto angel = Open<CAngelDlg>();
    CMsg       info  = Reply(MSG_ANGEL_INFO, AngelInfo(1, 40, 1, 180, 5, 2));
    angel->OnMsg(&info);
    const struct {
        int32_t     index;
        const char* icon;
        std::string stock, price;
    } cases[] = {{2, "yaoshi", "0", "1枚 1个钥匙"},
                 {5, "jinyaoshi", "0", "160枚 10个金钥匙"},
                 {1, "mmoney", "5", "10枚 120颗天使心"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        angel->GetPrices().OnPriceSelect(c.index);
        EXPECT_TRUE(Shown(c.icon));
        EXPECT_EQ(Text("myprice"), c.stock);
        EXPECT_EQ(Text("currprice"), c.price);
    }
}

// --- the wish pool ------------------------------------------------------------------------

TEST_F(AngelDialogs, ThePoolMarksEachAngelsLevelWithinItsFiveMarks) {
    // The pool reads the same message id as the angel's dialog but stops after the bouquets, so a
    // body without the last byte has to be accepted.
    const auto pool = Open<CWishDlg>();
    MsgWriter  w;
    w.put<int32_t>(0).put<uint8_t>(0).put<int32_t>(40).put<uint8_t>(9).put<int32_t>(180);
    w.put<int32_t>(5);  // no rule byte: the pool does not read it
    CMsg info = Reply(MSG_ANGEL_INFO, w);
    pool->OnMsg(&info);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(Shown("wishlvw" + std::to_string(i))) << i;
        // A single mark stands for the level here, unlike the row of hearts: level 9 is held to 5
        // and lights mark 4, and level 0 lights none.
        EXPECT_EQ(Shown("wishlvb" + std::to_string(i)), i == 4) << i;
    }
    // Devotion over threshold. Level 0 has threshold 0, so 0 - 40 = -40 is still needed; the top
    // level has 1500.
    EXPECT_EQ(Text("wishpointw0"), "(40/0)");
    EXPECT_EQ(Text("wishpointw1"), "(升级还需-40点虔诚度)");
    EXPECT_EQ(Text("wishpointb0"), "(180/1500)");
    EXPECT_EQ(Tip("WishMyMoneyTip"), "天使花束：5");

    // Both ends of the 32-bit range: 0 less the smallest value is 2147483648, and 1500 -
    // 2147483647 = -2147482147. Only the first leaves the range, and it would turn negative if
    // taken in 32 bits.
    MsgWriter least;
    least.put<int32_t>(0).put<uint8_t>(0).put<int32_t>(INT32_MIN).put<uint8_t>(9);
    least.put<int32_t>(INT32_MAX).put<int32_t>(5);
    CMsg extremes = Reply(MSG_ANGEL_INFO, least);
    pool->OnMsg(&extremes);
    EXPECT_EQ(Text("wishpointw1"), "(升级还需2147483648点虔诚度)") << "no wrap below the least";
    EXPECT_EQ(Text("wishpointb1"), "(升级还需-2147482147点虔诚度)");
}

TEST_F(AngelDialogs, ThePoolsChoiceLeadsToTheAngelAndItsListsKeepTheirSide) {
    // Set to a real choice first, so that the 2 found after opening, which stands for no choice,
    // must have been written by the pool.
    m_request.choiceA = m_request.choiceB = 0;
    {
        const auto pool = Open<CWishDlg>();
        EXPECT_EQ(m_request.choiceA, 2);  // opening resets both
        EXPECT_EQ(m_request.choiceB, 2);
        Press("EnterPool");
        // With no angel chosen, the button shows a hint and leaves the action at 0, so the chain
        // is not sent on.
        Press("wishpoolok");
        EXPECT_EQ(BoxText(), "请选择一位天使再进入许愿池");
        EXPECT_EQ(m_request.action, 0);
        Press("poolwcheck");
        EXPECT_EQ(m_request.choiceB, 0);
        pool->OnPoolCancel();  // cancelling forgets the angel
        EXPECT_EQ(m_request.choiceB, 2);
        EXPECT_FALSE(Shown("WinWishSel"));
        pool->OnEnter(1);  // a double click enters at once
        // Code 2 is the one the chain turns into the angel's dialog, which then reads the side
        // from choiceB.
        EXPECT_EQ(m_request.action, 2);
        EXPECT_EQ(m_request.choiceB, 1);
        EXPECT_EQ(m_request.choiceA, 2);
    }
    const struct {
        const char* button;
        uint8_t     side;
    } lists[] = {{"AngelB", 1}, {"AngelW", 0}};
    // The list buttons store their side in choiceA and leave choiceB at 2, so looking at a list
    // does not count as choosing an angel. Code 4 leads to the wish list.
    for (const auto& c : lists) {
        SCOPED_TRACE(c.button);
        const auto pool = Open<CWishDlg>();
        Press(c.button);
        EXPECT_EQ(m_request.action, 4);
        EXPECT_EQ(m_request.choiceB, 2);
        EXPECT_EQ(m_request.choiceA, c.side);
    }
}

// --- the gift showcase ---------------------------------------------------------------------

TEST_F(AngelDialogs, GiftsWithoutANameHideTheirTipAndPropsDoNotTurn) {
    const auto gifts = Open<CAngelGiftDlg>();
    ASSERT_EQ(SentOf(MSG_ANGEL_GIFTS_REQUEST).size(), 1u);
    MsgWriter w;
    // Each gift is a pair of codes, male then female. Gift 1 has the same code for both and serves
    // as the prop; the others differ, as with 10 and 20 for gift 0.
    for (int32_t i = 0; i < CAngelGiftDlg::GIFTS; ++i) {
        w.put<int32_t>(i == 1 ? 100200 : 10 + i).put<int32_t>(i == 1 ? 100200 : 20 + i);
    }
    CMsg list = Reply(MSG_ANGEL_GIFTS, w);
    gifts->OnMsg(&list);
    LocalPlayerRecord()->gender = 1;
    // The code is picked when asked, from the player's gender at that moment, so a change after
    // the message still counts.
    EXPECT_EQ(gifts->ShownCode(0), 10);  // a male player sees the male items
    LocalPlayerRecord()->gender = 0;
    EXPECT_EQ(gifts->ShownCode(0), 20);
    const Ctl2D::CCtlTip* const tip = m_ui.FindControl("AvatarButton0")->GetTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->IsShownFlag());
    auto* const clothes = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("Avatar0");
    auto* const prop    = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("Avatar1");
    ASSERT_NE(clothes, nullptr);
    ASSERT_NE(prop, nullptr);
    // False means the pointer comes and true that it goes. Coming enlarges the picture to 1.07 and
    // starts clothes turning; going puts the scale back to 1 and autoTurnLast back to -1, the
    // value for standing still.
    gifts->OnAvatarHover(0, false);
    gifts->OnAvatarHover(1, false);
    EXPECT_NE(clothes->autoTurnLast, -1);
    // The prop is enlarged like the rest but never begins to turn.
    EXPECT_EQ(prop->autoTurnLast, -1);
    EXPECT_FLOAT_EQ(prop->m_scaleX, 1.07f);
    gifts->OnAvatarHover(0, true);
    EXPECT_EQ(clothes->autoTurnLast, -1);
    EXPECT_FLOAT_EQ(clothes->m_scaleY, 1.0f);
}

// --- the wish lists ------------------------------------------------------------------------

class WishLists : public AngelDialogs {
protected:
    // A page reply: total, then `rows` entries named by `tag`.
    static CMsg Page(uint16_t id, int32_t total, int32_t rows, const std::string& tag) {
        MsgWriter w;
        w.put<int32_t>(0);
        // Only the wish list's reply has this extra byte before the total; the rest of the layout
        // is the same for both.
        if (id == MSG_WISH_LIST) {
            w.put<uint8_t>(0);
        }
        w.put<int32_t>(total).put<uint8_t>(0).put<int32_t>(rows);
        for (int32_t i = 0; i < rows; ++i) {
            w.str(tag + std::to_string(i)).str("wish").str("time");
        }
        return Reply(id, w);
    }
    std::string Cell(const char* list, int32_t row, int32_t column) const {
        std::string       text;
        const auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>(list);
        // An empty string is a cell that exists and is blank, while the marker means the list or
        // the cell was not found.
        return rows != nullptr && rows->GetCellText(row, column, &text) ? text : "<none>";
    }
};

TEST_F(WishLists, TheFirstRequestCarriesItsPageAsAByteAndTheLaterOnesAsAWord) {
    // With choiceA at 2 the list takes its side from choiceB, hence the dark background and the
    // leading 1 in the requests.
    m_request.choiceA = 2;
    m_request.choiceB = 1;
    const auto list   = Open<CWishListDlg>();
    EXPECT_TRUE(Shown("WishListBbg"));
    EXPECT_FALSE(Shown("WishListWbg"));
    CMsg first = Page(MSG_WISH_LIST, 40, 7, "a");
    list->OnMsg(&first);
    list->OnPageButton(1);
    const std::vector<RoomSent> asked = SentOf(MSG_WISH_LIST_REQUEST);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].flag, 0);
    EXPECT_EQ(asked[0].body, (std::vector<uint8_t>{1, 0}));
    // The side, then page 1 as four bytes with the lowest first. The opening request above spends
    // a single byte on its page, so the two forms differ in length and must not be merged.
    EXPECT_EQ(asked[1].body, (std::vector<uint8_t>{1, 1, 0, 0, 0}));
    m_sent.clear();
    const auto gifts = Open<CWishGiftListDlg>();
    ASSERT_EQ(SentOf(MSG_WISH_GIFT_LIST_REQUEST).size(), 1u);
    // The gift list sends no side, just the page byte.
    EXPECT_EQ(SentOf(MSG_WISH_GIFT_LIST_REQUEST)[0].body, (std::vector<uint8_t>{0}));
}

TEST_F(WishLists, TenWishesRefuseTheMissingPagesAndTheGroupMoves) {
    const auto list = Open<CWishListDlg>();
    EXPECT_EQ(list->GetCache().size(), 0u);
    // Ten wishes at 7 a page fill pages 0 and 1, so buttons 2 to 4 have no page behind them and
    // must leave the current one alone.
    CMsg first = Page(MSG_WISH_LIST, 10, 7, "a");
    list->OnMsg(&first);
    EXPECT_EQ(Cell("WishReportList", 6, 0), "a6");
    m_sent.clear();
    for (int32_t button : {2, 3, 4}) {
        list->OnPageButton(button);
        EXPECT_EQ(list->GetCurrentPage(), 0);
    }
    // Two pages fit within the five buttons, so there is no further group and both moves stay at
    // page 0.
    list->OnNext();
    list->OnLast();
    EXPECT_EQ(list->GetFirstPage(), 0);
    EXPECT_EQ(list->GetSelected(), 0);
    EXPECT_TRUE(m_sent.empty());  // page 0 is cached: shown again from the cache
}

TEST_F(WishLists, FortyWishesMoveToTheLastGroup) {
    const struct {
        bool    next;
        int32_t selected;
        int32_t page;
    } cases[] = {{true, 4, 5}, {false, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        const auto list  = Open<CWishListDlg>();
        CMsg       first = Page(MSG_WISH_LIST, 40, 7, "a");
        list->OnMsg(&first);
        c.next ? list->OnNext() : list->OnLast();
        EXPECT_EQ(list->GetFirstPage(), 1);
        EXPECT_EQ(Text("WishNum0"), "2");
        EXPECT_EQ(Text("WishNum4"), "6");
        EXPECT_EQ(list->GetSelected(), c.selected);
        EXPECT_EQ(list->GetCurrentPage(), c.page);
        EXPECT_EQ(list->GetRowOffset(), c.page * 7);
        m_sent.clear();
    }
}

TEST_F(WishLists, AHundredGiftsMoveAGroupThenToTheLastPage) {
    const auto gifts = Open<CWishGiftListDlg>();
    CMsg       first = Page(MSG_WISH_GIFT_LIST, 100, 10, "g");
    gifts->OnMsg(&first);
    // A hundred gifts at 10 a page make ten pages, two full groups. The first move opens the
    // second group at page 5; the next finds no further group and goes to the last button, page 9.
    gifts->OnNext();
    EXPECT_EQ(Text("WishGiftNum0"), "6");
    EXPECT_EQ(Text("WishGiftNum4"), "10");
    EXPECT_EQ(gifts->GetCurrentPage(), 5);
    gifts->OnNext();
    EXPECT_EQ(Text("WishGiftNum0"), "6");
    EXPECT_EQ(gifts->GetSelected(), 4);
    EXPECT_EQ(gifts->GetCurrentPage(), 9);
    // Moving back selects the last button of the earlier group, so page 4 follows and not page 0.
    gifts->OnPrevious();
    EXPECT_EQ(gifts->GetFirstPage(), 0);
    EXPECT_EQ(gifts->GetCurrentPage(), 4);
}

TEST_F(WishLists, AShortPageIsCachedWholeAndALongOneKeepsAPage) {
    const auto gifts = Open<CWishGiftListDlg>();
    CMsg       first = Page(MSG_WISH_GIFT_LIST, 23, 14, "g");  // more rows than a page
    gifts->OnMsg(&first);
    // The reply holds 14 rows but a page takes 10; keeping the rest would put rows under the keys
    // of page 1, which was never asked for.
    EXPECT_EQ(gifts->GetCache().size(), 10u);
    EXPECT_EQ(Cell("WishGiftReportList", 9, 0), "g9");
    gifts->OnPageButton(2);
    CMsg third = Page(MSG_WISH_GIFT_LIST, 23, 3, "t");
    gifts->OnMsg(&third);
    // Page 2 has three gifts, yet the cache grows from 10 to 20: the missing rows are stored
    // blank. That makes a short last page count as complete, so returning to it below sends no
    // request.
    EXPECT_EQ(gifts->GetCache().size(), 20u);
    EXPECT_EQ(Cell("WishGiftReportList", 3, 0), "");
    gifts->OnPageButton(0);
    m_sent.clear();
    gifts->OnPageButton(2);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(Cell("WishGiftReportList", 2, 0), "t2");
}

TEST_F(WishLists, AReplyAfterAPageMoveIsFiledUnderThePageItAnswers) {
    const auto gifts = Open<CWishGiftListDlg>();
    CMsg       first = Page(MSG_WISH_GIFT_LIST, 40, 10, "a");
    gifts->OnMsg(&first);
    gifts->OnPageButton(1);  // asks for page 1
    // Two requests are now open. A reply does not say which page it holds, so the dialog has to
    // match replies to requests in the order they were sent, not to the page on view.
    gifts->OnPageButton(2);  // asks for page 2 before page 1 has come
    CMsg one = Page(MSG_WISH_GIFT_LIST, 40, 10, "b");
    gifts->OnMsg(&one);
    // Key 10 is the first row of page 1, and nothing may stand under 20, the start of page 2,
    // until its own reply comes.
    EXPECT_EQ(gifts->GetCache().at(10).texts[0], "b0");
    EXPECT_EQ(gifts->GetCache().count(20), 0u);
    EXPECT_EQ(Cell("WishGiftReportList", 0, 0), "a0");  // page 2 still waits
    CMsg two = Page(MSG_WISH_GIFT_LIST, 40, 10, "c");
    gifts->OnMsg(&two);
    EXPECT_EQ(Cell("WishGiftReportList", 0, 0), "c0");
}

TEST_F(WishLists, ShortRepliesChangeNothing) {
    const auto gifts = Open<CWishGiftListDlg>();
    MsgWriter  w;
    // Announces three rows but ends after the first of the three texts of row one. The total of 40
    // was readable, yet it must not be kept either, or the buttons would count pages that have no
    // data.
    w.put<int32_t>(0).put<int32_t>(40).put<uint8_t>(0).put<int32_t>(3).str("only");
    CMsg cut = Reply(MSG_WISH_GIFT_LIST, w);
    gifts->OnMsg(&cut);
    EXPECT_EQ(gifts->GetTotal(), 0);
    EXPECT_TRUE(gifts->GetCache().empty());
}

}  // namespace
