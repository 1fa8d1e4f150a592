// The main page's own settings: three privacy switches and four profile texts the local player
// saves with Confirm, the visit to the shown player's shared house, the angel certification and
// the small window of angel love values, and the monster book's button.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

void CPlayerInformationDlg::OnOpenBillClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_acceptBills ^= 1;
    }
}

void CPlayerInformationDlg::OnOpenInviteClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_acceptInvites ^= 1;
    }
}

void CPlayerInformationDlg::OnOpenInfoClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_showInfo ^= 1;
    }
}

uint8_t CPlayerInformationDlg::AgeByte(const std::string& text) {
    // An age past a byte is kept at the byte's end rather than wrapped (300 is not 44).
    return static_cast<uint8_t>(std::clamp(std::atoi(text.c_str()), 0, 255));
}

void CPlayerInformationDlg::OnConfirmClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        CMsg request(MSG_PRIVACY_SAVE);
        MsgWriteByte(request, m_acceptBills != 0 ? 1u : 0u);
        MsgWriteByte(request, m_acceptInvites != 0 ? 1u : 0u);
        MsgWriteByte(request, m_showInfo != 0 ? 1u : 0u);
        MsgWriteByte(request, AgeByte(m_age));
        request << m_city << m_im << m_constellation;
        Send(request, 1);
    }
    Close();
}

void CPlayerInformationDlg::OnPlayerTabClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    const bool fifth = sender != nullptr && sender == C("playerTabCheck4");
    for (const char* name : {"OpenBill", "OpenInvite", "OpenInfo"}) {
        Show(name, !fifth);
        Enable(name, !fifth);
    }
}

void CPlayerInformationDlg::OnCohabitInfoClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (m_shownPlayer->sharedHouseId == 0) {
        Box("尚未开启爱的小屋功能，可通过大厅-小屋-创建爱的小屋来购置");
        return;
    }
    m_houseInfoRequested = 1;
    Close();
    CMsg request(MSG_SHARED_HOUSE_INFO_REQUEST);
    request.WriteData(&m_shownPlayer->sharedHouseId, 4);
    Send(request, 1);
}

void CPlayerInformationDlg::OnAngelCertifyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    CMsg request(MSG_ANGEL_CERTIFY);
    const auto next = static_cast<uint8_t>((local != nullptr ? local->angelLevel : 0) + 1u);
    MsgWriteByte(request, next);
    Send(request, 0);
    // The play screen tests this step's tasks once the server starts the song.
    if (g_pAngelBadgeMgr != nullptr) {
        g_pAngelBadgeMgr->StartStep(next);
    }
}

void CPlayerInformationDlg::OnAngelLoveClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Enable("WinPlayerInfo", false);
    Show("PlayerAngelWin", true);
}

void CPlayerInformationDlg::OnAngelLoveClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("PlayerAngelWin", false);
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnAngelHelpClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Enable("PlayerAngelWin", false);
    Show("PlayerAngelInfo", true);
}

void CPlayerInformationDlg::OnAngelHelpClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("PlayerAngelInfo", false);
    Enable("PlayerAngelWin", true);
}

void CPlayerInformationDlg::OnMonsterBookClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender != nullptr && sender == C("btn_ec") && m_tamingPanel != nullptr) {
        m_tamingPanel->Open();
    }
}

void CPlayerInformationDlg::OnAlchemyBookClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_alchemyRequested = 1;
    Close();
}

// --- replies ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnAngelCertifyAck(CMsg& msg) {
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (Short(msg)) {
        return;
    }
    if (code == 1) {
        Box("认证需要的TP不足");
    }
}

// {i32 result; 0: i32 love, i32 second}. The hall's reader of the same event also takes a name
// after them; the panel needs only these three.
void CPlayerInformationDlg::OnAngelLoveAck(CMsg& msg) {
    int32_t result = 0, love = 0, second = 0;
    msg.ReadData(&result, 4);
    if (Short(msg) || result != 0) {
        return;
    }
    msg.ReadData(&love, 4);
    msg.ReadData(&second, 4);
    if (Short(msg)) {
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d/150", love);
    SetText("AngelLove1", text);
    SetText("AngelLove2", std::to_string(second));
}
