// The song dialog's tabs, pages and selection: a tab click, a row click or the wheel choose the
// shown song; the arrows page through the tab's list; the difficulty buttons refill the page.

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/MusicSelDlg_local.h"
#include "gamedata/room/RoomData.h"

// --- tabs, pages and selection ------------------------------------------------------------------

void CMusicSelDlg::TakeDifficultyFromButtons() {
    // The place in this array is the difficulty's number: easy 0, normal 1, hard 2.
    const char* const buttons[] = {"easy", "normal", "hard"};
    for (uint8_t d = 0; d < 3; ++d) {
        const Ctl2D::CCtl3StateButton* const button = Button(buttons[d]);
        // A disabled button doesn't count even if it is ticked. The first match wins, and with no
        // match m_difficulty keeps its value.
        if (button != nullptr && !button->IsDisabled() && button->IsChecked()) {
            m_difficulty = d;
            return;
        }
    }
}

void CMusicSelDlg::OnTabClick(int32_t tab) {
    if (tab < 0 || tab >= TAB_BUTTONS) {
        return;
    }
    CheckTab(tab);
    m_tab = tab;
    if (!IsMoveUp()) {
        TakeDifficultyFromButtons();
    }
    // OnSongClick works out its song from m_tab and m_pageStart, so both are set before it runs. A
    // start left over from a longer list could put row 0 past the end of the new one, and
    // SelectInList would then show nothing.
    m_pageStart = 0;
    OnSongClick(0);
    FillList(m_difficulty, 0);
    UpdatePageLabel();
}

void CMusicSelDlg::OnSongClick(int32_t row) {
    if (row < 0 || row >= ROWS) {
        return;
    }
    for (int32_t r = 0; r < ROWS; ++r) {
        SetChecked(MusicRowName(r).c_str(), r == row);
    }
    // The random tab has its own row field, so m_selectedRow stays as it was. A click below the
    // last random row counts as that row.
    if (m_tab == TAB_RANDOM) {
        m_randomRow = std::min(row, RANDOM_ROWS - 1);
        ShowSongInfo(m_randomRow);
        return;
    }
    m_selectedRow = row;
    SelectInList(GetTabList(m_tab));
}

void CMusicSelDlg::SelectInList(const SongList* list) {
    // A null list is treated as an empty one.
    const int32_t count = list != nullptr ? static_cast<int32_t>(list->size()) : 0;
    if (count == 0) {
        m_listEmpty = 1;
        ShowSongInfo(0);
        return;
    }
    // A row below the last song keeps the song already shown. With 12 songs and a page start of
    // 10, row 2 gives 12 >= 12 and returns; its index would have been -1.
    if (m_pageStart + m_selectedRow >= count) {
        return;
    }
    m_listEmpty         = 0;
    // Rows run backwards through the list, so row 0 of the first page is the last element. With 25
    // songs, a page start of 10 and row 3, the index is 25 - 1 - 3 - 10 = 11.
    const int32_t index = count - 1 - m_selectedRow - m_pageStart;
    if (static_cast<int32_t>((*list)[static_cast<size_t>(index)]->GetNumber()) != m_selectedSong) {
        ShowSongInfo(index);
    }
}

void CMusicSelDlg::OnSongWheel(int32_t step) {
    int32_t checked = -1;
    for (int32_t r = 0; r < ROWS && checked < 0; ++r) {
        const Ctl2D::CCtl3StateButton* const row = Button(MusicRowName(r).c_str());
        if (row != nullptr && row->IsChecked()) {
            checked = r;
        }
    }
    if (checked < 0) {
        return;
    }
    // A positive step moves up the rows: from row 4 a step of 1 aims at row 3, a step of -1 at row
    // 5.
    int32_t target = checked - step;
    if (target < 0 || target >= ROWS) {
        return;
    }
    // Disabled or missing rows are skipped upwards, whichever way the wheel turned. A step down
    // onto a disabled row therefore ends on the row already ticked, and the check below leaves it
    // alone.
    while (target >= 0) {
        const Ctl2D::CCtl3StateButton* const row = Button(MusicRowName(target).c_str());
        if (row != nullptr && !row->IsDisabled()) {
            break;
        }
        --target;
    }
    if (target < 0) {
        return;
    }
    const Ctl2D::CCtl3StateButton* const row = Button(MusicRowName(target).c_str());
    if (row != nullptr && !row->IsChecked()) {
        OnSongClick(target);
    }
}

void CMusicSelDlg::OnPrevPage() {
    const SongList* const list  = GetTabList(m_tab);
    const int32_t         count = list != nullptr ? static_cast<int32_t>(list->size()) : 0;
    m_pageStart -= ROWS;
    if (m_pageStart < 0) {
        // Going back from the first page wraps to the start of the last one. If ROWS were 10, 25
        // songs would give 24 / 10 * 10 = 20, and 20 songs would give 10 rather than an empty page
        // at 20.
        m_pageStart = count > 0 ? (count - 1) / ROWS * ROWS : 0;
    }
    // SelectInList skips a song whose number equals m_selectedSong, so the old number is dropped
    // before the page changes.
    m_selectedSong = 0;
    FillList(m_difficulty, m_pageStart);
    UpdatePageLabel();
}

void CMusicSelDlg::OnNextPage() {
    const SongList* const list  = GetTabList(m_tab);
    const int32_t         count = list != nullptr ? static_cast<int32_t>(list->size()) : 0;
    // Past the last page the start wraps to 0, which also covers an empty or null list.
    m_pageStart                 = m_pageStart + ROWS < count ? m_pageStart + ROWS : 0;
    m_selectedSong              = 0;
    FillList(m_difficulty, m_pageStart);
    UpdatePageLabel();
}

void CMusicSelDlg::OnDifficultyClick(const std::string& button) {
    const struct {
        const char* name;
        uint8_t     difficulty;
        bool        moveUp;
    } buttons[]      = {{"easy", 0, false},
                        {"normal", 1, false},
                        {"hard", 2, false},
                        {"moveupeasy", 0, true},
                        {"moveupnormal", 1, true}};
    const auto found = std::find_if(std::begin(buttons), std::end(buttons),
                                    [&](const auto& b) { return button == b.name; });
    if (found != std::end(buttons)) {
        m_difficulty = found->difficulty;
        if (found->moveUp) {
            // The two move-up buttons are ticked as a pair, so one going on takes the other off.
            SetChecked("moveupeasy", m_difficulty == 0);
            SetChecked("moveupnormal", m_difficulty == 1);
        } else {
            CheckDifficultyButtons(m_difficulty);
        }
        if (g_pRoomData != nullptr) {
            g_pRoomData->m_songDlgDifficulty = m_difficulty;
        }
        if (IsMoveUp()) {
            ShowModeLabel(MODE_LABEL_MOVE_UP);
        }
        m_selectedSong = 0;
    } else if (button.rfind("NUVO", 0) != 0) {
        // A name outside the table goes on only if it begins with NUVO. Such a button refills the
        // current page and leaves the difficulty and the selected song alone.
        return;
    }
    FillList(m_difficulty, m_pageStart);
}

void CMusicSelDlg::UpdatePageLabel() {
    const SongList* const main    = StyleMainList();
    int32_t               current = m_pageStart / ROWS + 1;
    int32_t               total   = 0;
    // With no main list both numbers are 0, whichever tab is open.
    if (main == nullptr || main->empty()) {
        current = 0;
    } else if (m_tab == TAB_RANDOM) {
        current = total = 1;
    } else {
        const SongList* const list  = GetTabList(m_tab);
        const int32_t         count = list != nullptr ? static_cast<int32_t>(list->size()) : 0;
        // Rounds up to whole pages: if ROWS were 10, 25 songs would give 24 / 10 + 1 = 3. An empty
        // tab still counts one page, except the search tab, which counts none.
        total = m_tab == TAB_SEARCH && count == 0 ? 0 : (count - 1) / ROWS + 1;
    }
    for (const char* name : {"MusicCurrentPage", "MusicTotalPage"}) {
        // The sixth letter tells the two names apart: C in MusicCurrentPage, T in MusicTotalPage.
        const int32_t value = name[5] == 'C' ? current : total;
        if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control(name))) {
            number->SetSignedNumber(value);
        } else if (auto* const label = Label(name)) {
            label->SetNumber(value);
        }
    }
    m_pageText = std::to_string(current) + "/" + std::to_string(total);
    if (auto* const page = Label("music_curpage")) {
        page->SetText(m_pageText);
    }
}

void CMusicSelDlg::DisableSongRows() {
    int32_t row = 0;
    for (; row < ROWS; ++row) {
        Ctl2D::CCtlEventSink* const control = Control(MusicRowName(row).c_str());
        // Stops at the first row that is missing or already disabled, so m_disabledRows counts an
        // unbroken run from row 0. EnableSongRows restores just that run and leaves rows that were
        // disabled beforehand as they were. The two calls go in pairs: a second disable in between
        // would find row 0 disabled and reset the count to 0.
        if (control == nullptr || control->IsDisabled()) {
            break;
        }
        control->Enable(false);
    }
    m_disabledRows = row;
}

void CMusicSelDlg::EnableSongRows() {
    for (int32_t row = 0; row < m_disabledRows; ++row) {
        Enable(MusicRowName(row).c_str(), true);
    }
    m_disabledRows = 0;
}
