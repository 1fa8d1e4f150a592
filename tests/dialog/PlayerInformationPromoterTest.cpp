// The promoter and student page of the player panel: which buttons the local player's role
// offers, the questions and requests of its windows, and the replies that fill them.

#include <gtest/gtest.h>

#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "PlayerInformationFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"

namespace {

// Drives a player panel with hand-built replies and checks the result in three places: the
// controls shown and enabled, the message box text, and the messages kept in m_sent with their
// flags in m_sentFlags. A test sets the role in the local player's state1, state2 and state3,
// calls Open, clicks controls by name and feeds replies in through Hand. Chinese texts are written
// here as UTF-8 and pass through Gbk before they are compared with what the dialogs hold. The
// order of checks matters, because Enabled closes the open message box. The fixture near the end
// runs the same helpers against a scripted server, where each step has to wait for its reply to
// take effect.
class PlayerInformationPromoterTest : public PlayerInformationDlgTest {
public:
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    std::string  BoxText() {
         // The placeholder keeps a missing box apart from a box with an empty text, a difference
         // the refusal test depends on for unknown codes.
         return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<no box>";
    }
    void Answer(int32_t answer) {
        // A missing box is recorded as a failure and ends this helper alone; the calling test runs
        // on to its next line.
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    bool Shown(const char* name) { return Control(name)->IsShownFlag(); }
    // An open message box holds the dialogs back: what the panel set shows once it is gone.
    bool Enabled(const char* name) {
        // This is a side effect the caller has to plan for: read BoxText or give an Answer before
        // asking whether a control is enabled.
        m_ui.CloseMessageBox();
        return !Control(name)->IsDisabled();
    }
    void Hand(CMsg msg) {
        // Clear puts the reading position back to the start and keeps the body, as Exchange shows
        // by reading straight after it. A message fresh from a writer needs this before the panel
        // can read it.
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    void Route(CMsg& msg) { Hand(msg); }
    // 4521 with its rows.
    static CMsg StudentList(int32_t limit, int32_t count,
                            std::initializer_list<std::pair<std::string, std::string>> rows) {
        MsgWriter msg(MSG_STUDENT_LIST);
        // The leading 0 is the result that marks a successful query. The count is passed apart
        // from the rows, so a test can announce two rows and write one.
        msg.i32s({0, limit, count});
        for (const auto& [name, second] : rows) {
            msg.str(name).str(second);
        }
        return msg.Get();
    }
    static std::pair<uint8_t, uint8_t> Exchange(const CMsg& sent) {
        // The recorded message is const and reading moves its position, so the two bytes are read
        // from a copy.
        CMsg    msg  = sent;
        uint8_t kind = 0, step = 0;
        msg.Clear();
        MsgReadByte(msg, kind);
        MsgReadByte(msg, step);
        return {kind, step};
    }
};

// Each case sets the three role flags and opens the panel afresh, then checks all five buttons, so
// a button shown by mistake fails as surely as a missing one.
TEST_F(PlayerInformationPromoterTest, TheButtonsFollowTheLocalPlayersRoleOnHisOwnPanelOnly) {
    const char* const BUTTONS[] = {"Spreader", "Accepter", "SpreaderApply", "AccepterApply",
                                   "PointChange"};
    struct Case {
        const char* viewed;
        uint8_t     promoter, student, mayStudy;
        bool        shown[5];  // in the order of BUTTONS
    };
    // The promoter flag is looked at first, then the student flag, and mayStudy matters just when
    // both are 0: it adds AccepterApply beside SpreaderApply. PointChange is there for each role
    // on the own panel, and the last case hides it with the others on Xiao's.
    const Case CASES[] = {
        {"Me", 1, 0, 0, {false, true, false, false, true}},
        {"Me", 1, 1, 1, {false, true, false, false, true}},  // the promoter flag wins
        {"Me", 1, 0, 1, {false, true, false, false, true}},
        {"Me", 0, 1, 1, {true, false, false, false, true}},
        {"Me", 0, 0, 1, {false, false, true, true, true}},
        {"Me", 0, 0, 0, {false, false, true, false, true}},
        {"Xiao", 1, 0, 0, {false, false, false, false, false}},  // not his own ties
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message()
                     << c.viewed << " " << int(c.promoter) << int(c.student) << int(c.mayStudy));
        // The flags have to be in place before Open, because the buttons are checked straight
        // after it with no reply in between.
        Local().state1 = c.promoter;
        Local().state2 = c.student;
        Local().state3 = c.mayStudy;
        Open(c.viewed);
        for (size_t i = 0; i < std::size(BUTTONS); ++i) {
            EXPECT_EQ(Shown(BUTTONS[i]), c.shown[i]) << BUTTONS[i];
            // A hidden button must be disabled as well, so the same expected value serves both
            // checks.
            EXPECT_EQ(Enabled(BUTTONS[i]), c.shown[i]) << BUTTONS[i];
        }
    }
}

// The flag and the button change at different moments: the failed reply clears state2 at once,
// while the button goes when a later reply works the buttons out again.
TEST_F(PlayerInformationPromoterTest, AFailedPromoterQueryClearsTheStudentFlagAndItsButton) {
    Local().state2 = 1;
    Open("Me");
    ASSERT_TRUE(Shown("Spreader"));
    Click("Spreader");
    ASSERT_NE(LastSent(MSG_PROMOTER_INFO_REQUEST), nullptr);
    // m_sentFlags grows with m_sent, so its last entry belongs to the message just sent.
    EXPECT_EQ(m_sentFlags.back(), 0);
    // Any result other than 0 would do for a refusal; here it is 3, with no further fields behind
    // it.
    Hand(IntsMsg(MSG_PROMOTER_INFO, {3}));
    EXPECT_EQ(BoxText(), Gbk("推广员信息查询失败"));
    EXPECT_EQ(Local().state2, 0);
    EXPECT_FALSE(Shown("SpreaderWindow"));
    Hand(IntsMsg(MSG_PROMOTER_APPLIED, {1}));  // any reply that re-evaluates
    EXPECT_FALSE(Shown("Spreader"));
    // With state1 and state2 both 0 the player has no ties left, so he is offered the application
    // again.
    EXPECT_TRUE(Shown("SpreaderApply"));
}

TEST_F(PlayerInformationPromoterTest, ThePromoterQueryFillsTheStudentsView) {
    Local().state2 = 1;
    Open("Me");
    // After the result 0 come yesterday's points 35, yesterday's hours 9, the total 1200, the
    // promoter's name and the 77 for S_AccepterPoint. The numbers all differ, so two swapped
    // fields would show. The name holds a %s to prove that it is never used as a format.
    Hand(MsgWriter(MSG_PROMOTER_INFO).i32s({0, 35, 9, 1200}).str("%s Boss").i32(77).Get());
    auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control("MS_OnlineTime"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPos(), 4);  // nine hours fill the four
    EXPECT_EQ(Text("S_TotalPoint"), "1200");
    EXPECT_EQ(Text("S_YesterdayPoint"), "35");
    EXPECT_EQ(Text("S_YesterdayHours"), "9");
    EXPECT_EQ(Text("S_AccepterPoint"), "77");
    EXPECT_EQ(Text("S_SpreaderName"), "%s Boss");
    EXPECT_TRUE(Shown("SpreaderWindow"));
    EXPECT_FALSE(Shown("AccepterWindow"));
    // The main panel is locked while one of its windows is open, and the tests that close a window
    // check that it is freed again.
    EXPECT_FALSE(Enabled("WinPlayerInfo"));
    EXPECT_EQ(m_dlg->GetLearningPoints(), 1200);

    // Leaving the promoter names him as text; only yes sends, with flag 0.
    Click("S_Quit");
    EXPECT_EQ(BoxText(), Gbk("是否要解除与") + "%s Boss" + Gbk("的推广员关系？"));
    EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 6);
    Answer(NOTICE_NO);
    // LastSent searches all that was recorded, so null here means that no quit message has gone
    // out since the test began.
    EXPECT_EQ(LastSent(MSG_STUDENT_QUIT), nullptr);
    // The No answer used up the question, so the button has to be clicked again before Yes can be
    // given.
    Click("S_Quit");
    Answer(NOTICE_YES);
    ASSERT_NE(LastSent(MSG_STUDENT_QUIT), nullptr);
    EXPECT_EQ(m_sentFlags.back(), 0);
    Hand(IntsMsg(MSG_STUDENT_QUITTED, {0}));
    EXPECT_EQ(BoxText(), Gbk("学员辞职成功"));
    EXPECT_EQ(Local().state2, 0);
    // Unlike the failed query, this reply clears state2 and updates the buttons in one go.
    EXPECT_FALSE(Shown("Spreader"));
}

// Both replies share one table of refusals, so each code is handed in twice, once as the answer to
// an enlistment and once as the answer to an application.
TEST_F(PlayerInformationPromoterTest, RefusalsHaveTheirTextsAndAnUnknownCodeAnEmptyBox) {
    struct Case {
        int32_t     code;
        const char* text;
    };
    // 1, 4 and 7 have texts of their own. 8 lies just past the known codes and -1 below them, and
    // both must still open a box, with an empty text.
    const Case CASES[] = {{1, "学员已满"},
                          {4, "只有距离第一次登录2个月内的玩家才能作为学员"},
                          {7, "您已经招募过此学员"},
                          {8, ""},
                          {-1, ""}};
    Local().state1     = 1;
    Open("Me");
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.code);
        // The box of the previous reply has to go first, or the null check below would pass on the
        // old one.
        m_ui.CloseMessageBox();
        Hand(IntsMsg(MSG_STUDENT_ENLISTED, {c.code}));
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(BoxText(), Gbk(c.text));
        m_ui.CloseMessageBox();
        Hand(IntsMsg(MSG_STUDENT_APPLIED, {c.code}));
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(BoxText(), Gbk(c.text));
    }
    // Code 0 is the success case, and here its text depends on the message: an application says it
    // was sent, while an enlistment has a different text, checked in the recruiting test.
    Hand(IntsMsg(MSG_STUDENT_APPLIED, {0}));
    EXPECT_EQ(BoxText(), Gbk("学员申请已经发送，请等待推广员回应"));
}

TEST_F(PlayerInformationPromoterTest,
       RecruitingSendsTheNameWithFlagZeroAndTheAnswerClosesTheWindow) {
    Local().state1 = 1;
    Open("Me");
    Click("A_ShowEnlist");
    EXPECT_TRUE(Shown("EnlistWindow"));
    // The enlist window lies over the student window and locks it, as the student window in turn
    // locks the main panel.
    EXPECT_FALSE(Enabled("AccepterWindow"));
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("E_AccepterName"));
    ASSERT_NE(edit, nullptr);
    // The text is put straight into the edit's engine, with no key events, because the test is
    // about what E_Enlist reads from it.
    edit->GetTextEngine()->SetText("Kid");
    Click("E_Enlist");
    ASSERT_NE(LastSent(MSG_STUDENT_ENLIST), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_STUDENT_ENLIST)), "Kid");
    EXPECT_EQ(m_sentFlags.back(), 0);
    Hand(IntsMsg(MSG_STUDENT_ENLISTED, {0}));
    // The box is read before the Enabled check below, which closes it.
    EXPECT_EQ(BoxText(), Gbk("招募请求已发送，等待对方答复"));
    EXPECT_FALSE(Shown("EnlistWindow"));
    EXPECT_TRUE(Enabled("AccepterWindow"));
}

// The list's rows: the first name in columns 0 and 1, the second in 2, each cut to 19 bytes on
// a whole character; a student's name goes into the question as text.
TEST_F(PlayerInformationPromoterTest, TheStudentListFillsItsRowsAndCutsLongNames) {
    Local().state1 = 1;
    Open("Me");
    Click("Accepter");
    ASSERT_NE(LastSent(MSG_STUDENT_NOTICE), nullptr);
    EXPECT_EQ(m_sentFlags.back(), 0);
    // Eighteen letters fill bytes 1 to 18 and the two-byte character takes 19 and 20. A cut at 19
    // would leave half of it, so the whole character goes and 18 letters remain. The Z after the
    // escape is not a hex digit, so it does not become part of \xa1.
    const std::string longName = "ABCDEFGHIJKLMNOPQR\xb0\xa1Z";  // a character across byte 19
    // The limit 5 goes to MCount and the count 2 to AccepterCount; the count also has to match the
    // rows that follow.
    Hand(StudentList(5, 2, {{"%s%n%d", "12"}, {longName, "x"}}));
    EXPECT_EQ(Text("AccepterCount"), "2");
    EXPECT_EQ(Text("MCount"), "5");
    auto* const students = dynamic_cast<Ctl2D::CCtlReportList*>(Control("AccepterList"));
    ASSERT_NE(students, nullptr);
    ASSERT_EQ(students->GetItemCount(), 2);
    std::string cell;
    // GetCellText takes the row first and the column second, so this is the long name in the
    // second row.
    ASSERT_TRUE(students->GetCellText(1, 0, &cell));
    EXPECT_EQ(cell, "ABCDEFGHIJKLMNOPQR");
    ASSERT_TRUE(students->GetCellText(0, 1, &cell));
    EXPECT_EQ(cell, "%s%n%d");
    ASSERT_TRUE(students->GetCellText(0, 2, &cell));
    EXPECT_EQ(cell, "12");
    EXPECT_TRUE(Shown("AccepterWindow"));
    EXPECT_TRUE(Shown("MyAccepterWindow"));
    EXPECT_FALSE(Enabled("WinPlayerInfo"));

    // Invoking the handler stands for a mouse click on row 0. The row clicked here decides whose
    // name the dismissal question and the request carry.
    students->m_onRowClick.Invoke(students, 0);
    EXPECT_TRUE(Shown("Pop_Menu"));
    EXPECT_TRUE(Shown("PopBtn_FireAccepter"));
    EXPECT_FALSE(Shown("PopBtn_SpInfo"));
    Click("PopBtn_FireAccepter");
    // The format characters must come through unchanged, both in the question and in the request
    // sent after Yes.
    EXPECT_EQ(BoxText(), Gbk("是否要解除与") + "%s%n%d" + Gbk("的学员关系？"));
    Answer(NOTICE_YES);
    ASSERT_NE(LastSent(MSG_STUDENT_FIRE), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_STUDENT_FIRE)), "%s%n%d");
    EXPECT_EQ(m_sentFlags.back(), 0);
    EXPECT_FALSE(Shown("Pop_Menu"));

    // Opening the list already sent one MSG_STUDENT_NOTICE. Without this clear, that old message
    // would satisfy the check for the new request below.
    m_sent.clear();
    Hand(IntsMsg(MSG_STUDENT_FIRED, {0}));
    EXPECT_EQ(BoxText(), Gbk("开除学员成功"));
    ASSERT_NE(LastSent(MSG_STUDENT_NOTICE), nullptr);  // the list again
    EXPECT_EQ(m_sentFlags.back(), 0);
}

TEST_F(PlayerInformationPromoterTest, AStudentListThatDoesNotFitItsBodyChangesNothing) {
    Local().state1 = 1;
    Open("Me");
    auto* const students = dynamic_cast<Ctl2D::CCtlReportList*>(Control("AccepterList"));
    ASSERT_NE(students, nullptr);
    // Each body has the result 0, so it is the shape of the rest that must be refused, before a
    // row, a label or the window is touched.
    const CMsg CASES[] = {
        IntsMsg(MSG_STUDENT_LIST, {0, 5, 1000000}),  // a count far past the body
        StudentList(5, 2, {{"Kid", "1"}}),           // one row short
        StudentList(5, -1, {}),                      // a negative count
        IntsMsg(MSG_STUDENT_LIST, {0, 5}),           // no count
    };
    // The cases share one open panel, so a row or label left by an earlier case would also fail
    // the later ones.
    for (size_t i = 0; i < std::size(CASES); ++i) {
        SCOPED_TRACE(i);
        Hand(CASES[i]);
        EXPECT_EQ(students->GetItemCount(), 0);
        EXPECT_EQ(Text("AccepterCount"), "");
        EXPECT_FALSE(Shown("AccepterWindow"));
    }
    // A refusal consists of the result alone. It must not be taken for a short list, and so it
    // does open a box.
    Hand(IntsMsg(MSG_STUDENT_LIST, {2}));
    EXPECT_EQ(BoxText(), Gbk("学员员信息查询失败"));
}

TEST_F(PlayerInformationPromoterTest, ResigningAsPromoterAsksAndEitherAnswerFreesTheWindow) {
    Local().state1 = 1;
    Open("Me");
    // The list reply is what opens the student window, and a count of 0 with no rows is a proper
    // list.
    Hand(StudentList(5, 0, {}));
    // No comes first and Yes last, so the quit request of the second pass is still the newest
    // message when its flag is checked after the loop.
    for (const int32_t answer : {NOTICE_NO, NOTICE_YES}) {
        SCOPED_TRACE(answer);
        m_sent.clear();
        Click("A_quit");
        Answer(answer);
        EXPECT_TRUE(Enabled("AccepterWindow"));
        // One comparison covers both passes: the request must be there after Yes and absent after
        // No.
        EXPECT_EQ(LastSent(MSG_PROMOTER_QUIT) != nullptr, answer == NOTICE_YES);
    }
    EXPECT_EQ(m_sentFlags.back(), 1);
    // This has to happen before the reply is handed in, because the reply chooses the buttons from
    // the flags as they stand at that moment.
    Local().state1 = 0;  // the server's record follows the resignation
    Hand(IntsMsg(MSG_PROMOTER_QUITTED, {0}));
    EXPECT_EQ(BoxText(), Gbk("推广员辞职成功"));
    EXPECT_FALSE(Shown("AccepterWindow"));
    EXPECT_TRUE(Enabled("WinPlayerInfo"));
    EXPECT_FALSE(Shown("Accepter"));
    EXPECT_TRUE(Shown("SpreaderApply"));
}

TEST_F(PlayerInformationPromoterTest, ApplyingOpensItsWindowAndTheAnswerClosesIt) {
    // AccepterApply is offered to a player without ties just when state3 is set.
    Local().state3 = 1;
    Open("Me");
    Click("AccepterApply");
    EXPECT_TRUE(Shown("AccepterApplyWindow"));
    EXPECT_FALSE(Enabled("WinPlayerInfo"));
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("SpreaderName"));
    ASSERT_NE(edit, nullptr);
    edit->GetTextEngine()->SetText("Boss");
    Click("AccepterApplyWindow_OK");
    ASSERT_NE(LastSent(MSG_STUDENT_APPLY), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_STUDENT_APPLY)), "Boss");
    EXPECT_EQ(m_sentFlags.back(), 1);
    // Even a refusal ends the attempt: the typed name is wiped, the window closes and the main
    // panel is freed.
    Hand(IntsMsg(MSG_STUDENT_APPLIED, {6}));
    EXPECT_EQ(BoxText(), Gbk("您只能加入一个推广员系统"));
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "");
    EXPECT_FALSE(Shown("AccepterApplyWindow"));
    EXPECT_TRUE(Enabled("WinPlayerInfo"));

    Click("SpreaderApply");
    EXPECT_TRUE(Shown("SpreaderApplyWindow"));
    // Closing by this button leaves the application unsent; the window is then opened a second
    // time to send it.
    Click("SAColse");
    EXPECT_FALSE(Shown("SpreaderApplyWindow"));
    EXPECT_TRUE(Enabled("WinPlayerInfo"));
    Click("SpreaderApply");
    Click("SpreaderApplyWindow_OK");
    ASSERT_NE(LastSent(MSG_PROMOTER_APPLY), nullptr);
    EXPECT_EQ(m_sentFlags.back(), 1);
    // The new role is set before the success reply, which swaps the application button for
    // Accepter.
    Local().state1 = 1;
    Hand(IntsMsg(MSG_PROMOTER_APPLIED, {0}));
    EXPECT_EQ(BoxText(), Gbk("恭喜您成为玛利沃推广员，可在大厅玩家列表中招募您的学员"));
    EXPECT_FALSE(Shown("SpreaderApplyWindow"));
    EXPECT_TRUE(Shown("Accepter"));
}

TEST_F(PlayerInformationPromoterTest, TheExchangeTypesAndStepsWrapAndTheirLabelsFollow) {
    Open("Me");
    struct Step {
        const char* button;
        const char* kind;  // PC_Label
        const char* gain;  // PC_PointLabel
        const char* cost;  // PC_NeedPoint
        int32_t     picture;
    };
    // Each row clicks on from where the row before it stopped, so the order is part of the test. A
    // step costs 500 points, and the fourth row goes back from step 1 to step 4, hence 4 x 500 =
    // 2000 and +8.
    const Step STEPS[] = {
        {"PC_TypePrevious", "幸运", "+2幸运", "500", 3},  // from the first type to the last
        {"PC_CountNext", "幸运", "+4幸运", "1000", 3},
        {"PC_CountPrevious", "幸运", "+2幸运", "500", 3},
        {"PC_CountPrevious", "幸运", "+8幸运", "2000", 3},
        {"PC_TypeNext", "经验", "+500 经验", "500", 0},  // the type resets the step
        {"PC_TypeNext", "魅力", "+5 魅力", "500", 1},
    };
    for (const Step& s : STEPS) {
        SCOPED_TRACE(s.button);
        Click(s.button);
        EXPECT_EQ(Text("PC_Label"), Gbk(s.kind));
        EXPECT_EQ(Text("PC_PointLabel"), Gbk(s.gain));
        EXPECT_EQ(Text("PC_NeedPoint"), s.cost);
        for (int32_t i = 0; i < 4; ++i) {
            // Of the four pictures exactly one may be visible, so the three others are checked to
            // be hidden too.
            EXPECT_EQ(Shown(("PC_Label_" + std::to_string(i)).c_str()), i == s.picture) << i;
        }
    }
    // MVP at its third step goes out as codes 3, 3 after the question, with flag 0.
    Click("PC_TypeNext");
    Click("PC_CountNext");
    Click("PC_CountNext");
    Click("PC_Change");
    EXPECT_EQ(BoxText(), Gbk("确定要花费 1500 点学习点数兑换 6 点 MVP 值吗?"));
    Answer(NOTICE_NO);
    EXPECT_EQ(LastSent(MSG_POINT_EXCHANGE), nullptr);
    Click("PC_Change");
    Answer(NOTICE_YES);
    ASSERT_NE(LastSent(MSG_POINT_EXCHANGE), nullptr);
    EXPECT_EQ(Exchange(*LastSent(MSG_POINT_EXCHANGE)), std::make_pair(uint8_t{3}, uint8_t{3}));
    EXPECT_EQ(m_sentFlags.back(), 0);
}

// At a level that waits for its task, experience that would reach the next level is refused here.
TEST_F(PlayerInformationPromoterTest, ExperiencePastATaskLevelIsRefusedOnTheClient) {
    // The cases below are worked out from this threshold; if the level table changes, the test
    // stops here instead of failing in a confusing way.
    ASSERT_EQ(ExperienceOfLevel(11), 11000);
    struct Case {
        int16_t level;
        int32_t experience;
        bool    refused;
    };
    // The first step gives 500. At level 10, 10500 + 500 reaches 11000 and is refused, while 10499
    // + 500 = 10999 is let through. Level 11 with the same 10500 passes, so the level decides as
    // well as the sum. At 97 the player stands one point below level 98.
    const Case CASES[] = {{10, 10500, true},
                          {10, 10499, false},
                          {11, 10500, false},
                          {97, ExperienceOfLevel(98) - 1, true}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.experience);
        Local().level      = c.level;
        Local().experience = c.experience;
        // A fresh panel starts on the first type and step, which the expected codes 1 and 1 rely
        // on.
        Open("Me");
        m_ui.CloseMessageBox();
        m_sent.clear();
        Click("PC_Change");  // experience, 500
        if (c.refused) {
            EXPECT_EQ(BoxText(), Gbk("您的经验值已达到上限，请先完成升级任务"));
            // The open box is the refusal and not a question, so there is nothing to answer and
            // nothing more to check.
            continue;
        }
        Answer(NOTICE_YES);
        ASSERT_NE(LastSent(MSG_POINT_EXCHANGE), nullptr);
        EXPECT_EQ(Exchange(*LastSent(MSG_POINT_EXCHANGE)), std::make_pair(uint8_t{1}, uint8_t{1}));
    }
}

TEST_F(PlayerInformationPromoterTest, ThePointRepliesOpenTheWindowAndKeepTheBalance) {
    Open("Me");
    Click("PointChange");
    ASSERT_NE(LastSent(MSG_POINT_QUERY), nullptr);
    EXPECT_EQ(m_sentFlags.back(), 1);
    Hand(IntsMsg(MSG_POINT_COUNT, {2, 9}));  // neither 0 nor 1: nothing
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_FALSE(Shown("PointChangeWindow"));
    // Result 1 is the failure and comes without a balance.
    Hand(IntsMsg(MSG_POINT_COUNT, {1}));
    EXPECT_EQ(BoxText(), Gbk("学习点数查询失败！"));
    Hand(IntsMsg(MSG_POINT_COUNT, {0, 2500}));
    EXPECT_TRUE(Shown("PointChangeWindow"));
    EXPECT_FALSE(Enabled("WinPlayerInfo"));
    EXPECT_EQ(Text("PC_CntPoint"), "2500");
    // The reply carries the new balance itself, 2000, and not the 500 that was spent.
    Hand(IntsMsg(MSG_POINT_EXCHANGED, {0, 2000}));
    EXPECT_EQ(Text("PC_CntPoint"), "2000");
    EXPECT_EQ(m_dlg->GetLearningPoints(), 2000);
    // A failed exchange brings no number, so the balance from the last good reply has to stay.
    Hand(IntsMsg(MSG_POINT_EXCHANGED, {4}));
    EXPECT_EQ(BoxText(), Gbk("学习点数兑换失败！"));
    EXPECT_EQ(m_dlg->GetLearningPoints(), 2000);
    Click("PCClose");
    EXPECT_FALSE(Shown("PointChangeWindow"));
    EXPECT_TRUE(Enabled("WinPlayerInfo"));
}

// Puts the script support on top of the helpers above. Replies now come from a server, so a check
// after a request has to sit inside Pump, which runs until its condition holds or reports failure.
class PlayerInformationPromoterScript : public CItemDlgScript<PlayerInformationPromoterTest> {
public:
    void Type(const char* edit, const std::string& text) {
        auto* const control = dynamic_cast<Ctl2D::CCtlEdit*>(Control(edit));
        ASSERT_NE(control, nullptr) << edit;
        control->GetTextEngine()->SetText(text.c_str());
    }
    bool WaitBox(const char* utf8) {
        // The condition is tried again on each round, so the box may appear late or replace an
        // earlier one.
        return Pump([this, utf8] { return BoxText() == Gbk(utf8); });
    }
    int32_t Rows() {
        auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Control("AccepterList"));
        // The -1 keeps a missing list apart from an empty one while a test waits for a row count.
        return list != nullptr ? list->GetItemCount() : -1;
    }
};

// Follows one player through both roles in a single session: a refused application, promoter,
// recruiting, a dismissal, an exchange, resignation, and then a student who leaves.
TEST_F(PlayerInformationPromoterScript, ThePromoterPageRoundTrips) {
    RunScript("panel_promoter.lua", [this] {
        Local().state3 = 1;
        Open("Me");
        Click("AccepterApply");
        Type("SpreaderName", "Boss");
        Click("AccepterApplyWindow_OK");
        ASSERT_TRUE(WaitBox("您只能加入一个推广员系统"));

        Click("SpreaderApply");
        Click("SpreaderApplyWindow_OK");
        ASSERT_TRUE(WaitBox("恭喜您成为玛利沃推广员，可在大厅玩家列表中招募您的学员"));
        // The test plays the server's part in the local record here, changing the role once the
        // success text has arrived.
        Local().state1 = 1;
        Local().state3 = 0;
        Click("Accepter");
        ASSERT_TRUE(Pump([this] { return Rows() == 2; }));
        EXPECT_EQ(Text("AccepterCount"), "2");

        Click("A_ShowEnlist");
        Type("E_AccepterName", "Kid");
        Click("E_Enlist");
        ASSERT_TRUE(WaitBox("招募请求已发送，等待对方答复"));

        auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Control("AccepterList"));
        list->m_onRowClick.Invoke(list, 0);
        Click("PopBtn_FireAccepter");
        Answer(NOTICE_YES);
        // The dismissal reply makes the panel ask for the list again, so the row count drops to 1
        // after a second round trip.
        ASSERT_TRUE(Pump([this] { return Rows() == 1; }));
        EXPECT_EQ(BoxText(), Gbk("开除学员成功"));

        Click("PointChange");
        ASSERT_TRUE(Pump([this] { return Shown("PointChangeWindow"); }));
        EXPECT_EQ(Text("PC_CntPoint"), "3000");
        Click("PC_Change");
        Answer(NOTICE_YES);
        // The first step costs 500, and 3000 - 500 = 2500 must come back from the server.
        ASSERT_TRUE(Pump([this] { return Text("PC_CntPoint") == "2500"; }));
        Click("PCClose");

        Click("A_quit");
        // The flags are changed while the question is still open. Once Yes is given the reply can
        // arrive in the next round, and the buttons are chosen from the flags at that time.
        Local().state1 = 0;
        Local().state2 = 1;
        Answer(NOTICE_YES);
        ASSERT_TRUE(WaitBox("推广员辞职成功"));
        EXPECT_TRUE(Shown("Spreader"));

        Click("Spreader");
        ASSERT_TRUE(Pump([this] { return Shown("SpreaderWindow"); }));
        EXPECT_EQ(Text("S_SpreaderName"), "Boss");
        Click("S_Quit");
        Answer(NOTICE_YES);
        ASSERT_TRUE(WaitBox("学员辞职成功"));
        EXPECT_EQ(Local().state2, 0);
        EXPECT_TRUE(Shown("SpreaderApply"));
    });
}

}  // namespace
