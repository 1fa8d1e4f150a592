#pragma once

// Shared by the pet dialog's topic files: its named controls (nothing happens for a control the
// layout lacks), boxes, sending and the texts it formats. Outside names are arguments of the
// texts, never their formats.

#include <cstdint>
#include <functional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace petdlg {

inline Ctl2D::CCtlEventSink* Find(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}
template <typename T>
T* FindAs(const std::string& name) {
    return dynamic_cast<T*>(Find(name));
}
// A control name with its number in place of "%d".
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
inline void SetText(const std::string& name, const std::string& gbk) {
    if (auto* const label = FindAs<Ctl2D::CCtlLabel>(name)) {
        label->SetText(gbk);
    }
}
inline void SetTip(const std::string& name, const std::string& gbk) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->SetTipText(gbk);
    }
}
inline void SetColour(const std::string& name, uint32_t colour) {
    if (auto* const label = FindAs<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(colour);
    }
}
inline void SetChecked(const std::string& name, bool checked) {
    if (auto* const button = FindAs<Ctl2D::CCtl3StateButton>(name)) {
        button->SetChecked(checked);
    }
}
inline void SetBar(const std::string& name, int32_t value) {
    if (auto* const bar = FindAs<Ctl2D::CCtlProgressBar>(name)) {
        bar->SetPos(value);
    }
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
inline void OnClick(const std::string& name, std::function<void()> handler) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [handler = std::move(handler)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                handler();
            }));
    }
}

// A box of that kind with a GBK text as it stands.
inline void BoxGbk(int32_t kind, const std::string& gbk) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(gbk);
    }
}
inline void Box(int32_t kind, const char* utf8) {
    BoxGbk(kind, Gbk(utf8));
}

inline void EnableDialogLayer(bool enable) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->EnableDialogLayer(enable);
    }
}

inline void SendEmpty(uint16_t id, int32_t flag) {
    GameSend(CMsg(id), flag);
}

template <typename T>
T Read(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// A GBK text with each "%s" of the UTF-8 pattern replaced, in order, by an argument as it stands.
std::string Fill(const char* utf8, std::initializer_list<std::string> args);

}  // namespace petdlg

#include "dialog/pet/PetInfoDlg.h"

// A question in the shared box; the answer reaches the dialog only while it lives.
template <typename Fn>
void CPetInfoDlg::Ask(int32_t kind, const std::string& gbk, Fn onAnswer) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(kind, 0, 0, 0);
    UI()->SetMessageString(gbk);
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), onAnswer](int32_t answer) {
            if (const auto self = life.lock()) {
                onAnswer(answer);
            }
        }));
    }
}

// The confirming answers of the three kinds of question.
inline bool IsConfirm(int32_t answer) {
    return answer == NOTICE_OK || answer == NOTICE_YES || answer == NOTICE_ACCEPT;
}
