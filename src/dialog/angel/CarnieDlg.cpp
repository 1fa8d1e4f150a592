/*
 * Runs the hub's scrolling strip and fixed buttons. Most clicks end in CloseWith, which leaves a
 * code in the shared request record and closes the dialog. The strip has fewer buttons than
 * entries, so EntryOf maps a button to its entry through the stored scroll position, and both the
 * click handler and the redraw use that mapping. The rainbow entry also sends a message, and the
 * star agency button asks the current state to leave instead of storing a code.
 */
#include "dialog/angel/CarnieDlg.h"

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/angel/AngelPlace_local.h"
#include "dialog/angel/CarnivalChain.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

// The request code of each strip entry; -1 for the entries that act at once.
constexpr int32_t CARNIE_ENTRY_CODES[CCarnieDlg::STRIP_ENTRIES] = {1, 13, 8, 6, 7, -1, -1};

// The same code that strip entry 2 leaves, so both ways lead to the same place.
constexpr int32_t CARNIE_CODE_TREASURE = 8;  // the fixed treasure-house button
// Equal to the code of strip entry 4.
constexpr int32_t CARNIE_CODE_PIECES   = 7;

}  // namespace

CCarnieDlg::CCarnieDlg() {
    SetEffectFlags(true, true, true);
}

CCarnieDlg::~CCarnieDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CCarnieDlg::Create() {
    m_closed = 0;
    if (!LoadFeatureDialog(*this, "angel\\carnie.xml")) {
        return;
    }
    // Leaving without a choice writes the empty code explicitly, so that one stored earlier is not
    // taken for the hub's answer.
    angel::Bind("carnieCancel", [this] { CloseWith(CARNIVAL_CODE_NONE); });
    angel::Bind("carnieClose", [this] { CloseWith(CARNIVAL_CODE_NONE); });
    angel::Bind("carnieCheck", [this] { CloseWith(CARNIVAL_CODE_ANGELS); });
    angel::Bind("RefineCheck", [this] { CloseWith(CARNIE_CODE_TREASURE); });
    angel::Bind("PiecesCheck", [this] { CloseWith(CARNIE_CODE_PIECES); });
    angel::Bind("VevivStarCheck", [this] { OnVevivStarClick(); });
    angel::Show("wincarnieCheckold", false);
    angel::Enable("wincarnieCheckold", false);
    angel::Show("wincarnieCheck", true);
    angel::Enable("wincarnieCheck", true);
    if (auto* const scroll = angel::Find<Ctl2D::CCtlScrollBar>("emblem_scroll")) {
        // Positions 0 to 2 are enough for seven entries, as each step moves the strip by two.
        scroll->SetRange(0, LAST_POSITION);
        scroll->SetPageSize(STRIP_BUTTONS);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t value) { OnScrollChanged(value); }));
    }
    for (int32_t b = 0; b < STRIP_BUTTONS; ++b) {
        // Captures the button, not an entry: which entry it stands for is worked out at the click,
        // from the scroll position at that moment.
        angel::Bind(angel::Named("carnieCheck%d", b), [this, b] { OnEntryClick(b); });
    }
    SetCancelControl(angel::Find("carnieCancel"));
}

void CCarnieDlg::CloseWith(int32_t code) {
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->action = code;
    }
    Close();
}

// Each position shifts the strip by two: button 3 at position 1 is entry 5. At position 2 buttons
// 0 to 2 are entries 4 to 6, and button 3 would be 7, past the last entry, so it gives -1 and is
// hidden.
int32_t CCarnieDlg::EntryOf(int32_t button) const {
    if (button < 0 || button >= STRIP_BUTTONS ||
        (m_scroll == LAST_POSITION && button == STRIP_BUTTONS - 1)) {
        return -1;
    }
    return button + 2 * m_scroll;
}

void CCarnieDlg::OnEntryClick(int32_t button) {
    const int32_t entry = EntryOf(button);
    // The closed test keeps a second click during closing from replacing the code already left.
    if (entry < 0 || entry >= STRIP_ENTRIES || IsClosed()) {
        return;
    }
    if (entry == RAINBOW_ENTRY) {
        // No code of its own: a code left by an earlier dialog must not open anything.
        CloseWith(CARNIVAL_CODE_NONE);
        GameSend(CMsg(MSG_RAINBOW_REQUEST), 0);
        return;
    }
    if (CARNIE_ENTRY_CODES[entry] >= 0) {
        CloseWith(CARNIE_ENTRY_CODES[entry]);
    }
}

// Clamps first, so EntryOf only sees positions 0 to 2. An unchanged position returns before any
// animation is set again.
void CCarnieDlg::OnScrollChanged(int32_t value) {
    value = value < 0 ? 0 : (value > LAST_POSITION ? LAST_POSITION : value);
    if (value == m_scroll) {
        return;
    }
    m_scroll = value;
    for (int32_t b = 0; b < STRIP_BUTTONS; ++b) {
        const std::string name = angel::Named("carnieCheck%d", b);
        if (EntryOf(b) < 0) {
            angel::Show(name, false);
            continue;
        }
        // Shown explicitly, because the last button may have been hidden at position 2 before
        // scrolling back.
        angel::Show(name, true);
        auto* const button = angel::Find<Ctl2D::CCtlButton>(name);
        if (button == nullptr) {
            continue;
        }
        // Controls are named by button but pictures by entry: at position 1, carnieCheck2 gets the
        // files of carnieCheck4. Suffix 1 is the background, 2 serves both the pushed and the
        // disabled state, and 3 is hover.
        const int32_t n = EntryOf(b);
        if (Ctl2D::CEftAnimation* const own = button->GetBackground()) {
            own->SetAnimation(angel::Named("angel\\carnieCheck%d_1.an", n));
        }
        const std::string normal = angel::Named("angel\\carnieCheck%d_2.an", n);
        for (const int32_t state :
             {Ctl2D::CCtlButton::STATE_PUSHED, Ctl2D::CCtlButton::STATE_DISABLED}) {
            if (Ctl2D::CEftAnimation* const anim = button->GetStateAnimation(state)) {
                anim->SetAnimation(normal);
            }
        }
        if (Ctl2D::CEftAnimation* const hover =
                button->GetStateAnimation(Ctl2D::CCtlButton::STATE_HOVER)) {
            hover->SetAnimation(angel::Named("angel\\carnieCheck%d_3.an", n));
        }
    }
}

// Neither closes the hub nor leaves a request code. The door is null when there is no state host
// or it offers no door, and the click then does nothing.
void CCarnieDlg::OnVevivStarClick() {
    IStarAgencyDoor* const door = States() != nullptr ? States()->GetStarAgencyDoor() : nullptr;
    // A state that cannot go there changes nothing; a blank box without buttons would never
    // leave the screen.
    if (door == nullptr || !door->LeaveForStarAgency()) {
        return;
    }
    // Blanks the shared box while the fade runs; the state change ends the hub.
    angel::OpenBox(0, std::string());
}
