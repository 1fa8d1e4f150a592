#pragma once

// The house television: the replays and screenshots on the player's own disk, listed by path
// from the user's data folder ("record", "screensave"), never by changing the working folder
// (every loader thread shares it). It shows a screenshot, deletes a listed file, and for a
// replay writes its name into the settings record, raises the play flag and closes: the owning
// state starts the replay. It exchanges no messages.
//
// The one rule: only names the dialog listed itself, plain names inside their folder, are ever
// opened or deleted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "system/TextureMgr.h"

namespace Ctl2D {
class CCtlReportList;
}

// One row of either list: the file's plain name and its date (replays: the header's two-digit
// year; screenshots: the name's four-digit year).
struct CTvListEntry {
    std::string name;
    int32_t     year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Newest first: a's date and time later than b's, field by field.
bool IsTvEntryNewer(const CTvListEntry& a, const CTvListEntry& b);

class CHouseTvDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT           = "MyHouseDlg\\HouseTvDlg.xml";
    static constexpr const char* PICTURES         = "MyHouseDlg\\";
    static constexpr const char* SCREENSHOT_DIR   = "screensave";
    static constexpr int32_t     ROWS_PER_PAGE    = 10;
    static constexpr int32_t     LIST_REPLAYS     = 10;  // FillList codes
    static constexpr int32_t     LIST_SCREENSHOTS = 20;

    CHouseTvDlg();
    ~CHouseTvDlg() override;

    void Create() override;

    // What the owner reads once the dialog is closed: set, start the replay named in the
    // settings record (`CGameConfig::m_replayName`; a capture also set its video option).
    bool               IsPlayRequested() const { return m_playRequested != 0; }
    const std::string& GetReplayName() const { return m_replayName; }

    // The lists, newest first; also what the benchmark times. A missing folder lists nothing;
    // a replay that does not open or is shorter than its tag and header is left out.
    static std::vector<CTvListEntry> ScanReplays(const std::filesystem::path& folder);
    static std::vector<CTvListEntry> ScanScreenshots(const std::filesystem::path& folder);

    const std::vector<CTvListEntry>& GetReplays() const { return m_replays; }
    const std::vector<CTvListEntry>& GetScreenshots() const { return m_screenshots; }
    int32_t                          GetSelectedReplay() const { return m_selReplay; }
    int32_t                          GetSelectedScreenshot() const { return m_selShot; }
    int32_t                          GetPage() const { return m_page; }
    int32_t                          GetPageCount() const { return m_pageCount; }

    // Controls, named after what they answer.
    void OnListSelect();
    // A tab click: the page of the list's selected entry, then FillList.
    void FillListFromTab(int32_t code);
    void FillList(int32_t code);
    void OnPlay();
    void OnAviClick();
    void OnPage(bool right);
    void OnDelete();

protected:
    uint8_t m_playRequested = 0;  // an owner's test stands in a television that played

private:
    bool                  MovieTab() const { return m_tab == LIST_REPLAYS; }
    bool                  PhotoTab() const { return m_tab == LIST_SCREENSHOTS; }
    void                  ShowPageLabel();
    void                  CheckBeatBattle();
    void                  AddRow(const CTvListEntry& entry, bool replay);
    void                  ShowScreenshot();
    void                  ReleasePicture();
    static std::string    DateText(const CTvListEntry& entry, bool replay);

    std::filesystem::path     m_replayDir;
    std::filesystem::path     m_shotDir;
    Ctl2D::CCtlReportList*    m_list = nullptr;
    std::vector<CTvListEntry> m_replays;
    int32_t                   m_selReplay     = -1;
    int32_t                   m_page          = 1;
    int32_t                   m_pageCount     = 1;
    int32_t                   m_tab           = 0;  // the pushed tab's list code, 0 none
    std::vector<CTvListEntry> m_screenshots;
    int32_t                   m_selShot = -1;
    TexFrame                  m_shown;  // the screenshot now shown; texture 0: none
    std::string               m_replayName;
};
