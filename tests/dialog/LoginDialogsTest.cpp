/*
 * Drives the two login prompts, one for a token and one for a matrix card, and reads what they
 * hand to a fake net handler. Each test starts with the login's wait box open. Running a dialog
 * takes the box away, and typed text and clicks then go straight to the controls. OK sends one
 * message and puts the box back, while Cancel sends nothing and leaves no box. The tests run a
 * dialog once before they look up its controls by name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "ContentLayouts.h"
#include "DialogFixture.h"
#include "FakeNetHandler.h"
#include "TestPaths.h"
#include "dialog/notice/JuZhenKaDlg.h"
#include "dialog/notice/LingPaiDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

class LoginDialogs : public CDialogFixture {
protected:
    LoginDialogs() {
        InstallContentLayout(TestSourcePath("content"), "logindlg/LingPaiDlg.xml", m_dir.Path());
        InstallContentLayout(TestSourcePath("content"), "logindlg/JuZhenKaDlg.xml", m_dir.Path());
        auto net = std::make_unique<CFakeNetHandler>();
        // The raw pointer is taken before the move, as the instance manager owns the handler from
        // the next line on and the tests still need to read what was sent.
        m_net    = net.get();
        m_instance.SetNetHandler(std::move(net));
        m_net->Connect("127.0.0.1", 9000);
        // The login's wait box is up when the server asks.
        m_ui.OpenMessageBox(0, 1, 0, 0);
        m_ui.SetMessageString(Gbk("登录中……"));
    }

    void Type(const std::string& name, const char* text) {
        auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->GetTextEngine()->SetText(text);
    }
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const button = m_ui.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        button->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, button, 0);
    }
    std::string Label(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : "<missing>";
    }
    // Runs the dialog until it has closed.
    void RunToClose(CDialogBase& dialog) {
        // Closing can take several frames, so the loop alternates a frame and a run. The limit of
        // 100 rounds turns a dialog that never closes into a failed expectation instead of a hang.
        for (int frame = 0; frame < 100 && !dialog.IsClosed(); ++frame) {
            Frame(20);
            dialog.Run();
        }
        EXPECT_TRUE(dialog.IsClosed());
    }
    void ExpectWaitBox() {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 0);
        EXPECT_EQ(GbkToUtf8(m_ui.GetMessageBox()->GetText()), "登录中……");
    }

    CInstanceMgr     m_instance;
    CFakeNetHandler* m_net = nullptr;
};

TEST_F(LoginDialogs, TheTokenGoesOutAsTypedEmptyIncludedAndTheWaitBoxComesBack) {
    for (const char* code : {"739201", ""}) {
        SCOPED_TRACE(code);
        // Emptied for each code so that the single-message check below counts this round alone.
        m_net->sent.clear();
        CLingPaiDlg dialog;
        dialog.Run();
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "the wait box goes while the player types";
        Type("EditLingPai", code);
        Click("LingPai-OK");
        Click("LingPai-OK");  // one answer
        ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_LOGIN_TOKEN});
        EXPECT_EQ(m_net->flags[0], 0);
        CMsg        sent = m_net->sent[0];
        std::string token;
        sent >> token;
        EXPECT_EQ(token, code);
        EXPECT_FALSE(sent.IsBad());
        ExpectWaitBox();
        RunToClose(dialog);
    }
}

TEST_F(LoginDialogs, CancelSendsNothingAndLeavesTheLoginWaiting) {
    {
        CLingPaiDlg dialog;
        dialog.Run();
        Type("EditLingPai", "123");
        Click("LingPai-Cancel");
        RunToClose(dialog);
    }
    {
        // The first block has ended the token dialog's life before this one is built, so the two
        // never exist together.
        CJuZhenKaDlg dialog("A1B2C3");
        dialog.Run();
        Click("JuZhenKa-Cancel");
        RunToClose(dialog);
    }
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
}

TEST_F(LoginDialogs, TheMatrixCardSendsTheCellsAsReceivedAndTheCodesJoined) {
    CJuZhenKaDlg dialog("A1B2C3");
    dialog.Run();
    EXPECT_EQ(Label("LabelJuZhenKa0"), "A1");
    EXPECT_EQ(Label("LabelJuZhenKa1"), "B2");
    EXPECT_EQ(Label("LabelJuZhenKa2"), "C3");
    Type("EditJuZhenKa0", "12");
    Type("EditJuZhenKa1", "34");
    Type("EditJuZhenKa2", "56");
    Click("JuZhenKa-OK");
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_LOGIN_CARD});
    CMsg        sent = m_net->sent[0];
    std::string cells, codes;
    sent >> cells >> codes;
    EXPECT_EQ(cells, "A1B2C3");
    // Joined in box order with nothing between: 12, 34 and 56 give 123456.
    EXPECT_EQ(codes, "123456");
    EXPECT_EQ(sent.GetRemaining(), 0u);
    ExpectWaitBox();
    // The typed codes do not stay in the boxes.
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlEdit>("EditJuZhenKa1")->GetTextEngine()->GetText(), "");
}

TEST_F(LoginDialogs, ShortCellStringsShowWhatTheyHaveAndLongOnesAreCut) {
    struct Case {
        const char* given;
        const char* kept;
        const char* labels[3];
    };
    // Cells are shown two characters to a label and kept to six in all: A1B gives A1, B and an
    // empty third label, and A1B2C3D4 loses D4 both on screen and in the message.
    const Case CASES[] = {
        {"A1B", "A1B", {"A1", "B", ""}},
        {"", "", {"", "", ""}},
        {"A1B2C3D4", "A1B2C3", {"A1", "B2", "C3"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.given);
        CJuZhenKaDlg dialog(c.given);
        EXPECT_EQ(dialog.GetCells(), c.kept);
        dialog.Run();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Label("LabelJuZhenKa" + std::to_string(i)), c.labels[i]);
        }
        Click("JuZhenKa-OK");  // empty edits: an empty joined answer
        // The handler still holds the messages of the earlier cases, so this case's answer is the
        // last one.
        CMsg        sent = m_net->sent.back();
        std::string cells, codes;
        sent >> cells >> codes;
        EXPECT_EQ(cells, c.kept);
        EXPECT_EQ(codes, "");
        RunToClose(dialog);
    }
}

}  // namespace
