#pragma once

// Shared by the pet dialog's topic files: its named controls (the dialog layer's helpers; nothing
// happens for a control the layout lacks), boxes, sending and the texts it formats. Outside names
// are arguments of the texts, never their formats.

#include <cstdint>
#include <functional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace petdlg {

using layerctl::Bind;
using layerctl::Check;
using layerctl::EditText;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsVisible;
using layerctl::Named;
using layerctl::SetEditText;
using layerctl::SetLabelColour;
using layerctl::SetLabelText;
using layerctl::SetTip;
using layerctl::Show;

inline void SetBar(const std::string& name, int32_t value) {
    if (auto* const bar = Find<Ctl2D::CCtlProgressBar>(name)) {
        bar->SetPos(value);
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
