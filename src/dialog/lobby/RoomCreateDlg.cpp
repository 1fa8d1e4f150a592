#include "dialog/lobby/RoomCreateDlg.h"

#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {


// The mode of the last room made, offered again until the client ends.
uint8_t s_lastRoomMode = 0;

std::string DanceRoomName(std::string_view ownerGbk) {
    return std::string(ownerGbk) + Gbk("的舞蹈室");
}

}  // namespace

CRoomCreateDlg::CRoomCreateDlg() {
    UseSmallDialogEffects();
}

// The dialog opens no box of its own: the box up when it is freed is the owner's answer to the
// request it sent (a refusal), which must stay.
CRoomCreateDlg::~CRoomCreateDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

const char* CRoomCreateDlg::ModeText(int32_t mode) {
    return RoomModeText(mode);
}

void CRoomCreateDlg::ForgetLastMode() {
    s_lastRoomMode = 0;
}

void CRoomCreateDlg::RememberLastMode(uint8_t mode) {
    s_lastRoomMode = mode < MODES ? mode : 0;
}

std::string CRoomCreateDlg::RoomNameToSend(const std::string& typed) {
    std::string name = typed;
    if (name.empty() || CWordFilter().Filter(name) != name) {
        name = DanceRoomName(Gbk("玛利沃"));
    }
    return GbkTruncate(name, NAME_BYTES);
}

void CRoomCreateDlg::Create() {
    m_mode = s_lastRoomMode;
    if (UI() != nullptr) {
        if (!LoadLobbyDialog(*this, LAYOUT)) {
            return;
        }
        IUIHost& ui = *UI();
        m_ok          = ui.FindControl("Dialog-OK");
        if (m_ok != nullptr) {
            m_ok->m_onCommand.Add(NewDelegate(this, &CRoomCreateDlg::OnOkClick));
        }
        m_cancel = BindFeatureCancel(*this, "Dialog-Cancel");
        m_modes = FindRoomModeList();
        if (m_modes != nullptr) {
            m_modes->m_onMemberClick.Add(NewDelegate(this, &CRoomCreateDlg::OnModeItem));
        }
        if (auto* const current = ui.FindControlAs<Ctl2D::CCtlLabel>("currmode")) {
            current->SetText(Gbk(ModeText(m_mode)));
        }
        if (Ctl2D::CCtlEventSink* const mode = ui.FindControl("mode")) {
            mode->m_onCommand.Add(NewDelegate(this, &CRoomCreateDlg::OnModeClick));
        }
        ShowMarkers(false);
        m_norHouse = ui.FindControlAs<Ctl2D::CCtl3StateButton>("NorHouse");
        m_cohHouse = ui.FindControlAs<Ctl2D::CCtl3StateButton>("CohHouse");
        for (Ctl2D::CCtl3StateButton* const radio : {m_norHouse, m_cohHouse}) {
            if (radio != nullptr) {
                radio->m_onCommand.Add(NewDelegate(this, &CRoomCreateDlg::OnHouseClick));
                radio->Enable(false);
                radio->SetChecked(false);
            }
        }
    }
    m_house = 0;
    const CPlayerInfo* const local = LocalPlayerRecord();
    m_roomName = GbkTruncate(DanceRoomName(local != nullptr ? TextOf(local->nickname) : ""),
                             NAME_BYTES);
    if (UI() != nullptr) {
        if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("roomname")) {
            edit->GetTextEngine()->SetText(m_roomName.c_str());
        }
    }
    m_closed = 0;
    // Asks for the shared house: its reply decides whether a house room may be chosen.
    GameSend(CMsg(MSG_HOUSE_INFO_REQUEST), 1);
}

void CRoomCreateDlg::OnMsg(CMsg* msg) {
    if (msg != nullptr && msg->GetID() == MSG_HOUSE_DESCRIPTION) {
        ApplyHouseRule(true);
    }
}

void CRoomCreateDlg::ShowMarkers(bool shown) {
    ShowRoomModeMarkers(shown);
}

void CRoomCreateDlg::ApplyHouseRule(bool fromHouseMessage) {
    // Only a standing house, not one being dissolved, can hold the room.
    const bool usable = g_pHouseRoomData != nullptr && g_pHouseRoomData->m_info.StandsAsHouse();
    const auto set = [](Ctl2D::CCtl3StateButton* radio, bool enabled, bool checked) {
        if (radio != nullptr) {
            radio->Enable(enabled);
            radio->SetChecked(checked);
        }
    };
    if (usable && fromHouseMessage) {
        set(m_norHouse, true, false);
        set(m_cohHouse, true, true);
        m_house = 1;
    } else if (usable) {
        set(m_norHouse, true, m_house == 0);
        set(m_cohHouse, true, m_house == 1);
    } else {
        set(m_norHouse, true, true);
        set(m_cohHouse, false, false);
        m_house = 0;
    }
}

void CRoomCreateDlg::ToggleModeList() {
    const bool open = m_modes == nullptr || !m_modes->IsShownFlag();
    if (m_modes != nullptr) {
        m_modes->Show(open);
    }
    for (Ctl2D::CCtlEventSink* const button : {m_ok, m_cancel}) {
        if (button != nullptr) {
            button->Enable(!open);
        }
    }
    ShowMarkers(open);
    if (m_modeListOpen == 0) {
        for (Ctl2D::CCtl3StateButton* const radio : {m_norHouse, m_cohHouse}) {
            if (radio != nullptr) {
                radio->Enable(false);
            }
        }
        m_modeListOpen = 1;
    } else {
        ApplyHouseRule(false);
        m_modeListOpen = 0;
    }
}

void CRoomCreateDlg::ChooseMode(int32_t index) {
    if (index < 0 || index >= MODES) {
        return;
    }
    if (m_modes != nullptr) {
        m_modes->Show(false);
    }
    if (UI() != nullptr) {
        if (auto* const current = UI()->FindControlAs<Ctl2D::CCtlLabel>("currmode")) {
            current->SetText(Gbk(ModeText(index)));
        }
    }
    m_mode = static_cast<uint8_t>(index);
    for (Ctl2D::CCtlEventSink* const button : {m_ok, m_cancel}) {
        if (button != nullptr) {
            button->Enable(true);
        }
    }
    ShowMarkers(false);
    ApplyHouseRule(false);
    m_modeListOpen = 0;
}

void CRoomCreateDlg::ChooseHouse(uint8_t choice) {
    if (choice == 1 && (m_cohHouse == nullptr || !!m_cohHouse->IsDisabled())) {
        return;
    }
    m_house = choice;
    if (m_norHouse != nullptr) {
        m_norHouse->SetChecked(choice == 0);
    }
    if (m_cohHouse != nullptr) {
        m_cohHouse->SetChecked(choice == 1);
    }
}

void CRoomCreateDlg::Ok() {
    std::string typed;
    if (UI() != nullptr) {
        if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("roomname")) {
            typed = edit->GetTextEngine()->GetText();
        }
        if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("password")) {
            m_password = edit->GetTextEngine()->GetText();
        }
    }
    m_roomName     = RoomNameToSend(typed);
    s_lastRoomMode = m_mode;
    CMsg request(MSG_ROOM_CREATE);
    request << m_roomName << m_password;
    MsgWriteByte(request, m_mode);
    MsgWriteByte(request, m_house);
    GameSend(request, 1);
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_createMode = m_mode;
    }
    Close();
}

void CRoomCreateDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ok();
}

void CRoomCreateDlg::OnModeClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ToggleModeList();
}

void CRoomCreateDlg::OnModeItem(Ctl2D::CCtlEventSink*, int32_t index) {
    ChooseMode(index);
}

void CRoomCreateDlg::OnHouseClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender == m_norHouse) {
        ChooseHouse(0);
    } else if (sender == m_cohHouse) {
        ChooseHouse(1);
    }
}
