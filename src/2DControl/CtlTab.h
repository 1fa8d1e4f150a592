#pragma once

// Turns a row of check boxes and a set of panels that a layout already holds into a tab
// control: exactly one box is checked at a time and only its panel is shown and enabled. The
// tab control finds them on its first frame by name: "<name>Check<i>" and "<name>Window<i>"
// for i from 0 to 19. A check box without its page is logged and left out.

#include <array>
#include <cstdint>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtl3StateButton;

class CCtlTab : public CCtlStatic {
public:
    static constexpr int32_t MAX_TABS = 20;

    bool OnInput(const InputEvent& event) override;
    void Tick() override;

    bool    Create(const DevRect* rect, CCtlWindow* parent);
    void    Initialize();
    void    OnTabNotify(int32_t code, CCtlEventSink* sender, uint32_t data);
    bool    SelectTab(int32_t index);  // false for an index without a tab
    int32_t GetCurTab() const;         // MAX_TABS when none is checked
    void    HideAllPages();
    int32_t GetTabCount() const { return m_count; }

private:
    std::array<CCtlWindow*, MAX_TABS>       m_pages{};
    bool                                    m_initialised = false;
    int32_t                                 m_count       = 0;
    std::array<CCtl3StateButton*, MAX_TABS> m_boxes{};
};

}  // namespace Ctl2D
