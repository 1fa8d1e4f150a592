// The help pages: one picture each in Lab_Page_BG. The buttons a page does not need are hidden,
// so the page stays within the four.

#include "dialog/agency/HelpDlg.h"

#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/agency/AgencyDialogs.h"
#include "dialog/task/TaskDialogs_local.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

// Shows the help as a row of pictures in a single control. CreateLayout fills the page names and
// shows page 0; each turn then changes m_page, the picture and the buttons together, so the three
// stay in step.
CHelpDlg::~CHelpDlg() = default;  // the base takes the layout off the dialog layer

void CHelpDlg::RegisterHandlers() {
    SetAgencyDialogEffects(*this);
}

void CHelpDlg::CreateLayout() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindDialogClose(*this, "Btn_HelpClose");
    dailyui::Bind("Btn_HelpPre", [this] { TurnPage(-1); });
    dailyui::Bind("Btn_HelpNext", [this] { TurnPage(1); });
    // Refilled from empty, so creating the layout again starts from the first page with the same
    // four names.
    m_pages.clear();
    for (int32_t page = 0; page < PAGES; ++page) {
        m_pages[page] = "help_LabPage_" + std::to_string(page) + ".an";
    }
    m_pageCount = static_cast<int32_t>(m_pages.size());
    m_page      = 0;
    ShowPage();
    SetButtons();
}

void CHelpDlg::TurnPage(int32_t step) {
    const int32_t next = m_page + step;
    // Refuses a step past either end, which also covers callers other than the buttons.
    if (next < 0 || next >= m_pageCount) {
        return;  // the button is hidden there
    }
    m_page = next;
    ShowPage();
    SetButtons();
}

void CHelpDlg::ShowPage() {
    const auto  page   = m_pages.find(m_page);
    auto* const target = dynamic_cast<Ctl2D::CCtlStatic*>(dailyui::Find("Lab_Page_BG"));
    if (page == m_pages.end() || target == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    const CPicFolderScope scope(PICTURES);
    // A picture that fails to load is logged and the dialog goes on, so the reader can still turn
    // the page or close it.
    try {
        target->SetBackground(page->second.c_str(), nullptr);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the help page %d cannot be shown: %s", m_page, e.what());
    }
}

void CHelpDlg::SetButtons() {
    // All three are shown first, so nothing stays hidden from the page before. Page 0 then keeps
    // Next, the middle pages Pre and Next, the last Pre and Close.
    for (const char* name : {"Btn_HelpPre", "Btn_HelpNext", "Btn_HelpClose"}) {
        dailyui::Show(name, true);
    }
    if (m_page == 0) {
        dailyui::Show("Btn_HelpPre", false);
    }
    if (m_page == m_pageCount - 1) {
        dailyui::Show("Btn_HelpNext", false);
    } else {
        dailyui::Show("Btn_HelpClose", false);
    }
}
