/*
 * Keeps the tab, page and owned sets of the expression picker and turns a button press into one
 * index, passed to the listeners in the order they were added. The constructor settles once which
 * extra tabs can show. The click and tooltip methods then read the tab and page that OnTabClick
 * and the paging methods left behind, and a press that does not fit them reports nothing.
 */
#include "ExpressionPanel.h"

#include "ChatExprParser.h"
#include "gamedata/player/PlayerInfo.h"

namespace {

constexpr int kRoomState         = 6;
constexpr int kMonkeyIndexBase   = 50;
constexpr int kZazarIndexBase    = 100;
constexpr int kKeywordCount      = 48;

}  // namespace

CExpressionPanel::CExpressionPanel(int32_t stateId, const CPlayerInfo* local) : m_stateId(stateId) {
    if (stateId != kRoomState || local == nullptr) {
        return;
    }
    // Sets 0..3 come from the four monkey item codes in this order.
    const int fromCode[4] = {3, 1, 2, 0};
    // With only itemCodesB[3] and itemCodesB[2] filled, sets 0 and 2 are owned, and page 1 shows
    // set 2.
    for (int set = 0; set < 4; ++set) {
        if (local->itemCodesB[fromCode[set]] != ITEM_CODE_EMPTY) {
            m_ownedMonkeySets.push_back(set);
        }
    }
    m_monkeyTabShown = !m_ownedMonkeySets.empty();
    m_zazarTabShown  = local->useSpare[0] != 0;
}

// m_stateId stays 0, so RoomSets() is false whatever mode is passed.
CExpressionPanel::CExpressionPanel(int plainMode) : m_plainMode(plainMode) {}

int CExpressionPanel::GetTotalPages() const {
    switch (m_tab) {
        case ExprTab::Monkey:
            return static_cast<int>(m_ownedMonkeySets.size());
        case ExprTab::ZazarEradu:
            return 1;
        case ExprTab::Normal:
            break;
    }
    return NORMAL_PAGES;
}

void CExpressionPanel::Report(int index) const {
    for (const auto& listener : m_listeners) {
        listener(index);
    }
}

void CExpressionPanel::OnNormalButton(int button) {
    // On page 1 the buttons past the 48th keyword report nothing (all 24 are used today).
    const int index = m_page * NORMAL_BUTTONS + button;
    if ((RoomSets() && m_tab != ExprTab::Normal) || button < 0 || button >= NORMAL_BUTTONS ||
        index >= kKeywordCount) {
        return;
    }
    Report(index);
}

void CExpressionPanel::OnSetButton(int button) {
    if (!RoomSets() || button < 0 || button >= SET_BUTTONS) {
        return;
    }
    if (m_tab == ExprTab::Monkey && static_cast<size_t>(m_page) < m_ownedMonkeySets.size()) {
        // The page selects an owned set, not a set number: with sets 0 and 2 owned, button 4 on
        // page 1 reports 50 + 20 + 4 = 74.
        Report(kMonkeyIndexBase + m_ownedMonkeySets[static_cast<size_t>(m_page)] * 10 + button);
    } else if (m_tab == ExprTab::ZazarEradu) {
        Report(kZazarIndexBase + button);
    }
}

void CExpressionPanel::NextPage() {
    if (RoomSets() && m_tab == ExprTab::Monkey) {
        const int n = static_cast<int>(m_ownedMonkeySets.size());
        if (n > 0) {  // the tab shows only with a set, so n is never 0 here
            m_page = (m_page + 1) % n;
        }
    } else if (RoomSets() && m_tab == ExprTab::ZazarEradu) {
        m_page = 0;
    } else {
        m_page = (m_page + 1) % NORMAL_PAGES;
    }
}

void CExpressionPanel::PrevPage() {
    if (RoomSets() && m_tab == ExprTab::Monkey) {
        const int n = static_cast<int>(m_ownedMonkeySets.size());
        if (n > 0) {
            // Adding n first keeps the value from going negative: page 0 of 3 gives 2.
            m_page = (m_page + n - 1) % n;
        }
    } else if (RoomSets() && m_tab == ExprTab::ZazarEradu) {
        m_page = 0;
    } else {
        m_page = (m_page + NORMAL_PAGES - 1) % NORMAL_PAGES;
    }
}

void CExpressionPanel::OnTabClick(ExprTab tab) {
    // Page counts differ between tabs, so an old page could lie past the new tab's end.
    m_page = 0;
    if ((tab == ExprTab::Monkey && !m_monkeyTabShown) ||
        (tab == ExprTab::ZazarEradu && !m_zazarTabShown)) {
        tab = ExprTab::Normal;
    }
    m_tab = tab;
}

std::string CExpressionPanel::GetButtonTooltip(int button) const {
    // Keywords are numbered 6 to a set, unlike the reported index: set 2, button 4 reads keyword
    // 16.
    if (m_tab == ExprTab::Monkey && static_cast<size_t>(m_page) < m_ownedMonkeySets.size()) {
        return CChatExprParser::GetMonkeyKeyword(
            button + m_ownedMonkeySets[static_cast<size_t>(m_page)] * SET_BUTTONS);
    }
    if (m_tab == ExprTab::ZazarEradu) {
        return CChatExprParser::GetZazarEraduKeyword(button);
    }
    std::string keyword;
    CChatExprParser::GetKeywordText(m_page * NORMAL_BUTTONS + button, keyword);
    return keyword;
}
