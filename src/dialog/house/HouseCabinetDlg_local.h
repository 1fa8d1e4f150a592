#pragma once

// What the wardrobe's topic files share: the information box, the question box whose answer
// comes back to the dialog while it lives, and the little writers of requests.

#include <cstdint>
#include <string>

#include "dialog/IUIHost.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"

namespace housecabinet {

// An information box with a text of ours or built whole from the server's (never a format).
inline void CabinetNotice(const std::string& gbk) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(gbk);
    }
}

inline void CabinetSendCode(uint16_t id, uint32_t value) {
    CMsg msg(id);
    msg.WriteData(&value, sizeof value);
    GameSend(msg, 1);
}

inline void CabinetSendEmpty(uint16_t id) {
    GameSend(CMsg(id), 1);
}

// A slot's control of a stem: slot 0 is "...1".
inline std::string CabinetSlot(const char* stem, int32_t slot) {
    return stem + std::to_string(slot + 1);
}

}  // namespace housecabinet
