// The family centre's membership and offices on its sample layout: founding, applying,
// withdrawing, leaving behind the security password, the clubhouse doors, the member menus and
// the replies that move members between offices and lists; and the title dialog.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "dialog/family/FamilyNickNameAmendDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/familycenter/StateFamilyCenter.h"

namespace {

// Runs the centre against a handler that records what is sent. Tests act through clicks and
// handler calls, read the requests from m_net->sent and feed replies with Deliver, so no server
// takes part and each reply comes exactly when the test wants it.
class FamilyMembershipTest : public CStateScreenFixture {
protected:
    FamilyMembershipTest() {
        Install("FamilyCenter/FamilyCenter.xml");
        Install("FamilyCenter/PopMenu.xml");
        Install("StateCommunityHall/PopMenu.xml");
        Install("FamilyNickNameAmend/FamilyNickNameAmend.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
        // The guard and the word filter outlive a test, so both are put back: the guard here and
        // in the destructor, the filter list in the destructor.
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~FamilyMembershipTest() override {
        m_centre.reset();
        CSecurityPassword::GetInstance().ResetSession();
        CWordFilter::SetList("");
    }

    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    // Sets the local player's standing, with the family id fixed at 77. A family name with formal
    // 0 means an application still waiting; an empty name with 0 means no family. Call it before
    // Open when the buttons have to match.
    void         JoinFamily(const char* name, int16_t role, uint8_t formal) {
                SetText(Local().familyName, name);
                Local().familyId   = 77;
                Local().familyRole = role;
                Local().hasFamily  = formal;
    }
    void Open() {
        m_centre = std::make_unique<CStateFamilyCenter>();
        m_centre->Load2DInterface();
        m_centre->Initialize();
        // Drops what the opening itself sent, so that sent holds just what the test causes
        // afterwards.
        m_net->sent.clear();
    }
    // Passes the reply on in the router's order, first to the manager and then to the centre,
    // rewinding it before each so that both read from the first field.
    void Deliver(CMsg& msg) {
        msg.Clear();
        m_family.OnMessage(msg);
        msg.Clear();
        m_centre->OnMessage(msg);
    }
    // For replies made of a single result code. Replies with more fields are written out with
    // MsgWriter in the tests.
    void Reply(uint16_t id, int32_t code) {
        MsgWriter w(id);
        w.i32(code);
        Deliver(w.Get());
    }
    void AnswerBox(int32_t answer) {
        // The ASSERT leaves just this helper; the test goes on, although without the answer it
        // wanted.
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    // The body of the one message sent, read back as strings.
    std::vector<std::string> SentStrings(size_t i, size_t count) {
        std::vector<std::string> out;
        // Reads from a copy, so the recorded message stays unread for a later look; at() throws if
        // nothing was sent at that index.
        CMsg                     msg = m_net->sent.at(i);
        msg.Clear();
        for (size_t k = 0; k < count; ++k) {
            std::string s;
            msg >> s;
            out.push_back(s);
        }
        return out;
    }
    size_t SentBodySize(size_t i) { return m_net->sent.at(i).GetBodySize(); }
    bool   Shown(const std::string& name) {
          const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
          // A control missing from the layout counts as hidden, so an EXPECT_FALSE on Shown also
          // passes for a misspelt name.
          return control != nullptr && control->IsShownFlag();
    }
    // The member menu's shown items in order, UTF-8.
    std::vector<std::string> MenuItems(const char* format, int32_t slots) {
        std::vector<std::string> items;
        // Tries the names format + 0 up to slots - 1 and skips hidden ones, so the result is the
        // visible menu from top to bottom.
        for (int32_t i = 0; i < slots; ++i) {
            const std::string name = std::string(format) + std::to_string(i);
            if (Shown(name)) {
                items.push_back(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetText()));
            }
        }
        return items;
    }
    // Replaces both lists and refills the rows. Without the refill RowOf would still search the
    // rows of the lists before.
    void Family(std::vector<FamilyMember> members, std::vector<FamilyMember> applicants = {}) {
        m_family.m_current.members    = std::move(members);
        m_family.m_current.applicants = std::move(applicants);
        m_centre->SortAndFillMemberLists();
    }
    // Compares the cell's bytes as they are, so a Chinese name has to be passed in GBK. The name
    // is in column 2 of "formalmember" and column 1 of "applymember".
    int32_t RowOf(const char* list, int32_t column, const std::string& name) {
        auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list);
        for (int32_t r = 0; rows != nullptr && r < rows->GetItemCount(); ++r) {
            std::string text;
            if (rows->GetCellText(r, column, &text) && text == name) {
                return r;
            }
        }
        return -1;
    }
    // The pointer leads into the member vector, so it is good until the next reply or Family call
    // changes the list; the tests use it at once.
    const FamilyMember* Member(const std::string& name) {
        for (const FamilyMember& m : m_family.m_current.members) {
            if (m.name == name) {
                return &m;
            }
        }
        return nullptr;
    }

    CPlayerInfoMgr                      m_players;
    CFamilyMgr                          m_family;
    std::unique_ptr<CStateFamilyCenter> m_centre;
};

// --- founding and the tabs -----------------------------------------------------------------------

TEST_F(FamilyMembershipTest, TabButtonsRefuseWhatTheStandingDoesNotAllow) {
    // Founding, tab 0, is refused to anyone with a family name, even if just applying; the family
    // tab, 2, needs a formal membership, so "Stars" with 0 is refused at both.
    const struct {
        const char* family;
        uint8_t     formal;
        int32_t     tab;
        const char* text;
    } cases[] = {
        {"Stars", 0, 0, "对不起，您已加入或正在申请加入某家族！"},
        {"", 0, 2, "对不起，您还没有家族！"},
        {"Stars", 0, 2, "对不起，您还没有家族！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JoinFamily(c.family, 0, c.formal);
        Open();
        Click("Button" + std::to_string(c.tab));
        EXPECT_EQ(BoxText(), c.text);
        // The refused click leaves the centre on tab 1 and puts the check marks back, so button
        // and page agree again.
        EXPECT_EQ(m_centre->GetTab(), 1);
        EXPECT_TRUE(Check("Button1")->IsChecked());
        EXPECT_FALSE(Check("Button" + std::to_string(c.tab))->IsChecked());
    }
}

TEST_F(FamilyMembershipTest, SubmitChecksInOrderAndFoundsOnlyOnOk) {
    // The filter list holds one word a line. A listed word is replaced by "*" in text that is
    // filtered rather than refused.
    CWordFilter::SetList(Gbk("坏\n"));
    Open();
    // Nothing is filled in yet, so several checks would fail; the emblem's text shows that it is
    // tested before the name.
    m_centre->OnSubmitCreateClick();
    EXPECT_EQ(BoxText(), "请选择家族徽章") << "the first failure only";

    m_centre->OnEmblemClick(3);
    m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("familycreat_scoll")->SetPosition(20);
    // The number is the scroll position plus the box: 20 + 3 = 23.
    EXPECT_EQ(m_centre->EmblemNumber(), 23);
    m_centre->OnEmblemClick(5);
    EXPECT_FALSE(Check("emblemcheck3")->IsChecked()) << "one box at a time";
    // Back to box 3, because the founding request further down is expected to carry 23.
    m_centre->OnEmblemClick(3);

    // Name and introduction both hold the listed word. The name alone causes a refusal; the
    // introduction is let through later with the word masked.
    Type("EditFamilyName", Gbk("坏人"));
    Type("EditAffiche", Gbk("跳舞"));
    Type("EditIntro", Gbk("一起坏"));
    m_centre->OnSubmitCreateClick();
    EXPECT_EQ(BoxText(), "名称包含非法字符，请重新输入");
    EXPECT_TRUE(m_net->sent.empty());

    // The name check sends the filtered name; a "%" in it is refused.
    m_centre->OnCheckNameClick();
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_NAME_CHECK});
    EXPECT_EQ(SentStrings(0, 1)[0], "*" + Gbk("人"));
    m_net->sent.clear();
    Type("EditFamilyName", "a%b");
    m_centre->OnCheckNameClick();
    EXPECT_TRUE(m_net->sent.empty());

    // A name is joined into the question as it is, never read as a format.
    Type("EditFamilyName", "%s%n");
    // The percent sign makes the name illegal, so submitting ends at the same refusal as the
    // listed word and no question is asked.
    m_centre->OnSubmitCreateClick();
    EXPECT_EQ(BoxText(), "名称包含非法字符，请重新输入");
    Type("EditFamilyName", Gbk("星光"));
    m_centre->OnSubmitCreateClick();
    EXPECT_EQ(BoxText(), "确定要建立“星光”家族吗？");
    EXPECT_EQ(BoxKind(), 3);
    // Cancel sends nothing and keeps the form, so the second submit needs no typing.
    AnswerBox(NOTICE_CANCEL);
    EXPECT_TRUE(m_net->sent.empty());
    m_centre->OnSubmitCreateClick();
    AnswerBox(NOTICE_OK);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_CREATE});
    CMsg        sent = m_net->sent[0];
    std::string name, slogan, intro;
    uint16_t    emblem = 0;
    // The fields have to be read in the order they were written: name, slogan, introduction, then
    // the emblem as a 16-bit number.
    sent.Clear();
    sent >> name >> slogan >> intro;
    sent.ReadData(&emblem, sizeof emblem);
    EXPECT_EQ(name, Gbk("星光"));
    EXPECT_EQ(intro, Gbk("一起") + "*") << "the introduction goes filtered";
    EXPECT_EQ(emblem, 23);

    m_net->sent.clear();
    Local().familyId = 909;
    // Success fetches the player's information and the members anew and turns the page to that of
    // a chief: dismissal and own family are shown, applying is hidden.
    Reply(MSG_FAMILY_CREATE_ACK, 0);
    EXPECT_EQ(BoxText(), "家族创建成功！");
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST, MSG_FAMILY_MEMBERS}));
    EXPECT_TRUE(Shown("dibandfamily"));
    EXPECT_TRUE(Shown("seemyfamily"));
    EXPECT_FALSE(Shown("ApplyJoin"));
    // The box still holds the text of the success before it, which shows that code -4 opened no
    // new one.
    Reply(MSG_FAMILY_CREATE_ACK, -4);
    EXPECT_EQ(BoxText(), "家族创建成功！") << "a code without a text shows nothing";
}

// --- applying, withdrawing, leaving --------------------------------------------------------------

TEST_F(FamilyMembershipTest, TheWithdrawalCarriesNothingOfTheApplicationBeforeIt) {
    Open();
    // The family to join is read from the "Info1" label. While that is empty the click ends
    // without a question.
    m_centre->OnApplyJoinClick();
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "no family shown";
    // The name has format characters in it and must come out unchanged, so it cannot have been
    // used as a format string.
    m_ui.FindControlAs<Ctl2D::CCtlLabel>("Info1")->SetText("%s%n");
    m_centre->OnApplyJoinClick();
    EXPECT_EQ(BoxText(), "确定要加入%s%n吗?");
    AnswerBox(NOTICE_OK);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_APPLY});
    // The buttons change places as soon as the request is sent, before any reply has come.
    EXPECT_TRUE(Shown("CancelApplyJoin"));
    EXPECT_FALSE(Shown("ApplyJoin"));

    m_net->sent.clear();
    m_centre->OnCancelApplyJoinClick();
    AnswerBox(NOTICE_OK);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_WITHDRAW});
    // The withdrawal names no family. A size above 0 would mean that the application's name was
    // left in the message.
    EXPECT_EQ(SentBodySize(0), 0u);
    EXPECT_TRUE(Shown("ApplyJoin"));

    m_net->sent.clear();
    // Code 2 says the family had already refused the application; the player's information is
    // fetched again because the standing has changed.
    Reply(MSG_FAMILY_WITHDRAW_ACK, 2);
    EXPECT_EQ(BoxText(), "您的申请已被拒绝");
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
    EXPECT_EQ(m_centre->GetTab(), 1);
}

TEST_F(FamilyMembershipTest, AChiefLeavesThroughThePasswordAMemberPlainly) {
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.m_hasPassword      = 1;
    const auto leave         = [&] {
        m_centre->OnExitFamilyClick();
        AnswerBox(NOTICE_OK);
    };
    // Plays the server's verdict straight into the guard: 0 accepts the password, and 1 is used
    // below for a wrong one.
    const auto verify = [&](uint8_t result) {
        MsgWriter w(MSG_SECURITY_PASSWORD_RESULT);
        w.u8(result);
        guard.OnVerifyResult(w.Get());
    };

    // A chief's leave, even by "exitfamily", waits for the password and goes once.
    JoinFamily("Stars", 255, 1);
    Open();
    m_centre->OnDismissClick();
    EXPECT_EQ(BoxText(), "确定要解散该家族？");
    AnswerBox(NOTICE_OK);
    // After OK the request is not on the wire but held in the guard; it leaves only once the
    // password has been accepted.
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_TRUE(guard.HasHeld());
    std::string password = "secret";
    guard.OnDialogOk(password);
    verify(0);
    // The order shows the path: OnDialogOk sends the password, and the accepted result then
    // releases the leave request.
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_SECURITY_PASSWORD, MSG_FAMILY_LEAVE}));
    // A second acceptance finds nothing held, so the count stays at 2.
    verify(0);
    EXPECT_EQ(m_net->sent.size(), 2u) << "once";

    // A wrong password sends nothing.
    guard.ResetSession();
    guard.m_hasPassword = 1;
    m_net->sent.clear();
    leave();
    password = "wrong";
    guard.OnDialogOk(password);
    verify(1);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_SECURITY_PASSWORD});

    // A member's leave is neither held nor one of the guarded requests.
    guard.ResetSession();
    guard.m_hasPassword = 1;
    JoinFamily("Stars", 1, 1);
    m_net->sent.clear();
    leave();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_LEAVE});
    EXPECT_FALSE(guard.HasHeld());
    // The chief's leave was held although its id is not on the guarded list, so the role decides
    // there and not the message. The hand-over, which is listed, is guarded by its id.
    EXPECT_FALSE(CSecurityPassword::IsGuardedId(MSG_FAMILY_LEAVE));
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_FAMILY_CHIEF_HANDOVER));

    // Nobody without a family leaves one.
    JoinFamily("", 0, 0);
    // Closes the box left by the steps above; otherwise the null check below would find that one.
    m_ui.CloseMessageBox();
    m_centre->OnExitFamilyClick();
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);

    JoinFamily("Stars", 1, 1);
    m_net->sent.clear();
    // The leave reply with code 0 brings the apply button back and asks for the player's new
    // standing.
    Reply(MSG_FAMILY_LEAVE_ACK, 0);
    EXPECT_EQ(BoxText(), "退出家族成功");
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
    EXPECT_TRUE(Shown("ApplyJoin"));
}

TEST_F(FamilyMembershipTest, AClosedFamilyLetsInOnlyItsOwn) {
    JoinFamily("Mine", 0, 1);
    Open();
    FamilyInfo mine, other;
    // Id 77 is the one JoinFamily gives the local player, which makes this the own family. Both
    // families are closed, so ownership is the one thing that can open the door.
    mine.id = 77, mine.name = "Mine", mine.open = 0;
    other.id = 88, other.name = "Other", other.open = 0;
    // The ranking order gives the rows used below: row 0 is the own family, row 1 the other.
    m_family.m_popularityRanking = {mine, other};
    m_centre->FillFamilyListPage();

    m_centre->OnRankRowDoubleClick(1);
    EXPECT_EQ(BoxText(), "对不起，该家族未开放!");
    // The refusal comes from the centre itself, by the open flag in the list, without asking the
    // server.
    EXPECT_TRUE(m_net->sent.empty());

    m_centre->OnRankRowDoubleClick(0);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_ROOM_ENTER});
    CMsg    sent = m_net->sent[0];
    int32_t id   = 0;
    sent.Clear();
    sent.ReadData(&id, sizeof id);
    EXPECT_EQ(id, 77);
    // The visited family is remembered with the request, since the reply carries no more than a
    // code.
    EXPECT_EQ(m_family.m_visitedFamilyId, 77);
    EXPECT_EQ(m_family.m_visitedFamilyName, "Mine");

    // The server can refuse as well: -5 shows the same text and the player stays, while 0 starts
    // the way to state 24.
    Reply(MSG_FAMILY_ROOM_ENTER_ACK, -5);
    EXPECT_EQ(BoxText(), "对不起，该家族未开放!");
    EXPECT_EQ(m_centre->IsLeaving(), 0);
    Reply(MSG_FAMILY_ROOM_ENTER_ACK, 0);
    EXPECT_EQ(m_centre->GetNextState(), 24);
}

// --- the member menus and the offices ------------------------------------------------------------

TEST(FamilyMenuTable, LocalDutyAgainstTheMembers) {
    using I = FamilyMenuItem;
    // The order of the items matters, because it becomes the order of the menu slots. Duty 255 is
    // the chief, 2 the vice chief, 1 an administrator and 0 an ordinary member. An unknown duty on
    // either side, such as 7 or 9, gives an empty menu and not a partial one.
    const struct {
        uint8_t        local, member;
        std::vector<I> items;
    } cases[] = {
        {0, 255, {I::PlayerInfo}},
        {1, 0, {I::PlayerInfo}},
        {2, 0, {I::PlayerInfo, I::AppointAdmin}},
        {2, 1, {I::PlayerInfo, I::DemoteAdmin}},
        {2, 255, {I::PlayerInfo}},
        {255, 0, {I::PlayerInfo, I::AppointAdmin, I::Expel}},
        {255, 1, {I::PlayerInfo, I::Title, I::AppointVice, I::DemoteAdmin, I::Expel}},
        {255, 2, {I::PlayerInfo, I::Title, I::HandOver, I::DemoteVice, I::Expel}},
        {255, 255, {I::PlayerInfo, I::Title}},
        {255, 7, {}},
        {9, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.local) + " on " + std::to_string(c.member));
        EXPECT_EQ(FamilyMemberMenu(c.local, c.member), c.items);
    }
    // An ordinary member may just look at an applicant, an administrator may also approve and
    // reject, and the unknown duty 3 gets nothing.
    EXPECT_EQ(FamilyApplicantMenu(0), std::vector<I>{I::PlayerInfo});
    EXPECT_EQ(FamilyApplicantMenu(1), (std::vector<I>{I::PlayerInfo, I::Approve, I::Reject}));
    EXPECT_TRUE(FamilyApplicantMenu(3).empty());
}

TEST_F(FamilyMembershipTest, TheMenusShowTheirItemsFromTheFirstSlot) {
    const struct {
        int16_t                  local;
        const char*              row;  // a member's name, or an applicant's after "?"
        std::vector<std::string> items;
    } cases[] = {
        {255, "ordinary", {"玩家信息", "任命管理员", "开除成员"}},
        {2, "chief", {"玩家信息"}},
        {1, "?newcomer", {"玩家信息", "批准加入", "拒绝加入"}},
        {0, "?newcomer", {"玩家信息"}},
    };
    JoinFamily("Stars", 255, 1);
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.local) + " " + c.row);
        // Changed after Open, which shows that the menu takes the role at the right click and not
        // when the centre was built.
        Local().familyRole = c.local;
        Family({{"chief", 30, 1, 0, 255, ""}, {"ordinary", 20, 1, 1, 0, ""}},
               {{"newcomer", 10, -1, 1, 255, ""}});
        if (c.row[0] == '?') {
            // The + 1 skips the "?" mark, which is not part of the name.
            m_centre->OnApplicantRightDown(RowOf("applymember", 1, c.row + 1));
            EXPECT_EQ(MenuItems("Apply_Pop", 3), c.items);
            // The cases before this one opened the member menu, so this also shows that the
            // applicant menu closes it.
            EXPECT_FALSE(Shown("Formal_Pop_Menu"));
        } else {
            m_centre->OnMemberRightDown(RowOf("formalmember", 2, c.row));
            EXPECT_EQ(MenuItems("Formal_Pop", 5), c.items);
            EXPECT_TRUE(Shown("Formal_Pop_Menu"));
        }
    }
    // A row whose name left the list offers nothing.
    Local().familyRole = 255;
    m_centre->OnMemberRightDown(RowOf("formalmember", 2, "ordinary"));
    // The member list changes without a refill, so row 0 still shows a name that no member has any
    // more. The menu is built from the member found by name and therefore stays empty.
    m_family.m_current.members.pop_back();
    m_family.m_current.members[0].name = "renamed";
    m_centre->OnMemberRightDown(0);
    EXPECT_TRUE(MenuItems("Formal_Pop", 5).empty());
}

TEST_F(FamilyMembershipTest, OfficeRepliesMoveMembersAndListsAsAsked) {
    JoinFamily("Stars", 255, 1);
    Open();
    Family({{"player", 30, 1, 0, 255, Gbk("家族长")},
            {"vice", 25, 1, 1, 2, Gbk("副族长")},
            {"ordinary", 20, 1, 1, 0, ""}},
           {{"newcomer", 12, -1, 1, 255, ""}});

    // The demotion's question is joined from the name; OK sends it for the next frame.
    m_centre->OnMemberRightDown(RowOf("formalmember", 2, "vice"));
    // The chief's menu on a vice chief is information, title, hand over, demote, expel, so slot 3
    // demotes.
    Click("Formal_Pop3");
    EXPECT_EQ(BoxText(), "确定要将vice降职为管理员吗？");
    AnswerBox(NOTICE_OK);
    // The demotion shares its message with the appointment of a vice chief.
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_VICE_APPOINT});
    Reply(MSG_FAMILY_VICE_APPOINT_ACK, 0);
    EXPECT_EQ(BoxText(), "操作成功！");
    // The reply carries just a code, so the centre has to remember whom it asked about. The duty
    // goes from 2 to 1, and the title becomes the one for administrators.
    EXPECT_EQ(Member("vice")->duty, 1);
    EXPECT_EQ(GbkToUtf8(Member("vice")->nickname), "管理员");

    // The hand-over swaps the offices; the chief's leave button becomes the member's.
    m_family.m_current.members[1].duty = 2;
    m_centre->SortAndFillMemberLists();
    m_net->sent.clear();
    m_centre->OnMemberRightDown(RowOf("formalmember", 2, "vice"));
    Click("Formal_Pop2");
    EXPECT_EQ(BoxText(), "确定要将家族长转让给vice吗？");
    AnswerBox(NOTICE_OK);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_CHIEF_HANDOVER});
    m_net->sent.clear();
    Reply(MSG_FAMILY_CHIEF_HANDOVER_ACK, 0);
    EXPECT_EQ(BoxText(), "家族长转让成功");
    // The old chief drops to an ordinary member without a title, and the target takes duty 255.
    EXPECT_EQ(Member("player")->duty, 0);
    EXPECT_TRUE(Member("player")->nickname.empty());
    EXPECT_EQ(Member("vice")->duty, 255);
    EXPECT_TRUE(Shown("exitfamily"));
    EXPECT_FALSE(Shown("dibandfamily"));
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});

    // The expulsion removes the member asked about, whatever name the reply carries.
    m_centre->OnMemberRightDown(RowOf("formalmember", 2, "ordinary"));
    Click("Formal_Pop2");  // the chief's third item on an ordinary member: expel
    EXPECT_EQ(BoxText(), "确定要开除ordinary吗?");
    AnswerBox(NOTICE_OK);
    EXPECT_EQ(m_centre->GetExpelledName(), "ordinary");
    MsgWriter expelled(MSG_FAMILY_EXPEL_ACK);
    // The reply names someone else on purpose: the box shows the reply's name, but the member
    // removed is the one kept in GetExpelledName.
    expelled.i32(0).str("%s%s%s");
    Deliver(expelled.Get());
    EXPECT_EQ(BoxText(), "开除%s%s%s成功");
    EXPECT_EQ(Member("ordinary"), nullptr);

    // Approving moves the applicant in at duty 0; the reply's count is shown.
    m_centre->OnApplicantRightDown(RowOf("applymember", 1, "newcomer"));
    Click("Apply_Pop1");
    EXPECT_EQ(BoxText(), "确定要通过该玩家的家族申请吗?");
    m_net->sent.clear();
    AnswerBox(NOTICE_OK);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_DECIDE});
    MsgWriter approved(MSG_FAMILY_DECIDE_ACK);
    // The count of people comes first, then the decision byte, where 1 means approved.
    approved.i32(1).u8(1);
    Deliver(approved.Get());
    EXPECT_EQ(BoxText(), "通过了1个人的加入申请");
    ASSERT_NE(Member("newcomer"), nullptr);
    // The applicant's record carried duty 255, so the approval has to set it to 0, or the newcomer
    // would rank as a chief. The level of 12 is kept.
    EXPECT_EQ(Member("newcomer")->duty, 0);
    EXPECT_EQ(Member("newcomer")->level, 12);
    EXPECT_TRUE(m_family.m_current.applicants.empty());
    EXPECT_EQ(RowOf("formalmember", 2, "newcomer") >= 0, true);

    // Refusals and short replies change nothing.
    const size_t members = m_family.m_current.members.size();
    Reply(MSG_FAMILY_DECIDE_ACK, -3);
    EXPECT_EQ(BoxText(), "对不起已经达到家族人口上限,请购买家族扩充卡");
    MsgWriter shortReply(MSG_FAMILY_DECIDE_ACK);
    // The decision byte is left out here, and the next reply carries the unknown decision 7.
    // Neither may alter the member list.
    shortReply.i32(0);
    Deliver(shortReply.Get());
    MsgWriter badDecision(MSG_FAMILY_DECIDE_ACK);
    badDecision.i32(1).u8(7);
    Deliver(badDecision.Get());
    EXPECT_EQ(m_family.m_current.members.size(), members);
}

TEST_F(FamilyMembershipTest, PlayerInformationAndTitleDialogsReplaceTheirSlots) {
    JoinFamily("Stars", 255, 1);
    Open();
    Family({{"player", 30, 1, 0, 255, ""}, {"admin", 20, 1, 0, 1, ""}});
    m_centre->OnMemberRightDown(RowOf("formalmember", 2, "admin"));
    Click("Formal_Pop0");
    // The number of open dialogs after the first information dialog. The second has to replace it,
    // so the number must not grow.
    const size_t stacked = m_ui.GetDialogCount();
    ASSERT_NE(m_centre->GetDialog(FamilyCenterDialog::PlayerInformation), nullptr);
    m_centre->OnMemberRightDown(RowOf("formalmember", 2, "admin"));
    Click("Formal_Pop0");
    EXPECT_EQ(m_ui.GetDialogCount(), stacked) << "the first left before the second came";

    m_centre->OnMemberRightDown(RowOf("formalmember", 2, "admin"));
    Click("Formal_Pop1");
    auto* const title =
        dynamic_cast<CFamilyNickNameAmendDlg*>(m_centre->GetDialog(FamilyCenterDialog::NickName));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetMemberName(), "admin");
    // The title reply brings the new title but no name, so the member it applies to is taken from
    // here.
    EXPECT_EQ(m_centre->GetPendingMember().name, "admin");

    MsgWriter titled(MSG_FAMILY_TITLE_ACK);
    titled.i32(0).str(Gbk("舞王"));
    Deliver(titled.Get());
    EXPECT_EQ(BoxText(), "头衔修改成功！");
    EXPECT_EQ(Member("admin")->nickname, Gbk("舞王"));
}

TEST_F(FamilyMembershipTest, TheTitleDialogIsBuiltOnceAndSendsWhatIsTyped) {
    // Made without the centre, so whatever is sent comes from the dialog alone.
    CFamilyNickNameAmendDlg dialog("member");
    ASSERT_FALSE(dialog.IsClosed());
    ASSERT_NE(m_ui.FindControl("amend"), nullptr) << "built by the constructor";
    Type("amend", Gbk("舞王"));
    dialog.Run();  // the first run must not build the layout again over what was typed
    Click("save");
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_TITLE});
    // The member's name goes first and the new title second, both in GBK.
    EXPECT_EQ(SentStrings(0, 2), (std::vector<std::string>{"member", Gbk("舞王")}));
}

}  // namespace
