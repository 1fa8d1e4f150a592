#pragma once

// Shared by the clubhouse's dialogs: their named controls (the dialog layer's helpers; nothing
// happens for a control the layout lacks), boxes, sending and reading replies. Replies are read
// whole before they are used.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace familydlg {

using layerctl::Bind;
using layerctl::Check;
using layerctl::EditText;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsChecked;
using layerctl::IsEnabled;
using layerctl::IsVisible;
using layerctl::Named;
using layerctl::SetEditText;
using layerctl::SetLabelColour;
using layerctl::SetLabelText;
using layerctl::SetNumber;
using layerctl::SetPicture;
using layerctl::Show;

// An edit that shows its text and takes no typing.
inline void ReadOnly(const std::string& name, bool readOnly) {
    Enable(name, !readOnly);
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

// A family has some dozens of members and its board some hundreds of messages: a list the
// server sends in parts keeps what came up to this, and the log says so once a list.
constexpr size_t LIST_LIMIT = 5000;
template <typename T>
void AddPart(std::vector<T>& list, const std::vector<T>& part, const char* what) {
    const size_t room = LIST_LIMIT - std::min(list.size(), LIST_LIMIT);
    if (part.size() > room && room > 0) {
        MRV_LOG_WARNING("%s passes %zu entries, far beyond any family's; the rest are dropped",
                        what, LIST_LIMIT);
    }
    list.insert(list.end(), part.begin(),
                part.begin() + static_cast<std::ptrdiff_t>(std::min(room, part.size())));
}

}  // namespace familydlg
