#pragma once

// Shared by the clubhouse's dialogs: their named controls (nothing happens for a control the
// layout lacks), boxes, sending and reading replies. Replies are read whole before they are used.

#include <cstdint>
#include <functional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameLinks.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/UIPicMgr.h"

namespace familydlg {

inline Ctl2D::CCtlEventSink* Find(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}
template <typename T>
T* FindAs(const std::string& name) {
    return dynamic_cast<T*>(Find(name));
}
// Control names with their number in place of "%d"; names are never formats.
inline std::string Named(std::string name, int32_t n) {
    const size_t at = name.find("%d");
    return at == std::string::npos ? name : name.replace(at, 2, std::to_string(n));
}
inline void Show(const std::string& name, bool show) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Show(show);
    }
}
inline void Enable(const std::string& name, bool enable) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Enable(enable);
    }
}
inline bool IsShown(const std::string& name) {
    const Ctl2D::CCtlEventSink* const control = Find(name);
    return control != nullptr && control->IsShownFlag();
}
inline bool IsEnabled(const std::string& name) {
    const Ctl2D::CCtlEventSink* const control = Find(name);
    return control != nullptr && !control->IsDisabled();
}
inline void SetText(const std::string& name, const std::string& text) {
    if (auto* const label = FindAs<Ctl2D::CCtlLabel>(name)) {
        label->SetText(text);
    }
}
inline void SetColour(const std::string& name, uint32_t colour) {
    if (auto* const label = FindAs<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(colour);
    }
}
inline void SetNumber(const std::string& name, int32_t value) {
    if (auto* const digits = FindAs<Ctl2D::CCtlNumLabel>(name)) {
        digits->SetSignedNumber(value);
    } else if (auto* const label = FindAs<Ctl2D::CCtlLabel>(name)) {
        label->SetNumber(value);
    }
}
inline void SetChecked(const std::string& name, bool checked) {
    if (auto* const button = FindAs<Ctl2D::CCtl3StateButton>(name)) {
        button->SetChecked(checked);
    }
}
inline bool IsChecked(const std::string& name) {
    const auto* const button = FindAs<Ctl2D::CCtl3StateButton>(name);
    return button != nullptr && button->IsChecked();
}
inline void SetPicture(const std::string& name, const std::string& picture) {
    auto* const target = FindAs<Ctl2D::CCtlStatic>(name);
    if (target == nullptr) {
        return;
    }
    const TexFrame frame = g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetAnim(picture) : TexFrame{};
    const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
    target->SetPicture(frame.texture, &rect, frame.flag != 0);
}
inline std::string EditText(const std::string& name) {
    auto* const edit = FindAs<Ctl2D::CCtlEdit>(name);
    return edit != nullptr && edit->GetTextEngine() != nullptr ? edit->GetTextEngine()->GetText()
                                                               : std::string();
}
inline void SetEditText(const std::string& name, const std::string& text) {
    auto* const edit = FindAs<Ctl2D::CCtlEdit>(name);
    if (edit != nullptr && edit->GetTextEngine() != nullptr) {
        edit->GetTextEngine()->SetText(text.c_str());
    }
}
// An edit that shows its text and takes no typing.
inline void ReadOnly(const std::string& name, bool readOnly) {
    Enable(name, !readOnly);
}
inline void OnClick(const std::string& name, std::function<void()> handler) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [handler = std::move(handler)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                handler();
            }));
    }
}

// A box of that kind with a text in UTF-8 (`Box`) or GBK as received (`BoxGbk`).
inline void BoxGbk(int32_t kind, const std::string& text) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(kind, kind == 0 ? 1 : 0, 0, 0);
        CDialogBase::UI()->SetMessageString(text);
    }
}
inline void Box(int32_t kind, const char* utf8) {
    BoxGbk(kind, Gbk(utf8));
}
inline void Wait() {
    Box(0, "请稍候……");
}
inline void CloseBox() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->CloseMessageBox();
    }
}

inline void Send(const CMsg& msg, int32_t flag) {
    GameSend(msg, flag);
}
inline void SendInt(uint16_t id, int32_t value, int32_t flag) {
    CMsg msg(id);
    msg.WriteData(&value, sizeof value);
    GameSend(msg, flag);
}

template <typename T>
T Read(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}
inline std::string ReadText(CMsg& msg, size_t maxBytes) {
    std::string text;
    msg >> text;
    return GbkTruncate(text, maxBytes);
}
// True (logged) when the reply came short.
inline bool Short(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s %u came short; ignored", what, msg.GetID());
        return true;
    }
    return false;
}
// A count of entries of at least `entryBytes` each that the bytes left can hold.
inline bool CountFits(const CMsg& msg, int64_t count, size_t entryBytes, const char* what) {
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * entryBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("%s %u promises %lld entries in %zu bytes; ignored", what, msg.GetID(),
                        static_cast<long long>(count), msg.GetRemaining());
        return false;
    }
    return true;
}

}  // namespace familydlg
