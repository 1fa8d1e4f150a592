/*
 * Drives the message box and two smaller notices on the real UI manager: a test opens one, lets
 * frames run, then clicks, presses keys or writes texts and checks the outcome. Open gives its box
 * a listener that appends answer codes to m_answers, while requests to the server land in m_sent
 * and m_sentFlags. Clicks go to a button's place on the screen, so Settle has to run between
 * opening and clicking. The lists keep growing from box to box, so a test that opens several
 * either clears them or checks the running total.
 */
#include "dialog/notice/NoticeDlg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "NoticeFixture.h"
#include "StateMgr.h"
#include "dialog/notice/QiutDlg.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "platform/InputKeys.h"
#include "system/WindowWnd.h"

namespace {

using C = CNoticeDlg;

// The kind table checks these ten in each case. Buttons that belong to a panel, such as
// CTL_GAMING_CLOSE, are not among them and are covered by the click test.
constexpr C::Control TEN_BUTTONS[] = {C::CTL_OK,    C::CTL_CANCEL, C::CTL_YES,    C::CTL_NO,
                                      C::CTL_OPEN,  C::CTL_CREATE, C::CTL_CLOSE,  C::CTL_CLOSE1,
                                      C::CTL_ACCEPT, C::CTL_REFUSE};

class NoticeBox : public CNoticeFixture {
protected:
    // Opens a box whose answers land in m_answers.
    CNoticeDlg* Open(int32_t kind, int32_t frame = 0, int32_t mute = 0) {
        m_ui.OpenMessageBox(kind, frame, 0, mute);
        CNoticeDlg* const box = m_ui.GetMessageBox();
        if (box != nullptr) {
            // The listener belongs to this one box. A box opened straight through m_ui therefore
            // adds nothing to m_answers, which some tests below rely on.
            box->m_onAnswer.Add(
                NewDelegateFn<int32_t>([this](int32_t code) { m_answers.push_back(code); }));
        }
        return box;
    }
    // A missing label gives a marker text, so a comparison, even with an empty string, fails with
    // a readable message instead of a null pointer crash.
    std::string LabelText(CNoticeDlg* box, C::Control control) const {
        Ctl2D::CCtlLabel* const label = box->GetLabel(control);
        return label != nullptr ? label->GetText() : "<no label>";
    }

    std::vector<int32_t> m_answers;
};

TEST_F(NoticeBox, EachKindShowsItsButtonsFrameAndSound) {
    // Seven of the ten buttons, without CTL_OPEN, CTL_CREATE and CTL_CLOSE1. Kinds 14, 15, 16, 19
    // and 20 are expected to show just these.
    const std::set<C::Control> AS_MADE = {C::CTL_OK, C::CTL_CANCEL, C::CTL_YES, C::CTL_NO,
                                          C::CTL_CLOSE, C::CTL_ACCEPT, C::CTL_REFUSE};
    const struct {
        int32_t              kind;
        int32_t              frameFlag;
        bool                 frame;
        std::set<C::Control> shown;
        // False skips the disabled check for hidden buttons. Kind 4, for example, must show
        // CTL_OPEN and CTL_CLOSE1 enabled, while the state of the other eight is left open.
        bool                 othersDisabled;
        // CTL_COUNT means that no panel is checked; another value names a control that must be
        // shown.
        C::Control           panel;
    } cases[] = {
        {0, 0, false, {}, true, C::CTL_BUTTON_NULL},
        {0, 1, true, {}, true, C::CTL_BUTTON_NULL},
        {1, 0, true, {C::CTL_CLOSE}, true, C::CTL_COUNT},
        {2, 0, true, {C::CTL_OK}, true, C::CTL_COUNT},
        {3, 0, true, {C::CTL_OK, C::CTL_CANCEL}, true, C::CTL_COUNT},
        {4, 0, true, {C::CTL_OPEN, C::CTL_CLOSE1}, false, C::CTL_COUNT},
        {5, 0, true, {C::CTL_CREATE, C::CTL_CANCEL}, false, C::CTL_COUNT},
        {6, 0, true, {C::CTL_YES, C::CTL_NO}, true, C::CTL_COUNT},
        {7, 0, true, {C::CTL_ACCEPT, C::CTL_REFUSE}, true, C::CTL_COUNT},
        {8, 0, false, {}, true, C::CTL_GAMING_NOTICE_DLG},
        {9, 0, false, {}, true, C::CTL_OPEN_BAOXIANG},
        {10, 0, false, {}, true, C::CTL_AWARD_BAOXIANG},
        {11, 0, false, {}, true, C::CTL_BADGE_EXCHANGE},
        {12, 0, false, {}, true, C::CTL_NEW_YEAR_FUBI},
        {13, 0, true, {C::CTL_NO}, true, C::CTL_COUNT},
        {14, 0, false, AS_MADE, false, C::CTL_WIN_DEGREE},
        {15, 0, false, AS_MADE, false, C::CTL_WIN_UPGRATE},
        {16, 0, false, AS_MADE, false, C::CTL_WIN_REBATE},
        {17, 0, false, {}, true, C::CTL_EXPEND},
        {18, 0, false, {}, true, C::CTL_EXPEND},
        {19, 0, false, AS_MADE, false, C::CTL_WIN_LIANJIN},
        {20, 0, true, AS_MADE, false, C::CTL_COUNT},
        {21, 0, false, {}, true, C::CTL_BUTTON_NULL},  // laid out as kind 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " frame " + std::to_string(c.frameFlag));
        CNoticeDlg* const box = Open(c.kind, c.frameFlag);
        ASSERT_NE(box, nullptr);
        Settle();
        EXPECT_EQ(box->GetKind(), c.kind > 20 ? 0 : c.kind);
        ASSERT_NE(box->GetControl(C::CTL_NOTICE_DLG), nullptr);
        EXPECT_EQ(box->GetControl(C::CTL_NOTICE_DLG)->IsShownFlag(), c.frame);
        for (const C::Control button : TEN_BUTTONS) {
            SCOPED_TRACE(C::ControlName(button));
            Ctl2D::CCtlEventSink* const control = box->GetControl(button);
            ASSERT_NE(control, nullptr);
            const bool shown = c.shown.count(button) != 0;
            EXPECT_EQ(control->IsShownFlag(), shown);
            if (shown || c.othersDisabled) {
                EXPECT_EQ(control->IsDisabled(), !shown);
            }
        }
        if (c.panel != C::CTL_COUNT) {
            EXPECT_TRUE(box->GetControl(c.panel)->IsShownFlag()) << C::ControlName(c.panel);
        }
        // In this table the remainder is 0 just for kinds 0 and 21, so the button group must be
        // hidden for these two and shown for 1 to 20.
        EXPECT_EQ(box->GetControl(C::CTL_BUTTON)->IsShownFlag(), c.kind % 21 != 0);
        EXPECT_FALSE(box->GetControl(C::CTL_CONNECT_TIME)->IsShownFlag());
        EXPECT_EQ(box->GetSoundId(), c.kind == 14 ? CDialogBase::SOUND_EXTRUDE
                                                  : CDialogBase::SOUND_WARNING);
        // Kind 21 takes the layout of kind 0 but not its silence. The check therefore uses the
        // requested kind, as GetKind gives 0 for both.
        EXPECT_EQ(box->IsMuted(), c.kind == 0) << "only a requested kind 0 is silent";
    }
}

TEST_F(NoticeBox, ButtonsAnswerWithTheirCodesOnceAndCloseTheBox) {
    const struct {
        int32_t    kind;
        C::Control button;
        // Several buttons share a code: CTL_OPEN and CTL_CREATE answer NOTICE_YES like CTL_YES,
        // and the close buttons of the panels answer NOTICE_CLOSE. A listener cannot tell them
        // apart by the code.
        int32_t    code;
    } cases[] = {
        {1, C::CTL_CLOSE, NOTICE_CLOSE},         {2, C::CTL_OK, NOTICE_OK},
        {3, C::CTL_OK, NOTICE_OK},               {3, C::CTL_CANCEL, NOTICE_CANCEL},
        {4, C::CTL_OPEN, NOTICE_YES},            {4, C::CTL_CLOSE1, NOTICE_NO},
        {5, C::CTL_CREATE, NOTICE_YES},          {5, C::CTL_CANCEL, NOTICE_CANCEL},
        {6, C::CTL_YES, NOTICE_YES},             {6, C::CTL_NO, NOTICE_NO},
        {7, C::CTL_ACCEPT, NOTICE_ACCEPT},       {7, C::CTL_REFUSE, NOTICE_REFUSE},
        {13, C::CTL_NO, NOTICE_NO},              {8, C::CTL_GAMING_CLOSE, NOTICE_CLOSE},
        {9, C::CTL_CLOSE_BAOXIANG, NOTICE_CLOSE}, {10, C::CTL_CLOSE_GET_BAOXIANG, NOTICE_CLOSE},
        {11, C::CTL_CLOSE_BADGE_EXCHANGE, NOTICE_CLOSE}, {12, C::CTL_CLOSE_FUBI, NOTICE_CLOSE},
        {14, C::CTL_CLOSE_DEGREE, NOTICE_CLOSE}, {15, C::CTL_BNT_OK_UPGRATE, NOTICE_CLOSE},
        {16, C::CTL_BNT_OK_REBATE, NOTICE_CLOSE}, {17, C::CTL_BTN_CLOSE, NOTICE_CLOSE},
        {19, C::CTL_BT_LIANJIN, NOTICE_CLOSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " " + C::ControlName(c.button));
        m_answers.clear();
        CNoticeDlg* const box = Open(c.kind);
        // Six frames of 50 ms, 300 ms in all, let the opening effects end before the click.
        Settle();
        ClickControl(box->GetControl(c.button));
        EXPECT_EQ(m_answers, std::vector<int32_t>{c.code});
        // The box still exists here, because its close effects need further frames. A second click
        // in that gap must not produce a second answer.
        ClickControl(box->GetControl(c.button));
        EXPECT_EQ(m_answers.size(), 1u) << "one answer per box";
        Settle();
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "closed after its close effects";
    }
}

TEST_F(NoticeBox, EscapeAnswersCancelNoAndCloseAndNothingElse) {
    const struct {
        int32_t              kind;
        // Escape works through a cancel, no or close button. Kinds 2 and 7 show none of these, so
        // their lists are empty.
        std::vector<int32_t> answers;
    } cases[] = {
        {3, {NOTICE_CANCEL}}, {6, {NOTICE_NO}}, {1, {NOTICE_CLOSE}}, {2, {}}, {7, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        m_answers.clear();
        Open(c.kind);
        Settle();
        m_ui.HandleInput({INPUT_KEY_UP, KC_1, 0, 0});  // another key
        Escape();
        Escape();
        EXPECT_EQ(m_answers, c.answers);
        // Kinds 2 and 7 are still open at this point, so the box is closed here before the next
        // case.
        m_ui.CloseMessageBox();
    }
}

TEST_F(NoticeBox, AWaitBoxIgnoresClicksAndAYesButtonIsTakenAtOnce) {
    CNoticeDlg* const wait = Open(0, 1);
    Settle();
    Ctl2D::CCtlEventSink* const ok = wait->GetControl(C::CTL_OK);
    // OK is hidden and disabled in kind 0, so a mouse click would not do as a test. Raising the
    // command directly checks the box's own lock, which lies behind the disabled button.
    ok->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, ok, 0);
    EXPECT_TRUE(m_answers.empty()) << "the click lock of kind 0";
    EXPECT_NE(m_ui.GetMessageBox(), nullptr) << "only the caller closes it";

    CNoticeDlg* const question = Open(6);
    Settle();
    ClickControl(question->GetControl(C::CTL_YES));
    // Yes is disabled by its own click, before any further frame. The No click and the Escape that
    // follow find the box already answered and add nothing.
    EXPECT_TRUE(question->GetControl(C::CTL_YES)->IsDisabled());
    ClickControl(question->GetControl(C::CTL_NO));
    Escape();
    EXPECT_EQ(m_answers, std::vector<int32_t>{NOTICE_YES});
}

TEST_F(NoticeBox, AReplacedBoxIsNeverHeardAndTextsWaitForTheNextUpdate) {
    m_ui.SetMessageText("%s", "lost");  // no box: nothing to keep it
    std::vector<int32_t> first;
    // Opened without Open because this listener needs its own list: an answer from the replaced
    // box would show up in first and not blend into m_answers.
    m_ui.OpenMessageBox(3, 0, 0, 0);
    m_ui.GetMessageBox()->m_onAnswer.Add(
        NewDelegateFn<int32_t>([&first](int32_t code) { first.push_back(code); }));
    CNoticeDlg* const second = Open(3);
    m_ui.SetMessageText("%s", "%s%n");
    EXPECT_EQ(LabelText(second, C::CTL_STATE_LABEL), "") << "shown on the next update";
    Settle();
    EXPECT_EQ(LabelText(second, C::CTL_STATE_LABEL), "%s%n") << "plain text, never a format";
    ClickControl(second->GetControl(C::CTL_OK));
    Settle();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(m_answers, std::vector<int32_t>{NOTICE_OK});

    // A long text is cut to the box's 511 bytes on a whole character.
    std::string longText = "a";
    // Each character takes two bytes in GBK, so the text has 1 + 300 * 2 = 601 bytes. With the
    // single byte in front, 511 = 1 + 255 * 2 falls on a character boundary.
    for (int i = 0; i < 300; ++i) {
        longText += Gbk("中");
    }
    CNoticeDlg* const box = Open(1);
    m_ui.SetMessageString(longText);
    EXPECT_EQ(box->GetText(), longText.substr(0, 511));
    // Without the leading byte the boundaries lie on even lengths. A cut at 511 would split the
    // 256th character, so it moves back to 510.
    m_ui.SetMessageString(longText.substr(1));
    EXPECT_EQ(box->GetText(), longText.substr(1, 510));
}

TEST_F(NoticeBox, ListenersMayOpenAndCloseBoxesInsideTheirClick) {
    // Under ASan this shows the clicked button and its box outlive the click.
    CNoticeDlg* const first = Open(3);
    // This runs while first is still handling its OK click. The text set right after the opening
    // must reach the new box, not the one being answered.
    first->m_onAnswer.Add(NewDelegateFn<int32_t>([this](int32_t) {
        m_ui.OpenMessageBox(6, 0, 0, 0);
        m_ui.SetMessageString("next");
    }));
    Settle();
    ClickControl(first->GetControl(C::CTL_OK));
    CNoticeDlg* const next = m_ui.GetMessageBox();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
    EXPECT_EQ(next->GetKind(), 6);
    next->m_onAnswer.Add(NewDelegateFn<int32_t>([this](int32_t) { m_ui.DismissMessageBox(); }));
    Settle();
    EXPECT_EQ(LabelText(next, C::CTL_STATE_LABEL), "next");
    ClickControl(next->GetControl(C::CTL_NO));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    Settle();
    // One box was replaced and one dismissed inside a click; a block on the screen layer left
    // behind by either would show here.
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled());
}

TEST_F(NoticeBox, TheRenovationNoticeSendsTheHallItsCode) {
    // The test hands neither object to the box. The effect of the click is read from states, so it
    // has to be alive by then.
    CRoomData room;
    CStateMgr states;
    Open(1);
    m_ui.SetMessageString(Gbk("装修中!"));
    Settle();
    ClickControl(m_ui.GetMessageBox()->GetControl(C::CTL_CLOSE));
    EXPECT_EQ(states.m_hallAction, 15);
}

TEST_F(NoticeBox, TheBadgeExchangeShowsTheBadgeOfItsValue) {
    // The value counts from zero: 4 picks the picture Big4.an, while the text counts from one and
    // names badge 5.
    m_ui.OpenMessageBoxEx(11, 4, 0, 0, 0);
    CNoticeDlg* const box = m_ui.GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue(), 4);
    auto* const badge = dynamic_cast<Ctl2D::CCtlStatic*>(box->GetControl(C::CTL_BADGE_EXCHANGED));
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(badge->GetBackground(), nullptr);
    std::vector<TexFrame> big4;
    m_pics.GetAnim("Emblem\\Big4.an", &big4);
    ASSERT_FALSE(big4.empty());
    ASSERT_FALSE(badge->GetBackground()->GetFrames().empty());
    EXPECT_EQ(badge->GetBackground()->GetFrames()[0].texture, big4[0].texture);
    EXPECT_EQ(LabelText(box, C::CTL_EXCHANGE_RESULT), Gbk("成功获得第5种徽章"));
}

TEST_F(NoticeBox, DiscountsFollowTheCountTableOnTheirTwoKindsOnly) {
    const struct {
        uint16_t    count;
        const char* shown;  // null: nothing written
    } cases[] = {{1, nullptr}, {2, "4.0"}, {10, "4.0"}, {11, "9.5"}, {190, "7.8"}, {191, nullptr}};
    // The counts stand at the edges of the table: 2 and 10 both give 4.0, 11 already gives 9.5,
    // and 1 and 191 lie just outside, where the label must stay empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        for (const int32_t kind : {15, 16}) {
            // Each count gets a new box, so a text written for the count before cannot be mistaken
            // for one written now.
            CNoticeDlg* const box = Open(kind);
            m_ui.ShowMessageDiscount(c.count);
            const std::string text =
                LabelText(box, kind == 15 ? C::CTL_LB_CONTENT_UPGRATE : C::CTL_LB_CONTENT_REBATE);
            if (c.shown == nullptr) {
                EXPECT_EQ(text, "");
            } else {
                EXPECT_NE(text.find(Gbk("一次") + c.shown + Gbk("折")), std::string::npos);
                EXPECT_FALSE(box->GetLabel(C::CTL_LB_CONTENT_REBATE)->GetDrawFlags() &
                             Ctl2D::TEXT_SINGLE_LINE);
            }
        }
    }
    CNoticeDlg* const question = Open(3);
    m_ui.ShowMessageDiscountText(5.5f);
    EXPECT_EQ(LabelText(question, C::CTL_LB_CONTENT_UPGRATE), "");
    EXPECT_EQ(LabelText(question, C::CTL_LB_CONTENT_REBATE), "");
}

TEST_F(NoticeBox, AwardPanelsWriteTheirTexts) {
    CNoticeDlg* box = Open(9);
    // The third argument picks the wording: 0 joins the coins with 以及, 1 puts 道具 before them. The
    // amount keeps its sign, so -3 is printed as it is.
    m_ui.ShowMessageAward(1001, "T", 0, 50);
    EXPECT_EQ(LabelText(box, C::CTL_AWARD_TEXT), Gbk("您已获得T以及G币50"));
    EXPECT_EQ(LabelText(box, C::CTL_ITEM_NAME), "T");
    m_ui.ShowMessageAward(1001, "T", 1, -3);
    EXPECT_EQ(LabelText(box, C::CTL_AWARD_TEXT), Gbk("您已获得T道具G币-3"));
    ASSERT_EQ(box->GetShownItems().size(), 2u);
    EXPECT_FALSE(box->GetShownItems()[0].male) << "no local player: not male";
    EXPECT_TRUE(box->GetShownItems()[1].male);

    box = Open(19);
    // The last argument is not printed as given: 46 comes out as 5个 when the third argument is 0,
    // and 12 as 30天 when it is 1.
    m_ui.ShowMessageGift(7, "N", 0, 46);
    EXPECT_EQ(LabelText(box, C::CTL_TEXT1), Gbk("恭喜您获得N5个请到邮箱查收"));
    m_ui.ShowMessageGift(7, "N", 1, 12);
    EXPECT_EQ(LabelText(box, C::CTL_TEXT1), Gbk("恭喜您获得N30天请到邮箱查收"));

    box = Open(8);
    m_ui.ShowMessageItem(5, "G");
    EXPECT_EQ(LabelText(box, C::CTL_GAMING_ITEM_NAME0), Gbk("成功获得道具"));
    EXPECT_EQ(LabelText(box, C::CTL_GAMING_ITEM_NAME1), "G");
    EXPECT_EQ(LabelText(box, C::CTL_GAMING_ITEM_NAME2), Gbk("请至短信收件箱查收"));

    box = Open(10);
    auto* const show = dynamic_cast<Ctl2D::CCtlWindow*>(box->GetControl(C::CTL_BAOXIANG_SHOW));
    // Read before the first item code, so the later check covers the total shift of all three
    // calls, 6 to the left.
    const float x    = show != nullptr ? show->m_x : 0;
    m_ui.ShowMessageItemCode(1120001);
    EXPECT_EQ(LabelText(box, C::CTL_TITLE), Gbk("请到宝宝页面查看"));
    m_ui.ShowMessageItemCode(101219);
    EXPECT_EQ(LabelText(box, C::CTL_TITLE), Gbk("请到道具包查看"));
    m_ui.ShowMessageItemCode(100906);
    if (show != nullptr) {
        EXPECT_EQ(show->m_x, x - 6);
    }
    EXPECT_EQ(box->GetShownItems().back().code, 100906);

    box = Open(12);
    m_ui.ShowMessageMailItem(3, "F", 1);
    EXPECT_EQ(LabelText(box, C::CTL_FUBI_ITEM_NAME), "F");
    EXPECT_EQ(LabelText(box, C::CTL_FUBI_AWARD_TEXT), Gbk("请查看邮件保存"));
}

TEST_F(NoticeBox, TheDegreePanelShowsBadgesOneToSixteenOnly) {
    // Must exist before the box opens, because opening kind 14 loads the frames into it.
    CAngelBadgeMgr badges;
    CNoticeDlg* const box = Open(14);
    ASSERT_EQ(badges.GetBigFrames().size(), CAngelBadgeMgr::BADGE_COUNT) << "reloaded by kind 14";
    auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(box->GetControl(C::CTL_LB_DEGREE_TYPE));
    ASSERT_NE(picture, nullptr);
    m_ui.SetMessagePicture(3);
    const DevRect third = picture->m_sourceRect;
    EXPECT_EQ(third.left, badges.GetBigFrames()[2].left);
    // 0 and 17 sit on either side of the valid range and 255 is the largest uint8_t. Numbers count
    // from one, so taking one off 0 would point before the first frame; the picture of badge 3
    // must stay instead.
    for (const uint8_t outside : {0, 17, 255}) {
        m_ui.SetMessagePicture(outside);
        EXPECT_EQ(picture->m_sourceRect.left, third.left) << int(outside);
    }
}

TEST_F(NoticeBox, StorageButtonsSendTheirRequestsAndAnswerNobody) {
    CNoticeDlg* box = Open(17);
    Settle();
    EXPECT_EQ(LabelText(box, C::CTL_EXPEND_EXPLAIN), Gbk("衣柜空间不足，是否扩充"));
    ClickControl(box->GetControl(C::CTL_BTN_CLOTH_EXPEND));
    ClickControl(box->GetControl(C::CTL_BTN_CLOTH_EXPEND));
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_STORAGE_EXPAND});
    uint32_t value = 0;
    // Clear puts the reading position back to the start and keeps the content, as the value read
    // next shows.
    m_sent[0].Clear();
    MsgReadDword(m_sent[0], value);
    EXPECT_EQ(value, 200u);
    EXPECT_EQ(m_sentFlags[0], 1);
    EXPECT_TRUE(m_answers.empty());

    // m_sentFlags runs parallel to m_sent, so both are emptied together; otherwise their indexes
    // would no longer match.
    m_sent.clear();
    m_sentFlags.clear();
    box = Open(18);
    Settle();
    ClickControl(box->GetControl(C::CTL_BTN_ITEM_EXPEND));
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_STORAGE_EXPAND, MSG_PLAYER_INFO_REQUEST}));
    m_sent[0].Clear();
    MsgReadDword(m_sent[0], value);
    EXPECT_EQ(value, 400u);
    EXPECT_EQ(m_sentFlags, (std::vector<int>{1, 1}));
    EXPECT_TRUE(m_answers.empty());
}

TEST_F(NoticeBox, StorageButtonsSpendOnlyAfterThePassword) {
    // One instance serves the whole process, so the session is reset before and after the test.
    // Requests left waiting would otherwise carry over into other tests.
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.ResetSession();
    int                   dialogs = 0;
    SecurityPasswordHooks hooks;
    // The hook captures a local by reference, which is why empty hooks are set before the test
    // returns.
    hooks.openDialog = [&dialogs] { ++dialogs; };
    guard.SetHooks(std::move(hooks));
    guard.m_hasPassword = 1;
    struct Case {
        int32_t    kind;
        C::Control button;
        size_t     held;
    };
    for (const Case c :
         {Case{17, C::CTL_BTN_CLOTH_EXPEND, 1}, Case{18, C::CTL_BTN_ITEM_EXPEND, 2}}) {
        SCOPED_TRACE(c.kind);
        CNoticeDlg* const box = Open(c.kind);
        Settle();
        ClickControl(box->GetControl(c.button));
        EXPECT_TRUE(m_sent.empty());
        // Kind 18 runs second and counts 2, not 3: the request held for the kind 17 box is no
        // longer among them.
        EXPECT_EQ(guard.CountHeld(), c.held) << "the profile request waits with the purchase";
    }
    EXPECT_EQ(dialogs, 2);
    guard.ResetSession();
    guard.SetHooks({});
}

}  // namespace

namespace {

TEST_F(NoticeBox, QuitOkEndsTheRunAndCancelClosesThePrompt) {
    CWindowWnd window;
    auto       quit = std::make_unique<CQiutDlg>();
    quit->Run();
    EXPECT_TRUE(m_ui.IsModal()) << "the top layer alone takes input";
    Settle();
    ClickControl(m_ui.FindControl("Dialog-Cancel"));
    // Cancel marks the dialog closed but does not delete it. Its owner does that with reset, and
    // only after that are the input block and the layer's controls expected to be gone.
    EXPECT_TRUE(quit->IsClosed());
    EXPECT_FALSE(window.IsQuitPosted());
    quit.reset();
    EXPECT_FALSE(m_ui.IsModal());
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_MODAL)->HasChildren());

    quit = std::make_unique<CQiutDlg>();
    quit->Run();
    Settle();
    ClickControl(m_ui.FindControl("Dialog-OK"));
    EXPECT_TRUE(window.IsQuitPosted());
}

TEST_F(NoticeBox, TheLayerNoticeShowsItsTextUntilOk) {
    m_ui.ShowLayerNotice("first");
    m_ui.ShowLayerNotice("second");  // replaces the first
    Settle();
    auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>("FangChenMi-Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "second");
    EXPECT_EQ(m_ui.GetLayerRoot(UI_LAYER_NOTICE)->GetDepth(), 11000);
    ClickControl(m_ui.FindControl("FangChenMi-OK"));
    Settle();
    EXPECT_EQ(m_ui.GetLayerNotice(), nullptr);
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_NOTICE)->HasChildren());
}

}  // namespace
