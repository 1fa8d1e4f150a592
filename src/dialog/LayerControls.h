#pragma once

// Small steps on the dialog layer's named controls for dialogs whose layouts differ by place or
// page: a control the layout lacks is passed over in silence (the UI manager's own helpers log
// it).

#include <cstdint>
#include <string>
#include <string_view>

#include "dialog/IUIHost.h"

namespace layerctl {

template <class T = Ctl2D::CCtlEventSink>
T* Find(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControlAs<T>(name) : nullptr;
}
std::string Named(std::string_view pattern, int32_t number);  // the first "%d" is the number
void        Show(const std::string& name, bool shown);
void        Enable(const std::string& name, bool enabled);
void        Check(const std::string& name, bool checked);
bool        IsChecked(const std::string& name);
bool        IsVisible(const std::string& name);
bool        IsEnabled(const std::string& name);
void        SetLabelText(const std::string& name, const std::string& gbk);
std::string LabelText(const std::string& name);  // empty where the label is missing
void        SetLabelOutline(const std::string& name, uint32_t colour);

}  // namespace layerctl
