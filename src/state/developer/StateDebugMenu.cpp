#include "state/developer/StateDebugMenu.h"

#include <algorithm>

#include "dialog/IUIHost.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/IState.h"
#include "system/InputMgrDInput.h"
#include "system/PackFile.h"

namespace {

struct DebugMenuEntry {
    const char* control;
    int32_t     state;  // 0: none
};

constexpr DebugMenuEntry DEBUG_MENU_ENTRIES[CStateDebugMenu::ENTRY_COUNT] = {
    {"game", STATE_LOGIN},
    {"avatar", 30},  // the avatar viewer
    {"scene", 0},
    {"sound", 31},   // the chart test
    {"effect", 32},  // the scene viewer
};

}  // namespace

int32_t CStateDebugMenu::TargetOf(int32_t entry) {
    return entry >= 0 && entry < ENTRY_COUNT ? DEBUG_MENU_ENTRIES[entry].state : 0;
}

void CStateDebugMenu::Initialize() {
    if (UI() == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadScreen(LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the developer menu has no screen: %s", e.what());  // the keys still work
    }
    m_arrow = UI()->FindControlAs<Ctl2D::CCtlWindow>("arrow");
    MoveArrow();
}

void CStateDebugMenu::MoveArrow() {
    if (m_arrow == nullptr || UI() == nullptr) {
        return;
    }
    auto* const entry =
        UI()->FindControlAs<Ctl2D::CCtlWindow>(DEBUG_MENU_ENTRIES[m_selection].control);
    if (entry != nullptr) {
        m_arrow->RemoveFromParent();
        entry->AddChild(m_arrow);  // drawn with its entry
    }
}

void CStateDebugMenu::MainStep() {
    if (g_pInputMgr == nullptr) {
        return;
    }
    const int32_t before = m_selection;
    if (g_pInputMgr->IsKeyPressed(KC_UP)) {
        m_selection = std::max(m_selection - 1, 0);
    } else if (g_pInputMgr->IsKeyPressed(KC_DOWN)) {
        m_selection = std::min(m_selection + 1, ENTRY_COUNT - 1);
    }
    if (m_selection != before) {
        MoveArrow();
    }
    if (!g_pInputMgr->IsKeyPressed(KC_RETURN)) {
        return;
    }
    // The scene entry, and a state the table does not hold, open nothing: the menu stays
    // instead of leaving a screen without a state.
    const int32_t target = TargetOf(m_selection);
    if (target == 0 ||
        (IState::States() != nullptr && !IState::States()->IsStateAvailable(target))) {
        MRV_LOG_INFO("developer menu entry %d opens nothing", m_selection);
        return;
    }
    m_entered = true;
    SetStep(StateStep::Leaving);
}

void CStateDebugMenu::Exit() {
    // Only for Enter, and once: the state manager runs the exit step again as it switches,
    // and a menu left for another reason opens nothing.
    if (!m_entered || m_requested || IState::States() == nullptr) {
        return;
    }
    m_requested = true;
    IState::States()->RequestState(TargetOf(m_selection));
}
