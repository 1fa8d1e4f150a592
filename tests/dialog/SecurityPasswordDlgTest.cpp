// The security password dialog on the real UI manager with its sample layout, driven through
// the password guard as a guarded request drives it: what goes out on the right password, the
// wrong one and Cancel, and where the typed text may not stay.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "ContentLayouts.h"
#include "DialogFixture.h"
#include "MsgWriter.h"
#include "TestPaths.h"
#include "dialog/security/SecurityPasswordDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"

namespace {

constexpr uint16_t GUARDED_BUY = 15000;  // a purchase with M money
constexpr int32_t  ITEM        = 42;
constexpr char     PASSWORD[]  = "s3cret-pw";

struct Box {
    int                      kind;
    std::string              text;  // UTF-8
    std::function<void(int)> onAnswer;
};

class SecurityPasswordDlgTest : public CDialogFixture {
protected:
    SecurityPasswordDlgTest() : m_log(m_dir.Path() / "log.xml", LOG_THRESHOLD_ALL) {
        InstallContentLayout(TestSourcePath("content"), "SecurityPassword/SecurityPassword.xml",
                             m_dir.Path());
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) {
            m_sent.push_back(msg);
            m_flags.push_back(flag);
        };
        SetGameLinks(std::move(links));

        SecurityPasswordHooks hooks;
        hooks.openDialog  = [this] { m_ui.OpenSecurityPasswordDlg(); };
        hooks.accountName = [] { return std::string("acct"); };
        hooks.messageBox  = [this](int kind, const std::string& text,
                                  std::function<void(int)> onAnswer) {
            m_boxes.push_back({kind, GbkToUtf8(text), std::move(onAnswer)});
        };
        CSecurityPassword& guard = CSecurityPassword::GetInstance();
        guard.ResetSession();
        guard.SetHooks(std::move(hooks));
        guard.m_hasPassword = 1;
        guard.m_enabled     = 1;
    }
    ~SecurityPasswordDlgTest() override {
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
        SetGameLinks({});
    }

    // The guarded purchase, as a shop sends it.
    void Buy() { CSecurityPassword::GetInstance().Send(IntsMsg(GUARDED_BUY, {ITEM}), 1); }
    void Answer(uint8_t result) {
        CSecurityPassword::GetInstance().OnVerifyResult(
            MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(result).Get());
    }
    Ctl2D::CCtlEdit* PasswordBox() {
        return m_ui.FindControlAs<Ctl2D::CCtlEdit>(CSecurityPasswordDlg::PASSWORD_NAME);
    }
    // The box takes the focus and the typing; the player's text goes in as typed.
    void Type(const char* text) {
        Ctl2D::CCtlEdit* const box = PasswordBox();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->GetTextEngine()->IsFocused());
        box->GetTextEngine()->HandleTextInput(text);
    }
    void Click(const char* name) {
        auto* const window = m_ui.FindControlAs<Ctl2D::CCtlWindow>(name);
        ASSERT_NE(window, nullptr) << name;
        float xy[2] = {0, 0};
        window->GetScreenPos(xy);
        const int32_t x = static_cast<int32_t>(xy[0]) + window->GetWidth() / 2;
        const int32_t y = static_cast<int32_t>(xy[1]) + window->GetHeight() / 2;
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Frame(50);
        }
    }
    bool RootShown() {
        const auto* const root = m_ui.FindControl(CSecurityPasswordDlg::ROOT_NAME);
        return root != nullptr && root->IsShownFlag();
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    // The 2155 the server should see for a typed text.
    static std::vector<uint8_t> PasswordBody(const std::string& typed) {
        return MsgWriter().str("acct").str(Md5Hex(typed.data(), typed.size())).Body();
    }
    static std::vector<uint8_t> Body(const CMsg& msg) {
        return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
    }

    CLogMgr               m_log;
    std::vector<CMsg>     m_sent;
    std::vector<int>      m_flags;
    std::vector<Box>      m_boxes;
};

TEST_F(SecurityPasswordDlgTest, AGuardedRequestOpensTheDialogAndSendsNothing) {
    Buy();
    EXPECT_TRUE(m_sent.empty());
    ASSERT_NE(m_ui.GetSecurityPasswordDlg(), nullptr);
    Frames(2);
    EXPECT_TRUE(RootShown());
    ASSERT_NE(PasswordBox(), nullptr);
    EXPECT_TRUE(PasswordBox()->GetTextEngine()->IsFocused());
    EXPECT_TRUE(m_ui.GetLayerRoot(UI_LAYER_SECURITY)->HasChildren());
}

// OK and Enter both send the digest, then the held request goes out once on "correct".
TEST_F(SecurityPasswordDlgTest, TheRightPasswordSendsItsDigestThenTheHeldRequestOnce) {
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "OK");
        m_sent.clear();
        m_flags.clear();
        m_boxes.clear();
        Buy();
        Frames(2);
        Type(PASSWORD);
        if (byEnter) {
            PasswordBox()->GetTextEngine()->HandleEnter();
        } else {
            Click(CSecurityPasswordDlg::OK_NAME);
        }
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_SECURITY_PASSWORD});
        EXPECT_EQ(m_flags[0], 1);
        EXPECT_EQ(Body(m_sent[0]), PasswordBody(PASSWORD));
        EXPECT_EQ(PasswordBox()->GetTextEngine()->GetEditor().GetText(), "");
        EXPECT_FALSE(RootShown());  // hidden while the answer is awaited
        Frames(2);
        EXPECT_NE(m_ui.GetSecurityPasswordDlg(), nullptr);

        Answer(0);
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_SECURITY_PASSWORD, GUARDED_BUY}));
        EXPECT_EQ(Body(m_sent[1]), (std::vector<uint8_t>{ITEM, 0, 0, 0}));
        EXPECT_EQ(m_flags[1], 1);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, "密码正确,操作成功");
        Frames(1);
        EXPECT_EQ(m_ui.GetSecurityPasswordDlg(), nullptr);
        EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_SECURITY)->HasChildren());

        Answer(0);  // a duplicate answer: the request went once
        EXPECT_EQ(m_sent.size(), 2u);
    }
}

TEST_F(SecurityPasswordDlgTest, AWrongPasswordSaysSoSendsNothingAndAsksAgain) {
    Buy();
    Frames(2);
    Type("wrong");
    Click(CSecurityPasswordDlg::OK_NAME);
    Answer(1);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_SECURITY_PASSWORD});
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "密码错误，请重新输入");

    // The box's answer opens a fresh dialog; the request is still held.
    ASSERT_TRUE(m_boxes[0].onAnswer);
    m_boxes[0].onAnswer(3);
    Frames(2);
    ASSERT_NE(m_ui.GetSecurityPasswordDlg(), nullptr);
    EXPECT_TRUE(RootShown());
    EXPECT_EQ(PasswordBox()->GetTextEngine()->GetEditor().GetText(), "");
    Type(PASSWORD);
    Click(CSecurityPasswordDlg::OK_NAME);
    Answer(0);
    EXPECT_EQ(SentIds(),
              (std::vector<uint16_t>{MSG_SECURITY_PASSWORD, MSG_SECURITY_PASSWORD, GUARDED_BUY}));
    EXPECT_EQ(Body(m_sent[1]), PasswordBody(PASSWORD));
}

// Cancel drops the held request: a later "correct" sends nothing, and the next guarded request
// is held afresh. Escape is not Cancel here: the password layer ignores it.
TEST_F(SecurityPasswordDlgTest, CancelDropsTheHeldRequestAndEscapeDoesNot) {
    Write("Sample\\Screen.xml", "<Screen name=\"Screen\"/>");  // Escape comes through it
    m_ui.LoadScreen("Sample\\Screen.xml");
    Buy();
    Frames(2);
    Type(PASSWORD);
    m_ui.HandleInput({INPUT_KEY_UP, KC_ESCAPE, 0, 0});
    Frames(1);
    EXPECT_NE(m_ui.GetSecurityPasswordDlg(), nullptr);
    EXPECT_TRUE(CSecurityPassword::GetInstance().HasHeld());

    Click(CSecurityPasswordDlg::CANCEL_NAME);
    Frames(1);
    EXPECT_EQ(m_ui.GetSecurityPasswordDlg(), nullptr);
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_SECURITY)->HasChildren());
    EXPECT_FALSE(CSecurityPassword::GetInstance().HasHeld());
    Answer(0);
    EXPECT_TRUE(m_sent.empty());

    Buy();
    Frames(2);
    EXPECT_NE(m_ui.GetSecurityPasswordDlg(), nullptr);
    EXPECT_TRUE(m_sent.empty());
}

// The typed text leaves the box when OK takes it and reaches neither the log nor a message.
TEST_F(SecurityPasswordDlgTest, TheTypedPasswordIsWipedAndNeverLogged) {
    Buy();
    Frames(2);
    Type(PASSWORD);
    Click(CSecurityPasswordDlg::OK_NAME);
    Answer(1);
    m_boxes[0].onAnswer(3);
    Frames(2);
    Type(PASSWORD);
    Click(CSecurityPasswordDlg::OK_NAME);
    Answer(0);
    Frames(1);
    MRV_LOG_ERROR("end of the walk");  // the log has been written to
    const std::string log    = ReadWholeFile(m_log.GetPath());
    const std::string digest = Md5Hex(PASSWORD, sizeof(PASSWORD) - 1);
    EXPECT_NE(log.find("end of the walk"), std::string::npos);
    EXPECT_EQ(log.find(PASSWORD), std::string::npos);
    EXPECT_EQ(log.find(digest), std::string::npos);
    for (const Box& box : m_boxes) {
        EXPECT_EQ(box.text.find(PASSWORD), std::string::npos);
    }
}

}  // namespace
