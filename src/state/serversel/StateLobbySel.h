#pragma once

// The server and channel selection (state 2): asks for the server names, the channel list and
// the player's options, shows six servers and nine channels a page with their load, lets the
// player pick keyboard or dance mat, and enters a channel (1004). A channel taken (1005 with 0)
// leads on to the community hall; the back button returns to the login.
//
// The one rule: nothing is clicked or entered before the channel list is whole (its last part
// says no more follow); until then the wait box stays up.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/IState.h"

class CMsg;
class CCamera;
class CLightNode;
class CTeachingDlg;
class CLobbySelHelpDlg;
class CNewPlayerDlg;
namespace Ctl2D {
class ICtlEffect;
class CCtlEventSink;
class CCtl3StateButton;
class CCtlProgressBar;
class CCtlScrollBar;
class CCtlLabel;
class CCtlNumLabel;
}  // namespace Ctl2D

// What a channel's row shows of its load.
struct ChannelLoad {
    int32_t steps;    // the load bar's position; past its maximum the bar shows full
    bool    crowded;  // the crowd indicator
};

class CStateLobbySel : public IState {
public:
    static constexpr int32_t  SERVER_ROWS     = 6;
    static constexpr int32_t  CHANNEL_ROWS    = 9;
    static constexpr int32_t  SERVER_NAMES    = 50;
    static constexpr uint8_t  TUTORIAL_FIRST_LESSONS = 4;  // below it the lessons are offered
    static constexpr int32_t  LOAD_BAR_MAX    = 9;
    static constexpr uint32_t FADE_MS         = 1000;
    static constexpr int32_t  SOUND_ENTER     = 3;
    static constexpr int32_t  SOUND_OPEN      = 231;
    static constexpr int32_t  SOUND_CLOSE     = 230;
    static constexpr const char* PICTURES     = "lobbysel\\";
    static constexpr int32_t  STAGE_SCENE_ID  = 49;  // the hall's square, kept for the hall
    static constexpr float    STAGE_FOV       = 0.733f;

    CStateLobbySel();
    ~CStateLobbySel() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override { BackToLogin(); }
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    // The player's actions, as the controls call them.
    void ChooseServer(int32_t row);
    void ChooseChannel(int32_t row);
    void EnterChannel();
    void ChooseKeyboard();
    void ChooseDanceMat();
    void BackToLogin();

    bool    IsListComplete() const { return m_listComplete != 0; }
    bool    IsEntryPending() const { return m_entryPending != 0; }
    bool    IsLeaving() const { return m_leave != 0 || m_closing != 0; }
    bool    IsOpen() const { return m_openEnded != 0; }  // the opening transition has run
    int32_t GetNextState() const { return m_nextState; }
    int32_t GetChannelPage() const { return m_channelPage; }
    int32_t GetSelectedChannel() const { return m_selectedChannel; }
    CTeachingDlg* GetTutorialDialog() const { return m_teachingDlg.get(); }
    CLobbySelHelpDlg* GetHelpDialog() const { return m_helpDlg.get(); }
    CNewPlayerDlg*    GetNewPlayerDialog() const { return m_newPlayerDlg.get(); }
    const CLightNode* GetLight() const { return m_light.get(); }

    // The load a channel of that capacity and user count shows; 64-bit, so no count overflows,
    // and a capacity of 0 or less or a negative count shows an empty bar and no crowd.
    static ChannelLoad LoadOf(int32_t capacity, int32_t users);
    // The remembered choice, kept across visits.
    static void ForgetChoice();

private:
    void BindControls();
    // The kept stage and the light under the scene root while the screen shows, out of it
    // before any later state clears the scene: the stage's model belongs to the stage.
    void LinkStage();
    void UnlinkStage();
    void SendEntryRequests() const;
    void HandleMessage(CMsg& msg);
    void OnChannelList(CMsg& msg);
    void OnServerNames(CMsg& msg);
    void OnEntryReply(CMsg& msg);
    void ShowAreaLabel(const char* area) const;
    void RefreshList();
    void FillServerPage();
    void FillChannelPage(int32_t page);
    void ShowCrowd(int32_t row, bool crowded);  // a shown indicator's animation starts over
    void OpenDone();
    void StartClosing();  // the closing transitions; the leave is armed as the first ends
    void OnOpenTransformEnd(Ctl2D::ICtlEffect* effect);
    void OnCloseTransformEnd(Ctl2D::ICtlEffect* effect);
    void Leave(int32_t next, bool armNow);
    int32_t TickedServerRow() const;   // SERVER_ROWS when none
    int32_t TickedChannelRow() const;  // CHANNEL_ROWS when none
    void    TickOnly(int32_t row, bool server);  // row -1 unticks them all
    void    SendDevice(uint8_t device);

    void OnServerClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnChannelClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnChannelDoubleClick(Ctl2D::CCtlEventSink* sender, int32_t point);
    void OnEnterClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnQuitClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnTeachClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnKeyboardClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnMatClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnScroll(Ctl2D::CCtlEventSink* sender, int32_t value);
    void OpenTutorialDialog();
    void RunTutorialDialog();
    // The first visit's help, then the new player's character while the account has none,
    // then the tutorial's lessons.
    void OpenFirstRunDialog();
    void RunFirstRunDialogs();

    // The screen owns the controls.
    Ctl2D::CCtl3StateButton* m_servers[SERVER_ROWS]   = {};
    Ctl2D::CCtl3StateButton* m_channels[CHANNEL_ROWS] = {};
    Ctl2D::CCtlEventSink*    m_crowd[CHANNEL_ROWS]    = {};
    Ctl2D::CCtlProgressBar*  m_loadBars[CHANNEL_ROWS] = {};
    Ctl2D::CCtlEventSink*    m_bonus[CHANNEL_ROWS]    = {};
    // Which rows stand for an open channel; the buttons' own state also answers for the
    // screen, which is disabled while the wait box is up.
    bool                     m_rowOpen[CHANNEL_ROWS]  = {};
    Ctl2D::CCtl3StateButton* m_keyboardMode           = nullptr;
    Ctl2D::CCtl3StateButton* m_matMode                = nullptr;
    Ctl2D::CCtlScrollBar*    m_scroll                 = nullptr;
    Ctl2D::CCtlNumLabel*     m_curPage                = nullptr;
    Ctl2D::CCtlNumLabel*     m_maxPage                = nullptr;

    std::unique_ptr<CCamera>      m_camera;
    std::unique_ptr<CLightNode>   m_light;
    std::unique_ptr<CTeachingDlg> m_teachingDlg;
    std::unique_ptr<CLobbySelHelpDlg> m_helpDlg;
    std::unique_ptr<CNewPlayerDlg>    m_newPlayerDlg;
    int32_t                  m_channelPage     = 1;
    int32_t                  m_channelPages    = 0;
    int32_t                  m_selectedServer  = 0;
    int32_t                  m_selectedChannel = 0;
    int32_t                  m_serverPage      = 1;
    int32_t                  m_serverPages     = 0;
    std::vector<std::string> m_names;
    uint8_t                  m_keyboard       = 1;
    uint8_t                  m_listComplete   = 0;
    uint8_t                  m_refreshPending = 0;
    uint8_t                  m_entryPending   = 0;
    uint8_t                  m_openEnded      = 0;
    uint8_t                  m_closing        = 0;  // the closing transitions run
    uint32_t                 m_transitionStart = 0;  // when the running transition began
    int32_t                  m_shownTrack     = -1;  // the track whose title was shown last
    uint8_t                  m_openStarted    = 0;
    uint8_t                  m_leave          = 0;
    uint8_t                  m_tellBackground = 0;
    int32_t                  m_nextState      = -1;
};
