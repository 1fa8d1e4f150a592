/*
 * Closes the menu when an item fires its command or a left press lands outside. The first input
 * event subscribes OnItemClick to the direct child buttons and checkboxes.
 */
#include "2DControl/CtlPopMenu.h"

#include "2DControl/CtlButton.h"
#include "2DControl/IUIMgr.h"

namespace Ctl2D {

void CCtlPopMenu::BindItems() {
    for (CCtlWindow* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const int32_t type = child->GetType();
        if (type == CTL_BUTTON || type == CTL_CHECKBOX) {
            child->m_onCommand.Add(NewDelegate(this, &CCtlPopMenu::OnItemClick));
            if (auto* const button = dynamic_cast<CCtlButton*>(child)) {
                button->SetHoverSound(229);
                button->SetHoverSoundOn(true);
            }
        }
    }
    // Without this flag each event would add OnItemClick again, and a second call for one click
    // would close a menu told to stay open once.
    m_itemsBound = 1;
}

void CCtlPopMenu::Close() {
    Show(false);
    Enable(false);
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->HideTooltips();
    }
}

void CCtlPopMenu::OnItemClick(int32_t /*code*/, CCtlEventSink* /*sender*/, uint32_t /*data*/) {
    // One item click uses up the request; a press outside closes the menu regardless.
    if (m_keepOpenOnce != 0) {
        m_keepOpenOnce = 0;
        return;
    }
    Close();
}

bool CCtlPopMenu::OnInput(const InputEvent& event) {
    if (m_itemsBound == 0) {
        BindItems();
    }
    const bool pointKind = event.kind >= INPUT_LBUTTON_DOWN && event.kind <= INPUT_MBUTTON_DBLCLK;
    const bool hit = pointKind && HitTest(InputPointX(event.word2), InputPointY(event.word2));
    TrackHover(event, hit);
    if (event.kind == INPUT_LBUTTON_DOWN && !hit) {
        Close();  // the click still reaches whatever lies under the pointer
        return false;
    }
    return hit;
}

}  // namespace Ctl2D
