#include "dialog/lobby/CheerbandDlg.h"

#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

const CPlayerInfo* SeatPlayer(int32_t seat) {
    return g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
}

}  // namespace

CCheerbandDlg::CCheerbandDlg(uint32_t itemCode) : m_itemCode(itemCode) {
    SetEffectFlags(true, true, true);
}

CCheerbandDlg::~CCheerbandDlg() {
    if (UI() != nullptr) {
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

void CCheerbandDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    m_list = UI()->FindControlAs<Ctl2D::CCtlReportList>("CheckList");
    if (m_list != nullptr) {
        m_list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { Select(row); }));
    }
    if (Ctl2D::CCtlEventSink* const ok = UI()->FindControl("OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CCheerbandDlg::OnOkClick));
    }
    BindFeatureCancel(*this, "Close");
    Fill();
    m_closed = 0;
}

void CCheerbandDlg::Fill() {
    m_rowCount = 0;
    m_selected = 0;
    if (m_list != nullptr) {
        m_list->DeleteAllItems();
    }
    for (int32_t seat = 0; seat < ROOM_PLAY_SEATS; ++seat) {
        AddSeat(seat);
    }
    if (m_list != nullptr && m_rowCount > 0) {
        m_list->SelectItem(0);
    }
}

void CCheerbandDlg::AddSeat(int32_t seat) {
    const CPlayerInfo* const player = SeatPlayer(seat);
    if (player == nullptr || m_rowCount >= MAX_ROWS) {
        return;
    }
    const std::string name(TextOf(player->nickname));
    if (m_list != nullptr) {
        const int32_t row = m_list->AddItem(name.c_str());
        m_list->SetItemText(row, 2, name.c_str());
    }
    m_seats[static_cast<size_t>(m_rowCount++)] = seat;
}

void CCheerbandDlg::RemoveSeat(int32_t seat) {
    int32_t row = 0;
    while (row < m_rowCount && m_seats[static_cast<size_t>(row)] != seat) {
        ++row;
    }
    if (row == m_rowCount) {
        return;
    }
    if (m_list != nullptr) {
        m_list->DeleteItem(row);
    }
    for (int32_t i = row; i + 1 < m_rowCount; ++i) {
        m_seats[static_cast<size_t>(i)] = m_seats[static_cast<size_t>(i + 1)];
    }
    --m_rowCount;
    if (row > m_selected) {
        return;
    }
    m_selected = row < m_selected ? m_selected - 1 : 0;
    if (m_list != nullptr && m_rowCount > 0) {
        m_list->SelectItem(m_selected);
    }
}

void CCheerbandDlg::Select(int32_t row) {
    m_selected = row;
}

void CCheerbandDlg::Ok() {
    const CPlayerInfo* const player = SeatPlayer(GetRowSeat(m_selected));
    if (player != nullptr) {
        CMsg msg(MSG_ROOM_ITEM_USE);
        msg << std::string(TextOf(player->nickname));
        msg.WriteData(&m_itemCode, 4);
        GameSend(msg, 1);
    }
    Close();
}

void CCheerbandDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    if (msg->GetID() == MSG_ROOM_PLAYER_ENTERED) {
        uint8_t first = 0, seat = 0;
        MsgReadByte(*msg, first);
        MsgReadByte(*msg, seat);
        if (msg->IsBad()) {
            MRV_LOG_WARNING("the cheer band's entry %u is short", msg->GetID());
            return;
        }
        AddSeat(seat);
    } else if (msg->GetID() == MSG_ROOM_PLAYER_LEFT) {
        uint8_t seat = 0;
        MsgReadByte(*msg, seat);
        if (msg->IsBad()) {
            MRV_LOG_WARNING("the cheer band's leave %u is short", msg->GetID());
            return;
        }
        RemoveSeat(seat);
    }
}

void CCheerbandDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ok();
}
