// The nobles game's replies: the role and the details are the window's own; every other reply
// the player panel's page reads alike goes to the shared screen (RightsGameScreen).

#include <string>

#include "dialog/LayerControls.h"
#include "dialog/rights/RightsGameDlg.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

void CRightsGameDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_NOBLES_STATE:
            OnRoleAck(*msg);
            break;
        case MSG_NOBLES_USERS:
            OnStateAck(*msg);
            break;
        default:
            m_screen.OnMsg(*msg);
            break;
    }
}

void CRightsGameDlg::OnRoleAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 || !m_game.ReadState(msg)) {
        return;
    }
    m_screen.ShowCrown();
    layerctl::Enable("Curse", m_game.CanCurse());
    layerctl::Enable("AllUserList", m_game.GetRole() == CRightsGame::ROLE_NOBLE);
    m_screen.ShowCounts();
    GameSend(CMsg(MSG_NOBLES_USERS_REQUEST), 0);
}

void CRightsGameDlg::OnStateAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result == 0) {
        if (!m_game.ReadDetails(msg)) {
            return;
        }
        m_screen.ShowScore();
        m_screen.ShowServantRows();
        layerctl::SetLabelText("InteractiveNum", std::to_string(m_game.GetInteractions()));
        m_screen.ShowServantCount();
        m_game.SetFirstServantRow(0);
        m_screen.FillServantList();
        layerctl::SetLabelText("MyNobility", m_game.GetRole() == CRightsGame::ROLE_SERVANT
                                                 ? m_game.GetNobleName()
                                                 : std::string());
        m_screen.ClearList("MyInteractive");
        for (const CRightsGame::Entry& entry : m_game.GetOwnLog()) {
            m_screen.AddLine("MyInteractive", m_game.OwnLine(entry));
        }
    }
    m_screen.ReportDueTimers();
    m_screen.ShowItems();
}
