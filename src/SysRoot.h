#pragma once

// The application root. Its run creates the manager singletons in their fixed order, brings
// the client up in two stages (the second on the main loop's first pass), runs the main loop
// with one frame tick per pass, and at the end shuts the managers down and deletes them in an
// order of its own. It also tracks whether the window is active.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/FramePacer.h"

class CBabyMgr;
class CLogMgr;
class CWindowWnd;
class CRenderSysD3D;
class CRenderDevice;
class CInstanceMgr;
class CCameraMgr;
class CInputMgrDInput;
class CResourceMgr;
class CTextureMgr;
class CUIPicMgr;
class CFontMgr;
class CMrvUIMgr;
class CSysMusic;
class CSoundMgr;
class CRoomData;
class CHouseRoomData;
class CGrowSysData;
class CUIPicPreloader;
class CRecommendClient;
class CCursorMgr;
class CPlayerInfoMgr;
class CVevivStarData;
class CCountdownMgr;
class CVevivStarCompany;
class CProifoTable;
class CExchangeAwardList;
class CMyItemList;
class CItemInfoMgr;
class CFamilyMgr;
class CFriendAddedQueue;
class CMailCache;
class CPostCache;
class CDialogRequest;
class CFriendNameList;
class CChatSysMgr;
class CChatExprParser;
class CChannelList;
class CSongListMgr;
class CNoticeStrip;
class CNoticeBoard;
class CBroadcastBanner;
class CCallPopupMgr;
class CAngelBadgeMgr;
class CMonsterHuntMgr;
class CPartnerMgr;
class CEffectMgr;
union SDL_Event;

// How a run is set up; the defaults are the client's. Tests draw on the recording device, end
// the run from the frame hook and watch the managers come and go.
enum class FramePacing {
    Display,  // a frame at most once a refresh of the window's display
    None,     // frames back to back (tests)
    Fixed,    // a frame at most `fixedRate` times a second, with or without a window (walks)
};

struct SysRootOptions {
    std::function<std::unique_ptr<CRenderDevice>()>          makeRenderDevice;  // null: OpenGL
    std::function<void()>                                    afterFrame;
    // Asked after a frame's update: false leaves that frame off the screen (walks that look at
    // a few frames). Null: every frame is drawn.
    std::function<bool()>                                    drawFrame;
    std::function<void(const char* event, const char* name)> lifetime;  // "create" / "delete"
    FramePacing                                              pacing    = FramePacing::Display;
    int                                                      fixedRate = 0;  // Hz, for Fixed
    std::filesystem::path                                    logPath;  // empty: the default
};

// Starts `opener` with the address as its one argument, without a shell and without waiting.
// False when the address is not an http or https address or the opener cannot start.
bool OpenExitPageAt(const std::string& address, const char* opener);

// What the room figures reach of the program (the state, the local player, the sound manager,
// the UI manager); the run installs it at start-up.
struct RoomAvatarHooks;
RoomAvatarHooks MakeRoomAvatarHooks();
// What the chat manager reaches of the program (the state, the clocks, the own seat and the
// seated players, the loudspeaker dialog); the run installs it at start-up.
struct ChatHooks;
ChatHooks MakeChatHooks();

class CSysRoot;
extern CSysRoot* g_pSysRoot;
extern uint32_t  g_frameCounter;  // frames ticked since the process started

class CSysRoot {
public:
    static constexpr uint32_t INACTIVE_PAUSE_MS = 100;

    explicit CSysRoot(SysRootOptions options = {});
    virtual ~CSysRoot();  // deletes whatever a failed run left
    CSysRoot(const CSysRoot&)            = delete;
    CSysRoot& operator=(const CSysRoot&) = delete;

    // The whole run: CreateSubsystems, Startup1, MessageLoop, Shutdown, Teardown. A failure
    // anywhere still shuts down and deletes what exists, then is thrown on.
    void Run();

    virtual void SetActive(bool active);
    virtual void OnSetCursor() {}  // the cursor manager sets the cursor every frame
    virtual void MessageLoop();
    virtual void CreateSubsystems();
    virtual void Teardown();

    void Startup1();
    void Startup2();
    void FrameTick();
    void Shutdown();
    void DrawLogo();

    // The window's close request: a busy state quits once it is done; the login, server and
    // match lobby screens open the quit prompt; elsewhere the client leaves at once.
    void OnCloseRequest();
    // A quit from outside (a signal, SDL's quit event): nobody is asked; a busy state still
    // finishes first, as a close waits for it.
    void OnQuitRequest();
    // The item catalogue destroyed and made anew, as every login asks.
    void RebuildItemCatalogue();

    bool        IsActive() const { return m_active != 0; }
    bool        IsStarted() const { return m_started != 0; }
    CWindowWnd* GetWindow() const { return m_window.get(); }
    CLogMgr*    GetLog() const { return m_log.get(); }

private:
    void PumpEvents();
    void Dispatch(const SDL_Event& event);
    void NoteLifetime(const char* event, const char* name) const;

    SysRootOptions m_options;
    int32_t        m_active   = 0;
    uint32_t       m_logo     = 0;  // texture handle, from the first stage to the second
    int32_t        m_started  = 0;
    bool           m_shutDown = false;
    CFramePacer    m_pacer;

    // Owned managers, created and deleted through the tables in SysRoot.cpp.
    std::unique_ptr<CLogMgr>          m_log;
    std::unique_ptr<CWindowWnd>       m_window;
    std::unique_ptr<CRenderSysD3D>    m_renderSys;
    std::unique_ptr<CInstanceMgr>     m_instanceMgr;
    std::unique_ptr<CCameraMgr>       m_cameraMgr;
    std::unique_ptr<CInputMgrDInput>  m_inputMgr;
    std::unique_ptr<CUIPicMgr>        m_picMgr;
    std::unique_ptr<CFontMgr>         m_fontMgr;
    std::unique_ptr<CMrvUIMgr>        m_uiMgr;
    std::unique_ptr<CSysMusic>        m_sysMusic;
    std::unique_ptr<CSoundMgr>        m_soundMgr;
    std::unique_ptr<CRoomData>        m_roomData;
    std::unique_ptr<CHouseRoomData>   m_houseRoomData;
    std::unique_ptr<CGrowSysData>     m_growSysData;
    std::unique_ptr<CUIPicPreloader>  m_picPreloader;
    std::unique_ptr<CRecommendClient> m_recommendClient;
    std::unique_ptr<CCursorMgr>       m_cursorMgr;
    std::unique_ptr<CPlayerInfoMgr>   m_playerInfoMgr;
    std::unique_ptr<CVevivStarData>   m_vevivStarData;
    std::unique_ptr<CProifoTable>     m_proifoTable;
    std::unique_ptr<CResourceMgr>     m_resourceMgr;
    std::unique_ptr<CMyItemList>      m_myItemList;
    std::unique_ptr<CExchangeAwardList> m_exchangeAwardList;
    std::unique_ptr<CItemInfoMgr>     m_itemInfoMgr;
    std::unique_ptr<CFamilyMgr>        m_familyMgr;
    std::unique_ptr<CFriendAddedQueue> m_friendAddedQueue;
    std::unique_ptr<CMailCache>       m_mailCache;
    std::unique_ptr<CPostCache>       m_postCache;
    std::unique_ptr<CDialogRequest>   m_dialogRequest;
    std::unique_ptr<CFriendNameList>  m_friendNameList;
    std::unique_ptr<CChatSysMgr>      m_chatSysMgr;
    std::unique_ptr<CChatExprParser>  m_chatExprParser;
    std::unique_ptr<CChannelList>     m_channelList;
    std::unique_ptr<CSongListMgr>     m_songListMgr;
    std::unique_ptr<CBabyMgr>           m_babyMgr;
    std::unique_ptr<CNoticeStrip>     m_noticeStrip;
    std::unique_ptr<CNoticeBoard>     m_noticeBoard;
    std::unique_ptr<CBroadcastBanner> m_broadcastBanner;
    std::unique_ptr<CCallPopupMgr>    m_callPopupMgr;
    std::unique_ptr<CAngelBadgeMgr>   m_angelBadgeMgr;
    std::unique_ptr<CPartnerMgr>      m_partnerMgr;
    std::unique_ptr<CMonsterHuntMgr>  m_monsterHuntMgr;
    std::unique_ptr<CEffectMgr>       m_effectMgr;
    // --- star agency: countdowns and the company store ---
    std::unique_ptr<CCountdownMgr>     m_countdownMgr;
    std::unique_ptr<CVevivStarCompany> m_vevivStarCompany;
    // Made on the render system's device once it exists, released before it.
    std::unique_ptr<CTextureMgr> m_textureMgr;
};
