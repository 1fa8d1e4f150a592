/*
 * Owns the client's managers for the whole run: creates them in a fixed order, brings up window,
 * device and input, runs frames until the window posts its quit, then releases and deletes
 * everything. Start-up is split so that Startup1 can put the logo on screen and Startup2 can do
 * further loading behind it, on the loop's first turn. Managers reach one another through global
 * pointers, and through callbacks that look those pointers up at each call. Shutdown releases what
 * the managers hold while the objects still exist; Teardown then destroys the objects themselves.
 */
#include "SysRoot.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "2DControl/CtlAvatarMarks.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/EditInput.h"
#include "IGameMgr.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "avatar/RoomAvatar.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/notice/NoticeStrip.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/ExchangeAwardList.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/family/BabyMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/item/ProifoTable.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/RecommendClient.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/room/DomTable.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "platform/Clock.h"
#include "platform/CrashLog.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "platform/QuitSignals.h"
#include "platform/RenderDevice.h"
#include "platform/SettingsStore.h"
#include "platform/ShellOpen.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/MissionText.h"
#include "system/CameraMgr.h"
#include "system/CursorMgr.h"
#include "system/FontMgr.h"
#include "system/InputMgrDInput.h"
#include "system/KeyBindings.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "system/UIPicPreloader.h"
#include "system/VertexFormat.h"
#include "system/WindowWnd.h"
#include "world/EffectEmitter.h"
#include "world/EffectMgr.h"

CSysRoot* g_pSysRoot     = nullptr;
// Goes up by one in each FrameTick. It is unsigned and returns to 0 after 4294967295, so compare
// two readings by their difference and not by which is larger.
uint32_t  g_frameCounter = 0;

namespace {

// One row of a lifetime table: the manager's name and what creates or deletes it. A manager
// whose subsystem has not landed yet keeps its row with no operation, so that it joins at its
// place when it does.
struct CreationRow {
    // A manager has the same number in both tables. The rows run in the order they stand in, not
    // by number, so moving a row changes a lifetime.
    int         number;
    const char* name;
    void (*create)(CSysRoot& root);
};
struct DeletionRow {
    int         number;
    const char* name;
    bool (*drop)(CSysRoot& root);  // false when the manager was never made
};

// The result is taken before the reset, so it tells whether there was an object. A second call
// answers false, which keeps a deletion from being reported twice. unique_ptr empties itself
// before it deletes, so a destructor that looks at its owner finds null.
template <class T>
bool Drop(std::unique_ptr<T>& manager) {
    const bool held = manager != nullptr;
    manager.reset();
    return held;
}

// The player data sends through the instance manager's connection and shows its boxes in the
// UI manager; the objects are looked up when used, so their order of creation does not matter.
void ConnectGameLinks() {
    GameLinks links;
    links.send = [](const CMsg& msg, int flag) {
        // Without a connection the message is dropped, and the sender is not told, as the link
        // returns nothing.
        if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
            g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
        }
    };
    links.messageBox = [](int kind, const std::string& text) {
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->OpenMessageBox(kind, 0, 0, 0);
            // The text goes in as an argument of "%s" so that a percent sign in it is not taken
            // for a format.
            g_pMrvUIMgr->SetMessageText("%s", text.c_str());
        }
    };
    links.enableScreen = [](bool enable) {
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->EnableScreen(enable);
        }
    };
    links.recommendLoggedIn = [] {
        return g_pRecommendClient != nullptr && g_pRecommendClient->IsLoggedIn();
    };
    links.startRecommendLogin = [](const CPlayerInfo& local) {
        if (g_pRecommendClient != nullptr) {
            g_pRecommendClient->StartLogin(&local);
        }
    };
    links.makeEffect = []() -> std::unique_ptr<IGameEffect> {
        return std::make_unique<CEffectEmitter>();
    };
    links.missionText = [](CMsg& msg) { ShowMissionText(msg); };
    SetGameLinks(std::move(links));

    SecurityPasswordHooks security;
    security.openDialog = [] {
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->OpenSecurityPasswordDlg();
        }
    };
    security.accountName = [] {
        return g_pGameConfig != nullptr ? g_pGameConfig->m_accountName : std::string();
    };
    security.messageBox = [](int kind, const std::string& text,
                             std::function<void(int)> onAnswer) {
        // Without a UI manager the question is not shown and onAnswer is not called, so a caller
        // must not wait for an answer that is bound to come.
        if (g_pMrvUIMgr == nullptr) {
            return;
        }
        g_pMrvUIMgr->OpenMessageBox(kind, 0, 0, 0);
        g_pMrvUIMgr->SetMessageText("%s", text.c_str());
        // The answer is attached to the box just opened, so this has to follow OpenMessageBox.
        // Both tests matter: calling an empty std::function throws, and the box may not be there.
        // The callback is moved into the box's delegate and does not depend on the caller's
        // variables.
        if (onAnswer && g_pMrvUIMgr->GetMessageBox() != nullptr) {
            g_pMrvUIMgr->GetMessageBox()->m_onAnswer.Add(NewDelegateFn<int32_t>(
                [answer = std::move(onAnswer)](int32_t code) { answer(code); }));
        }
    };
    security.openPage = [](const std::string& url) { OpenExitPageAt(url, "xdg-open"); };
    // The setting is read once and copied into the hooks, so a change made to it while the client
    // runs is not seen before the next start.
    CSettingsStore settings;
    settings.Load();
    security.setPasswordPage = settings.GetOr(CSecurityPassword::PAGE_SETTING, "");
    CSecurityPassword::GetInstance().SetHooks(std::move(security));
}

// The chat reads the current state and the program time when it needs them.
// Player effects (kind 0) and scene effects (kind 1) follow the player's options.
bool EffectKindAllowed(int32_t kind) {
    if (g_pGameConfig == nullptr) {
        return true;
    }
    if (kind == 0) {
        return g_pGameConfig->GetPlayerEffects() != 0;
    }
    // For kind 2 the left side is already true, so the option is not read and the effect is
    // allowed. For kind 1 the scene option alone decides.
    return kind != 1 || g_pGameConfig->GetSceneEffects() != 0;
}

}  // namespace

// The callbacks capture no manager; each looks its global pointer up when called. They can
// therefore be set at row 17, before the room data of row 23 exists, and they still give an answer
// once a manager has gone.
ChatHooks MakeChatHooks() {
    ChatHooks hooks;
    hooks.stateId = [] { return g_pStateMgr != nullptr ? g_pStateMgr->GetCurrentId() : 0; };
    const auto now = [] {
        return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime()->GetTime() : 0u;
    };
    // Both hooks read the local timer, so the chat's two times agree at any moment. Without an
    // instance manager both read 0.
    hooks.localNow  = now;
    hooks.normalNow = now;
    hooks.openLoudspeakerDialog = [] {
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->OpenLoudSpeakerDlg();
        }
    };
    // Enter on an empty chat line lets the line go: the typing goes to the hidden default box.
    hooks.focusDefaultEdit = [] { FocusDefaultEdit(); };
    // A message box or a modal window takes the keys from the chat.
    hooks.inputBlocked = [] {
        return g_pMrvUIMgr != nullptr &&
               (g_pMrvUIMgr->IsModal() || g_pMrvUIMgr->GetMessageBox() != nullptr);
    };
    // The seat whose figure acts on the words typed: the house's own place there, else the
    // room's own seat.
    hooks.localSeat = []() -> uint8_t {
        const bool house = g_pStateMgr != nullptr &&
                           g_pStateMgr->GetCurrentId() == STATE_COHABIT_HOUSE;
        const uint8_t seat = house ? (g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_ownIndex
                                                                  : uint8_t{255})
                                   : (g_pRoomData != nullptr ? g_pRoomData->m_ownSeat
                                                             : uint8_t{255});
        // 255 means no seat. An index at or past CHAT_SEATS is turned into it as well, so the chat
        // has one value to test for and does not index its seats with a bad number.
        return seat < CHAT_SEATS ? seat : uint8_t{255};
    };
    hooks.seatPlayer = [](size_t seat) -> const CPlayerInfo* {
        // The range is tested while the seat is still unsigned, so the cast to int sees only an
        // index below CHAT_SEATS.
        return g_pRoomData != nullptr && seat < CHAT_SEATS
                   ? g_pRoomData->GetSeatPlayer(static_cast<int>(seat))
                   : nullptr;
    };
    return hooks;
}

namespace {

// A step's information entry in the runtime log (not written at the log's level).
#define MRV_STARTUP_STEP(text) MRV_LOG_INFO("%s", Gbk(text).c_str())

}  // namespace

// The room avatars' view of the program: the state, the local player, sounds, one voice track
// for the chat-word voices and the UI manager.
RoomAvatarHooks MakeRoomAvatarHooks() {
    RoomAvatarHooks hooks;
    hooks.stateId     = [] { return g_pStateMgr != nullptr ? g_pStateMgr->GetCurrentId() : 0; };
    hooks.localPlayer = []() -> const CPlayerInfo* { return LocalPlayerRecord(); };
    hooks.playSound = [](int32_t index) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index);
        }
    };
    hooks.playMountSound = [](int32_t kind, int32_t mountKind, uint8_t stage) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayMountSE(kind, mountKind, stage);
        }
    };
    // Shared because the callback becomes a std::function, which must be copyable; a unique_ptr
    // captured here would not compile. The copies play on the same track, and it lives until the
    // last of them is gone.
    auto voice      = std::make_shared<CMusicTrack>();
    hooks.playVoice = [voice](const char* path) { voice->Play(path, 0, false, true); };
    hooks.enableHeldControl = [](bool enable) {
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->EnableHeldControl(enable);
        }
    };
    hooks.setUISwitch = [](int32_t value) {
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->SetSwitch(value);
        }
    };
    hooks.makeNameTag = []() -> std::unique_ptr<IAvatarNameTag> {
        return std::make_unique<Ctl2D::CCtlAvatarNameTag>();
    };
    return hooks;
}

bool OpenExitPageAt(const std::string& address, const char* opener) {
    if (address.empty()) {
        return false;
    }
    // The opener would take a file path as readily as a web page, so only what IsWebAddress
    // accepts is passed on. Both refusals return false without starting a program.
    if (!IsWebAddress(address)) {
        std::fprintf(stderr, "marivo: the exit page is not a web address; not opened\n");
        return false;
    }
    return ShellOpenProgram(opener, address);
}

CSysRoot::CSysRoot(SysRootOptions options) : m_options(std::move(options)) {
    g_pSysRoot = this;
}

// Covers a root that was created but never run. After Run the managers are already gone, so this
// second Teardown has no deletion to report.
CSysRoot::~CSysRoot() {
    Teardown();
    // Cleared only if it still points here: a root constructed later has put its own address
    // there, and that one must stay.
    if (g_pSysRoot == this) {
        g_pSysRoot = nullptr;
    }
}

void CSysRoot::NoteLifetime(const char* event, const char* name) const {
    // The observer is optional. It hears of a creation after the row has succeeded and of a
    // deletion only when there was an object to delete.
    if (m_options.lifetime) {
        m_options.lifetime(event, name);
    }
}

// The four stages build on one another and must keep this order. An exception from any of them
// goes through the same release and deletion as a normal end, and then on to the caller.
void CSysRoot::Run() {
    try {
        CreateSubsystems();
        Startup1();
        MessageLoop();
        Shutdown();
    } catch (...) {
        // The game's own failures logged themselves as they were raised; any other says why
        // here, while the log is still open.
        try {
            // Thrown again only to sort it by type, since catch (...) gives no object to look at.
            // The inner handlers end it there, and the clean-up below runs for each kind of
            // failure.
            throw;
        } catch (const CMrvException&) {
        } catch (const std::exception& e) {
            MRV_LOG_ERROR("the run failed: %s", e.what());
        } catch (...) {
            MRV_LOG_ERROR("the run failed on an unknown exception");
        }
        // Whatever came up goes down again before the failure leaves: the display mode, the
        // devices and every global pointer.
        if (!m_shutDown) {
            // A standard exception raised while shutting down is logged and goes no further, so it
            // does not take the place of the failure that started all this.
            try {
                Shutdown();
            } catch (const std::exception& e) {
                MRV_LOG_ERROR("shutdown after a failure: %s", e.what());
            }
        }
        // The log is deleted in here, so whatever is to be written about the failure must be
        // written before this call.
        Teardown();
        // The inner handlers are finished by now, so the bare throw sends out the exception that
        // ended the run and not a later one from the shutdown.
        throw;
    }
    Teardown();
}

// --- manager lifetimes ------------------------------------------------------------------------

void CSysRoot::CreateSubsystems() {
    // The creation order. Each constructor stores its own global instance pointer.
    static const CreationRow CREATION[] = {
        {1, "CLogMgr",
         [](CSysRoot& r) {
             // Warnings too: they name the broken data (a missing file, a short message).
             r.m_log = std::make_unique<CLogMgr>(
                 r.m_options.logPath.empty() ? CLogMgr::DefaultPath() : r.m_options.logPath,
                 LOG_THRESHOLD_WARNINGS);
             // The log is the first row so that later constructors can write to it. The crash log
             // is given the path the log itself reports, which covers both a path from the options
             // and the default one.
             CrashLogAttachLog(r.m_log->GetPath());
         }},
        {2, "CWindowWnd",
         [](CSysRoot& r) {
             r.m_window                   = std::make_unique<CWindowWnd>();
             // These callbacks hold a reference to the root, so the window must not outlive it.
             // Teardown drops the window while the root is still there, also when it is called
             // from the destructor.
             r.m_window->m_onActivate     = [&r](bool active) { r.SetActive(active); };
             r.m_window->m_onCloseRequest = [&r] { r.OnCloseRequest(); };
             r.m_window->m_onQuit         = [&r] { r.OnQuitRequest(); };
             r.m_window->m_onSaveSettings = [&r] {
                 if (g_pGameConfig != nullptr) {
                     // The window's present mode is written back before the file is saved.
                     // Startup1 reads the same option, so the next start opens the way the player
                     // left it.
                     g_pGameConfig->SetFullScreen(r.m_window->IsFullScreen() ? 1 : 0);
                     g_pGameConfig->SaveConfigFile();
                 }
             };
         }},
        {3, "CRenderSysD3D",
         [](CSysRoot& r) { r.m_renderSys = std::make_unique<CRenderSysD3D>(); }},
        {4, "CInstanceMgr",
         [](CSysRoot& r) { r.m_instanceMgr = std::make_unique<CInstanceMgr>(); }},
        {5, "CCameraMgr",
         [](CSysRoot& r) {
             r.m_cameraMgr = std::make_unique<CCameraMgr>();
             // Row 4 must have run by now: the scene clock is the instance manager's local timer,
             // and its owner is used here without a test.
             SetSceneClock(r.m_instanceMgr->GetLocalTime());
         }},
        {6, "CInputMgrDInput",
         [](CSysRoot& r) { r.m_inputMgr = std::make_unique<CInputMgrDInput>(); }},
        {7, "CUIPicMgr", [](CSysRoot& r) { r.m_picMgr = std::make_unique<CUIPicMgr>(); }},
        {8, "CFontMgr", [](CSysRoot& r) { r.m_fontMgr = std::make_unique<CFontMgr>(); }},
        {9, "IFontFactory",
         [](CSysRoot& r) { r.m_fontMgr->SetFactory(std::make_unique<CFontFactoryD3DWin>()); }},
        {10, "CMrvUIMgr", [](CSysRoot& r) { r.m_uiMgr = std::make_unique<CMrvUIMgr>(); }},
        {11, "CResourceMgr",
         [](CSysRoot& r) { r.m_resourceMgr = std::make_unique<CResourceMgr>(); }},
        {12, "CMyItemList", [](CSysRoot& r) { r.m_myItemList = std::make_unique<CMyItemList>(); }},
        {13, "CExchangeAwardList",
         [](CSysRoot& r) { r.m_exchangeAwardList = std::make_unique<CExchangeAwardList>(); }},
        {14, "CPlayerInfoMgr",
         [](CSysRoot& r) {
             r.m_playerInfoMgr = std::make_unique<CPlayerInfoMgr>();
             ConnectGameLinks();
         }},
        {15, "CVevivStarData",
         [](CSysRoot& r) { r.m_vevivStarData = std::make_unique<CVevivStarData>(); }},
        {16, "CFriendNameList",
         [](CSysRoot& r) { r.m_friendNameList = std::make_unique<CFriendNameList>(); }},
        {17, "CChatSysMgr",
         [](CSysRoot& r) {
             r.m_chatSysMgr = std::make_unique<CChatSysMgr>();
             r.m_chatSysMgr->SetHooks(MakeChatHooks());
         }},
        {18, "CItemInfoMgr",
         [](CSysRoot& r) { r.m_itemInfoMgr = std::make_unique<CItemInfoMgr>(); }},
        {19, "CFamilyMgr", [](CSysRoot& r) { r.m_familyMgr = std::make_unique<CFamilyMgr>(); }},
        {20, "CSysMusic", [](CSysRoot& r) { r.m_sysMusic = std::make_unique<CSysMusic>(); }},
        {21, "CSoundMgr",
         [](CSysRoot& r) {
             r.m_soundMgr = std::make_unique<CSoundMgr>();
             SetRoomAvatarHooks(MakeRoomAvatarHooks());
         }},
        {22, "CEffectMgr",
         [](CSysRoot& r) {
             // Effects tick on the program clock, which capture mode steps by hand.
             r.m_effectMgr = std::make_unique<CEffectMgr>(nullptr, [] {
                 // Looked up at each call and not kept, so the effects hold no pointer to the
                 // timer. Without an instance manager the platform clock takes its place.
                 return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime()->GetTime()
                                                  : ClockNowMs();
             });
             r.m_effectMgr->SetKindFilter(EffectKindAllowed);
         }},
        {23, "CRoomData",
         [](CSysRoot& r) {
             r.m_roomData = std::make_unique<CRoomData>();
             // The room takes its time from the same source as the effects, so the two stay in
             // step when the program clock is held or stepped.
             r.m_roomData->SetClock([] {
                 return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime()->GetTime()
                                                  : ClockNowMs();
             });
         }},
        {24, "CHouseRoomData",
         [](CSysRoot& r) { r.m_houseRoomData = std::make_unique<CHouseRoomData>(); }},
        {25, "CChatExprParser",
         [](CSysRoot& r) { r.m_chatExprParser = std::make_unique<CChatExprParser>(); }},
        {26, "CChannelList",
         [](CSysRoot& r) { r.m_channelList = std::make_unique<CChannelList>(); }},
        {27, "CFriendAddedQueue",
         [](CSysRoot& r) { r.m_friendAddedQueue = std::make_unique<CFriendAddedQueue>(); }},
        {28, "CMailCache", [](CSysRoot& r) { r.m_mailCache = std::make_unique<CMailCache>(); }},
        {29, "CPostCache", [](CSysRoot& r) { r.m_postCache = std::make_unique<CPostCache>(); }},
        {30, "CGrowSysData",
         [](CSysRoot& r) { r.m_growSysData = std::make_unique<CGrowSysData>(); }},
        {31, "CNoticeStrip",
         [](CSysRoot& r) { r.m_noticeStrip = std::make_unique<CNoticeStrip>(); }},
        {32, "CNoticeBoard",
         [](CSysRoot& r) { r.m_noticeBoard = std::make_unique<CNoticeBoard>(); }},
        {33, "CBroadcastBanner",
         [](CSysRoot& r) { r.m_broadcastBanner = std::make_unique<CBroadcastBanner>(); }},
        {34, "CCallPopupMgr",
         [](CSysRoot& r) { r.m_callPopupMgr = std::make_unique<CCallPopupMgr>(); }},
        {35, "CStaticNameMap", nullptr},
        {36, "CSongListMgr",
         [](CSysRoot& r) {
             r.m_songListMgr = std::make_unique<CSongListMgr>();
             CSettingsStore settings;
             settings.Load();
             // A key in the settings comes before the built-in default. The store is local to this
             // row and is read afresh, so the order of the other rows that read settings does not
             // matter.
             r.m_songListMgr->SetConfigKeyHex(settings.GetOr(CSongListMgr::KEY_SETTING,
                                                             CSongListMgr::DEFAULT_KEY_HEX));
         }},
        {37, "CBabyMgr", [](CSysRoot& r) { r.m_babyMgr = std::make_unique<CBabyMgr>(); }},
        {38, "CUIPicPreloader",
         [](CSysRoot& r) { r.m_picPreloader = std::make_unique<CUIPicPreloader>(); }},
        {39, "CRecommendClient",
         [](CSysRoot& r) {
             r.m_recommendClient = std::make_unique<CRecommendClient>();
             r.m_recommendClient->Init();
         }},
        {40, "CPartnerMgr", [](CSysRoot& r) { r.m_partnerMgr = std::make_unique<CPartnerMgr>(); }},
        {41, "CCursorMgr", [](CSysRoot& r) { r.m_cursorMgr = std::make_unique<CCursorMgr>(); }},
        {42, "CMonsterHuntMgr",
         [](CSysRoot& r) {
             // The book is set up together with the object and cleared just before the object is
             // deleted, in the same manager's deletion row.
             r.m_monsterHuntMgr = std::make_unique<CMonsterHuntMgr>(CMonsterHuntMgr::Role::Global);
             r.m_monsterHuntMgr->InitMonsterBook();
         }},
        {43, "CProifoTable",
         [](CSysRoot& r) { r.m_proifoTable = std::make_unique<CProifoTable>(); }},
        {44, "CAngelBadgeMgr",
         [](CSysRoot& r) { r.m_angelBadgeMgr = std::make_unique<CAngelBadgeMgr>(); }},
        {45, "CDialogRequest",
         [](CSysRoot& r) { r.m_dialogRequest = std::make_unique<CDialogRequest>(); }},
        {46, "CCountdownMgr",
         [](CSysRoot& r) {
             // The agency's countdowns run on the program clock, as every frame does.
             r.m_countdownMgr = std::make_unique<CCountdownMgr>([] {
                 return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
                            ? g_pInstanceMgr->GetLocalTime()->GetTime()
                            : ClockNowMs();
             });
         }},
        {47, "CVevivStarCompany",
         [](CSysRoot& r) { r.m_vevivStarCompany = std::make_unique<CVevivStarCompany>(); }},
    };
    // Rows run from top to bottom, and one without an operation reports nothing. If a constructor
    // throws, the loop stops there; the managers made so far are held by their members, and
    // Teardown deletes them.
    for (const CreationRow& row : CREATION) {
        if (row.create != nullptr) {
            row.create(*this);
            NoteLifetime("create", row.name);
        }
    }
}

// A row must cope with a manager that was never made, or that an earlier call has deleted. The
// font factory of creation row 9 has no row here, because the font manager was given ownership of
// it and takes it along.
void CSysRoot::Teardown() {
    // The deletion order, which is not the reverse of the creation order. Each destructor
    // clears its global pointer; a manager a failed start never made is skipped.
    static const DeletionRow DELETION[] = {
        {41, "CCursorMgr", [](CSysRoot& r) { return Drop(r.m_cursorMgr); }},
        {37, "CBabyMgr", [](CSysRoot& r) { return Drop(r.m_babyMgr); }},
        {36, "CSongListMgr", [](CSysRoot& r) { return Drop(r.m_songListMgr); }},
        {31, "CNoticeStrip", [](CSysRoot& r) { return Drop(r.m_noticeStrip); }},
        {32, "CNoticeBoard", [](CSysRoot& r) { return Drop(r.m_noticeBoard); }},
        {33, "CBroadcastBanner", [](CSysRoot& r) { return Drop(r.m_broadcastBanner); }},
        {34, "CCallPopupMgr", [](CSysRoot& r) { return Drop(r.m_callPopupMgr); }},
        {28, "CMailCache", [](CSysRoot& r) { return Drop(r.m_mailCache); }},
        {29, "CPostCache", [](CSysRoot& r) { return Drop(r.m_postCache); }},
        {23, "CRoomData", [](CSysRoot& r) { return Drop(r.m_roomData); }},
        {12, "CMyItemList", [](CSysRoot& r) { return Drop(r.m_myItemList); }},
        {13, "CExchangeAwardList", [](CSysRoot& r) { return Drop(r.m_exchangeAwardList); }},
        {19, "CFamilyMgr", [](CSysRoot& r) { return Drop(r.m_familyMgr); }},
        {22, "CEffectMgr", [](CSysRoot& r) { return Drop(r.m_effectMgr); }},
        {11, "CResourceMgr",
         [](CSysRoot& r) {
             Ctl2D::CCtlAvtShow::ReleaseHierarchy();  // the previews' shop skeletons are cached
             return Drop(r.m_resourceMgr);
         }},
        {10, "CMrvUIMgr", [](CSysRoot& r) { return Drop(r.m_uiMgr); }},
        {8, "CFontMgr", [](CSysRoot& r) { return Drop(r.m_fontMgr); }},
        {7, "CUIPicMgr", [](CSysRoot& r) { return Drop(r.m_picMgr); }},
        {6, "CInputMgrDInput", [](CSysRoot& r) { return Drop(r.m_inputMgr); }},
        {4, "CInstanceMgr", [](CSysRoot& r) { return Drop(r.m_instanceMgr); }},
        {5, "CCameraMgr",
         [](CSysRoot& r) {
             SetSceneClock(nullptr);
             return Drop(r.m_cameraMgr);
         }},
        {3, "CRenderSysD3D",
         [](CSysRoot& r) {
             // The texture manager is made in Startup1 and has no row of its own. Shutdown
             // normally drops it; this catches the case where Shutdown stopped on an exception
             // before it got that far.
             r.m_textureMgr.reset();  // its textures live on the render system's device
             return Drop(r.m_renderSys);
         }},
        {2, "CWindowWnd", [](CSysRoot& r) { return Drop(r.m_window); }},
        {21, "CSoundMgr",
         [](CSysRoot& r) {
             // An empty set replaces the hooks before the sound manager goes, as their voice
             // callback shares the ownership of a music track.
             SetRoomAvatarHooks({});
             return Drop(r.m_soundMgr);
         }},
        {1, "CLogMgr",
         [](CSysRoot& r) {
             // The log is not the last to go. The managers in the rows below are deleted after it
             // has closed, so their destructors must not count on writing to it.
             CrashLogDetachLog();  // closing writes the log's last line
             return Drop(r.m_log);
         }},
        {25, "CChatExprParser", [](CSysRoot& r) { return Drop(r.m_chatExprParser); }},
        {26, "CChannelList", [](CSysRoot& r) { return Drop(r.m_channelList); }},
        {20, "CSysMusic", [](CSysRoot& r) { return Drop(r.m_sysMusic); }},
        {27, "CFriendAddedQueue", [](CSysRoot& r) { return Drop(r.m_friendAddedQueue); }},
        {18, "CItemInfoMgr", [](CSysRoot& r) { return Drop(r.m_itemInfoMgr); }},
        {35, "CStaticNameMap", nullptr},
        {14, "CPlayerInfoMgr",
         [](CSysRoot& r) {
             // The callbacks are taken out before the player data goes. The security password is
             // reached through GetInstance and is not owned by this root, so it would otherwise
             // keep its hooks after the root is gone.
             SetGameLinks({});
             CSecurityPassword::GetInstance().SetHooks({});
             return Drop(r.m_playerInfoMgr);
         }},
        {15, "CVevivStarData", [](CSysRoot& r) { return Drop(r.m_vevivStarData); }},
        {47, "CVevivStarCompany", [](CSysRoot& r) { return Drop(r.m_vevivStarCompany); }},
        {16, "CFriendNameList", [](CSysRoot& r) { return Drop(r.m_friendNameList); }},
        {17, "CChatSysMgr", [](CSysRoot& r) { return Drop(r.m_chatSysMgr); }},
        {38, "CUIPicPreloader", [](CSysRoot& r) { return Drop(r.m_picPreloader); }},
        {39, "CRecommendClient",
         [](CSysRoot& r) {
             // A start that failed before row 39 leaves this null. Logging out comes first, while
             // the client has not been shut down yet.
             if (r.m_recommendClient != nullptr) {
                 r.m_recommendClient->LogOut();
                 r.m_recommendClient->Shutdown();
             }
             return Drop(r.m_recommendClient);
         }},
        {40, "CPartnerMgr", [](CSysRoot& r) { return Drop(r.m_partnerMgr); }},
        {42, "CMonsterHuntMgr",
         [](CSysRoot& r) {
             // The test is for the call on the object; Drop itself accepts an empty owner.
             if (r.m_monsterHuntMgr != nullptr) {
                 r.m_monsterHuntMgr->ClearMonsterBook();
             }
             return Drop(r.m_monsterHuntMgr);
         }},
        {43, "CProifoTable", [](CSysRoot& r) { return Drop(r.m_proifoTable); }},
        {44, "CAngelBadgeMgr",
         [](CSysRoot& r) {
             if (r.m_angelBadgeMgr != nullptr) {
                 r.m_angelBadgeMgr->EndStep();
             }
             return Drop(r.m_angelBadgeMgr);
         }},
        {24, "CHouseRoomData", [](CSysRoot& r) { return Drop(r.m_houseRoomData); }},
        {30, "CGrowSysData", [](CSysRoot& r) { return Drop(r.m_growSysData); }},
        {45, "CDialogRequest", [](CSysRoot& r) { return Drop(r.m_dialogRequest); }},
        {46, "CCountdownMgr", [](CSysRoot& r) { return Drop(r.m_countdownMgr); }},
    };
    for (const DeletionRow& row : DELETION) {
        // The call to drop sits in the condition: it deletes the manager and at the same time
        // tells whether there was anything to report. A row without an operation is passed over
        // before the call.
        if (row.drop != nullptr && row.drop(*this)) {
            NoteLifetime("delete", row.name);
        }
    }
}

// --- start-up ---------------------------------------------------------------------------------

void CSysRoot::Startup1() {
    // The pack table's lock and the picture lock are made with their owners.
    if (g_pInstanceMgr != nullptr) {
        g_pInstanceMgr->GetNormalTimer()->Setup(0, 0);
    }

    MRV_STARTUP_STEP("窗口初始化");
    // Without a configuration the defaults of WindowSettings stand.
    WindowSettings settings;
    if (g_pGameConfig != nullptr) {
        settings.fullScreen   = g_pGameConfig->GetFullScreen() != 0;
        settings.clientWidth  = g_pGameConfig->m_screenWidth;
        settings.clientHeight = g_pGameConfig->m_screenHeight;
    }
    m_window->Initialize(settings);

    MRV_STARTUP_STEP("渲染系统初始化");
    if (m_options.makeRenderDevice) {
        std::unique_ptr<CRenderDevice> device = m_options.makeRenderDevice();
        // A device factory may answer null. That ends the start here, because the texture manager,
        // the logo and the later loading all build on a device; the exception takes Run through
        // its clean-up.
        if (device == nullptr) {
            MRV_THROW("Error CreateDevice()\n%s", DevResultName(DevResult::NotAvailable));
        }
        m_renderSys->InitializeWithDevice(std::move(device));
    } else {
        m_renderSys->Initialize();
    }
    // Made only now because it works on the render system, which has its device only after the
    // step above. This is why it is missing from the creation table.
    m_textureMgr = std::make_unique<CTextureMgr>(m_renderSys.get());

    MRV_STARTUP_STEP("摄像机管理初始化");
    m_cameraMgr->ResetListFlags();

    MRV_STARTUP_STEP("输入初始化");
    m_inputMgr->Initialize();
    // The lanes' key presses are counted while the room is in play, for its results.
    if (g_pKeyBindings != nullptr) {
        g_pKeyBindings->SetRoomSource(m_roomData.get());
    }

    MRV_STARTUP_STEP("字体管理初始化");
    m_fontMgr->CreateDefaultFont();

    MRV_STARTUP_STEP("游戏管理初始化");
    if (g_pGameMgr != nullptr) {
        g_pGameMgr->Initialize();
    }

    SetCurrentPack("Datas.bin");
    // Loaded and drawn ahead of the effects and of all of Startup2, so that the window shows a
    // picture while they load. A handle of 0 means that there is no logo, and the code that draws
    // or releases it tests for that.
    m_logo = m_textureMgr->Load("logo.png", 1, true);
    DrawLogo();

    MRV_STARTUP_STEP("效果系统初始化");
    m_effectMgr->LoadAll();
    SetCurrentPack("Datas.bin");  // the loaders below read the main pack

    MRV_STARTUP_STEP("公告板初始化");
    m_picPreloader->Start();
    m_cursorMgr->LoadCursors();
    if (m_proifoTable != nullptr) {
        m_proifoTable->Load();
    }
    CWordFilter::LoadList();
    m_noticeStrip->LoadFonts();
    m_noticeBoard->CreateFont();
    // The partner and monster-hunt managers start here as they land.
}

// Draws and presents one frame on its own, without the game manager, since the pictures and the UI
// manager are set up only in Startup2.
void CSysRoot::DrawLogo() {
    if (m_logo == 0) {
        return;  // the failed load is in the log; the first frame follows at once
    }
    CRenderSysD3D& render = *m_renderSys;
    render.SetWorldTransform(MatrixIdentity());
    render.SetTexture(0, m_logo);
    // The picture keeps its size inside a texture padded to powers of two.
    const auto extent = [](uint32_t image, uint32_t surface) {
        // A picture of 800 by 600 in a texture of 1024 by 1024 gives 0.78125 across and 0.5859375
        // down, so the padding is left out. A surface size of 0 gives 1.0 instead of a division by
        // zero.
        return surface != 0 ? static_cast<float>(image) / static_cast<float>(surface) : 1.0f;
    };
    const float u =
        extent(m_textureMgr->GetImageWidth(m_logo), m_textureMgr->GetSurfaceWidth(m_logo));
    const float v =
        extent(m_textureMgr->GetImageHeight(m_logo), m_textureMgr->GetSurfaceHeight(m_logo));
    // The corners go top left, top right, bottom left, bottom right, and the quad covers 800 by
    // 600 whatever size the picture has. The colour is opaque white, which leaves the texture's
    // own colours unchanged when the two are multiplied.
    const VtxScreenColorTex quad[4] = {
        {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
        {800, 0, 0, 1, 0xFFFFFFFFu, u, 0},
        {0, 600, 0, 1, 0xFFFFFFFFu, 0, v},
        {800, 600, 0, 1, 0xFFFFFFFFu, u, v},
    };
    render.SetLighting(false);
    // EndScene and the swap belong to a scene that has begun, so all three are skipped together.
    // The swap is what makes the logo visible before the loop starts.
    if (render.BeginScene()) {
        render.DrawQuads(VtxFmtScreenColorTex, quad, 1);
        render.EndScene();
        render.SwapBuffers();
    }
}

void CSysRoot::Startup2() {
    m_sysMusic->Init();

    MRV_STARTUP_STEP("界面资源初始化");
    m_picMgr->LoadCommonPics();

    MRV_STARTUP_STEP("界面管理初始化");
    m_uiMgr->Initialize();

    MRV_STARTUP_STEP("横幅初始化");
    m_broadcastBanner->LoadFonts();
    MRV_STARTUP_STEP("呼叫卡初识化");
    m_callPopupMgr->LoadFonts();

    MRV_STARTUP_STEP("声音模块初始化");
    // A client without sound still runs: the failure is logged and start-up goes on. InitChannels
    // is called either way, so it has to bear a missing output.
    if (!m_soundMgr->CreateOutput(0, m_window.get())) {
        MRV_LOG_ERROR("create sound failed.");
    }
    m_soundMgr->InitChannels();

    // Both generators depend on the clock, so runs started at different times differ. The mask
    // keeps the low ten bits, so 0 to 1023 numbers are skipped: at 5000 ms it is 904. With the
    // clock held at one value the start is repeatable.
    CrtSrand(ClockNowMs());
    GetMtRandom().Skip(ClockNowMs() & 0x3FF);

    MRV_STARTUP_STEP("歌曲管理初始化");
    m_songListMgr->Init();

    if (m_partnerMgr != nullptr) {
        m_partnerMgr->Initialize();
    }
}

// --- main loop --------------------------------------------------------------------------------

void CSysRoot::MessageLoop() {
    // Presentation waits for the display where the driver gives sync; where it does not, the
    // pacer keeps an empty frame from spinning a core.
    const CPlatformWindow* const window = m_window->GetPlatformWindow();
    // Stays 0 when the pacing is neither Display nor Fixed, or when there is no platform window to
    // ask for its rate.
    int rate = 0;
    if (m_options.pacing == FramePacing::Display && window != nullptr) {
        rate = window->GetRefreshRate();
    } else if (m_options.pacing == FramePacing::Fixed) {
        rate = m_options.fixedRate;
    }
    m_pacer.SetRate(rate);
    for (;;) {
        // The first turn only finishes the start-up; events and the first frame begin with the
        // next one. The mark is set after Startup2 has returned, so if that throws, Shutdown does
        // not unload common pictures that may not have been loaded.
        if (m_started == 0) {
            Startup2();
            m_started = 1;
            if (m_logo != 0 && m_textureMgr != nullptr) {
                m_textureMgr->Release(m_logo);
            }
            // Set to 0 whether or not there was a texture to release, so that the handle is not
            // used again.
            m_logo = 0;
            continue;
        }
        PumpEvents();
        // Stands between events and frame, so a quit posted by an event ends the loop without
        // another frame. One posted during a frame is found on the next turn, and PumpEvents does
        // not wait once it is posted.
        if (m_window->IsQuitPosted()) {
            break;
        }
        FrameTick();
        if (m_options.afterFrame) {
            m_options.afterFrame();
        }
    }
}

// An event is offered to the edit boxes, then to the input manager, then to the window, and the
// first that takes it ends the round. The window's own events, quit among them, arrive only if the
// first two leave them alone.
void CSysRoot::Dispatch(const SDL_Event& event) {
    if (EditHandleSdlEvent(event)) {
        return;  // typed text and compositions belong to the edit boxes alone
    }
    if (g_pInputMgr != nullptr && g_pInputMgr->HandleSdlEvent(event)) {
        return;
    }
    if (m_window != nullptr) {
        m_window->HandleEvent(event);
    }
}

void CSysRoot::PumpEvents() {
    // Until the next frame is due, sleep in SDL's event wait: events are taken the moment they
    // come (and stamped by SDL), and an idle client leaves the processor alone.
    for (;;) {
        // Worked out anew after each event. With 7 ms to go and an event after 3 ms, the event is
        // handled at once and the next round waits for the 4 ms that are left.
        const uint32_t wait = m_pacer.TimeToNextFrame(ClockNowMs());
        // A held clock (tests, capture) would never reach the due time.
        if (wait == 0 || ClockIsManual() || m_window->IsQuitPosted()) {
            break;
        }
        SDL_Event event;
        // A result of 0 means the time ran out and no event was filled in, so nothing is
        // dispatched; the next round then finds the frame due and leaves the loop.
        if (SDL_WaitEventTimeout(&event, static_cast<int>(wait)) == 1) {
            Dispatch(event);
        }
    }
    // Noted before the remaining events are handled, so the time they take counts as part of this
    // frame and does not push the next one back.
    m_pacer.FrameStarted(ClockNowMs());
    SDL_Event event;
    // Empties the queue without waiting. When the loop above ends at once, as it does under a held
    // clock, this is where the frame's events are taken.
    while (SDL_PollEvent(&event) == 1) {
        Dispatch(event);
    }
    // Very little may be done inside a signal handler, so the signal is acted on here, in the
    // loop. It becomes an SDL quit event and so takes the same way through Dispatch as any other
    // quit; 0 means that none came.
    if (const int signo = CQuitSignals::Take(); signo != 0) {
        MRV_LOG_INFO("signal %d: the client ends", signo);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        Dispatch(quit);
    }
}

void CSysRoot::FrameTick() {
    // The order of a frame is messages, input, step, draw. The router relies on messages coming
    // before the step, as HoldInvitation counts them towards the update that follows.
    ++g_frameCounter;
    // A loading state takes no messages, but the server's keep-alive is still answered: they
    // wait, in their order, for the state to be ready.
    if (g_pInstanceMgr != nullptr) {
        INetHandler* const net = g_pInstanceMgr->GetNetHandler();
        if (g_pStateMgr != nullptr && g_pStateMgr->IsStateBusy()) {
            net->PumpUrgent([](uint16_t id) { return id == MSG_KEEP_ALIVE; });
        } else {
            net->Pump();
        }
    }
    if (m_active != 0) {
        if (g_pInputMgr != nullptr) {
            g_pInputMgr->Update();
        }
    } else if (!ClockIsManual()) {
        // An inactive client reads no input and rests a little in every frame, but it still steps,
        // draws and takes its messages. With a held clock the rest is left out, as it would only
        // slow down tests and capture.
        std::this_thread::sleep_for(std::chrono::milliseconds(INACTIVE_PAUSE_MS));
    }
    if (g_pGameMgr != nullptr) {
        g_pGameMgr->Step();
        if (m_options.drawFrame && m_renderSys != nullptr && m_renderSys->GetDevice() != nullptr) {
            // The option answers whether the frame should be drawn and the device wants to know
            // whether to discard it, hence the negation. It has to be set before Draw, which is
            // called in both cases.
            m_renderSys->GetDevice()->SetScreenDiscarded(!m_options.drawFrame());
        }
        g_pGameMgr->Draw();
    }
    EditUpdateTextInput();
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->Update();
    }
}

void CSysRoot::SetActive(bool active) {
    m_active = active ? 1 : 0;
    // Asked for on losing the focus as well as on getting it back. FrameTick updates the input
    // only while m_active is set.
    if (g_pInputMgr != nullptr) {
        g_pInputMgr->RequestReacquire();
    }
}

void CSysRoot::OnCloseRequest() {
    if (g_pStateMgr != nullptr && (g_pStateMgr->IsStateBusy() || g_pStateMgr->IsStateChanging())) {
        // Only the wish is noted, so repeated clicks on the close button while a state loads add
        // nothing.
        g_pStateMgr->m_quitRequested = 1;  // the game manager closes once the state is done
        return;
    }
    if (g_pStateMgr == nullptr) {
        // Without a state manager there is nobody to ask the player, so the window is closed
        // directly.
        if (g_pWindowWnd != nullptr) {
            g_pWindowWnd->PostDestroy();
        }
        return;
    }
    // The login, server and match lobby screens and the hall's first pages ask plainly;
    // elsewhere the activity hub shows what is waiting before the player goes.
    const int32_t state = g_pStateMgr->GetCurrentId();
    const int32_t page  = g_pStateMgr->m_hallPage;
    if (state == STATE_LOGIN || state == STATE_LOBBY_SEL || state == STATE_MATCH_LOBBY ||
        page == 1 || page == 2) {
        g_pStateMgr->OpenQuitPrompt();
        return;
    }
    OpenActivityHub();
}

void CSysRoot::OnQuitRequest() {
    // Unlike a close request, this one asks the player nothing, and it waits only for a busy
    // state, not for a state change that has been requested.
    if (g_pStateMgr != nullptr && g_pStateMgr->IsStateBusy()) {
        g_pStateMgr->m_quitRequested = 1;
        return;
    }
    if (g_pWindowWnd != nullptr) {
        g_pWindowWnd->PostDestroy();
    }
}

// --- shutdown ---------------------------------------------------------------------------------

void CSysRoot::Shutdown() {
    // Set before the first step, so that Run does not start the shutdown again when one of the
    // steps below throws.
    m_shutDown = true;
    // A failed start may have stopped at any point, so each pointer below is tested before use.
    if (m_partnerMgr != nullptr) {
        m_partnerMgr->Release();
    }
    if (m_picPreloader != nullptr) {
        // Stopped ahead of the pack, the pictures and the textures, so that it is not still
        // loading while they are released.
        m_picPreloader->Stop();
    }
    // The shop skeletons are released here once they exist.
    ReleaseDomTables();
    ResetCurrentPack();
    if (m_broadcastBanner != nullptr) {
        m_broadcastBanner->ReleaseFrames();
    }
    // Being non-zero proves that Startup2 ran to its end and the common pictures were loaded; the
    // picture manager alone exists long before that.
    if (m_picMgr != nullptr && m_started != 0) {
        m_picMgr->UnloadCommonPics();
    }
    // No row of the lifetime tables creates or deletes the game manager. It is reached through its
    // global pointer and only released here, before the UI, the meshes and the textures go.
    if (g_pGameMgr != nullptr) {
        g_pGameMgr->Release();
    }
    if (m_uiMgr != nullptr) {
        m_uiMgr->Shutdown();
    }
    if (m_effectMgr != nullptr) {
        m_effectMgr->Release();  // its meshes live in the cache released next
    }
    // Cached meshes give back their buffers and textures before those managers go.
    if (m_resourceMgr != nullptr) {
        m_resourceMgr->ReleaseAll();
    }
    if (m_fontMgr != nullptr) {
        m_fontMgr->Shutdown();
    }
    if (m_inputMgr != nullptr) {
        m_inputMgr->Shutdown();
    }
    if (m_cameraMgr != nullptr) {
        m_cameraMgr->DeleteSpareCamera();
    }
    // Must go before the render system shuts down, because the textures live on its device. By
    // this point the cached meshes have given theirs back.
    m_textureMgr.reset();
    if (m_renderSys != nullptr) {
        m_renderSys->Shutdown();
    }
    if (m_window != nullptr) {
        m_window->Close();  // the desktop's display mode comes back with it
    }
    if (m_proifoTable != nullptr) {
        m_proifoTable->Clear();
    }
    // The partner and monster-hunt managers and the angel badges are released here as they
    // land.
}

void CSysRoot::RebuildItemCatalogue() {
    if (m_itemInfoMgr == nullptr) {
        return;  // not made yet, or already released
    }
    // The old object must be gone before the new one is made. The constructor stores the global
    // pointer and the destructor clears it, so a plain assignment would build the new one first
    // and then let the old one clear the pointer. Pointers into the old catalogue are invalid from
    // here on.
    m_itemInfoMgr.reset();
    m_itemInfoMgr = std::make_unique<CItemInfoMgr>();
}
