// The bangle workshop and the show box against the test server's script over the real
// connection: a bangle's life from the first page to the box page, then another player's show
// box. Every request is checked field by field by the script; each step here waits for the
// reply that the next one needs.

#include <gtest/gtest.h>

#include <memory>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/bangle/BangleSystemDlg.h"
#include "dialog/bangle/BangleSystemShowDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"
#include "room/RoomDialogsFixture.h"

namespace {

class BangleScript : public CRoomDialogsFixture {
protected:
    BangleScript() : m_env("XDG_DATA_HOME", (m_dir.Path() / "data").string()) {
        for (const char* layout :
             {"BangleSystem/BangleSystem.xml", "BangleSystem/BangleSystemShow.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
        m_instance.SetNetHandler(CreateWirelink());
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_dialog != nullptr) {
                m_dialog->OnMsg(&msg);
            }
        });
        SetGameLinks(ConnectionLinks());
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~BangleScript() override {
        m_instance.GetNetHandler()->Close();
        m_dialog.reset();
    }

    void Press(const char* name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    void Ok() {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_OK);
    }
    std::string Box() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : std::string();
    }
    // Pumps until the message box says `text`, then closes it.
    void WaitBox(const char* text) {
        EXPECT_TRUE(PumpClientUntil(*m_instance.GetNetHandler(), [&] { return Box() == text; }))
            << text << " / " << Box();
        m_ui.CloseMessageBox();
    }
    void WaitFor(const std::function<bool()>& done, const char* what) {
        EXPECT_TRUE(PumpClientUntil(*m_instance.GetNetHandler(), done)) << what;
    }

    CScopedEnv                   m_env;
    CInstanceMgr                 m_instance;
    std::unique_ptr<CDialogBase> m_dialog;
    uint32_t                     m_now = 1000;
};

TEST_F(BangleScript, ABanglesLifeAndAnotherPlayersShowBox) {
    m_players.SetTargetName(Gbk("小明"), 1);
    CTestServer server(ScriptFile("bangles.lua"));
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        auto        owned = std::make_unique<CBangleSystemDlg>();
        auto* const dlg   = owned.get();
        m_dialog          = std::move(owned);
        dlg->SetClock([this] { return m_now; });
        dlg->Run();
        WaitFor([&] { return Text("BuyMoney2") == "500000G"; }, "the catalogue");
        Press("BuyStateOn0");
        Press("BuyBtnOk");
        Ok();
        WaitBox("购买成功");
        WaitFor([&] { return dlg->GetPage() == CBangleSystemDlg::PAGE_BUY; }, "the tabs");
        WaitFor([&] { return Text("BuyMoney0") == "0M"; }, "the empty catalogue");
        Press("BuyBox");
        WaitFor([&] { return Text("BuyMoney1") == "90000G"; }, "the boxes");
        Press("BuyStateOn0");
        Press("BuyBtnOk");
        Ok();
        WaitBox("已经买过这款");
        WaitFor([&] { return dlg->GetCounts()[0] == 2; }, "the counts");

        dlg->OnTab(CBangleSystemDlg::PAGE_LETTER);
        WaitFor(
            [&] {
                return !dlg->GetPicture("LetterType0").empty() &&
                       dlg->GetPicture("LetterType0") != bangle::PIC_EMPTY;
            },
            "the bangle to engrave");
        Press("LetterBtnText01");
        Press("LettersBtnOK");
        Ok();
        WaitBox("刻字成功");

        dlg->OnTab(CBangleSystemDlg::PAGE_FORGE);
        WaitFor(
            [&] { return dlg->GetPicture("SmithingType0") == "BangleSystem\\102005_Bangle1.an"; },
            "the bangle to forge");
        Press("MBtnSmithing");
        Ok();
        m_now += CBangleSystemDlg::FORGE_EFFECT_MS + 1;
        dlg->Run();
        WaitFor(
            [&] { return dlg->GetPicture("SmithingType0") == "BangleSystem\\102005_Bangle2.an"; },
            "the finished bangle");
        EXPECT_EQ(dlg->GetPicture("Smithingresult"), bangle::PIC_FORGE_OK);
        Press("SmithingTypeEnc");
        Press("EncouragementDraw0");
        WaitBox("领取成功");

        dlg->OnTab(CBangleSystemDlg::PAGE_PRESENT);
        WaitFor([&] { return Text("PresentTypeTex0") == "天生一对"; }, "the bangle to give");
        m_ui.FindControlAs<Ctl2D::CCtlEdit>("PresentEditTex")
            ->GetTextEngine()
            ->SetText(Gbk("小红").c_str());
        Press("PresentOK");
        Ok();
        WaitBox("赠送成功");

        dlg->OnTab(CBangleSystemDlg::PAGE_SHOW);
        WaitFor([&] { return Text("Broadcast14") == "星耀独角兽"; }, "the gifts");
        EXPECT_EQ(dlg->GetPicture("ShowBoxType"), "BangleSystem\\103001_BoxOpen.an");
        EXPECT_EQ(Text("ShowTex"), "永远");
        Press("commonzBtnBangleD");
        WaitBox("卸载成功");

        dlg->OnTab(CBangleSystemDlg::PAGE_BOX);
        WaitFor([&] { return dlg->GetPicture("BoxType1") == "BangleSystem\\103002_Box.an"; },
                "the boxes");
        Press("BoxStateOn1");
        Press("BoxBtnBoxU");
        WaitBox("装备成功");

        m_dialog.reset();
        auto        shown = std::make_unique<CBangleSystemShowDlg>();
        auto* const show  = shown.get();
        m_dialog          = std::move(shown);
        show->Run();
        WaitFor([&] { return Text("Broadcast00") == "小明"; }, "the other player's gifts");
        EXPECT_EQ(show->GetPicture("ShowBoxType"), "BangleSystem\\103002_BoxOpen.an");
        EXPECT_EQ(show->GetPicture("ShowBnagleType"), "BangleSystem\\102005_Bangle2.an");
    });
}

}  // namespace
