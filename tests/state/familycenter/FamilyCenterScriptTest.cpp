// The family centre against the test server's script, over the real sealed connection: two
// entries, without and with a family, the search, the details, the members, the save, and the
// shared-house requests up to the way into the shared house.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"

#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "testserver/TestServerProcess.h"

namespace {

// In milliseconds, and for one RunUntil call, not for the whole test.
constexpr uint32_t FAMILY_SCRIPT_WAIT_MS = 20000;

class FamilyCenterScript : public CStateScreenFixture {
protected:
    FamilyCenterScript() {
        Install("FamilyCenter/FamilyCenter.xml");
        Install("StateCommunityHall/PopMenu.xml");
        Install("FamilyCenter/PopMenu.xml");
        Install("FamilyNickNameAmend/FamilyNickNameAmend.xml");
        // Replaces the fixture's recording handler with a real connection. m_net is cleared with
        // it, so these tests reach the network through m_instance.
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        // As the router: the family manager first, then the centre.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            // Clear rewinds the message for reading. It is repeated before the centre's turn
            // because the family manager has read the same body by then.
            msg.Clear();
            // The password result belongs to the guard alone and goes no further.
            if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
                CSecurityPassword::GetInstance().OnVerifyResult(msg);
                return;
            }
            m_family.OnMessage(msg);
            // Null before the first Open and between two entries, when replies can still arrive
            // for the family manager.
            if (m_centre != nullptr) {
                msg.Clear();
                m_centre->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
    }
    ~FamilyCenterScript() override {
        // The connection closes first, so no late message is handed on while the centre and the
        // server are taken down.
        m_instance.GetNetHandler()->Close();
        m_centre.reset();
        m_server.reset();
    }
    void Open() {
        m_centre = std::make_unique<CStateFamilyCenter>();
        m_centre->Load2DInterface();
        m_centre->Initialize();
    }
    // Polls done while it keeps the screen alive: a frame, the fade and the centre's own step in
    // each round. Returns false when the time runs out, so callers wrap it in an ASSERT or EXPECT
    // and print the server's output.
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, FAMILY_SCRIPT_WAIT_MS, done, [&] {
            Frame(20);
            m_ui.RenderFade();
            if (m_centre != nullptr) {
                m_centre->MainStep();
            }
        });
    }

    CPlayerInfoMgr                      m_players;
    CFamilyMgr                          m_family;
    CHouseRoomData                      m_house;
    std::unique_ptr<CStateFamilyCenter> m_centre;
    std::unique_ptr<CTestServer>        m_server;
};

TEST_F(FamilyCenterScript, TheCentreBrowsesSearchesKeepsItsFamilyAndAnswersTheSharedHouse) {
    m_server = StartScriptServer(m_dir, "family_centre.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    Open();
    // Both rankings arrive over the network after the centre opens, so the test waits for the full
    // counts before it touches the list.
    ASSERT_TRUE(RunUntil([&] {
        return m_family.m_popularityRanking.size() == 20 && m_family.m_honourRanking.size() == 3;
    })) << m_server->GetOutput();
    // The source text is UTF-8 while the controls and messages carry GBK, hence the conversion of
    // what is typed.
    Type("SearchFamily", Gbk("星光"));
    m_centre->OnSearchClick();
    ASSERT_TRUE(RunUntil([&] { return m_centre->GetSearchMode() == 1; })) << m_server->GetOutput();
    EXPECT_EQ(m_family.m_searchResults.size(), 2u);
    m_centre->OnRankRowChosen(1);
    ASSERT_TRUE(RunUntil([&] { return !m_centre->GetDetailsCache().empty(); }))
        << m_server->GetOutput();

    // The second entry, as the chief of 星光家族.
    CPlayerInfo& me = *m_players.GetLocalPlayer();
    // Changes the manager's own player record, so the standing is in place before the second
    // centre is built and reads it.
    SetText(me.familyName, Gbk("星光家族"));
    me.familyId   = 101;
    me.familyRole = 255;
    me.hasFamily  = 1;
    // Reset explicitly, because the assignment in Open would build the new centre while the old
    // one was still alive.
    m_centre.reset();
    Open();
    // The member list is complete when no more are announced, so the count of 3 is tested together
    // with m_membersMore.
    ASSERT_TRUE(RunUntil([&] {
        return m_family.m_membersMore == 0 && m_family.GetMembers().size() == 3 &&
               m_family.m_current.applicants.size() == 1 && m_family.m_current.id == 101;
    })) << m_server->GetOutput();
    EXPECT_EQ(m_family.m_current.bank, 5000);
    Type("editfamilyinfo", Gbk("欢迎加入"));
    Type("editslogan", Gbk("跳起来"));
    m_centre->OnSaveInfoClick();

    // The shared house: Yes, No, then Yes to the consent; the refusals only tell.
    const std::vector<int32_t> answers = {NOTICE_YES, NOTICE_NO, NOTICE_YES};
    size_t                     next    = 0;
    ASSERT_TRUE(RunUntil([&] {
        // Runs in every polling round. The IsAnswered test keeps one box from using up two answers
        // while it is still on the screen, boxes of another kind are left alone, and the bound on
        // next prevents a read past the list.
        if (CNoticeDlg* const box = m_ui.GetMessageBox();
            box != nullptr && !box->IsAnswered() && box->GetKind() == 6 && next < answers.size()) {
            box->Answer(answers[next++]);
        }
        return m_centre->IsLeaving() != 0;
    })) << m_server->GetOutput();
    EXPECT_EQ(next, answers.size());
    EXPECT_EQ(m_centre->GetNextState(), STATE_COHABIT_HOUSE);
    EXPECT_EQ(m_states.m_hallAction, 32);
    EXPECT_EQ(m_house.m_enterHouse, 1);
    // Every request the script waits for came: the script ends on the house's last word.
    m_instance.GetNetHandler()->Close();
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
    // The exit code is the script's own verdict; anything but 0 fails the test and shows its
    // output.
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
}

// Founding, applying, leaving behind the password, and each office, against the script.
TEST_F(FamilyCenterScript, MembershipAndOfficesTalkAsTheScriptExpects) {
    m_server = StartScriptServer(m_dir, "family_membership.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    // The guard is one object for the whole process, so its session is reset here and again at the
    // end to keep this test apart from others.
    CSecurityPassword&       guard = CSecurityPassword::GetInstance();
    std::vector<std::string> guardBoxes;
    guard.ResetSession();
    SecurityPasswordHooks hooks;
    hooks.messageBox = [&](int, const std::string& text, std::function<void(int)>) {
        guardBoxes.push_back(GbkToUtf8(text));
    };
    guard.SetHooks(std::move(hooks));
    Open();
    // Confirms the open question box. A missing box fails the test but leaves just this lambda.
    const auto ok = [&] {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(NOTICE_OK);
    };
    // Waits until the box shows exactly this UTF-8 text. The question answered by ok has a
    // different text, so a match means the server's reply has come.
    const auto boxSays = [&](const char* text) {
        return RunUntil([&] { return BoxText() == text; });
    };

    m_centre->OnCreateFamilyClick();
    ASSERT_TRUE(RunUntil([&] { return m_ui.FindControl("Family0.1")->IsShownFlag(); }))
        << m_server->GetOutput();
    Type("EditFamilyName", Gbk("星光家族"));
    m_centre->OnCheckNameClick();
    ASSERT_TRUE(boxSays("家族名称不合法或已被使用")) << m_server->GetOutput();
    Type("EditFamilyName", Gbk("新星"));
    Type("EditAffiche", Gbk("一起跳"));
    Type("EditIntro", Gbk("欢迎"));
    m_centre->OnEmblemClick(2);
    m_centre->OnSubmitCreateClick();
    ok();
    ASSERT_TRUE(boxSays("家族创建成功！")) << m_server->GetOutput();

    // The application goes to the family named in this label, so filling it replaces choosing a
    // row in the ranking.
    m_ui.FindControlAs<Ctl2D::CCtlLabel>("Info1")->SetText(Gbk("星光家族"));
    m_centre->OnApplyJoinClick();
    ok();
    ASSERT_TRUE(boxSays("您的申请已经提交给家族族长,请耐心等待回复")) << m_server->GetOutput();
    m_centre->OnCancelApplyJoinClick();
    ok();
    ASSERT_TRUE(boxSays("您已经成功取消申请，现在可以提交其他申请")) << m_server->GetOutput();

    CPlayerInfo& me = *m_players.GetLocalPlayer();
    SetText(me.familyName, Gbk("星光家族"));
    me.familyId   = 101;
    // The role decides the way out: 1 leaves as a plain member, and 255 below dismisses the family
    // as its chief.
    me.familyRole = 1;
    me.hasFamily  = 1;
    m_centre->OnExitFamilyClick();
    ok();
    ASSERT_TRUE(boxSays("退出家族成功")) << m_server->GetOutput();
    me.familyRole = 255;
    m_centre->OnDismissClick();
    ok();
    ASSERT_TRUE(boxSays("没有家族解散卡,请去商城购买")) << m_server->GetOutput();
    // With a password set, the dismissal is held by the guard. The wrong password leaves it held,
    // which is why "secret" alone completes it without another click on the dismiss button.
    guard.m_hasPassword = 1;
    m_centre->OnDismissClick();
    ok();
    std::string password = "wrong";
    guard.OnDialogOk(password);
    ASSERT_TRUE(RunUntil([&] {
        return !guardBoxes.empty() && guardBoxes.back() == "密码错误，请重新输入";
    })) << m_server->GetOutput();
    password = "secret";
    guard.OnDialogOk(password);
    ASSERT_TRUE(boxSays("解散家族成功！")) << m_server->GetOutput();
    // Switched off again so that the hand-over below, a guarded request, goes straight to the
    // server.
    guard.m_hasPassword = 0;

    // The offices, as the chief of a family the script knows.
    m_family.m_current.members    = {{"player", 40, 1, 0, 255, Gbk("家族长")},
                                     {Gbk("小林"), 30, 1, 1, 1, ""},
                                     {Gbk("小月"), 29, 1, 0, 1, ""},
                                     {Gbk("阿明"), 20, 1, 1, 0, ""}};
    m_family.m_current.applicants = {{Gbk("新人"), 12, -1, 1, 255, ""},
                                     {Gbk("新人二"), 11, -1, 0, 255, ""}};
    m_centre->SortAndFillMemberLists();
    // Finds the row by name, because the lists are sorted when they are filled and a fixed row
    // number would break with the order. Returns -1 when the name is not listed.
    const auto row = [&](const char* list, int32_t column, const char* name) {
        auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list);
        for (int32_t r = 0; rows != nullptr && r < rows->GetItemCount(); ++r) {
            std::string text;
            if (rows->GetCellText(r, column, &text) && text == Gbk(name)) {
                return r;
            }
        }
        return -1;
    };
    // The right click picks the member and fills the menu, the item asks its question, and ok
    // sends the request. The order matters, since the same slot means different things for
    // different duties.
    const auto office = [&](const char* name, const char* item) {
        m_centre->OnMemberRightDown(row("formalmember", 2, name));
        Click(item);
        ok();
    };
    // An administrator's menu reads information, title, appoint vice, demote, expel, so slot 2
    // appoints. The success makes this member vice chief, and slot 2 becomes the hand-over two
    // steps below.
    office("小林", "Formal_Pop2");  // appoint vice chief
    ASSERT_TRUE(boxSays("操作成功！")) << m_server->GetOutput();
    office("小月", "Formal_Pop3");  // demote the administrator
    ASSERT_TRUE(boxSays("权限不对！")) << m_server->GetOutput();
    office("小林", "Formal_Pop2");  // hand the office over
    ASSERT_TRUE(boxSays("目标不是副族长，无法转让！")) << m_server->GetOutput();
    // An ordinary member's menu has three items, information, appoint and expel, so here slot 2
    // expels.
    office("阿明", "Formal_Pop2");  // expel
    ASSERT_TRUE(boxSays("开除阿明成功")) << m_server->GetOutput();
    m_centre->OnApplicantRightDown(row("applymember", 1, "新人"));
    Click("Apply_Pop1");
    ok();
    ASSERT_TRUE(boxSays("通过了1个人的加入申请")) << m_server->GetOutput();
    m_centre->OnApplicantRightDown(row("applymember", 1, "新人二"));
    Click("Apply_Pop2");
    ok();
    ASSERT_TRUE(boxSays("对不起，您没有这项权限")) << m_server->GetOutput();
    m_centre->OnMemberRightDown(row("formalmember", 2, "小月"));
    // The title item opens a dialog instead of a question, so the title is typed and saved, with
    // no ok.
    Click("Formal_Pop1");
    m_centre->MainStep();
    Type("amend", Gbk("舞王"));
    Click("save");
    ASSERT_TRUE(boxSays("头衔修改成功！")) << m_server->GetOutput();

    // The hook refers to guardBoxes, a local of this test, while the guard lives on, so the hook
    // has to go before the vector does.
    guard.SetHooks({});
    guard.ResetSession();
    m_instance.GetNetHandler()->Close();
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
}

}  // namespace
