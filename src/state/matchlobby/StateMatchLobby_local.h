#pragma once

// Small helpers shared by the match lobby's topic files: sending, boxes with answers that reach
// the lobby only while it lives, and the screen's named controls, each of which does nothing for
// a control that is not there.

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "InstanceMgr.h"
#include "MrvUIMgr.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"

namespace matchlobby {

constexpr int32_t BOX_WAIT   = 0;
constexpr int32_t BOX_OK     = 1;
constexpr int32_t BOX_YES_NO = 3;
constexpr int32_t BOX_ASK    = 6;  // its listener gets 3 to accept

inline void Send(const CMsg& msg, int32_t flag = 1) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

// A box of that kind with a GBK text taken as is; the waiting box shows its picture.
inline void BoxGbk(int32_t kind, const std::string& text) {
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->OpenMessageBox(kind, kind == BOX_WAIT ? 1 : 0, 0, 0);
        g_pMrvUIMgr->SetMessageString(text);
    }
}
inline void Box(int32_t kind, const char* utf8) {
    BoxGbk(kind, Gbk(utf8));
}

// The open box's answer goes to `answer` while the lobby behind `alive` still exists.
template <class Lobby, class Answer>
void ListenToBox(const std::shared_ptr<Lobby* const>& alive, Answer answer) {
    CNoticeDlg* const box = g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->GetMessageBox() : nullptr;
    if (box == nullptr) {
        return;
    }
    box->m_onAnswer.Add(
        NewDelegateFn<int32_t>([weak = std::weak_ptr<Lobby* const>(alive), answer](int32_t value) {
            if (const auto lobby = weak.lock()) {
                answer(**lobby, value);
            }
        }));
}

inline void PlaySE(int32_t id) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(id, 1, 0);
    }
}

// A control's name with its numbers in place of each "%d", first to last; never a format.
inline std::string Named(std::string name, int32_t a, int32_t b = 0) {
    for (const int32_t value : {a, b}) {
        const size_t at = name.find("%d");
        if (at != std::string::npos) {
            name.replace(at, 2, std::to_string(value));
        }
    }
    return name;
}

inline Ctl2D::CCtlEventSink* Find(const std::string& name) {
    return g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControl(name) : nullptr;
}

template <class T>
T* FindAs(const std::string& name) {
    return g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControlAs<T>(name) : nullptr;
}

inline void Show(const std::string& name, bool show) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Show(show);
    }
}
inline void ShowEnable(const std::string& name, bool on) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Show(on);
        control->Enable(on);
    }
}

}  // namespace matchlobby
