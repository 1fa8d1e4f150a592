// The whole client, headless, against the sandbox with a security password on the account: the
// server selection asks whether to keep it on (yes), and in the hall a storage expansion, which
// spends M money, waits for the password. The walk types a wrong one first, answers the box
// that says so, then types the right one in the fresh dialog; the server hears the expansion
// once, after the right password, and the password never reaches the client's log. A second
// walk answers "关闭": the right password switches it off, and the channel entry says so.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "MrvUIMgr.h"
#include "MsgWriter.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/security/SecurityPasswordDlg.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr char     SECURITY_PASSWORD[] = "walk-secret";
constexpr uint32_t WARDROBE            = 200;

class SecurityWalk : public CWalkFixture {};

// The open message box when its text is the one asked for and it has opened; else null.
CNoticeDlg* OpenBox(const char* utf8) {
    CNoticeDlg* const box = g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->GetMessageBox() : nullptr;
    if (box == nullptr || !box->IsOpened() || box->IsAnswered()) {
        return nullptr;
    }
    return GbkToUtf8(box->GetText()).find(utf8) != std::string::npos ? box : nullptr;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The sandbox with a security password on the account.
TestServerOptions SecurityServer() {
    return {.runTimeoutMs = 0,
            .params       = {{"invite_ms", "0"},
                             {"notices", "0"},
                             {"security_password", SECURITY_PASSWORD}},
            .testClock    = true};
}

// Logs in and, once the server selection asks whether the password stays on, presses the box's
// `button`; Step is true on the frame it was pressed.
class CAnswerTheQuestion {
public:
    explicit CAnswerTheQuestion(const char* button) : m_button(button) {}
    bool Step(int settled) {
        if (!m_atLogin) {
            m_atLogin = Running(STATE_LOGIN) && settled > 2;
            return false;
        }
        if (!m_loggedIn) {
            m_loggedIn = m_typing.Step();
            return false;
        }
        CloseSelectionHelp();
        if (OpenBox("是否需要开启") == nullptr) {
            return false;
        }
        ClickControl(m_button);
        return true;
    }

private:
    const char*  m_button;
    CLoginTyping m_typing;
    bool         m_atLogin  = false;
    bool         m_loggedIn = false;
};

// Types a password into the open password dialog and presses OK, a step a frame; Step is true
// on the frame OK was pressed, and the next Step waits for the next dialog.
class CTypePassword {
public:
    bool Step(const char* password) {
        CSecurityPasswordDlg* const dialog = g_pMrvUIMgr->GetSecurityPasswordDlg();
        switch (m_phase) {
            case 0:
                m_frames = dialog != nullptr && dialog->IsCreated() ? m_frames + 1 : 0;
                if (m_frames > 2) {
                    ClickControl(CSecurityPasswordDlg::PASSWORD_NAME);
                    m_phase = 1;
                }
                return false;
            case 1:
                PushText(password);
                m_phase = 2;
                return false;
            default:
                ClickControl(CSecurityPasswordDlg::OK_NAME);
                m_phase  = 0;
                m_frames = 0;
                return true;
        }
    }

private:
    int m_phase  = 0;
    int m_frames = 0;
};

TEST_F(SecurityWalk, AGuardedRequestWaitsForThePasswordTypedInTheDialog) {
    CTestServer server(TestServerScript::Sandbox(), SecurityServer());
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step {
        Asked, Selection, Entering, Hall, Typing, WrongBox, Retyping, RightBox, Heard, Done
    };
    CAnswerTheQuestion question("Dialog-Open");  // "打开"
    CTypePassword      typing;
    Step               step     = Step::Asked;
    const char*        password = "nope";

    const WalkRun run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Asked:
                // The account has a password: once the help is read, the selection asks once
                // whether it stays on.
                if (question.Step(settled)) {
                    step = Step::Selection;
                }
                break;
            case Step::Selection:
                if (SelectionReady(settled)) {
                    PushClick(ENTER_ROOM);
                    step = Step::Entering;
                }
                break;
            case Step::Entering:
                if (HallSquareArrived() && settled > 2) {
                    step = Step::Hall;
                }
                break;
            case Step::Hall:
                // A wardrobe expansion, guarded as every request that spends M money.
                CSecurityPassword::GetInstance().Send(
                        MsgWriter(MSG_STORAGE_EXPAND).u32(WARDROBE).Get(), 1);
                step = Step::Typing;
                break;
            case Step::Typing:
            case Step::Retyping:
                if (g_pMrvUIMgr->GetSecurityPasswordDlg() != nullptr) {
                    // Its own pictures (kept by lower-case name), not just its texts, are there.
                    EXPECT_TRUE(g_pUIPicMgr->HasAnim("securitypassword\\box.an"));
                }
                if (typing.Step(password)) {
                    step = step == Step::Typing ? Step::WrongBox : Step::RightBox;
                }
                break;
            case Step::WrongBox:
                if (OpenBox("密码错误") != nullptr) {
                    EXPECT_EQ(Count(server.GetOutput(), "storage expansion"), 0u);
                    ClickControl("Dialog-Close");
                    password = SECURITY_PASSWORD;
                    step     = Step::Retyping;
                }
                break;
            case Step::RightBox:
                if (OpenBox("密码正确") != nullptr) {
                    ClickControl("Dialog-Close");
                    step = Step::Heard;
                }
                break;
            case Step::Heard:
                if (server.GetOutput().find("storage expansion 200") != std::string::npos &&
                    g_pMrvUIMgr->GetSecurityPasswordDlg() == nullptr &&
                    g_pMrvUIMgr->GetMessageBox() == nullptr) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string log = ReadWholeFile(CLogMgr::DefaultPath());
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    EXPECT_EQ(Count(out, "storage expansion 200"), 1u) << out;
    EXPECT_EQ(log.find(SECURITY_PASSWORD), std::string::npos);
    EXPECT_EQ(out.find(SECURITY_PASSWORD), std::string::npos);
}

TEST_F(SecurityWalk, ClosingItAtTheLoginQuestionSwitchesItOffForTheLogin) {
    CTestServer server(TestServerScript::Sandbox(), SecurityServer());
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Asked, Typing, OffBox, Selection, Entering, Done };
    CAnswerTheQuestion question("Dialog-Close1");  // "关闭"
    CTypePassword      typing;
    Step               step = Step::Asked;

    const WalkRun run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Asked:
                if (question.Step(settled)) {
                    step = Step::Typing;
                }
                break;
            case Step::Typing:
                if (typing.Step(SECURITY_PASSWORD)) {
                    step = Step::OffBox;
                }
                break;
            case Step::OffBox:
                if (OpenBox("安全密码已关闭") != nullptr) {
                    ClickControl("Dialog-Close");
                    step = Step::Selection;
                } else if (OpenBox("密码正确") != nullptr) {
                    ClickControl("Dialog-Close");
                }
                break;
            case Step::Selection:
                if (g_pMrvUIMgr->GetMessageBox() == nullptr && SelectionReady(settled)) {
                    PushClick(ENTER_ROOM);
                    step = Step::Entering;
                }
                break;
            case Step::Entering:
                if (server.GetOutput().find("security password off for this login") !=
                    std::string::npos) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    EXPECT_EQ(Count(out, "security password on for this login"), 0u) << out;
}

}  // namespace
