#pragma once

// The tooltip window a control's sink shows after the pointer rests on the control: a text
// label for plain tips and, for the item tips built from tip layouts, twelve further labels at
// fixed places, created hidden until a caller fills and shows them.

#include <array>
#include <cstdint>
#include <string>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlLabel;

class CCtlTip : public CCtlStatic {
public:
    static constexpr size_t ITEM_COUNT = 12;
    enum Kind { PLAIN, WITH_ITEMS };

    explicit CCtlTip(Kind kind = PLAIN);
    ~CCtlTip() override;

    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent);
    // Draws the tip and its labels at 65 % opacity.
    bool ApplyFade();

    void               SetText(const std::string& text);
    const std::string& GetText() const;
    void               SetTextColour(uint32_t colour);
    uint32_t           GetTextColour() const;
    void               SetLabelRect(const DevRect& rect);
    const DevRect&     GetLabelRect() const { return m_labelRect; }
    CCtlLabel*         GetTextLabel() const { return m_label; }
    CCtlLabel*         GetItemLabel(size_t index) const {
        return index < ITEM_COUNT ? m_items[index] : nullptr;
    }

private:
    CCtlLabel*                          m_label = nullptr;  // children of the tip
    std::array<CCtlLabel*, ITEM_COUNT>  m_items{};
    DevRect                             m_labelRect{0, 0, 59, 14};
};

}  // namespace Ctl2D
