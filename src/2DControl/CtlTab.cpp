/*
 * Shows one page at a time, chosen by a row of check boxes that act as radio buttons. The boxes
 * and pages are separate controls, found by name on the first Tick and paired by index. User
 * clicks and SelectTab both end in OnTabNotify, which makes the pages follow the boxes.
 */
#include "2DControl/CtlTab.h"

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/IUIMgr.h"
#include "platform/LogMgr.h"

namespace Ctl2D {

bool CCtlTab::Create(const DevRect* rect, CCtlWindow* parent) {
    return CCtlStatic::Create(nullptr, rect, parent, -1);
}

bool CCtlTab::OnInput(const InputEvent& event) {
    const bool hit = event.kind >= INPUT_LBUTTON_DOWN && event.kind <= INPUT_MBUTTON_DBLCLK &&
                     HitTest(InputPointX(event.word2), InputPointY(event.word2));
    TrackHover(event, hit);
    if (hit) {
        CaptureMouse();
    }
    return false;  // the check boxes and the pages take the event
}

void CCtlTab::Tick() {
    if (!m_initialised) {
        // The search waits for the first Tick, so the boxes and pages can be created after the tab
        // itself. It runs once, and controls that appear later are not picked up.
        m_initialised = true;
        Initialize();
    }
    CCtlStatic::Tick();
}

void CCtlTab::Initialize() {
    if (g_pUIMgr == nullptr) {
        return;
    }
    for (int32_t i = 0; i < MAX_TABS; ++i) {
        // A tab named Bag looks for BagCheck0 with BagWindow0, then BagCheck1 with BagWindow1, and
        // so on.
        const std::string boxName  = GetName() + "Check" + std::to_string(i);
        const std::string pageName = GetName() + "Window" + std::to_string(i);
        auto* const       box  = dynamic_cast<CCtl3StateButton*>(g_pUIMgr->FindControl(boxName));
        auto* const       page = dynamic_cast<CCtlWindow*>(g_pUIMgr->FindControl(pageName));
        m_boxes[static_cast<size_t>(i)] = nullptr;
        m_pages[static_cast<size_t>(i)] = nullptr;
        if (box == nullptr) {
            continue;
        }
        // A box is stored only together with its page, so other methods can test the box and then
        // use the page.
        if (page == nullptr) {
            MRV_LOG_ERROR("Can't find control: Name=%s; the tab %s is left out", pageName.c_str(),
                          boxName.c_str());
            continue;
        }
        box->m_onCommand.Add(NewDelegate(this, &CCtlTab::OnTabNotify));
        m_boxes[static_cast<size_t>(i)] = box;
        m_pages[static_cast<size_t>(i)] = page;
        // This is one past the last pair, not the number of pairs: with pairs at 0 and 2 it is 3,
        // and slot 1 is null.
        m_count                         = i + 1;
        page->Show(false);
        page->Enable(false);
    }
    if (m_boxes[0] != nullptr) {
        m_boxes[0]->SetChecked(true);
        m_pages[0]->Show(true);
        m_pages[0]->Enable(true);
    }
}

void CCtlTab::OnTabNotify(int32_t code, CCtlEventSink* sender, uint32_t /*data*/) {
    // A click checks the sender and clears the other boxes. Other codes leave the boxes alone and
    // just bring the pages into line with them.
    if (code == CTL_CODE_CLICK) {
        for (CCtl3StateButton* box : m_boxes) {
            if (box != nullptr) {
                box->SetChecked(static_cast<CCtlEventSink*>(box) == sender);
            }
        }
    }
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i] != nullptr) {
            const bool checked = m_boxes[i]->IsChecked();
            m_pages[i]->Show(checked);
            m_pages[i]->Enable(checked);
        }
    }
}

bool CCtlTab::SelectTab(int32_t index) {
    // The null test is needed even below m_count, as slots may be empty.
    if (index < 0 || index >= m_count || m_boxes[static_cast<size_t>(index)] == nullptr) {
        return false;
    }
    OnTabNotify(CTL_CODE_CLICK, m_boxes[static_cast<size_t>(index)], 0);
    return true;
}

int32_t CCtlTab::GetCurTab() const {
    for (int32_t i = 0; i < MAX_TABS; ++i) {
        if (m_boxes[static_cast<size_t>(i)] != nullptr &&
            m_boxes[static_cast<size_t>(i)]->IsChecked()) {
            return i;
        }
    }
    // With no box checked the result is one past the last slot, so test it before using it as an
    // index.
    return MAX_TABS;
}

// The boxes keep their check marks, so GetCurTab still reports the same tab and the next
// OnTabNotify can bring its page back.
void CCtlTab::HideAllPages() {
    for (CCtlWindow* page : m_pages) {
        if (page != nullptr) {
            page->Show(false);
            page->Enable(false);
        }
    }
}

}  // namespace Ctl2D
