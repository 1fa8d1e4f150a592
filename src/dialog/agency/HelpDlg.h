#pragma once

// The agency's help: four pictures, turned with Pre and Next; Close only on the last page.

#include <cstdint>
#include <map>
#include <string>

#include "dialog/NetDialogBase.h"

class CHelpDlg : public CNetDialogBase {
public:
    static constexpr const char* LAYOUT   = "VevivStarDialog\\HelpDlg\\HelpDlg.xml";
    static constexpr const char* PICTURES = "VevivStarDialog\\HelpDlg\\";
    static constexpr int32_t     PAGES    = 4;

    CHelpDlg() = default;
    ~CHelpDlg() override;

    int32_t GetPage() const { return m_page; }
    int32_t GetPageCount() const { return m_pageCount; }
    void    TurnPage(int32_t step);  // Btn_HelpPre -1, Btn_HelpNext +1

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;

private:
    void ShowPage();
    void SetButtons();

    std::map<int32_t, std::string> m_pages;  // page -> picture file name
    int32_t                        m_page      = 0;
    int32_t                        m_pageCount = 0;
};
