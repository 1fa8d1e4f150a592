#pragma once

// What the controls, the layout reader and the dialogs need of the UI manager. The UI manager
// (a root class) implements it and publishes itself through g_pUIMgr, so the control library
// never depends on the root. Every caller checks the pointer: controls also live without a UI
// manager (tests, tools).

#include <cstdint>
#include <string>

namespace Ctl2D {
class CCtlEdit;
class CCtlEventSink;
class CCtlWindow;
class ICtlEffect;
}  // namespace Ctl2D
class CDialogBase;

class IUIMgr {
public:
    virtual ~IUIMgr() = default;

    // Name maps. Forget* removes the entry only while it still names that object, so a dying
    // control never takes the entry of a later control of the same name.
    virtual void RegisterControl(const std::string& name, Ctl2D::CCtlEventSink* control)  = 0;
    virtual void RegisterEffect(const std::string& name, Ctl2D::ICtlEffect* effect)       = 0;
    virtual void ForgetControl(const std::string& name, const Ctl2D::CCtlEventSink* control) = 0;
    virtual void ForgetEffect(const std::string& name, const Ctl2D::ICtlEffect* effect)      = 0;
    virtual Ctl2D::CCtlEventSink* FindControl(const std::string& name) const                = 0;
    // The hidden edit box that holds the typing while no visible edit box has it.
    virtual Ctl2D::CCtlEdit*      GetDefaultEdit() const                                    = 0;
    virtual bool                  IsDialogOpen() const                                      = 0;

    virtual void ShowTooltip(float x, float y, Ctl2D::CCtlWindow* tip) = 0;
    virtual void HideTooltips()                                         = 0;
    // While set, a left button down inside a static control fires no left-down listeners.
    virtual void SetClickBlock(int32_t block) = 0;
    virtual bool IsClickBlocked() const       = 0;

    // Dialogs.
    virtual void         PushDialog(CDialogBase* dialog)                                 = 0;
    virtual void         PopDialog(CDialogBase* dialog)                                  = 0;
    virtual void         LoadMessageBoxLayout(const char* path, bool disableBelow)       = 0;
    virtual void         CloseMessageBox()                                               = 0;
};

extern IUIMgr* g_pUIMgr;
