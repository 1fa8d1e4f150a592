#include "state/IState.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <system_error>

#include "dialog/IUIHost.h"
#include "dialog/PopupRequests.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/UIPicPreloader.h"
#include "system/VertexFormat.h"

namespace {

constexpr uint32_t LOADING_FRAME_PAUSE_MS = 50;
constexpr uint32_t LOADING_HELD_WAIT_MS   = 10000;
constexpr float    SCREEN_WIDTH           = 800.0f;
constexpr float    SCREEN_HEIGHT          = 600.0f;

// Written by a loading thread before it ends and read by the main thread after it has ended;
// the lock also covers the play states' own loaders.
std::mutex  s_loadErrorLock;
std::string s_loadError;

void ClearStateLoadError() {
    const std::lock_guard lock(s_loadErrorLock);
    s_loadError.clear();
}

}  // namespace

void SetStateLoadError(const std::string& text) {
    const std::lock_guard lock(s_loadErrorLock);
    s_loadError = GbkTruncate(text, STATE_LOAD_ERROR_MAX);
}

std::string GetStateLoadError() {
    const std::lock_guard lock(s_loadErrorLock);
    return s_loadError;
}

void LoadingFramePause(const std::atomic<bool>& done) {
    if (ClockIsManual()) {
        // A held clock moves by frames, not by the machine's time: a frame waits for the loader
        // here, so that a load lasts the same frames, and the same time, in every run.
        const uint32_t start = ClockRealMs();
        while (!done.load(std::memory_order_acquire) &&
               ClockElapsed(start, ClockRealMs()) < LOADING_HELD_WAIT_MS) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(LOADING_FRAME_PAUSE_MS));
}

int32_t PollSideLoader(std::thread& loader, const std::atomic<bool>& done, const char* where) {
    if (!loader.joinable()) {
        return 0;
    }
    if (!done.load()) {
        LoadingFramePause(done);
        return 1;
    }
    loader.join();
    const std::string error = GetStateLoadError();
    if (!error.empty()) {
        SetStateLoadError("");
        ThrowError(__FILE__, __LINE__, where, "%s", error.c_str());
    }
    return 0;
}

IState::~IState() {
    // The deleter has waited already; this only keeps a state made outside it from ending the
    // process with a running thread.
    JoinLoader();
    if (UI() != nullptr) {
        UI()->ClearNameMaps();
    }
    if (g_pTextureMgr != nullptr) {
        for (const uint32_t handle : m_loadingPics) {
            g_pTextureMgr->Release(handle);
        }
    }
}

void StateDeleter::operator()(IState* state) const {
    if (state != nullptr) {
        state->JoinLoader();
        delete state;
    }
}

void IState::JoinLoader() {
    if (m_loadingThread.joinable()) {
        m_loadingThread.join();
    }
}

void IState::LoaderThread(IState* state) {
    ClearStateLoadError();
    // Whatever the interface build throws comes back to the main thread as the state's error.
    try {
        state->Load2DInterface();
    } catch (const std::exception& e) {
        const std::string text = e.what();
        SetStateLoadError(text.empty() ? "Load2DInterface failed" : text);
    } catch (...) {
        SetStateLoadError("Load2DInterface failed with an unknown exception");
    }
    state->m_loaderDone.store(true, std::memory_order_release);
}

void IState::Update() {
    switch (m_step) {
        case StateStep::Loading:
            UpdateLoading();
            break;
        case StateStep::Loaded:
            if (g_pUIPicPreloader != nullptr) {
                g_pUIPicPreloader->OnStateLoaded();
            }
            m_step = StateStep::Running;
            break;
        case StateStep::Running:
            MainStep();
            break;
        case StateStep::Leaving:
            Exit();
            m_step = StateStep::Left;
            break;
        case StateStep::Left:
            break;
    }
}

void IState::UpdateLoading() {
    if (CUIPicPreloader* const preloader = g_pUIPicPreloader) {
        const int32_t group = preloader->m_currentGroup;
        if (preloader->GetGroupStatus(group) == PRELOAD_REQUESTED) {
            // Our pictures are on their way in the background; load only once that is over.
            if (preloader->m_workFinished != 0) {
                preloader->SetGroupStatus(group, PRELOAD_GAVEUP);
            }
            return;
        }
    }

    WaitLoading();
    if (!m_loadingThread.joinable()) {
        LoadPics();
        m_loaderDone.store(false, std::memory_order_relaxed);
        try {
            m_loadingThread = std::thread(&IState::LoaderThread, this);
        } catch (const std::system_error& e) {
            ThrowError(__FILE__, __LINE__, "IState::Update", "cannot start the loading thread: %s",
                       e.what());
        }
        return;
    }
    if (!m_loaderDone.load(std::memory_order_acquire)) {
        LoadingFramePause(m_loaderDone);
        return;
    }
    m_loadingThread.join();
    const std::string error = GetStateLoadError();
    if (!error.empty()) {
        ThrowError(__FILE__, __LINE__, "IState::Update", "%s", error.c_str());
    }
    Initialize();
    if (UI() != nullptr) {
        UI()->OnDialogDestroyed();
    }
    m_step = StateStep::Loaded;
}

LoadingQuad LayLoadingPicture(uint32_t imageWidth, uint32_t imageHeight, uint32_t textureWidth,
                              uint32_t textureHeight, int32_t horizontal, int32_t vertical) {
    const float w = static_cast<float>(imageWidth);
    const float h = static_cast<float>(imageHeight);
    // Where the picture starts along one side of the screen: at its start, at its end, or
    // centred.
    const auto start = [](int32_t align, int32_t atStart, int32_t atEnd, float side, float extent) {
        return align == atStart ? 0.0f : align == atEnd ? side - extent : (side - extent) / 2.0f;
    };
    LoadingQuad quad{};
    quad.left   = start(horizontal, LOADING_ALIGN_LEFT, LOADING_ALIGN_RIGHT, SCREEN_WIDTH, w);
    quad.top    = start(vertical, LOADING_ALIGN_TOP, LOADING_ALIGN_BOTTOM, SCREEN_HEIGHT, h);
    quad.right  = quad.left + w;
    quad.bottom = quad.top + h;
    quad.u      = textureWidth != 0 ? w / static_cast<float>(textureWidth) : 0.0f;
    quad.v      = textureHeight != 0 ? h / static_cast<float>(textureHeight) : 0.0f;
    return quad;
}

bool IState::AddLoadingPicture(const std::string& name) {
    if (g_pTextureMgr == nullptr) {
        return false;
    }
    SetCurrentPack("Datas\\Loading.bin");
    const uint32_t handle = g_pTextureMgr->Load(name);
    ResetCurrentPack();
    if (handle != 0) {
        m_loadingPics.push_back(handle);
    }
    return handle != 0;
}

void IState::ShowSmallLoadingPicture(uint32_t draw) {
    const size_t index = m_loadingPics.size();
    if (AddLoadingPicture("LoadingS_" + std::to_string(draw % 4 + 1) + ".png")) {
        DrawLoadingPicture(index, LOADING_ALIGN_RIGHT, LOADING_ALIGN_BOTTOM);
    }
}

std::optional<std::pair<TextureId, LoadingQuad>> IState::LoadingPictureAt(
    size_t index, int32_t horizontal, int32_t vertical) const {
    if (index >= m_loadingPics.size() || g_pTextureMgr == nullptr) {
        return std::nullopt;
    }
    const uint32_t handle = m_loadingPics[index];
    return std::pair{g_pTextureMgr->GetD3DTexture(handle),
                     LayLoadingPicture(g_pTextureMgr->GetImageWidth(handle),
                                       g_pTextureMgr->GetImageHeight(handle),
                                       g_pTextureMgr->GetSurfaceWidth(handle),
                                       g_pTextureMgr->GetSurfaceHeight(handle), horizontal,
                                       vertical)};
}

void IState::DrawLoadingPicture(size_t index, int32_t horizontal, int32_t vertical) {
    CRenderDevice* const device = g_pRenderSys != nullptr ? g_pRenderSys->GetDevice() : nullptr;
    const auto           picture = LoadingPictureAt(index, horizontal, vertical);
    if (device != nullptr && picture) {
        PresentLoadingQuad(*device, picture->first, picture->second);
    }
}

void IState::CoverFrameWithLoadingPicture(size_t index, int32_t horizontal, int32_t vertical) {
    CRenderDevice* const device = g_pRenderSys != nullptr ? g_pRenderSys->GetDevice() : nullptr;
    const auto           picture = LoadingPictureAt(index, horizontal, vertical);
    if (device == nullptr || !picture) {
        return;
    }
    device->Clear(DevClear::Target | DevClear::ZBuffer, 0xFF000000u, 1.0f, 0);
    DrawLoadingQuad(*device, picture->first, picture->second);
}

void PresentLoadingQuad(CRenderDevice& device, TextureId texture, const LoadingQuad& quad) {
    if (device.BeginScene() != DevResult::Ok) {
        return;  // a lost device shows nothing until it is back
    }
    DrawLoadingQuad(device, texture, quad);
    device.EndScene();
    device.Present();
}

void DrawLoadingQuad(CRenderDevice& device, TextureId texture, const LoadingQuad& quad) {
    // Pre-transformed corners, half a pixel back so texels meet pixels.
    const float             l        = quad.left - 0.5f;
    const float             t        = quad.top - 0.5f;
    const float             r        = quad.right - 0.5f;
    const float             b        = quad.bottom - 0.5f;
    const VtxScreenColorTex strip[4] = {
        {l, t, 0, 1, 0xFFFFFFFFu, 0, 0},
        {r, t, 0, 1, 0xFFFFFFFFu, quad.u, 0},
        {l, b, 0, 1, 0xFFFFFFFFu, 0, quad.v},
        {r, b, 0, 1, 0xFFFFFFFFu, quad.u, quad.v},
    };
    device.SetTexture(0, texture);
    device.SetFvf(VertexFormatTable.rows[VtxFmtScreenColorTex].fvf);
    device.DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, strip, sizeof(VtxScreenColorTex));
}

CDialogBase* IState::AskingPopup(IPopupRequests*& asked) {
    CDialogBase* const popup = s_states != nullptr ? s_states->GetPopup(0) : nullptr;
    asked                    = dynamic_cast<IPopupRequests*>(popup);
    if (asked == nullptr || popup->IsClosed()) {
        asked = nullptr;
        return nullptr;
    }
    return popup;
}
