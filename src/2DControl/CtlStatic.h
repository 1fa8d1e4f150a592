#pragma once

// The plain panel nearly every control derives from: a window with a background frame
// animation, tooltip timing and the input every control shares (keys, wheel, mouse moves and
// the left button), plus the wheel list of windows that pass the wheel on to their scroll bars.

#include <cstdint>
#include <vector>

#include "2DControl/CtlWindow.h"

namespace Ctl2D {

class CEftAnimation;

constexpr uint32_t TIP_DELAY_MS = 500;  // the pointer rests longer than this before a tip shows

class CCtlStatic : public CCtlWindow {
public:
    CCtlStatic();
    ~CCtlStatic() override;

    // Geometry from the rectangle and the picture, the background animation (repeat -1:
    // forever), then the parent's AddChild. False when the geometry cannot be set (no size and
    // no picture) or the animation fails.
    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent, int32_t repeat = -1);
    // A new endless background (the old one is deleted), then the parent's AddChild.
    bool SetBackground(const char* picture, CCtlWindow* parent);
    void SetPicture(uint32_t texture, const DevRect* rect, bool hasRect);

    bool OnInput(const InputEvent& event) override;
    void Tick() override;  // tooltip timing

    virtual void    SetItemListFlag(uint8_t flag) { m_itemListFlag = flag; }
    virtual uint8_t GetItemListFlag() const { return m_itemListFlag; }
    virtual void    SetAnimFrameTime(uint32_t ms);
    virtual void    SetFrameTime(uint32_t ms) { m_frameTime = ms; }

    void MoveToCursor();
    void SetDefaultPopupPos();

    void SetNeedScrollWheel(bool need) { m_needScrollWheel = need; }
    bool GetNeedScrollWheel() const { return m_needScrollWheel; }
    std::vector<CCtlWindow*>&       GetWheelList() { return m_wheelList; }
    std::vector<CCtlWindow*>&       GetItemList() { return m_itemList; }
    CEftAnimation*                  GetBackground() const { return m_background; }

protected:
    // Hover state from an event and its hit test; places the tooltip at the pointer.
    void TrackHover(const InputEvent& event, bool hit);

    CEftAnimation*           m_background   = nullptr;  // in the effect list, which owns it
    uint32_t                 m_frameTime    = 0;        // 0: 50 ms
    uint8_t                  m_itemListFlag = 0;
    std::vector<CCtlWindow*> m_itemList;
    bool                     m_needScrollWheel = false;
    std::vector<CCtlWindow*> m_wheelList;  // descendants; not owned
};

}  // namespace Ctl2D
