#include "dialog/LayerControls.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "platform/Delegate.h"
#include "system/UIPicMgr.h"

namespace layerctl {

std::string Named(std::string_view pattern, int32_t number) {
    std::string  name(pattern);
    const size_t at = name.find("%d");
    if (at != std::string::npos) {
        name.replace(at, 2, std::to_string(number));
    }
    return name;
}

std::string Numbered(std::string_view prefix, int32_t number) {
    return std::string(prefix) + std::to_string(number);
}

void Show(Ctl2D::CCtlEventSink* const control, bool shown) {
    if (control != nullptr) {
        control->Show(shown);
    }
}

void Enable(Ctl2D::CCtlEventSink* const control, bool enabled) {
    if (control != nullptr) {
        control->Enable(enabled);
    }
}

void Show(const std::string& name, bool shown) {
    Show(Find(name), shown);
}

void Enable(const std::string& name, bool enabled) {
    Enable(Find(name), enabled);
}

void ShowEnable(const std::string& name, bool on) {
    Ctl2D::CCtlEventSink* const control = Find(name);
    Show(control, on);
    Enable(control, on);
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

void SetLabelColour(const std::string& name, uint32_t colour) {
    if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(colour);
    }
}

void SetCaptionText(Ctl2D::CCtlEventSink* const control, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetText(gbk);
    } else if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(control)) {
        button->SetText(gbk);
    }
}

void SetCaptionText(const std::string& name, const std::string& gbk) {
    SetCaptionText(Find(name), gbk);
}

void SetNumber(Ctl2D::CCtlEventSink* const control, int32_t value) {
    Ctl2D::SetControlNumber(control, value);
}

void SetNumber(const std::string& name, int32_t value) {
    SetNumber(Find(name), value);
}

void SetTip(const std::string& name, const std::string& gbk) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->SetTipText(gbk);
    }
}

std::string EditText(const std::string& name) {
    const auto* const edit = Find<Ctl2D::CCtlEdit>(name);
    return edit != nullptr && edit->GetTextEngine() != nullptr ? edit->GetTextEngine()->GetText()
                                                               : std::string();
}

void SetEditText(const std::string& name, const std::string& gbk) {
    auto* const edit = Find<Ctl2D::CCtlEdit>(name);
    if (edit != nullptr && edit->GetTextEngine() != nullptr) {
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
}

void SetPicture(const std::string& name, const std::string& picture) {
    auto* const target = Find<Ctl2D::CCtlStatic>(name);
    if (target == nullptr) {
        return;
    }
    const TexFrame frame = g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetAnim(picture) : TexFrame{};
    const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
    target->SetPicture(frame.texture, &rect, frame.flag != 0);
}

bool Is(const Ctl2D::CCtlEventSink* const sender, const std::string& name) {
    return sender != nullptr && sender == Find(name);
}

Ctl2D::CCtlEventSink* Bind(const std::string& name, std::function<void()> work) {
    Ctl2D::CCtlEventSink* const control = Find(name);
    if (control != nullptr) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [work = std::move(work)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { work(); }));
    }
    return control;
}

}  // namespace layerctl
