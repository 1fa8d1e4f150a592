#pragma once

// The login screen (state 1): takes an account and a password, connects to the login server,
// sends the login request once the connection is sealed and answers the server: a refusal's
// text, the token and matrix-card checks, and on an accepted version the hand-over to the
// server selection (2066 out, 2067 back, then the fade).
//
// The one rule: the password lives only from the click to the login request, which is built
// and sent at once; both copies are wiped then, and no log line or file ever holds it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "state/IState.h"
#include "world/EffectEmitter.h"

class CDialogBase;
class CMsg;
class CLingPaiDlg;
class CJuZhenKaDlg;
class CVirusDlg;
namespace Ctl2D {
class CCtlEventSink;
class CCtlEdit;
class CCtl3StateButton;
}  // namespace Ctl2D

// The connection's steps as the screen shows them.
enum class LoginPhase { Idle, Connecting, Sent };

class CStateLogin : public IState {
public:
    static constexpr const char* PICTURES        = "login\\";
    static constexpr const char* ACCOUNT_FILE    = "login.dat";
    static constexpr size_t      ACCOUNT_MAX     = 20;     // bytes kept in "login.dat"
    static constexpr uint32_t    CONNECT_WAIT_MS = 30000;  // a pending connect's patience
    static constexpr uint32_t    FADE_MS         = 1000;
    static constexpr uint32_t    EDIT_COLOUR     = 0xFF800080;
    static constexpr uint16_t    VERSION_MAJOR   = 10;
    static constexpr uint16_t    VERSION_MINOR   = 211;
    static constexpr uint32_t    TIMER_IDLE      = 0;
    static constexpr uint32_t    TIMER_STOPPED   = 0xFFFFFFFFu;
    static constexpr int32_t     ANIMATION_FRAMES   = 4;    // "Login\animaton1.an" .. 4
    static constexpr uint32_t    ANIMATION_FRAME_MS = 400;
    static constexpr int32_t     WEB_PAGE_REGISTER  = 0;    // the web state's registration page
    static constexpr int32_t     EFFECT_NUMBER      = 488;  // the stars over the title
    static constexpr int32_t     EFFECT_KIND        = 2;    // shown whatever the effect options

    CStateLogin();
    ~CStateLogin() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override {}
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    // The OK button, and Enter in either box.
    void OnLogin();

    LoginPhase   GetPhase() const;
    int32_t      GetNextState() const { return m_nextState; }
    bool         IsLeaving() const { return m_leave != 0; }
    CDialogBase* GetOpenDialog() const;  // the token or matrix-card dialog, when one is open
    CVirusDlg*   GetVirusDlg() const { return m_virusDlg.get(); }
    const CEffectEmitter& GetEffect() const { return m_effect; }

    // The registration button: the web state's registration page once the screen has faded.
    void OnRegister();
    // The trojan-scan button, which the screen keeps hidden: opens the scan tool.
    void OnVirusScan();

    // Where "login.dat" lives: the settings folder.
    static std::filesystem::path AccountFilePath();
    // The text of a refused login's result.
    static const char* ResultText(int32_t result);  // UTF-8
    static bool        IsAcceptedVersion(uint16_t major, uint16_t minor);

private:
    void BindControls();
    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnEditEnter(Ctl2D::CCtlEventSink* sender);
    void OnQuitClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void ResetConnection();
    void WatchConnection();
    void SendLoginRequest();
    void WipePassword();
    void ShowBox(int32_t kind, const char* utf8) const;
    void Drop(const char* utf8);  // the box, then EndAttempt
    void EndAttempt();            // login phase off, connection closed, back to idle
    void OnLoginReply(CMsg& msg);
    void OnTokenAsk();
    void OnCardAsk(CMsg& msg);
    void OnGoAhead(CMsg& msg);
    void ReadAccountFile();
    void WriteAccountFile() const;
    void RunDialogs();
    void StartAnimation();

    Ctl2D::CCtlEdit*          m_userName = nullptr;  // the screen owns the controls
    Ctl2D::CCtlEdit*          m_password = nullptr;
    Ctl2D::CCtl3StateButton*  m_saveId   = nullptr;
    uint32_t                      m_loginTimer = TIMER_IDLE;
    std::string                   m_account;
    std::string                   m_passwordText;  // from the click to the request only
    uint8_t                       m_loginSent = 0;
    uint8_t                       m_attempt   = 0;  // a connect was started and not settled
    uint8_t                       m_leave     = 0;
    int32_t                       m_nextState = -1;
    std::unique_ptr<CLingPaiDlg>  m_tokenDlg;
    std::unique_ptr<CJuZhenKaDlg> m_cardDlg;
    std::unique_ptr<CVirusDlg>    m_virusDlg;
    uint8_t                       m_enableAfterFade = 0;
    uint32_t                      m_entryTime       = 0;
    CEffectEmitter                m_effect;
};
