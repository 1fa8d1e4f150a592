#pragma once

// Small helpers shared by the hall's topic files: sending, boxes and the screen's named
// controls and effects, each of which does nothing for a control that is not there.

#include <cstdint>
#include <string>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlEventSink.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"

namespace hall {

// Flag 1 sends at once; 0 may wait for the end of the frame.
inline void Send(const CMsg& msg, int32_t flag = 1) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

// A message of a player's name alone.
inline void SendName(uint16_t id, const std::string& name, int32_t flag = 1) {
    CMsg msg(id);
    msg << name;
    Send(msg, flag);
}

// True (logged as `what`) when the message came short.
inline bool Short(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s %u is short; ignored", what, msg.GetID());
        return true;
    }
    return false;
}

inline void SendEmpty(uint16_t id) {
    Send(CMsg(id));
}

// A box of that kind with a text given in UTF-8 (the literals) or GBK (`text`, taken as is).
inline void BoxGbk(int32_t kind, const std::string& text) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(kind, kind == 0 ? 1 : 0, 0, 0);
        CDialogBase::UI()->SetMessageString(text);
    }
}
inline void Box(int32_t kind, const char* utf8) {
    BoxGbk(kind, Gbk(utf8));
}

inline void PlaySE(int32_t id) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(id, 1, 0);
    }
}

inline void Fade() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->FadeOut(1000);
    }
}

inline void EnableScreen(bool enable) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->EnableScreen(enable);
    }
}

// The screen's named controls are the dialog layer's helpers; names are never formats.
using layerctl::Enable;
using layerctl::Find;
using layerctl::Named;
using layerctl::Show;
// Two numbers in place of the first two "%d", first to last.
inline std::string Named(const std::string& name, int32_t a, int32_t b) {
    return layerctl::Named(layerctl::Named(name, a), b);
}

inline Ctl2D::ICtlEffect* FindEffect(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindEffect(name) : nullptr;
}

// Sets an effect running from its first frame.
inline void Restart(Ctl2D::ICtlEffect* effect) {
    if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        fade->Restart();
    } else if (auto* const point = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        point->Restart();
    }
}
// Stopped at its start.
inline void Reset(Ctl2D::ICtlEffect* effect) {
    if (effect != nullptr) {
        effect->Stop();
    }
}
inline bool Finished(const Ctl2D::ICtlEffect* effect) {
    return effect == nullptr || effect->IsFinished();
}

}  // namespace hall
