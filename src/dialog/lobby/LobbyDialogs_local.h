#pragma once

// What the lobby's small dialogs share: loading their layout into the dialog layer (their
// cancel control binds with BindFeatureCancel), the room modes and the name cells.

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/DialogBase.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

// Loads the layout as a feature dialog does; without a UI manager the dialog stays open.
inline bool LoadLobbyDialog(CDialogBase& dialog, const char* layout) {
    return CDialogBase::UI() != nullptr && LoadFeatureDialog(dialog, layout);
}

// The four room modes offered by the room dialogs, by their index (the raw room kind).
constexpr int         ROOM_MODES               = 4;
constexpr const char* ROOM_MODE_TEXTS[ROOM_MODES] = {"时尚玛利沃", "天舞模式", "怪物狩猎", "炫彩模式"};

inline const char* RoomModeText(int32_t mode) {
    return mode >= 0 && mode < ROOM_MODES ? ROOM_MODE_TEXTS[mode] : "";
}

// The mode list "gamemode": the four texts on its items, hidden; null when the layout lacks it.
inline Ctl2D::CCtlComboButton* FindRoomModeList() {
    auto* const modes = layerctl::Find<Ctl2D::CCtlComboButton>("gamemode");
    if (modes != nullptr) {
        modes->ShowItems(ROOM_MODES);
        for (size_t i = 0; i < modes->GetItems().size() && i < ROOM_MODES; ++i) {
            modes->GetItems()[i]->SetText(Gbk(ROOM_MODE_TEXTS[i]));
        }
        modes->Show(false);
    }
    return modes;
}

// The "new" marks beside the modes, shown while the mode list is open.
inline void ShowRoomModeMarkers(bool shown) {
    for (const char* marker : {"NewSign4Degree", "NewSign4Monster", "NewSign4NewLean"}) {
        layerctl::Show(marker, shown);
    }
}

// Names the server takes into fixed buffers: the friend request's 20 bytes, the invitation's 16.
constexpr size_t LOBBY_FRIEND_NAME_BYTES = 19;
constexpr size_t LOBBY_INVITE_NAME_BYTES = 16;

// A typed or listed name cut to what the server keeps, on a whole GBK character.
inline std::string LobbySentName(const std::string& name, size_t maxBytes) {
    return GbkTruncate(name, maxBytes);
}

// Cell pictures are named from the picture root, whatever folder the last layout left.
inline void SetLobbyCellPicture(Ctl2D::CCtlReportList& list, int32_t row, int32_t column,
                                const char* picture) {
    const CPicFolderScope root("");
    list.SetCellAnimation(row, column, picture);
}

// A player's name in a list, orange from the first star level on.
inline void SetStarNameCell(Ctl2D::CCtlReportList& list, int32_t row, int32_t column,
                            const std::string& name, int32_t level, uint32_t starColour) {
    const bool star = level != 0xFFFF && level >= 196;
    list.SetItemText(row, column, name.c_str(), 0, star ? starColour : 0);
}
