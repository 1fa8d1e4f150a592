/*
 * Builds the call popup from its layout in layer 12, shows only the controls of the caller's side
 * and places the window by the current state. The constructor just stores the call; Create loads
 * the layout, looks up the controls and, for a veviv call, starts the 3D effect. SlideStep then
 * moves window and effect together, and StartFade restarts the layout's alpha effect. The window
 * and fade pointers stay null until Create finds them, so they are checked before use.
 */
#include "dialog/notice/VevivCallDlg.h"

#include <string_view>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticePainter.h"
#include "gamedata/GameConfig.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr int32_t CALL_PICTURES = 6;
// Both steps are whole numbers because the effect's position is an integer: a fraction would be
// cut off there and the effect would drift away from the window.
constexpr float   SLIDE_LEFT    = 7;
constexpr float   SLIDE_RIGHT   = 5;

}  // namespace

CVevivCallDlg::CVevivCallDlg(uint8_t side, uint8_t kind, std::string title, std::string text,
                             uint32_t font, int32_t veviv)
    : m_font(font),
      m_side(side),
      m_kind(kind),
      m_title(std::move(title)),
      m_text(std::move(text)),
      m_veviv(veviv) {
    // The popup lives in the state manager's slot, not on Escape's dialog stack.
    if (g_pUIMgr != nullptr) {
        // Paired with the PushDialog in the destructor; the two have to stay together.
        g_pUIMgr->PopDialog(this);
    }
}

CVevivCallDlg::~CVevivCallDlg() {
    m_emitter.Reset();  // the effect goes with the popup
    if (UI() != nullptr) {
        UI()->ClearLayer12();
        UI()->PushDialog(this);  // for the base destructor to pop
    }
}

// The first match wins. State 10 with a nonzero note pad position falls through to Layout, and so
// does state 16 on any page but 4. Without a state manager the page counts as 0.
CVevivCallDlg::Placement CVevivCallDlg::PlacementNow() {
    const int32_t state = NoticeStateId();
    const int32_t page  = States() != nullptr ? States()->m_hallPage : 0;
    if (state == 10 && g_pGameConfig != nullptr && g_pGameConfig->GetNotePadPos() == 0) {
        return Placement::NoteFieldLeft;
    }
    if ((state == 16 && page == 4) || state == 14) {
        return Placement::HallOrLobby;
    }
    if (state >= 23 && state <= 25) {
        return Placement::FamilyStates;
    }
    return Placement::Layout;
}

void CVevivCallDlg::Create() {
    if (UI() == nullptr) {
        return;
    }
    try {
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->LoadPics(PICTURES);  // once; later loads find it loaded
        }
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadLayer12(LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the call popup has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    // Reached only with the layout loaded; the failure path above returns marked as closed, before
    // any control is looked up.
    m_closed = 0;
    IUIHost& ui = *UI();
    m_root        = ui.FindControlAs<Ctl2D::CCtlWindow>("VevivCallDlg");
    m_fade        = dynamic_cast<Ctl2D::CEftAlphaBlend*>(ui.FindEffect("AlphaTran"));
    // Both buttons get the handler and are hidden, then the caller's one is shown again below.
    for (const char* name : {"CloseRed", "CloseBlue"}) {
        if (Ctl2D::CCtlEventSink* const close = ui.FindControl(name)) {
            close->m_onCommand.Add(NewDelegate(this, &CVevivCallDlg::OnClose));
            close->Show(false);
        }
    }
    // Side 1 is blue; any other value is treated as red.
    const bool blue = m_side == 1;
    if (auto* const title = ui.FindControlAs<Ctl2D::CCtlLabel>("MessageTitle")) {
        title->SetText(m_title);
        title->SetLayoutMode(5);
        title->SetTextColour(blue ? BLUE_TITLE : RED_TITLE);
    }
    if (Ctl2D::CCtlEventSink* const close = ui.FindControl(blue ? "CloseBlue" : "CloseRed")) {
        close->Show(true);
    }
    // The two lists share one place: only the caller's side shows.
    for (const char* name : {"MessageListRed", "MessageListBlue"}) {
        if (Ctl2D::CCtlEventSink* const list = ui.FindControl(name)) {
            list->Show(false);
        }
    }
    if (auto* const list =
            ui.FindControlAs<Ctl2D::CCtlTextList>(blue ? "MessageListBlue" : "MessageListRed")) {
        list->Show(true);
        list->Enable(false);
        list->AddLine(m_text, m_font);
    }
    // Hides the six pictures of both prefixes, so that only the one chosen next can be seen
    // whatever the layout shows at first.
    for (int32_t n = 1; n <= CALL_PICTURES; ++n) {
        for (const char* prefix : {"CallBack", "VevivCallBack"}) {
            if (Ctl2D::CCtlEventSink* const picture = ui.FindControlIndexed(prefix, n)) {
                picture->Show(false);
            }
        }
    }
    // The number is 3 * side + kind + 1: red with kind 0 gives 1, blue with kind 2 gives 6, the
    // last picture.
    if (Ctl2D::CCtlEventSink* const picture = ui.FindControlIndexed(
            m_veviv != 0 ? "VevivCallBack" : "CallBack", GetPictureNumber())) {
        picture->Show(true);
    }

    // Kept for the popup's whole life, so a change of state during the slide doesn't turn its
    // direction.
    m_placement = PlacementNow();
    switch (m_placement) {
        case Placement::NoteFieldLeft:
            if (m_root != nullptr) {
                // Starts 10 pixels inside the right edge of the 800-pixel screen, from where
                // SlideStep draws it left.
                m_root->m_x = 790;
            }
            m_effectX = 340;
            m_effectY = 80;
            break;
        case Placement::HallOrLobby:
            if (m_root != nullptr) {
                m_root->m_x = 790;
                m_root->m_y = 415;
            }
            m_effectX = 340;
            m_effectY = -30;
            break;
        case Placement::FamilyStates:
            // Only the height changes; the window keeps the layout's x and slides right from
            // there.
            if (m_root != nullptr) {
                m_root->m_y = 39;
            }
            m_effectX = -270;
            m_effectY = 140;
            break;
        case Placement::Layout:
            m_effectX = -270;
            m_effectY = 60;
            break;
    }
    if (m_veviv != 0) {
        // The projection is 800 by 600 units centred on the origin with y upwards, so effect
        // positions count from the middle of the screen: x 340, y 80 lies at pixel 740, 220.
        const Matrix projection = MatrixOrthoLH(800, 600, 100, 10000);
        const Matrix view       = MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0});
        m_emitter.Create(EFFECT_NUMBER, EFFECT_KIND, 2, 1, &view, &projection, nullptr);
        PlaceEffect();
    }
}

// Called once after the emitter is created and again after each slide step, since changing
// m_effectX alone moves nothing.
void CVevivCallDlg::PlaceEffect() {
    m_emitter.SetTransform(static_cast<float>(m_effectX), static_cast<float>(m_effectY), 0, 0, 0,
                           0, 70, 50, 200);
}

void CVevivCallDlg::SlideStep() {
    // Without a window the effect stays put too, so the two never part.
    if (m_root == nullptr) {
        return;
    }
    // From the right edge the popup slides left; elsewhere it slides in from the left.
    if (m_placement == Placement::NoteFieldLeft || m_placement == Placement::HallOrLobby) {
        // Ten steps take the window from 790 to 720 and the effect from 340 to 270, the same 70
        // pixels.
        m_root->m_x -= SLIDE_LEFT;
        m_effectX -= static_cast<int32_t>(SLIDE_LEFT);
    } else {
        m_root->m_x += SLIDE_RIGHT;
        m_effectX += static_cast<int32_t>(SLIDE_RIGHT);
    }
    if (m_veviv != 0) {
        PlaceEffect();
    }
}

void CVevivCallDlg::StartFade() {
    // Null when the layout has no AlphaTran effect or it is of another type; the popup then simply
    // doesn't fade.
    if (m_fade != nullptr) {
        m_fade->Restart();
    }
}

void CVevivCallDlg::OnClose(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                            uint32_t /*position*/) {
    // Only marks the popup as closed; its layer is cleared later, by the destructor.
    MarkClosed();
}
