// The alchemy dialog against the test server's script over the real connection, opened as the
// carnival hub's request code 6 opens it: the materials, two syntheses on a driven clock with
// every result the script sends, and the five stone purchases with every refusal. The script
// checks each request field by field.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"
#include "platform/LocalTime.h"
#include "room/RoomDialogsFixture.h"

namespace {

class RefineScript : public CRoomDialogsFixture {
protected:
    RefineScript() : m_env("XDG_DATA_HOME", (m_dir.Path() / "data").string()) {
        InstallContentLayout(TestSourcePath("content"), "RefineDlg/RefineDlg.xml", m_dir.Path());
        m_instance.SetNetHandler(CreateWirelink());
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_dialog != nullptr) {
                m_dialog->OnMsg(&msg);
            }
        });
        SetGameLinks(ConnectionLinks());
        CSecurityPassword::GetInstance().ResetSession();
        m_time = CreateLocalTime();
        m_time->SetStep(10);
        m_time->SetTime(1000);
        m_players.GetLocalPlayer()->gender = 1;
    }
    ~RefineScript() override {
        m_instance.GetNetHandler()->Close();
        m_dialog.reset();
    }

    // Pumps, moving the dialog's clock on, until `done`.
    bool Until(const std::function<bool()>& done) {
        return PumpClientUntil(*m_instance.GetNetHandler(), [&] {
            m_time->SetTime(m_time->GetTime() + 100);
            if (m_dialog != nullptr) {
                m_dialog->Update();
            }
            return done();
        });
    }
    std::string Box() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : std::string();
    }
    void Answer(int32_t code) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(code);
        m_ui.CloseMessageBox();
    }
    void Synthesize(CRefineDlg& dlg) {
        dlg.OnSynthesizeClick();
        Answer(NOTICE_YES);
        ASSERT_TRUE(dlg.IsPhase1());
    }

    CScopedEnv                   m_env;
    CInstanceMgr                 m_instance;
    CDialogRequest               m_request;
    std::unique_ptr<ILocalTime>  m_time;
    std::unique_ptr<CDialogBase> m_dialog;
};

TEST_F(RefineScript, MaterialsSynthesesAndPurchases) {
    CTestServer server(ScriptFile("alchemy.lua"));
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        m_request.action          = 6;  // the hub's alchemy entry
        const CarnivalDialog next = NextCarnivalDialog(CarnivalDialog::Carnie, m_request);
        ASSERT_EQ(next, CarnivalDialog::Refine);
        EXPECT_EQ(m_request.action, 0);
        m_dialog        = MakeCarnivalDialog(next);
        auto* const dlg = dynamic_cast<CRefineDlg*>(m_dialog.get());
        ASSERT_NE(dlg, nullptr);
        dlg->SetLocalTime(m_time.get());
        dlg->Run();
        ASSERT_TRUE(Until([&] { return dlg->GetRecipes().size() == 49; }));
        EXPECT_EQ(refine::HeldCount(dlg->GetHeld(), 25), 12);

        dlg->OnRecipeScroll(43);
        dlg->OnRecipeSelect(5);
        dlg->OnOpenPanelClick();
        m_ui.CloseMessageBox();
        dlg->OnStoneRightArrow(0);
        Synthesize(*dlg);
        ASSERT_TRUE(Until([&] { return dlg->GetProgress() == 4; }));
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 19);
        EXPECT_EQ(refine::HeldCount(dlg->GetHeld(), 25), 6);
        EXPECT_EQ(refine::StoneCount(dlg->GetHeld(), refine::STONE_LOW), 1);
        Answer(NOTICE_CLOSE);

        dlg->OnOpenPanelClick();
        m_ui.CloseMessageBox();
        dlg->OnProtectArrow(refine::ARROW_LEFT);  // straight to the keep stone
        m_ui.CloseMessageBox();
        Synthesize(*dlg);
        ASSERT_TRUE(Until([&] { return Box() == "神奇石头不够"; }));
        // The failure kept the badges and took the keep stone; the unasked success with
        // progress 255 then used them and left the bar.
        EXPECT_EQ(refine::HeldCount(dlg->GetHeld(), 25), 0);
        EXPECT_EQ(refine::StoneCount(dlg->GetHeld(), refine::STONE_KEEP), 0);
        EXPECT_EQ(dlg->GetProgress(), 4);
        m_ui.CloseMessageBox();

        dlg->OnPageTabClick(3);
        for (int32_t stone = 0; stone < refine::STONE_COUNT; ++stone) {
            dlg->OnListScroll(stone < 3 ? 0 : 2);
            const uint8_t before = refine::StoneCount(dlg->GetHeld(), stone);
            dlg->OnBuyStoneClick(stone < 3 ? stone : stone - 2);
            Answer(NOTICE_YES);
            ASSERT_TRUE(Until([&] {
                return refine::StoneCount(dlg->GetHeld(), stone) == before + 1;
            })) << stone;
            EXPECT_EQ(Box(), std::string("购买 ") + refine::StoneRowOf(stone).name + "成功");
            m_ui.CloseMessageBox();
        }
        dlg->OnBuyStoneClick(2);
        Answer(NOTICE_YES);
        EXPECT_TRUE(Until([&] { return Box() == "该变身卡只能男生买"; }));
        EXPECT_EQ(refine::StoneCount(dlg->GetHeld(), refine::STONE_KEEP), 1);
        Until([&] { return !m_instance.GetNetHandler()->IsConnected(); });
    });
}

}  // namespace
