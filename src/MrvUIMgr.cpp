// The UI manager's layers. Input walks them top-down: the modal layer first (alone while a
// modal prompt is up), then the notice layers, then layers 14 down to 1 (not the tooltips), and
// stops at the first layer that takes the event, except the state's screen, after which the
// play layers still hear it. Drawing runs in the frame's fixed passes, each under an
// orthographic projection of the 800 x 600 UI space with the sprite batch drawing at once, so
// controls draw in tree order.

#include "MrvUIMgr.h"

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/FormatText.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/UISpriteBatch.h"
#include "2DControl/UITime.h"
#include "IGameMgr.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/FangChenMiDlg.h"
#include "dialog/notice/LoudSpeakerDlg.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/notice/NoticeStrip.h"
#include "dialog/rank/RankRewardDlg.h"
#include "dialog/security/SecurityPasswordDlg.h"
#include "gamedata/GameConfig.h"
#include "net/InstanceMgr.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/IState.h"
#include "system/FilePath.h"
#include "system/InputMgrDInput.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"

using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWindow;

namespace {

constexpr const char* SCREEN_LAYOUTS[10] = {
    nullptr,
    "Login\\MrvLogin.xml",
    "LobbySel\\MrvLobbySel.xml",
    "Lobby\\MrvLobby.xml",
    "MatchLobby\\MrvLobby.xml",
    "MatchLobbyStage\\MrvLobby.xml",
    "Room\\MrvRoom.xml",
    "Room\\MrvRoom.xml",
    nullptr,
    nullptr,
};

constexpr uint32_t MESSAGE_TEXT_BYTES = 512;
constexpr int32_t  SHARED_EDIT_LIMIT  = 50;

ILocalTime* InstanceLocalTime() {
    return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime() : nullptr;
}

int32_t ScreenWidth() {
    return g_pGameConfig != nullptr ? g_pGameConfig->m_screenWidth : 800;
}
int32_t ScreenHeight() {
    return g_pGameConfig != nullptr ? g_pGameConfig->m_screenHeight : 600;
}

}  // namespace

CMrvUIMgr::CMrvUIMgr() {
    g_pMrvUIMgr = this;
    g_pUIMgr    = this;
    CDialogBase::SetUIHost(this);
    SetUIClockSource(&InstanceLocalTime);
    m_reader.SetScreenSize(ScreenWidth(), ScreenHeight());
}

CMrvUIMgr::~CMrvUIMgr() {
    m_loudSpeakerDlg.reset();
    m_securityDlg.reset();
    m_rankRewardDlg.reset();
    m_layerNotice.reset();
    m_messageBox.reset();
    m_retiredBoxes.clear();
    m_retiredLayout.reset();
    m_takenLayouts.clear();
    m_sharedEdit.reset();
    if (m_layers[UI_LAYER_TOOLTIP] != nullptr) {
        m_layers[UI_LAYER_TOOLTIP]->DetachChildren();
    }
    for (auto& layer : m_layers) {
        layer.reset();
    }
    m_dialogs.clear();
    if (g_pUIMgr == this) {
        g_pUIMgr = nullptr;
        SetUIClockSource(nullptr);
    }
    if (g_pMrvUIMgr == this) {
        g_pMrvUIMgr = nullptr;
    }
    if (CDialogBase::UI() == this) {
        CDialogBase::SetUIHost(nullptr);
    }
}

// --- life cycle ----------------------------------------------------------------------------------

void CMrvUIMgr::ResetAllLayers() {
    for (int32_t layer = 0; layer < UI_LAYER_COUNT; ++layer) {
        ResetLayer(layer);
    }
}

void CMrvUIMgr::Initialize() {
    m_reader.SetScreenSize(ScreenWidth(), ScreenHeight());
    if (g_pRenderSys != nullptr) {
        m_batch = std::make_unique<CUISpriteBatch>(g_pRenderSys);
        SetSpriteBatch(m_batch.get());
    }

    m_sharedEdit = std::make_unique<Ctl2D::CCtlEdit>();
    const DevRect editRect{0, 0, 50, 50};
    // The hidden box that has the typing while no other box does; Tab and clicks pass it by.
    m_sharedEdit->CreateBox(nullptr, editRect, nullptr, EDIT_NO_FOCUS_CYCLE, 0xff000000u, 0);
    m_sharedEdit->Enable(false);
    m_sharedEdit->Show(false);
    m_sharedEdit->SetSingleLine(false);
    m_sharedEdit->SetTextLimit(SHARED_EDIT_LIMIT);

    if (m_layers[UI_LAYER_TOOLTIP] != nullptr) {
        m_layers[UI_LAYER_TOOLTIP]->DetachChildren();
    }
    for (auto& layer : m_layers) {
        layer = std::make_unique<CCtlStatic>();
    }
    m_dialogBg = m_modalBg = m_messageBg = nullptr;
    for (CCtlStatic*& sub : m_subLayers) {
        sub = new CCtlStatic;  // layer 1 owns it
        m_layers[UI_LAYER_PLAY_PIECES]->AddChild(sub);
    }
    const DevRect screen{0, 0, ScreenWidth(), ScreenHeight()};
    for (const int32_t layer : {UI_LAYER_DIALOG, UI_LAYER_POPMENU, UI_LAYER_TOOLTIP}) {
        m_layers[layer]->Create(nullptr, &screen, nullptr);
    }
    if (g_pInputMgr != nullptr) {
        g_pInputMgr->SetUISink(this);
    }
}

void CMrvUIMgr::Shutdown() {
    if (g_pInputMgr != nullptr) {
        g_pInputMgr->SetUISink(nullptr);
    }
    m_loudSpeakerDlg.reset();
    m_securityDlg.reset();
    m_rankRewardDlg.reset();
    m_layerNotice.reset();
    m_messageBox.reset();
    m_retiredBoxes.clear();
    m_retiredLayout.reset();
    m_takenLayouts.clear();
    m_sharedEdit.reset();
    if (m_layers[UI_LAYER_TOOLTIP] != nullptr) {
        m_layers[UI_LAYER_TOOLTIP]->DetachChildren();  // the tips belong to their controls
    }
    for (auto& layer : m_layers) {
        layer.reset();
    }
    m_subLayers.fill(nullptr);
    m_dialogBg = m_modalBg = m_messageBg = nullptr;
    if (GetSpriteBatch() == m_batch.get()) {
        SetSpriteBatch(nullptr);
    }
    m_batch.reset();
}

bool CMrvUIMgr::IsStateLoading() const {
    return IState::States() != nullptr && IState::States()->IsStateLoading();
}

// --- input ---------------------------------------------------------------------------------------

bool CMrvUIMgr::HandleInput(const InputEvent& event) {
    const auto dispatch = [&](int32_t layer) {
        return m_layers[layer] != nullptr && m_layers[layer]->DispatchInput(event);
    };
    bool taken = dispatch(UI_LAYER_MODAL);
    if (m_modal) {
        return taken;
    }
    taken = dispatch(UI_LAYER_PICTURE_CHECK) || taken;
    taken = dispatch(UI_LAYER_NOTICES) || taken;
    const IStateMgrHost* const states = IState::States();
    if ((states != nullptr && states->GetPopup(2) != nullptr) || IsStateLoading()) {
        return taken;
    }
    m_escapeHeard      = false;
    bool reachedScreen = false;
    // Layers 13 and 12 had the event already: once is enough, or a click toggles twice.
    for (int32_t layer = UI_LAYER_SECURITY; layer >= UI_LAYER_PLAY_PIECES; --layer) {
        if (layer == UI_LAYER_TOOLTIP || layer == UI_LAYER_NOTICES ||
            layer == UI_LAYER_PICTURE_CHECK) {
            continue;
        }
        reachedScreen = reachedScreen || layer == UI_LAYER_SCREEN;
        if (dispatch(layer)) {
            taken = true;
            if (layer != UI_LAYER_SCREEN) {
                break;
            }
        }
    }
    // A dialog that disables the screen under it silences the screen's Escape listener: the
    // dialog on top still hears Escape, the state behind the disabled screen does not.
    if (reachedScreen && !m_escapeHeard && event.kind == INPUT_KEY_UP && event.word1 == KC_ESCAPE &&
        TopOpenLayer() == UI_LAYER_DIALOG) {
        if (CDialogBase* const dialog = GetTopDialog()) {
            dialog->Cancel();
        }
    }
    FreeRetiredBoxes();
    return taken;
}

int32_t CMrvUIMgr::TopOpenLayer() const {
    for (int32_t layer = UI_LAYER_MODAL; layer >= UI_LAYER_SCREEN; --layer) {
        const CCtlStatic* const root = m_layers[layer].get();
        if (root != nullptr && root->HasChildren() && root->IsShown() && !root->IsDisabled()) {
            return layer;
        }
    }
    return 0;
}

void CMrvUIMgr::OnEscapeKey(uint32_t key, uint32_t /*modifiers*/, CCtlEventSink* /*sender*/) {
    if (key != KC_ESCAPE) {
        return;
    }
    m_escapeHeard = true;
    switch (TopOpenLayer()) {
    case UI_LAYER_DIALOG:
        // Cancel, not Close: some dialogs make Cancel do nothing.
        if (CDialogBase* const dialog = GetTopDialog()) {
            dialog->Cancel();
        }
        break;
    case UI_LAYER_SECURITY:
    case UI_LAYER_MESSAGE:
        break;
    default:
        if (IState::States() != nullptr && IState::States()->GetState() != nullptr) {
            IState::States()->GetState()->OnEscape();
        }
        break;
    }
}

// --- update and drawing --------------------------------------------------------------------------

void CMrvUIMgr::Update() {
    FreeRetiredBoxes();
    const bool loading = IsStateLoading();
    for (int32_t layer = 0; layer < UI_LAYER_COUNT; ++layer) {
        if (m_layers[layer] != nullptr && (!loading || layer == UI_LAYER_BACK)) {
            m_layers[layer]->Update();
        }
    }
    if (!loading && m_messageBox != nullptr) {
        m_messageBox->Run();
        if (m_messageBox != nullptr && m_messageBox->IsClosed()) {
            CloseMessageBox();
        }
    }
    if (!loading && m_layerNotice != nullptr) {
        m_layerNotice->Run();
        if (m_layerNotice != nullptr && m_layerNotice->IsClosed()) {
            m_layerNotice.reset();
        }
    }
    if (!loading && m_rankRewardDlg != nullptr) {
        m_rankRewardDlg->Run();
        if (m_rankRewardDlg != nullptr && m_rankRewardDlg->IsClosed()) {
            m_rankRewardDlg.reset();
        }
    }
    if (!loading && m_loudSpeakerDlg != nullptr) {
        m_loudSpeakerDlg->Run();
        if (m_loudSpeakerDlg != nullptr && m_loudSpeakerDlg->IsClosed()) {
            ReleaseLoudSpeakerDlg();
        }
    }
    if (!loading && m_securityDlg != nullptr) {
        m_securityDlg->Run();
        if (m_securityDlg != nullptr && m_securityDlg->IsClosed()) {
            CloseSecurityLayer();
            m_securityDlg.reset();
        }
    }
}

CSecurityPasswordDlg* CMrvUIMgr::OpenSecurityPasswordDlg() {
    m_securityDlg.reset();  // its destructor empties layer 14
    m_securityDlg = std::make_unique<CSecurityPasswordDlg>();
    return m_securityDlg.get();
}

void CMrvUIMgr::SetupOrtho(float z) {
    CRenderSysD3D* const render = g_pRenderSys;
    if (render == nullptr) {
        return;
    }
    render->SetViewTransform(MatrixIdentity());
    const float zNear = -2048.0f * z;
    m_projection = MatrixOrthoOffCenterLH(0, static_cast<float>(ScreenWidth()),
                                          static_cast<float>(ScreenHeight()), 0, zNear,
                                          zNear + 2048.0f);
    render->SetProjectionTransform(&m_projection);
    render->SetLighting(false);
    render->SetDepth(false, false);
    render->SetAlphaTest(CompareFunc::Always, 0);
    render->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    render->SetTextureAddress(0, TextureAddress::Clamp);
    if (m_batch != nullptr) {
        m_batch->SetDeferred(false);
        m_batch->Begin();
    }
}

void CMrvUIMgr::EndPass() {
    if (m_batch != nullptr) {
        m_batch->Flush();
    }
    if (g_pRenderSys != nullptr) {
        g_pRenderSys->SetTextureAddress(0, TextureAddress::Wrap);
    }
}

void CMrvUIMgr::RenderLayer(int32_t layer, float z) {
    if (m_layers[layer] == nullptr || g_pRenderSys == nullptr) {
        return;
    }
    SetupOrtho(z);
    m_layers[layer]->Render(nullptr);
    EndPass();
}

void CMrvUIMgr::RenderBackLayer() {
    RenderLayer(UI_LAYER_BACK, 0);
}

void CMrvUIMgr::RenderLayer1() {
    if (!IsStateLoading()) {
        RenderLayer(UI_LAYER_PLAY_PIECES, 1.0f);
    }
}

void CMrvUIMgr::RenderLayer2() {
    if (!IsStateLoading()) {
        RenderLayer(UI_LAYER_PLAY, 1.0f);
    }
}

void CMrvUIMgr::RenderMainLayers() {
    if (g_pRenderSys == nullptr) {
        return;
    }
    SetupOrtho(0);
    if (!IsStateLoading()) {
        for (int32_t layer = UI_LAYER_SCREEN; layer <= UI_LAYER_SECURITY; ++layer) {
            if (layer != UI_LAYER_VIDEO && m_layers[layer] != nullptr) {
                m_layers[layer]->Render(nullptr);
            }
        }
    }
    if (m_batch != nullptr) {
        m_batch->Flush();
    }
    DrawNoticeOverlays();
    EndPass();
}

void CMrvUIMgr::DrawNoticeOverlays() {
    if (g_pNoticeStrip != nullptr) {
        g_pNoticeStrip->Draw();
    }
    if (g_pNoticeBoard != nullptr) {
        g_pNoticeBoard->Draw();
        g_pNoticeBoard->HandleLinkClicks();
    }
    if (g_pBroadcastBanner != nullptr) {
        g_pBroadcastBanner->Draw();
    }
}

void CMrvUIMgr::RenderTopLayer() {
    if (m_layers[UI_LAYER_MODAL] != nullptr) {
        m_layers[UI_LAYER_MODAL]->Render(nullptr);
    }
}

void CMrvUIMgr::RenderLayer10() {
    if (!IsStateLoading()) {
        RenderLayer(UI_LAYER_VIDEO, 0);
    }
}

// --- fade ----------------------------------------------------------------------------------------

void CMrvUIMgr::StartFade(bool toBlack, uint32_t ms) {
    m_fadeActive   = 1;
    m_fadeToBlack  = toBlack ? 1 : 0;
    m_fadeDone     = 0;
    m_fadeDuration = ms;
    m_fadeAlpha    = toBlack ? 0 : 255;
    m_fadeStart    = UINowMs();
}

void CMrvUIMgr::FadeOut(uint32_t ms) {
    StartFade(true, ms);
}

void CMrvUIMgr::FadeIn(uint32_t ms) {
    StartFade(false, ms);
}

void CMrvUIMgr::ReverseFade() {
    if (m_fadeActive == 0) {
        return;
    }
    m_fadeToBlack = 0;
    m_fadeDone    = 0;
    m_fadeAlpha   = 255;
    m_fadeStart   = UINowMs();
}

void CMrvUIMgr::StopFade() {
    m_fadeActive = 0;
    m_fadeDone   = 1;
}

void CMrvUIMgr::RenderFade() {
    SetupOrtho(0);
    const auto drawBlack = [this](uint32_t colour) {
        if (m_batch == nullptr) {
            return;
        }
        const Matrix identity  = MatrixIdentity();
        const Vec2   points[3] = {{0, 0}, {800, 600}, {}};
        m_batch->AddPrimitive(points, 0, colour, &identity, UIPRIM_RECT);
    };
    if (m_fadeActive == 0) {
        EndPass();
        return;
    }
    drawBlack(static_cast<uint32_t>(m_fadeAlpha) << 24);
    const uint32_t elapsed = UINowMs() - m_fadeStart;
    if (elapsed >= m_fadeDuration) {
        if (m_fadeToBlack != 0) {
            m_fadeDone = 1;
            drawBlack(0xFF000000u);  // black until StopFade or a new fade
        } else {
            m_fadeActive = 0;
        }
        EndPass();
        return;
    }
    const uint32_t part = m_fadeToBlack != 0 ? elapsed : m_fadeDuration - elapsed;
    m_fadeAlpha = static_cast<uint8_t>(static_cast<uint64_t>(part) * 255 / m_fadeDuration);
    EndPass();
}

// --- tooltips ------------------------------------------------------------------------------------

void CMrvUIMgr::ShowTooltip(float x, float y, CCtlWindow* tip) {
    CCtlStatic* const layer = m_layers[UI_LAYER_TOOLTIP].get();
    if (tip == nullptr || layer == nullptr) {
        return;
    }
    tip->m_x = x;
    tip->m_y = y;
    layer->AddChild(tip);
    layer->SetDepth(UI_LAYER_TOOLTIP * 1000);
}

void CMrvUIMgr::HideTooltips() {
    if (m_layers[UI_LAYER_TOOLTIP] != nullptr) {
        m_layers[UI_LAYER_TOOLTIP]->DetachChildren();
    }
}

// --- layouts -------------------------------------------------------------------------------------

void CMrvUIMgr::ClearLayer(int32_t layer) {
    if (layer < 0 || layer >= UI_LAYER_COUNT || m_layers[layer] == nullptr) {
        return;
    }
    if (layer == UI_LAYER_TOOLTIP) {
        m_layers[layer]->DetachChildren();
        return;
    }
    m_layers[layer]->DeleteChildren();
    // The backgrounds were children of their layers.
    if (layer == UI_LAYER_DIALOG) {
        m_dialogBg = nullptr;
    } else if (layer == UI_LAYER_MESSAGE) {
        m_messageBg = nullptr;
    } else if (layer == UI_LAYER_MODAL) {
        m_modalBg = nullptr;
    } else if (layer == UI_LAYER_PLAY_PIECES) {
        m_subLayers.fill(nullptr);
    }
}

void CMrvUIMgr::CreateScreenFromXml(int32_t layer, const char* path) {
    m_currentLayer = layer;
    ClearLayer(layer);
    CCtlStatic* const root = m_layers[layer].get();
    if (path == nullptr || root == nullptr) {
        return;
    }
    SetPicFolder(ExtractFolderPath(path));
    bool loaded = false;
    try {
        loaded = m_reader.LoadScreen(root, path);
    } catch (...) {
        ClearLayer(layer);
        throw;
    }
    if (!loaded) {
        ClearLayer(layer);  // no half-built screen stays
        ThrowError(__FILE__, __LINE__, "CMrvUIMgr::CreateScreenFromXml", "%s%s",
                   Gbk("解析xml文件错误！\n").c_str(), m_reader.GetError().c_str());
    }
    if (layer >= UI_LAYER_PLAY_PIECES && layer <= UI_LAYER_SCREEN) {
        auto* const   listener = new CCtlStatic;  // the root owns it
        const DevRect rect{0, 0, 1, 1};
        listener->Create(nullptr, &rect, root);  // no picture: nothing to see
        listener->m_onKeyUp.Add(NewDelegate(this, &CMrvUIMgr::OnEscapeKey));
    }
}

void CMrvUIMgr::LoadIntoLayer(int32_t layer, const char* path) {
    if (layer != UI_LAYER_BACK && layer != UI_LAYER_SCREEN && layer != UI_LAYER_VIDEO) {
        HideTooltips();
    }
    CreateScreenFromXml(layer, path);
    if (m_layers[layer] != nullptr) {
        m_layers[layer]->SetDepth(layer * 1000);
    }
}

void CMrvUIMgr::CreateWindowFromXml(CCtlWindow* parent, const char* path) {
    SetPicFolder(ExtractFolderPath(path != nullptr ? path : ""));
    if (!m_reader.LoadWindow(parent, path)) {
        ThrowError(__FILE__, __LINE__, "CMrvUIMgr::CreateWindowFromXml", "%s%s",
                   Gbk("解析xml文件错误！\n").c_str(), m_reader.GetError().c_str());
    }
}

void CMrvUIMgr::MakeLayerBackground(int32_t layer) {
    CCtlStatic* const root = m_layers[layer].get();
    if (root == nullptr) {
        return;
    }
    auto* background = new CCtlStatic;  // the layer owns it
    {
        const CPicFolderScope folder("LoginDlg\\");
        const DevRect                rect{0, 0, 800, 600};
        background->Create("bg.an", &rect, nullptr, -1);
    }
    background->m_stretch = 1;
    // Added after the layout, it heads the list: drawn first and offered input last.
    root->AddChild(background);
    root->SetDepth(layer * 1000);
    if (layer == UI_LAYER_DIALOG) {
        m_dialogBg = background;
    } else if (layer == UI_LAYER_MODAL) {
        m_modalBg = background;
    } else {
        background->SetName("Notice_BG");
        m_messageBg = background;
    }
}

void CMrvUIMgr::LoadScreenById(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(SCREEN_LAYOUTS))) {
        MRV_LOG_WARNING("no screen %d", index);
        return;
    }
    LoadScreen(SCREEN_LAYOUTS[index]);
}

void CMrvUIMgr::LoadScreen(const char* path) {
    LoadIntoLayer(UI_LAYER_SCREEN, path);
}

void CMrvUIMgr::LoadBackLayer(const char* path) {
    LoadIntoLayer(UI_LAYER_BACK, path);
}

void CMrvUIMgr::TakeDialogLayoutFromOwner(const CDialogBase* keeper) {
    const std::shared_ptr<CDialogBase*> life = m_dialogLayoutOwner.lock();
    m_dialogLayoutOwner.reset();
    CCtlStatic* const layer = m_layers[UI_LAYER_DIALOG].get();
    if (life == nullptr || *life == nullptr || *life == keeper || layer == nullptr ||
        !layer->HasChildren()) {
        return;
    }
    CDialogBase* const owner = *life;
    TakenLayout        taken{owner, {}};
    while (CCtlWindow* const window = layer->GetFirstChild()) {
        window->RemoveFromParent();
        window->Show(false);  // neither drawn nor stepping its effects
        // Its names go now: the layout loaded next is the one they find.
        std::vector<CCtlWindow*> open = {window};
        while (!open.empty()) {
            CCtlWindow* const at = open.back();
            open.pop_back();
            ForgetControl(at->GetName(), at);
            for (CCtlWindow* child = at->GetFirstChild(); child != nullptr;
                 child             = child->GetNextSibling()) {
                open.push_back(child);
            }
        }
        taken.windows.emplace_back(window);
    }
    m_dialogBg = nullptr;
    m_takenLayouts.push_back(std::move(taken));
    owner->OnLayoutTaken();
}

void CMrvUIMgr::LoadOwnDialogLayout(CDialogBase& owner, const char* path, bool disableScreen) {
    TakeDialogLayoutFromOwner(&owner);
    LoadDialogLayout(path, disableScreen);
    m_dialogLayoutOwner = owner.GetLife();
}

void CMrvUIMgr::CloseDialogLayoutOf(const CDialogBase& owner) {
    const CDialogBase* const holder = GetDialogLayoutOwner();
    if (holder == nullptr || holder == &owner) {
        m_dialogLayoutOwner.reset();
        CloseDialogLayout();
    }
}

const CDialogBase* CMrvUIMgr::GetDialogLayoutOwner() const {
    const std::shared_ptr<CDialogBase*> life = m_dialogLayoutOwner.lock();
    return life != nullptr ? *life : nullptr;
}

void CMrvUIMgr::FreeTakenDialogLayout(const CDialogBase& owner) {
    std::erase_if(m_takenLayouts,
                  [&owner](const TakenLayout& taken) { return taken.owner == &owner; });
}

void CMrvUIMgr::LoadDialogLayout(const char* path, bool disableScreen) {
    HideTooltips();
    TakeDialogLayoutFromOwner(nullptr);
    LoadIntoLayer(UI_LAYER_DIALOG, path);
    if (disableScreen) {
        EnableScreen(false);
    }
    if (path != nullptr) {
        MakeLayerBackground(UI_LAYER_DIALOG);
    }
}

void CMrvUIMgr::CloseDialogLayout() {
    TakeDialogLayoutFromOwner(nullptr);
    ClearLayer(UI_LAYER_DIALOG);
    const CCtlStatic* const box = m_layers[UI_LAYER_MESSAGE].get();
    if (box == nullptr || !box->HasChildren()) {
        EnableScreen(true);
    }
}

void CMrvUIMgr::LoadModalLayout(const char* path) {
    HideTooltips();
    LoadIntoLayer(UI_LAYER_MODAL, path);
    m_modal = true;
    if (path != nullptr) {
        MakeLayerBackground(UI_LAYER_MODAL);
    }
}

void CMrvUIMgr::CloseModalLayout() {
    ClearLayer(UI_LAYER_MODAL);
    m_modal = false;
}

void CMrvUIMgr::CreatePopMenu(const char* path) {
    CCtlStatic* const layer = m_layers[UI_LAYER_POPMENU].get();
    if (layer == nullptr) {
        return;
    }
    layer->DeleteChildren();
    ++m_popMenuSerial;
    layer->Show(true);
    layer->Enable(true);
    if (path == nullptr) {
        return;
    }
    SetPicFolder(ExtractFolderPath(path));
    bool loaded = false;
    try {
        loaded = m_reader.LoadScreen(layer, path);
    } catch (...) {
        layer->DeleteChildren();
        throw;
    }
    if (!loaded) {
        layer->DeleteChildren();
        ThrowError(__FILE__, __LINE__, "CMrvUIMgr::CreatePopMenu", "%s%s",
                   Gbk("解析xml文件错误！\n").c_str(), m_reader.GetError().c_str());
    }
    layer->SetDepth(UI_LAYER_POPMENU * 1000);
}

void CMrvUIMgr::HidePopMenu() {
    if (m_layers[UI_LAYER_POPMENU] != nullptr) {
        m_layers[UI_LAYER_POPMENU]->Show(false);
    }
}

// --- message box ---------------------------------------------------------------------------------

void CMrvUIMgr::OpenMessageBox(int32_t kind, int32_t a, int32_t b, int32_t c) {
    RemoveMessageBox();
    m_messageBox = std::make_unique<CNoticeDlg>(kind, a, b, c);
}

void CMrvUIMgr::OpenMessageBoxEx(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) {
    RemoveMessageBox();
    m_messageBox = std::make_unique<CNoticeDlg>(kind, a, b, c, d);
}

void CMrvUIMgr::RemoveMessageBox() {
    if (m_messageBox == nullptr) {
        return;
    }
    if (!m_messageBox->IsInClick()) {
        m_messageBox.reset();
        return;
    }
    // Its button is still running the click: the box and its controls stay until it returns.
    if (m_retiredLayout == nullptr) {
        m_retiredLayout = std::make_unique<CCtlStatic>();
    }
    if (CCtlStatic* const layer = m_layers[UI_LAYER_MESSAGE].get()) {
        while (CCtlWindow* const child = layer->GetFirstChild()) {
            m_retiredLayout->AddChild(child);
        }
    }
    m_messageBg = nullptr;
    m_retiredBoxes.push_back(std::move(m_messageBox));
}

void CMrvUIMgr::FreeRetiredBoxes() {
    for (const auto& box : m_retiredBoxes) {
        if (box->IsInClick()) {
            return;
        }
    }
    m_retiredBoxes.clear();
    m_retiredLayout.reset();
}

void CMrvUIMgr::SetMessageString(const std::string& text) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetText(GbkTruncate(text, MESSAGE_TEXT_BYTES - 1));
    }
}


void CMrvUIMgr::ShowMessageItem(int32_t code, const std::string& text) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetGamingItem(code, text);
    }
}

void CMrvUIMgr::ShowMessageAward(int32_t code, const std::string& text, int16_t male,
                                 int16_t money) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetAwardItem(code, text, male, money);
    }
}

void CMrvUIMgr::ShowMessageItemForGender(int32_t code, const std::string& text) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetAngelItem(code, text);
    }
}

void CMrvUIMgr::ShowMessageItemCode(uint32_t code) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetTreasureItem(code);
    }
}

void CMrvUIMgr::ShowMessageGift(int32_t code, const std::string& name, uint8_t longTerm,
                                uint8_t category) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetAlchemyAward(code, name, longTerm, category);
    }
}

void CMrvUIMgr::ShowMessageMailItem(int32_t code, const std::string& text, int16_t male) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetFubiAward(code, text, male);
    }
}

void CMrvUIMgr::ShowMessageAvatarItem(int32_t code) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetDegreeItem(code);
    }
}

void CMrvUIMgr::SetMessagePicture(uint8_t badge) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetDegreeType(badge);
    }
}

void CMrvUIMgr::ShowMessageDiscount(uint16_t count) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetDiscountByCount(count);
    }
}

void CMrvUIMgr::ShowMessageDiscountText(float discount) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetDiscount(discount);
    }
}

CLoudSpeakerDlg* CMrvUIMgr::OpenLoudSpeakerDlg() {
    m_loudSpeakerDlg.reset();  // its destructor empties layer 4
    m_loudSpeakerDlg = std::make_unique<CLoudSpeakerDlg>();
    return m_loudSpeakerDlg.get();
}

void CMrvUIMgr::ReleaseLoudSpeakerDlg() {
    // The destructor lets the chat manager go of it.
    m_loudSpeakerDlg.reset();
}

void CMrvUIMgr::OpenRankRewardDlg() {
    m_rankRewardDlg.reset();  // its destructor empties layer 5
    m_rankRewardDlg = std::make_unique<CRankRewardDlg>();
}

void CMrvUIMgr::ShowLayerNotice(const std::string& text) {
    m_layerNotice.reset();  // its destructor empties layer 11
    m_layerNotice = std::make_unique<CFangChenMiDlg>(text);
}

void CMrvUIMgr::LoadMessageBoxLayout(const char* path, bool disableBelow) {
    HideTooltips();
    const CCtlStatic* const screen = m_layers[UI_LAYER_SCREEN].get();
    const bool screenEnabled = screen == nullptr || !screen->IsDisabled();
    LoadIntoLayer(UI_LAYER_MESSAGE, path);
    if (disableBelow) {
        m_screenEnabledUnderBox = screenEnabled;
        EnableDialogLayer(false);
        EnableScreen(false);
    }
    if (path != nullptr && m_dialogBg == nullptr && m_messageBg == nullptr) {
        MakeLayerBackground(UI_LAYER_MESSAGE);
    }
}

void CMrvUIMgr::CloseMessageBox() {
    RemoveMessageBox();
    ClearLayer(UI_LAYER_MESSAGE);
    EnableDialogLayer(true);
    const CCtlStatic* const dialogs = m_layers[UI_LAYER_DIALOG].get();
    // The screen comes back as the box found it: a dialog that left it enabled keeps Escape.
    if (dialogs == nullptr || !dialogs->HasChildren() || m_screenEnabledUnderBox) {
        EnableScreen(true);
    }
    m_screenEnabledUnderBox = true;
    m_messageBox.reset();
}

void CMrvUIMgr::ShowMessageBackground(bool show) {
    if (m_messageBg != nullptr) {
        m_messageBg->Show(show);
    }
}

void CMrvUIMgr::ShowDialogBackground(bool show) {
    if (m_dialogBg != nullptr) {
        m_dialogBg->Show(show);
    }
}

// --- dialog stack --------------------------------------------------------------------------------

void CMrvUIMgr::PushDialog(CDialogBase* dialog) {
    if (dialog != nullptr) {
        m_dialogs.push_back(dialog);
    }
}

void CMrvUIMgr::PopDialog(CDialogBase* dialog) {
    const auto it = std::find(m_dialogs.rbegin(), m_dialogs.rend(), dialog);
    if (it != m_dialogs.rend()) {
        m_dialogs.erase(std::next(it).base());
    }
}

// --- names ---------------------------------------------------------------------------------------

void CMrvUIMgr::RegisterControl(const std::string& name, CCtlEventSink* control) {
    if (m_spareControlNodes.empty()) {
        m_controls[name] = control;
        return;
    }
    auto& node    = m_spareControlNodes.back();
    node.key()    = name;
    node.mapped() = control;
    auto result   = m_controls.insert(std::move(node));
    if (!result.inserted) {
        result.position->second    = control;  // the node stays spare
        m_spareControlNodes.back() = std::move(result.node);
        return;
    }
    m_spareControlNodes.pop_back();
}

void CMrvUIMgr::RegisterEffect(const std::string& name, Ctl2D::ICtlEffect* effect) {
    m_effects[name] = effect;
}

void CMrvUIMgr::ForgetControl(const std::string& name, const CCtlEventSink* control) {
    const auto it = m_controls.find(name);
    if (it != m_controls.end() && it->second == control) {
        if (m_spareControlNodes.size() < MAX_SPARE_CONTROL_NODES) {
            m_spareControlNodes.push_back(m_controls.extract(it));
        } else {
            m_controls.erase(it);
        }
    }
}

void CMrvUIMgr::ForgetEffect(const std::string& name, const Ctl2D::ICtlEffect* effect) {
    const auto it = m_effects.find(name);
    if (it != m_effects.end() && it->second == effect) {
        m_effects.erase(it);
    }
}

void CMrvUIMgr::ClearNameMaps() {
    m_controls.clear();
    m_effects.clear();
}

CCtlEventSink* CMrvUIMgr::FindControl(const std::string& name) const {
    const auto it = m_controls.find(name);
    return it != m_controls.end() ? it->second : nullptr;
}



Ctl2D::ICtlEffect* CMrvUIMgr::FindEffect(const std::string& name) const {
    const auto it = m_effects.find(name);
    return it != m_effects.end() ? it->second : nullptr;
}

std::vector<std::string> CMrvUIMgr::EffectsUnderway() const {
    // A hidden window does not step its effects, so one restarted there never ends.
    const auto shown = [](const Ctl2D::CCtlSprite* target) {
        for (const auto* w = dynamic_cast<const CCtlWindow*>(target); w != nullptr;
             w              = w->GetParent()) {
            if (!w->IsShownFlag()) {
                return false;
            }
        }
        return true;
    };
    std::vector<std::string> names;
    for (const auto& [name, sink] : m_effects) {
        const auto* const effect = dynamic_cast<const Ctl2D::CCtlEffect*>(sink);
        if (effect != nullptr && effect->IsUnderway() && shown(effect->GetTarget())) {
            names.push_back(name);
        }
    }
    return names;
}


// --- layers --------------------------------------------------------------------------------------

CCtlStatic* CMrvUIMgr::GetLayerRoot(int32_t index) const {
    return index >= 0 && index < UI_LAYER_COUNT ? m_layers[index].get() : nullptr;
}

CCtlStatic* CMrvUIMgr::GetSubLayer(int32_t index) const {
    return index >= 0 && index < UI_LAYER_COUNT ? m_subLayers[index] : nullptr;
}

void CMrvUIMgr::ClearSubLayers() {
    for (CCtlStatic* const root : m_subLayers) {
        if (root != nullptr) {
            root->DeleteChildren();
        }
    }
}

bool CMrvUIMgr::SetSubLayerOrder(const int32_t order[UI_LAYER_COUNT]) {
    CCtlStatic* const layer = m_layers[UI_LAYER_PLAY_PIECES].get();
    std::array<bool, UI_LAYER_COUNT> seen{};
    for (int32_t i = 0; i < UI_LAYER_COUNT; ++i) {
        if (order[i] < 0 || order[i] >= UI_LAYER_COUNT || seen[order[i]] ||
            m_subLayers[order[i]] == nullptr) {
            MRV_LOG_WARNING("the sub-layer order is not a permutation of 0..15 (entry %d is %d)",
                            i, order[i]);
            return false;
        }
        seen[order[i]] = true;
    }
    if (layer == nullptr) {
        return false;
    }
    layer->DetachChildren();
    for (int32_t i = UI_LAYER_COUNT - 1; i >= 0; --i) {
        layer->AddChild(m_subLayers[order[i]]);  // the head is drawn first
    }
    return true;
}

void CMrvUIMgr::AddToLayer(int32_t index, CCtlWindow* control) {
    if (index >= 0 && index < UI_LAYER_COUNT && control != nullptr && m_layers[index] != nullptr) {
        m_layers[index]->AddChild(control);
    }
}

int32_t CMrvUIMgr::GetActiveLayerIndex() const {
    const CCtlStatic* const dialogs = m_layers[UI_LAYER_DIALOG].get();
    return dialogs != nullptr && dialogs->HasChildren() ? UI_LAYER_DIALOG : UI_LAYER_SCREEN;
}

bool CMrvUIMgr::IsDialogOpen() const {
    const auto holds = [this](int32_t layer) {
        return m_layers[layer] != nullptr && m_layers[layer]->HasChildren();
    };
    return holds(UI_LAYER_DIALOG) || holds(UI_LAYER_MESSAGE);
}

void CMrvUIMgr::EnableScreen(bool enable) {
    if (m_layers[UI_LAYER_SCREEN] != nullptr) {
        m_layers[UI_LAYER_SCREEN]->Enable(enable);
    }
}

void CMrvUIMgr::EnableScreenAfterBox() {
    const CCtlStatic* const box = m_layers[UI_LAYER_MESSAGE].get();
    if (box == nullptr || !box->HasChildren()) {
        EnableScreen(true);
        return;
    }
    m_screenEnabledUnderBox = true;
}

void CMrvUIMgr::EnableDialogLayer(bool enable) {
    if (m_layers[UI_LAYER_DIALOG] != nullptr) {
        m_layers[UI_LAYER_DIALOG]->Enable(enable);
    }
}

void CMrvUIMgr::ShowScreen(bool show) {
    if (m_layers[UI_LAYER_SCREEN] != nullptr) {
        m_layers[UI_LAYER_SCREEN]->Show(show);
    }
}

std::tm CMrvUIMgr::GetLocalTimeNow() const {
    return g_pGameMgr != nullptr ? g_pGameMgr->GetLocalTimeNow() : LocalTimeNow();
}
