// The song dialog's keyword search: the search box's text, without regard to the case of ASCII
// letters, is looked for in the titles of the play style's main list; the songs found make the
// search tab's list.

#include <string_view>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/MusicSelDlg_local.h"
#include "platform/Gbk.h"

namespace {

// ASCII letters to upper case, leaving both bytes of a double-byte character alone.
std::string GbkUpperAscii(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 0x81 && i + 1 < out.size()) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Whether `needle` occurs in `haystack` starting on a character boundary of it.
bool GbkContains(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return true;
    }
    for (size_t i = 0; i + needle.size() <= haystack.size();) {
        if (haystack.compare(i, needle.size(), needle) == 0) {
            return true;
        }
        i += static_cast<unsigned char>(haystack[i]) >= 0x81 ? 2 : 1;
    }
    return false;
}

}  // namespace

// --- search -------------------------------------------------------------------------------------

void CMusicSelDlg::SetSearchText(const std::string& gbk) {
    m_searchText = gbk;
    if (auto* const box = dynamic_cast<Ctl2D::CCtlEdit*>(Control("SearchBox"))) {
        box->GetTextEngine()->SetText(gbk.c_str());
    }
}

std::string CMusicSelDlg::SearchText() const {
    if (auto* const box = dynamic_cast<Ctl2D::CCtlEdit*>(Control("SearchBox"))) {
        return box->GetTextEngine()->GetText();
    }
    return m_searchText;
}

void CMusicSelDlg::OnSearchClick() {
    if (SearchText() == Gbk(MUSIC_SEARCH_HINT)) {
        SetSearchText("");
    }
}

void CMusicSelDlg::OnSearchEnter() {
    if (m_teamMode == 1 || m_teamMode == 7) {
        return;
    }
    m_searchResults.clear();
    m_keyword = SearchText();
    SearchSongs(m_keyword);
    m_tab         = TAB_SEARCH;
    m_selectedRow = 0;
    m_pageStart   = 0;
    CheckTab(TAB_ALL);
    for (int32_t r = 0; r < ROWS; ++r) {
        SetChecked(MusicRowName(r).c_str(), r == 0);
    }
    FillList(m_difficulty, 0);
    UpdatePageLabel();
}

void CMusicSelDlg::SearchSongs(const std::string& keyword) {
    const SongList* const list = StyleMainList();
    if (list == nullptr) {
        return;
    }
    const std::string key = GbkUpperAscii(GbkTruncate(keyword, KEYWORD_BYTES));
    for (SongRecord* const song : *list) {
        const std::string name = GbkUpperAscii(GbkTruncate(song->GetTitle(), NAME_BYTES));
        if (GbkContains(name, key)) {
            m_searchResults.push_back(song);
        }
    }
}
