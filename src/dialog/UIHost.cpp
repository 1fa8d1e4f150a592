// The UI host's conveniences and the lookups by name, over whatever UI manager is registered.

#include "dialog/IUIHost.h"

#include <cstdarg>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/FormatText.h"
#include "dialog/DialogBase.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

using Ctl2D::CCtlEventSink;

void IUIHost::SetMessageText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    SetMessageString(text);
}

CCtlEventSink* IUIHost::FindControlIndexed(const std::string& name, int32_t n) const {
    return FindControl(name + std::to_string(n));
}

CCtlEventSink* IUIHost::FindControlFormat(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string name = FormatTextV(format, args);
    va_end(args);
    return FindControl(name);
}

Ctl2D::ICtlEffect* IUIHost::FindEffectIndexed(const std::string& name, int32_t n) const {
    return FindEffect(name + std::to_string(n));
}

namespace {

CCtlEventSink* FindOrLog(const std::string& name) {
    IUIHost* const       ui      = CDialogBase::UI();
    CCtlEventSink* const control = ui != nullptr ? ui->FindControl(name) : nullptr;
    if (control == nullptr) {
        MRV_LOG_WARNING("no control named %s", name.c_str());
    }
    return control;
}

}  // namespace

bool LoadUILayout(const char* path, bool disableScreen) {
    if (CDialogBase::UI() == nullptr) {
        return false;
    }
    SetCurrentPack("Datas\\UI.bin");
    CDialogBase::UI()->LoadDialogLayout(path, disableScreen);
    return true;
}

bool LoadUILayout(CDialogBase& owner, const char* path, bool disableScreen) {
    if (CDialogBase::UI() == nullptr) {
        return false;
    }
    SetCurrentPack("Datas\\UI.bin");
    CDialogBase::UI()->LoadOwnDialogLayout(owner, path, disableScreen);
    return true;
}

CCtlEventSink* FindUIControl(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}

void ShowUIControl(const std::string& name, bool show) {
    if (CCtlEventSink* const control = FindOrLog(name)) {
        control->Show(show);
    }
}

void HideUIControl(const std::string& name) {
    ShowUIControl(name, false);
}

void EnableUIControl(const std::string& name, bool enable) {
    if (CCtlEventSink* const control = FindOrLog(name)) {
        control->Enable(enable);
    }
}

void DisableUIControl(const std::string& name) {
    EnableUIControl(name, false);
}

void ShowUIControlRange(const std::string& prefix, int32_t first, int32_t last, bool show) {
    for (int64_t i = first; i <= last; ++i) {
        ShowUIControl(prefix + std::to_string(i), show);
    }
}

void HideUIControlRange(const std::string& prefix, int32_t first, int32_t last) {
    ShowUIControlRange(prefix, first, last, false);
}

bool SetUIControlTip(const std::string& name, const std::string& text) {
    CCtlEventSink* const control = FindOrLog(name);
    return control != nullptr && control->SetTipText(text);
}

void ShowEnableUIControl(const std::string& name, bool on) {
    if (CCtlEventSink* const control = FindOrLog(name)) {
        control->Show(on);
        control->Enable(on);
    }
}

void SetUILabelText(const std::string& name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(FindOrLog(name))) {
        label->SetText(gbk);
    }
}

void SetUIButtonPressed(const std::string& name, bool pressed) {
    if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(FindOrLog(name))) {
        button->SetPressed(pressed);
    }
}

CCtlEventSink* BindUIClick(const std::string& name, std::function<void()> work) {
    CCtlEventSink* const control = FindOrLog(name);
    if (control != nullptr) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, CCtlEventSink*, uint32_t>(
            [work = std::move(work)](int32_t, CCtlEventSink*, uint32_t) { work(); }));
    }
    return control;
}

void LoadUIPictures(const char* folder, const char* what) {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    try {
        g_pUIPicMgr->LoadPics(folder);  // once; later loads find it loaded
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the %s shows without its pictures: %s", what, e.what());
    }
}

IUIHost* UIOpenMessageBox(int32_t kind, int32_t a, int32_t b, int32_t c) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(kind, a, b, c);
    }
    return CDialogBase::UI();
}
