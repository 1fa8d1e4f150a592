#include "dialog/LayerControls.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"

namespace layerctl {

std::string Named(std::string_view pattern, int32_t number) {
    std::string  name(pattern);
    const size_t at = name.find("%d");
    if (at != std::string::npos) {
        name.replace(at, 2, std::to_string(number));
    }
    return name;
}

void Show(const std::string& name, bool shown) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Show(shown);
    }
}

void Enable(const std::string& name, bool enabled) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Enable(enabled);
    }
}

void Check(const std::string& name, bool checked) {
    if (auto* const box = Find<Ctl2D::CCtl3StateButton>(name)) {
        box->SetChecked(checked);
    }
}

bool IsChecked(const std::string& name) {
    const auto* const box = Find<Ctl2D::CCtl3StateButton>(name);
    return box != nullptr && box->IsChecked();
}

bool IsVisible(const std::string& name) {
    const Ctl2D::CCtlEventSink* const control = Find(name);
    return control != nullptr && control->IsShownFlag();
}

bool IsEnabled(const std::string& name) {
    const Ctl2D::CCtlEventSink* const control = Find(name);
    return control != nullptr && !control->IsDisabled();
}

void SetLabelText(const std::string& name, const std::string& gbk) {
    if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetText(gbk);
    }
}

std::string LabelText(const std::string& name) {
    const auto* const label = Find<Ctl2D::CCtlLabel>(name);
    return label != nullptr ? label->GetText() : std::string();
}

void SetLabelOutline(const std::string& name, uint32_t colour) {
    if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetOutlineColour(colour);
    }
}

}  // namespace layerctl
