#include "MrvGameMgr.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "2DControl/CtlMovie.h"
#include "2DControl/WebRadio.h"
#include "BackgroundMgr.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "avatar/AvatarModel.h"
#include "avatar/ItemEffectTables.h"
#include "avatar/MotionLib.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/house/CohabitHouseSet.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/room/DomTable.h"
#include "net/InstanceMgr.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"
#include "script/ScriptRegistry.h"
#include "system/ArcFile.h"
#include "system/CameraMgr.h"
#include "system/CursorMgr.h"
#include "system/GaussianBlur.h"
#include "system/InputMgrDInput.h"
#include "system/KeyBindings.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/WindowWnd.h"
#include "world/EffectMgr.h"

IGameMgr* g_pGameMgr = nullptr;

namespace {

constexpr const char* SCREENSHOT_FOLDER    = "screensave";
constexpr const char* SCREENSHOT_EXTENSION = ".bmp";

// The lost-connection box is shown in the states after the login up to the star agency, but
// not on the web pages, which work without a connection.
bool LostLinkMatters(int32_t stateId) {
    return stateId > STATE_LOGIN && stateId <= STATE_VEVIV_STAR && stateId != STATE_WEB;
}

}  // namespace

CMrvGameMgr::CMrvGameMgr() : m_localTime(LocalTimeNow) {}

CMrvGameMgr::~CMrvGameMgr() = default;

void CMrvGameMgr::Initialize() {
    CArcFile::StartArc("Datas");
    CaptureStartDirectory();
    MRV_LOG_INFO("%s", Gbk("资源管理初始化").c_str());
    if (g_pResourceMgr != nullptr) {
        g_pResourceMgr->PreloadSkeletons();
    }
    m_scriptRegistry = std::make_unique<CScriptRegistry>();
#if defined(MRV_DEVELOPER)
    // A judge script's own key presses join the frame's bound keys.
    CScriptHost::Get().SetKeyInjector([](const InputEvent& event) {
        if (g_pKeyBindings != nullptr) {
            g_pKeyBindings->AppendTranslated(event);
        }
    });
#endif

    m_backgroundMgr = std::make_unique<CBackgroundMgr>();
    m_backgroundMgr->Start();
    m_stateMgr = std::make_unique<CStateMgr>();
    m_stateMgr->m_rebuildCatalogue = [] {
        if (g_pSysRoot != nullptr) {
            g_pSysRoot->RebuildItemCatalogue();
        }
    };
    m_stateMgr->RegisterRouter();
    m_sceneMgr = std::make_unique<CSceneMgr>();
    m_sceneMgr->ReserveBuckets();
    m_sceneMgr->m_effectPass = [](int32_t pass) {
        if (g_pEffectMgr != nullptr) {
            g_pEffectMgr->Render(pass, nullptr);
        }
    };
    m_motionLib = std::make_unique<CMotionLib>();
    m_motionLib->LoadAll();
    LoadDomTables();
    m_actPrizeMgr = std::make_unique<CActPrizeMgr>();
    m_actPrizeMgr->LoadDefaultFile();
    // The radio lowers the background music through the settings record, as the options do.
    m_webRadio = std::make_unique<CWebRadio>(
        [] { return g_pGameConfig != nullptr ? int32_t{g_pGameConfig->GetBgVolume()} : 0; },
        [](int32_t volume) {
            if (g_pGameConfig != nullptr) {
                g_pGameConfig->SetBgVolume(static_cast<uint8_t>(volume));
            }
        });
    m_webRadio->Init();
    // The movie controls play their videos only when the command line asks for movies.
    Ctl2D::CCtlMovie::SetMoviesEnabled(g_pGameConfig != nullptr && g_pGameConfig->GetMovieFlag() != 0);
    // Missing tables are in the log; their lookups read as empty.
    LoadDressTable();
    LoadPetDressTable();
    LoadStarDressTable();
    LoadBabyDressTable();
    LoadAngelDressTable();
    LoadPetHeadEarTable();
    LoadItemEffectTables();
    LoadCohabitHouseSet();
    InstallStageDancers();
    m_blur = std::make_unique<CGaussianBlur>(128, 3, 0);

    m_lostLink    = 0;
    m_captureMode = 0;
    m_initialized = 1;
}

void CMrvGameMgr::Release() {
    if (m_backgroundMgr != nullptr) {
        m_backgroundMgr->Release();
        m_backgroundMgr.reset();
    }
    if (m_stateMgr != nullptr) {
        m_stateMgr->UnregisterRouter();
        m_stateMgr.reset();
    }
    m_actPrizeMgr.reset();
    if (m_webRadio != nullptr) {
        m_webRadio->Stop();
        m_webRadio.reset();
    }
    if (m_motionLib != nullptr) {
        m_motionLib->Release();
        m_motionLib.reset();
    }
    m_blur.reset();
    m_sceneMgr.reset();
    m_scriptRegistry.reset();
    CArcFile::EndArc();
    m_initialized = 0;
}

void CMrvGameMgr::Step() {
    if (g_pInstanceMgr != nullptr) {
        g_pInstanceMgr->GetNormalTimer()->Tick();
        ILocalTime* const clock = g_pInstanceMgr->GetLocalTime();
        if (m_captureMode != 0) {
            // Recorded video runs on game time: every frame is exactly one step.
            clock->SetTime(clock->GetTime() + CAPTURE_FRAME_MS);
            clock->SetStep(CAPTURE_FRAME_MS);
        } else {
            clock->RunRealTime();
        }
    }
    // Run-out countdowns send their follow-up requests before the state runs.
    if (g_pCountdownMgr != nullptr) {
        g_pCountdownMgr->Tick();
    }
    if (g_pCursorMgr != nullptr) {
        g_pCursorMgr->Update();
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->Update();
    }
    if (g_pBackgroundMgr != nullptr) {
        g_pBackgroundMgr->Update();
    }
    CStateMgr* const states = g_pStateMgr;  // the one this manager owns
    if (states != nullptr) {
        states->Update();
    }
    if (g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->PumpHeldMessages();
    }
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->Update();
    }
    if (m_sceneMgr != nullptr) {
        m_sceneMgr->Update();
    }
    if (g_pCallPopupMgr != nullptr) {
        g_pCallPopupMgr->Update();
    }
    if (g_pNoticeBoard != nullptr) {
        g_pNoticeBoard->HandleLinkClicks();
    }
    if (g_pEffectMgr != nullptr) {
        g_pEffectMgr->Update();
    }

    if (states != nullptr && states->m_quitRequested != 0 && !states->IsStateBusy() &&
        g_pWindowWnd != nullptr) {
        g_pWindowWnd->PostDestroy();
    }
    CheckLostLink();
}

// Until the player answers the box, every screen shows it: a screen that fades out to leave
// (the room's start, the results' close) would hide it under black, and one that closes or
// replaces the message box (a state's start, the results' end) would take it away unanswered.
void CMrvGameMgr::CheckLostLink() {
    CStateMgr* const states = g_pStateMgr;
    if (states == nullptr || !LostLinkMatters(states->GetCurrentId()) || states->IsStateBusy()) {
        return;
    }
    const INetHandler* const net =
        g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetNetHandler() : nullptr;
    if (net != nullptr && net->IsConnected()) {
        return;
    }
    if (g_pMrvUIMgr != nullptr && g_pMrvUIMgr->IsFading()) {
        g_pMrvUIMgr->StopFade();
    }
    if (m_lostLink != 0 && LostLinkBoxUp()) {
        return;
    }
    if (m_lostLink == 0) {
        if (states->GetState() != nullptr) {
            states->GetState()->OnServerLost();
        }
        states->ForgetSession();  // nothing it left waiting asks over the box or after it
    }
    m_lostLink = 1;
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->DismissMessageBox();
        g_pMrvUIMgr->HideTooltips();
        g_pMrvUIMgr->HidePopMenu();
        g_pMrvUIMgr->OpenMessageBox(1, 0, 0, 0);
        g_pMrvUIMgr->SetMessageText("%s", Gbk("与服务器连接中断!").c_str());
        if (CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox()) {
            box->m_onAnswer.Add(NewDelegateFn<int32_t>([this](int32_t) { OnLostLinkOk(); }));
            m_lostLinkBox = box->GetLife();
        }
    }
}

bool CMrvGameMgr::LostLinkBoxUp() const {
    const std::shared_ptr<CDialogBase*> box = m_lostLinkBox.lock();
    return box != nullptr && *box != nullptr && g_pMrvUIMgr != nullptr &&
           g_pMrvUIMgr->GetMessageBox() == *box;
}

void CMrvGameMgr::OnLostLinkOk() {
    m_lostLink = 0;
    m_lostLinkBox.reset();
    if (g_pBackgroundMgr != nullptr) {
        g_pBackgroundMgr->RequestState(STATE_LOGIN);
    }
    if (g_pStateMgr != nullptr) {
        g_pStateMgr->RequestState(STATE_LOGIN);
    }
}

void CMrvGameMgr::Draw() {
    CRenderSysD3D* const render = g_pRenderSys;
    if (render == nullptr || render->GetDevice() == nullptr) {
        return;
    }
    if (g_pInputMgr != nullptr && g_pInputMgr->IsKeyPressed(KC_F11)) {
        const bool ctrl = g_pInputMgr->IsKeyDown(KC_LCONTROL) || g_pInputMgr->IsKeyDown(KC_RCONTROL);
        m_frameStats.OnKeys(!ctrl, ctrl, render->GetDevice());
    }
    CRenderDevice* const device = render->GetDevice();
    render->SwapBuffers();
    if (!render->BeginScene()) {
        return;  // the device is lost: nothing is drawn and no picture is saved this frame
    }
    render->BeginStandInTarget();
    if (m_captureMode != 0) {
        render->SetRecordRenderTarget();
    }
    if (g_pMrvUIMgr != nullptr) {
        const CFramePassScope pass(device, FramePass::Layers);
        g_pMrvUIMgr->RenderBackLayer();
    }
    if (g_pCameraMgr != nullptr) {
        render->SetViewTransform(g_pCameraMgr->GetView());
        render->SetProjectionTransform(&g_pCameraMgr->GetProjection());
    }
    if (m_sceneMgr != nullptr) {
        const CFramePassScope pass(device, FramePass::Scene);
        m_sceneMgr->Render();
    }
    render->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    render->SetAlphaTest(CompareFunc::Always, 0);
    if (g_pEffectMgr != nullptr) {
        const CFramePassScope pass(device, FramePass::Effects);
        g_pEffectMgr->Render(0, nullptr);
    }
    if (g_pMrvUIMgr != nullptr) {
        const CFramePassScope pass(device, FramePass::Layers);
        g_pMrvUIMgr->RenderLayer1();
    }
    render->PresentStandIn();

    CStateMgr* const states = g_pStateMgr;
    if (states != nullptr) {
        const CFramePassScope pass(device, FramePass::Scene);
        states->Render3DHook();
    }
    render->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    if (g_pMrvUIMgr != nullptr) {
        const CFramePassScope pass(device, FramePass::Layers);
        g_pMrvUIMgr->RenderMainLayers();
    }
    if (states != nullptr) {
        const CFramePassScope pass(device, FramePass::Layers);
        states->RenderHook();
    }
    if (m_blur != nullptr) {
        m_blur->Draw();
    }
    render->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    if (g_pEffectMgr != nullptr) {
        // Effects of group 2 stand in front of a fixed camera, whatever the scene's camera.
        render->SetWorldTransform(MatrixIdentity());
        render->SetViewTransform(MatrixLookAtLH({-3, 46, -181}, {-2, 38, 21}, {0, 1, 0}));
        const Matrix projection = MatrixPerspectiveFovLH(MRV_PI / 4, 4.0f / 3.0f, 5.0f, 75000.0f);
        render->SetProjectionTransform(&projection);
        render->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        render->SetAlphaTest(CompareFunc::Always, 0);
        const CFramePassScope pass(device, FramePass::Effects);
        g_pEffectMgr->Render(2, nullptr);
    }
    render->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    if (g_pMrvUIMgr != nullptr) {
        const CFramePassScope pass(device, FramePass::Layers);
        g_pMrvUIMgr->RenderFade();
        g_pMrvUIMgr->RenderTopLayer();
    }
    if (m_captureMode != 0) {
        render->EndRecordFrame();
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->RenderLayer10();
        }
    }
    m_frameStats.Draw(device);
    // Between frames the device holds the scene camera's view again, not the interface's flat
    // one: a click on the 3D view (a house's pots and furniture) is picked against the device's
    // transforms.
    if (g_pCameraMgr != nullptr) {
        render->SetViewTransform(g_pCameraMgr->GetView());
        render->SetProjectionTransform(&g_pCameraMgr->GetProjection());
    }
    render->EndScene();
    CheckPrintScreen();
}

void CMrvGameMgr::CheckPrintScreen() {
    if (g_pInputMgr == nullptr || !g_pInputMgr->IsKeyPressed(KC_SYSRQ) ||
        g_pSysRoot == nullptr || !g_pSysRoot->IsActive()) {
        return;
    }
    const std::filesystem::path folder = UserDirPath(UserDir::Data) / SCREENSHOT_FOLDER;
    // The log goes with a clean exit, so the player hears of a lost picture on stderr too.
    std::error_code ec;
    if (std::filesystem::exists(folder, ec)) {
        if (!std::filesystem::is_directory(folder, ec)) {
            std::fprintf(stderr, "marivo: no screenshot: %s is not a folder\n", folder.c_str());
            return;
        }
    } else if (!std::filesystem::create_directory(folder, ec)) {
        MRV_LOG_ERROR("cannot create %s: %s", folder.string().c_str(), ec.message().c_str());
        std::fprintf(stderr, "marivo: no screenshot: cannot create %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return;
    }
    if (!Screenshot(SCREENSHOT_FOLDER, SCREENSHOT_EXTENSION)) {
        std::fprintf(stderr, "marivo: the screenshot could not be saved in %s\n", folder.c_str());
    }
}

bool CMrvGameMgr::Screenshot(const std::string& folder, const std::string& extension) {
    if (g_pRenderSys == nullptr || g_pRenderSys->GetDevice() == nullptr) {
        return false;
    }
    const std::tm local = m_localTime();
    char          stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // A second picture within the second gets a number rather than the first one's place.
    m_shotsThisSecond = stamp == m_lastShotStamp ? m_shotsThisSecond + 1 : 0;
    m_lastShotStamp   = stamp;
    std::filesystem::path path;
    std::error_code       ec;
    for (;; ++m_shotsThisSecond) {
        const std::string name = m_shotsThisSecond == 0
                                     ? std::string(stamp)
                                     : std::string(stamp) + "_" + std::to_string(m_shotsThisSecond);
        path                   = UserDirPath(UserDir::Data) / folder / (name + extension);
        if (m_shotsThisSecond + 1 >= SHOTS_A_SECOND || !std::filesystem::exists(path, ec)) {
            break;
        }
    }
    return g_pRenderSys->WriteScreenToFile(path.string());
}
