#pragma once

// The developer menu (state 29): five entries on the screen "dbgmenu.xml" and an arrow under
// the selected one. Up and Down move the selection, Enter opens the chosen developer screen.
// The scene entry has no screen: Enter on it leaves the menu running.

#include <cstdint>

#include "state/IState.h"

namespace Ctl2D {
class CCtlWindow;
}

class CStateDebugMenu : public IState {
public:
    static constexpr int32_t     ENTRY_COUNT = 5;
    static constexpr const char* LAYOUT      = "dbgmenu.xml";

    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void Render3D() override {}
    void RenderOverUI() override {}

    int32_t GetSelection() const { return m_selection; }
    // The state Enter on an entry opens; 0 for the scene entry, which has none.
    static int32_t TargetOf(int32_t entry);

private:
    void MoveArrow();

    int32_t            m_selection = 0;
    Ctl2D::CCtlWindow* m_arrow     = nullptr;  // the screen owns it
    bool               m_entered   = false;
    bool               m_requested = false;
};
