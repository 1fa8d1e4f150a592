#pragma once

// The event-receiver part of every control: visibility and enable state, the tooltip, the name
// and the listener lists. Listeners, the UI manager's name map and the keyboard focus name a
// control by its sink; every control is a window, and the window is its sink's derived object.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Delegate.h"
#include "system/InputEvent.h"

namespace Ctl2D {

class CCtlTip;
class CCtlEventSink;

// Control type ids, as GetType answers them.
enum CtlType : int32_t {
    CTL_WINDOW       = 0,  // also static, picture, tab, tooltip window, avatar show, movie
    CTL_BUTTON       = 1,
    CTL_CHECKBOX     = 2,
    CTL_SCROLLBAR    = 3,
    CTL_LIST         = 4,
    CTL_COMBOBOX     = 5,
    CTL_COMBOBUTTON  = 6,
    CTL_EDIT         = 7,
    CTL_TEXTLIST     = 8,
    CTL_LABEL        = 9,
    CTL_NUMLABEL     = 10,
    CTL_POPMENU      = 11,
    CTL_PROGRESSBAR  = 12,
    CTL_SLIDER       = 13,
    CTL_LABEL2       = 14,
    CTL_BEATUPNOTE   = 15,
};

// Child notifications (OnChildNotify) and the picture's drag codes on the command list.
constexpr int32_t CTL_CODE_CLICK            = 1;
constexpr int32_t CTL_CODE_DRAG_MOVE        = 32;
constexpr int32_t CTL_CODE_DRAG_END         = 33;
constexpr int32_t CTL_CODE_RIGHT_DRAG_MOVE  = 34;
constexpr int32_t CTL_CODE_RIGHT_DRAG_END   = 35;

using KeyListeners     = CDelegateList<uint32_t, uint32_t, CCtlEventSink*>;  // key, modifiers, sender
using CommandListeners = CDelegateList<int32_t, CCtlEventSink*, uint32_t>;   // code, sender, x | y << 16
using PointListeners   = CDelegateList<CCtlEventSink*, int32_t, int32_t>;    // sender, x, y
using ValueListeners   = CDelegateList<CCtlEventSink*, int32_t>;             // sender, value
using SenderListeners  = CDelegateList<CCtlEventSink*>;

class CCtlEventSink {
public:
    CCtlEventSink();
    virtual ~CCtlEventSink();
    CCtlEventSink(const CCtlEventSink&)            = delete;
    CCtlEventSink& operator=(const CCtlEventSink&) = delete;

    virtual int32_t GetType() const { return CTL_WINDOW; }
    virtual void    Show(bool show);
    virtual void    Enable(bool enable);
    bool            IsDisabled() const { return m_disabled != 0 || m_ancestorDisabled != 0; }
    bool            IsShownFlag() const { return m_shown != 0; }
    // Shown with its ancestors and enabled with its ancestors.
    bool            CanTakeInput() const {
        return m_shown != 0 && m_ancestorsShown != 0 && !IsDisabled();
    }
    virtual bool OnInput(const InputEvent& event) = 0;  // true when the control took it
    virtual void Tick()                           = 0;
    virtual void OnChildNotify(int32_t /*code*/, CCtlEventSink* /*child*/, uint32_t /*data*/) {}

    // The layout name, also the key of the UI manager's control map: renaming leaves the old
    // entry, and a dying control removes the entry that still names it.
    void               SetName(std::string_view name);
    const std::string& GetName() const { return m_name; }
    void               SetValue(const std::string& value) { m_value = value; }
    const std::string& GetValue() const { return m_value; }

    // The tooltip window belongs to the sink; a new one replaces (deletes) the old.
    bool     SetTipWindow(std::unique_ptr<CCtlTip> tip);
    CCtlTip* GetTipWindow() const { return m_tip.get(); }
    void     ShowTip(bool show);
    bool     SetTipText(const std::string& text);  // false without a tooltip window
    void     SetTipColour(uint32_t colour);
    bool     IsTipShown() const { return m_tipShown != 0; }
    bool     IsPointerOver() const { return m_pointerOver != 0; }

    KeyListeners     m_onKeyDown;      // key, modifiers, sender
    KeyListeners     m_onKeyUp;
    CommandListeners m_onCommand;      // a click, a picture's drag codes
    ValueListeners   m_onWheel;        // sender, whole notches
    SenderListeners  m_onItemClick;
    PointListeners   m_onMouseMove;    // sender, x, y
    PointListeners   m_onLButtonDown;  // sender, x, y

protected:
    // Takes the shown tooltip out of the tooltip layer.
    void HideShownTip();

    uint8_t  m_prevShown        = 1;
    uint8_t  m_prevDisabled     = 0;
    uint8_t  m_shown            = 1;
    uint8_t  m_ancestorsShown   = 1;
    uint8_t  m_disabled         = 0;
    uint8_t  m_ancestorDisabled = 0;
    uint8_t  m_pointerOver      = 0;
    bool     m_hoverTiming      = true;  // false after a disable: no hover timing
    uint32_t m_hoverStart       = 0;
    uint8_t  m_tipShown         = 0;
    float    m_tipX = 0, m_tipY = 0;

private:
    std::string              m_name;
    std::string              m_value;
    std::unique_ptr<CCtlTip> m_tip;
};

}  // namespace Ctl2D
