// Chat while dancing: the play screen's chat sender (CPlayChat) on the match's ChatEdit and
// lists. The chat manager takes each line's prefix, hidden word, flood check, filter and
// history; the screen's Up and Down walk that history. The friend names the friend chat walks
// are replaced by each friend list (2032), never added to.

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlTextList.h"
#include "dialog/ChatListView.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendNameList.h"
#include "platform/Delegate.h"
#include "state/gameplay/StateGameplay_Chat.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

void CStateGameplayMatch::BindChat() {
    if (m_chatLine.IsBound() || !m_screen) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ChatEdit"))) {
        edit->m_onEnter.Add(NewDelegate(this, &CStateGameplayMatch::OnChatEditEnter));
    }
    m_chatLine.Bind(*m_screen, m_room.ownSeat < PLAY_SEATS ? m_seatNames[m_room.ownSeat] : "",
                    [this](CMsg& msg, int32_t flag) { Send(msg, flag); });
}

void CStateGameplayMatch::UnbindChat() {
    if (m_screen) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ChatEdit"))) {
            edit->m_onEnter.Remove(NewDelegate(this, &CStateGameplayMatch::OnChatEditEnter));
        }
    }
    m_chatLine.Unbind();
}

void CStateGameplayMatch::OnFriendNames() {
    m_chatLine.RefillFriends();
}

const std::vector<std::string>& CStateGameplayMatch::GetFriendNames() const {
    static const std::vector<std::string> none;
    const CPlayChat* const chat = m_chatLine.Chat();
    return chat != nullptr ? chat->GetFriends() : none;
}

void CStateGameplayMatch::OnChatEditEnter(Ctl2D::CCtlEventSink*) {
    OnChatEnter();
}

// An empty line hands the keys back to the play; any other is sent, and Up starts again from
// the newest line sent.
void CStateGameplayMatch::OnChatEnter() {
    CPlayChat* const chat = m_chatLine.Chat();
    if (chat == nullptr || g_pChatSysMgr == nullptr) {
        return;
    }
    if (!chat->OnEnter(*g_pChatSysMgr)) {
        if (m_screen) {
            m_screen->chatActive = false;
            if (auto* const keys =
                    dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ShortCutWin"))) {
                SetEditFocus(*keys);
            }
        }
        return;
    }
    if (m_screen) {
        m_screen->chatHistory = g_pChatSysMgr->GetHistory();
        if (g_pChatSysMgr->TakeHistoryFresh()) {
            m_screen->historyRestart = true;
        }
    }
}

void CStateGameplayMatch::SendChat() {
    if (CPlayChat* const chat = m_chatLine.Chat(); chat != nullptr && g_pChatSysMgr != nullptr) {
        chat->SendLine(*g_pChatSysMgr);
    }
}
