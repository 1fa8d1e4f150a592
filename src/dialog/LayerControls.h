#pragma once

// Small steps on the dialog layer's named controls for dialogs whose layouts differ by place or
// page: a control the layout lacks is passed over in silence (the UI manager's own helpers log
// it).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dialog/IUIHost.h"

namespace layerctl {

template <class T = Ctl2D::CCtlEventSink>
T* Find(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControlAs<T>(name) : nullptr;
}
std::string Named(std::string_view pattern, int32_t number);  // the first "%d" is the number
std::string Numbered(std::string_view prefix, int32_t number);  // "Prefix7"
template <class T = Ctl2D::CCtlEventSink>
T* FindNumbered(std::string_view prefix, int32_t number) {
    return Find<T>(Numbered(prefix, number));
}
void        Show(const std::string& name, bool shown);
void        Enable(const std::string& name, bool enabled);
void        ShowEnable(const std::string& name, bool on);  // shown and enabled, or neither
void        Check(const std::string& name, bool checked);
bool        IsChecked(const std::string& name);
bool        IsVisible(const std::string& name);
bool        IsEnabled(const std::string& name);
void        SetLabelText(const std::string& name, const std::string& gbk);
std::string LabelText(const std::string& name);  // empty where the label is missing
void        SetLabelOutline(const std::string& name, uint32_t colour);
void        SetLabelColour(const std::string& name, uint32_t colour);
void        SetNumber(const std::string& name, int32_t value);  // a plain label gets the digits
void        SetTip(const std::string& name, const std::string& gbk);
std::string EditText(const std::string& name);  // empty where the edit box is missing
void        SetEditText(const std::string& name, const std::string& gbk);
// A label's text, or a button's where the control is a button.
void SetCaptionText(const std::string& name, const std::string& gbk);
// A static's picture: the first frame of the loaded set's picture of that name.
void SetPicture(const std::string& name, const std::string& picture);
// The sender of an event is the named control.
bool Is(const Ctl2D::CCtlEventSink* sender, const std::string& name);
// A click on the control runs work; the control, null where the layout lacks it.
Ctl2D::CCtlEventSink* Bind(const std::string& name, std::function<void()> work);

// The same on a control already found; null is passed over.
void Show(Ctl2D::CCtlEventSink* control, bool shown);
void Enable(Ctl2D::CCtlEventSink* control, bool enabled);
void SetCaptionText(Ctl2D::CCtlEventSink* control, const std::string& gbk);
void SetNumber(Ctl2D::CCtlEventSink* control, int32_t value);

}  // namespace layerctl
