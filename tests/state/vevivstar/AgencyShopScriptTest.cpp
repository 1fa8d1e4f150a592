// The agency's shop dialogs against tools/testserver/scripts/agency_shop.lua over the real
// sealed connection: the customer kinds after an error and an empty reply, the satisfaction
// purchase held until the security password and then sent for each package, and the daily
// grades of no day, three days and thirty days.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/agency/ApproveDlg.h"
#include "dialog/agency/CustomerDlg.h"
#include "dialog/agency/DailyGradeDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "state/vevivstar/StateVevivStar.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t AGENCY_SHOP_WAIT_MS = 20000;

class AgencyShopScript : public CStateScreenFixture {
protected:
    AgencyShopScript() {
        for (const char* layout : {"VevivStarDialog/CustomerDlg/CustomerDlg.xml",
                                   "VevivStarDialog/ApproveDlg/ApproveDlg.xml",
                                   "VevivStarDialog/DailyGradeDlg/DailyGradeDlg.xml"}) {
            Install(layout);
        }
        const std::filesystem::path game = TestGameDir();
        std::filesystem::create_symlink(game / "Datas.sai", m_dir.Path() / "Datas.sai");
        std::filesystem::create_directory_symlink(game / "Data", m_dir.Path() / "Data");
        CArcFile::StartArc("Datas");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
                CSecurityPassword::GetInstance().OnVerifyResult(msg);
                return;
            }
            if (m_dialog != nullptr) {
                m_dialog->OnMsg(&msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        m_players.AddPlayer(local, true, true);
        auto company          = std::make_unique<CStarCompanyInfo>();
        company->owner        = "p1";
        company->satisfaction = 3;
        m_company.SetCurrentCompany(std::move(company));
        for (int32_t key = 0; key < 12; ++key) {
            m_kinds[key] = {10 * key, key % 4 + 1};
        }
        CSecurityPassword& guard = CSecurityPassword::GetInstance();
        guard.ResetSession();
        SecurityPasswordHooks hooks;
        hooks.openDialog  = [] {};
        hooks.accountName = [] { return std::string("acct"); };
        guard.SetHooks(std::move(hooks));
    }
    ~AgencyShopScript() override {
        m_instance.GetNetHandler()->Close();
        m_dialog.reset();
        m_server.reset();
        CSecurityPassword::GetInstance().ResetSession();
        CSecurityPassword::GetInstance().SetHooks({});
        CArcFile::EndArc();
        ResetCurrentPack();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, AGENCY_SHOP_WAIT_MS, done, [&] {
            Frame(20);
            if (m_dialog != nullptr) {
                m_dialog->Run();
            }
        });
    }
    void Buy(const char* tick) {
        m_dialog = std::make_unique<CApproveDlg>();
        m_dialog->Run();
        Click(tick);
        Click("Btn_ApproveAccept");
        ASSERT_EQ(BoxKind(), 6);
        m_ui.GetMessageBox()->Answer(NOTICE_YES);
    }

    CPlayerInfoMgr               m_players;
    CVevivStarCompany            m_company;
    CCustomerDlg::Kinds          m_kinds;
    std::unique_ptr<CDialogBase> m_dialog;
    std::unique_ptr<CTestServer> m_server;
};

TEST_F(AgencyShopScript, KindsPurchasesAndGradesFollowTheScript) {
    m_server = StartScriptServer(m_dir, "agency_shop.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));

    auto          customers = std::make_unique<CCustomerDlg>(m_kinds);
    CCustomerDlg& dlg       = *customers;
    m_dialog                = std::move(customers);
    ASSERT_TRUE(RunUntil([&] { return dlg.GetCount() == 12; })) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "未知错误") << "the error came first and changed nothing";
    m_ui.CloseMessageBox();
    for (int32_t slot = 0; slot < CCustomerDlg::SLOTS; ++slot) {
        EXPECT_FALSE(m_ui.FindControl("Customer_Btn_" + std::to_string(slot))->IsDisabled());
    }

    // The first purchase waits for the password; the later ones go at once without it.
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.m_hasPassword      = 1;
    Buy("Chk_Item_0");
    EXPECT_EQ(guard.CountHeld(), 1u);
    std::string typed = "secret";
    guard.OnDialogOk(typed);
    ASSERT_TRUE(RunUntil([&] { return guard.CountHeld() == 0 && guard.IsReleased(); }))
        << m_server->GetOutput();
    guard.ResetSession();
    for (const char* tick : {"Chk_Item_0", "Chk_Item_1", "Chk_Item_2"}) {
        SCOPED_TRACE(tick);
        Buy(tick);
    }

    const std::vector<std::vector<uint8_t>> grades = {
        {}, {2, 1, 3}, {}};  // 20000 a day times the day's number; day 2 has no denominator
    for (size_t i = 0; i < grades.size(); ++i) {
        SCOPED_TRACE(i);
        auto            daily = std::make_unique<CDailyGradeDlg>();
        CDailyGradeDlg& grade = *daily;
        m_dialog              = std::move(daily);
        m_dialog->Run();
        ASSERT_TRUE(RunUntil([&] { return grade.GetAwaitedIds().empty(); }))
            << m_server->GetOutput();
        if (i < 2) {
            EXPECT_EQ(grade.GetDayGrades(), grades[i]);
        } else {
            EXPECT_EQ(grade.GetDayGrades().size(), 30u);
        }
    }
    m_dialog.reset();
    m_instance.GetNetHandler()->Close();
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
}

}  // namespace
