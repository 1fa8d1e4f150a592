#include "dialog/PlayerListCells.h"

#include <cstdio>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/UIPicFolder.h"
#include "gamedata/player/LevelText.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

int32_t FindPlayerRow(const Ctl2D::CCtlListCtrl* list, const std::string& name) {
    if (list == nullptr) {
        return -1;
    }
    std::string key;
    for (int32_t row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetCellText(row, 0, &key) && key == name) {
            return row;
        }
    }
    return -1;
}

static_assert(PLAYER_LIST_ROW_LIMIT == CPlayerInfoMgr::KNOWN_PLAYER_LIMIT);

bool PlayerRowFits(const Ctl2D::CCtlListCtrl& list, bool* logged) {
    if (list.GetItemCount() < PLAYER_LIST_ROW_LIMIT) {
        return true;
    }
    if (logged != nullptr && !*logged) {
        *logged = true;
        MRV_LOG_WARNING("a user list holds %d rows; the players entering after are not listed",
                        PLAYER_LIST_ROW_LIMIT);
    }
    return false;
}

void RemovePlayerRow(Ctl2D::CCtlListCtrl* list, const std::string& name) {
    if (const int32_t row = FindPlayerRow(list, name); row >= 0) {
        list->RemoveItem(row);
    }
}

void AddChannelUserRows(Ctl2D::CCtlReportList&                                  list,
                        const std::function<void(const CPlayerInfo&, int32_t)>& fill) {
    if (g_pPlayerInfoMgr == nullptr) {
        return;
    }
    CPlayerInfoMgr::Iterator it;
    for (CPlayerInfo* player = g_pPlayerInfoMgr->First(it); player != nullptr;
         player              = g_pPlayerInfoMgr->Next(it)) {
        if (player->inChannel == 0) {
            continue;
        }
        const int32_t row = list.AddItem(std::string(TextOf(player->nickname)).c_str());
        if (row >= 0) {
            fill(*player, row);
        }
    }
}

bool SetPlayerCellPicture(Ctl2D::CCtlReportList& list, int32_t row, int32_t column,
                          const std::string& picture) {
    const CPicFolderScope root("");
    return list.SetCellAnimation(row, column, picture.c_str());
}

void SetLevelCell(int32_t level, bool hidden, int32_t row, int32_t column,
                  Ctl2D::CCtlReportList& list) {
    SetPlayerCellPicture(list, row, column, "levelEmblem\\empty.an");
    const LevelLook look = LevelLookOf(level, hidden);
    if (look.emblem != 0) {
        char picture[48];
        std::snprintf(picture, sizeof picture, "levelEmblem\\level_pic%d.an", look.emblem);
        SetPlayerCellPicture(list, row, column, picture);
        list.AddStyleBits(0, LIST_STYLE_LEVEL_PICTURE);
    } else {
        list.SetItemText(row, column, look.text.c_str());
    }
}

void SetLocationCell(uint8_t location, int32_t row, int32_t column, Ctl2D::CCtlReportList& list) {
    if (location == PLAYER_LOCATION_LOBBY) {
        list.SetItemText(row, column, Gbk("大厅").c_str());
    } else if (location < PLAYER_LOCATION_ROOMS) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", location);
        list.SetItemText(row, column, text);
    } else {
        list.SetItemText(row, column, "");
    }
}

void SetGenderCell(uint8_t gender, int32_t row, int32_t column, Ctl2D::CCtlReportList& list,
                   const char* male, const char* female) {
    const char* const picture = gender == 1 ? male : gender == 0 ? female : nullptr;
    if (picture != nullptr) {
        SetPlayerCellPicture(list, row, column, picture);
    }
}

void SetNameCell(const std::string& name, int32_t row, int32_t column,
                 Ctl2D::CCtlReportList& list, uint32_t colour) {
    list.SetItemText(row, column, name.c_str(), 0, colour);
}
