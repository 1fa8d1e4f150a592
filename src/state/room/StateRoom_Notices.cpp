// The room's notices: what the server says about a seat's status items, the rainbow task and
// the chart byte. Each reader takes its whole message first; a short one changes nothing.

#include <memory>
#include <string>

#include "dialog/activity/RainbowDlg.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/RoomData.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"

// --- the seat status items, the rainbow task and the chart byte -------------------------------

void CStateRoom::OnSeatStatusItems(CMsg& msg) {
    std::string nickname;
    int32_t     items[3] = {};
    msg >> nickname;
    msg.ReadData(items, sizeof items);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("seat status items %u are short; ignored", msg.GetID());
        return;
    }
    // Only a seat's figure can carry them; a name no seat bears has nowhere to go.
    int32_t seat = -1;
    for (int32_t s = 0; s < SEATS && seat < 0; ++s) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(s);
        if (player != nullptr && GetSeatAvatar(s) != nullptr && TextOf(player->nickname) == nickname) {
            seat = s;
        }
    }
    if (seat < 0) {
        return;
    }
    CPlayerInfo& player = *g_pRoomData->GetSeatPlayer(seat);
    for (int32_t i = 0; i < 3; ++i) {
        player.statusItems[i] = items[i];
    }
    player.levelHiddenValue = items[0];
    ShowSeatLevel(player, seat);
}

void CStateRoom::OnRainbowState(CMsg& msg) {
    int32_t result = 0;
    uint8_t bytes[4]  = {};
    int32_t values[3] = {};
    msg.ReadData(&result, 4);
    if (result == 0) {
        for (uint8_t& b : bytes) {
            MsgReadByte(msg, b);
        }
        msg.ReadData(values, sizeof values);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("rainbow task %u is short; ignored", msg.GetID());
        return;
    }
    if (result == -1) {
        hall::Box(1, "数据库错误");
        return;
    }
    if (result != 0) {
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_rainbowTask     = {bytes[0], bytes[1], bytes[2], bytes[3],
                                               values[0], values[1], values[2]};
        g_pPlayerInfoMgr->m_rainbowTaskTime = Now();
    }
    // The dialog reads the state it opens on; it never pushes another room dialog aside.
    if (m_roomDialog == nullptr || dynamic_cast<CRainbowDlg*>(m_roomDialog.get()) != nullptr) {
        SetRoomDialog(nullptr);
        SetRoomDialog(std::make_unique<CRainbowDlg>());
    }
}

void CStateRoom::OnChartByte(CMsg& msg) {
    uint8_t value = 0;
    MsgReadByte(msg, value);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("chart byte %u is short; ignored", msg.GetID());
        return;
    }
    g_pRoomData->m_chartByte = value;
}
