#pragma once

// The expression picker's logic: normal pages of 24 keyword buttons, and in the room the monkey
// sets the player owns and the ZazarEradu set on their own tabs. A click reports one expression
// index to the listeners (0-47 keywords, 50 + set x 10 + button monkey, 100 + button
// ZazarEradu); what it then does is the chat manager's business. The panel's controls read the
// view state below when the buttons and labels exist.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPlayerInfo;

enum class ExprTab : int { Normal, Monkey, ZazarEradu };

class CExpressionPanel {
public:
    static constexpr int NORMAL_BUTTONS = 24;
    static constexpr int SET_BUTTONS    = 6;
    static constexpr int NORMAL_PAGES   = 2;

    // The chat's panel: tabs and sets in the room (state 6); the house (26) binds them hidden.
    CExpressionPanel(int32_t stateId, const CPlayerInfo* local);
    // The plain picker of the item dialog: normal pages only.
    explicit CExpressionPanel(int plainMode);

    void AddListener(std::function<void(int index)> listener) {
        m_listeners.push_back(std::move(listener));
    }

    void OnNormalButton(int button);  // 0..23
    void OnSetButton(int button);     // 0..5 of the monkey or ZazarEradu set shown
    void NextPage();
    void PrevPage();
    void OnTabClick(ExprTab tab);

    // View state.
    int                         GetPage() const { return m_page; }
    int                         GetTotalPages() const;
    ExprTab                     GetTab() const { return m_tab; }
    bool                        IsMonkeyTabShown() const { return m_monkeyTabShown; }
    bool                        IsZazarEraduTabShown() const { return m_zazarTabShown; }
    const std::vector<int32_t>& GetOwnedMonkeySets() const { return m_ownedMonkeySets; }
    std::string                 GetButtonTooltip(int button) const;  // of the tab shown

private:
    bool RoomSets() const { return m_plainMode == 0 && m_stateId == 6; }
    void Report(int index) const;

    int32_t                                 m_stateId   = 0;
    int                                     m_plainMode = 0;
    int                                     m_page      = 0;
    ExprTab                                 m_tab       = ExprTab::Normal;
    bool                                    m_monkeyTabShown = false;
    bool                                    m_zazarTabShown  = false;
    std::vector<int32_t>                    m_ownedMonkeySets;
    std::vector<std::function<void(int)>>   m_listeners;
};
