// Chat while dancing: the play screen's chat sender (CPlayChat) on the match's ChatEdit and
// lists. The chat manager takes each line's prefix, hidden word, flood check and filter; the
// lines sent keep a history of their own for each kind of match, which the screen's Up and Down
// walk. The friend names the friend chat walks are replaced by each friend list (2032), never
// added to.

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
    if (g_pChatSysMgr != nullptr) {
        m_screen->chatHistory = g_pChatSysMgr->GetPlayHistory(PlayHistoryKind());
    }
}

size_t CStateGameplayMatch::PlayHistoryKind() const {
    return m_stage ? CHAT_PLAY_STAGE_MATCH : CHAT_PLAY_MATCH;
}

std::string CStateGameplayMatch::ChatEditText() const {
    auto* const edit =
        m_screen ? dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ChatEdit")) : nullptr;
    return edit != nullptr && edit->GetTextEngine() != nullptr ? edit->GetTextEngine()->GetText()
                                                               : std::string();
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
    if (m_chatLine.Chat() == nullptr || g_pChatSysMgr == nullptr) {
        return;
    }
    if (ChatEditText().empty()) {
        if (m_screen) {
            m_screen->chatActive = false;
            if (auto* const keys =
                    dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ShortCutWin"))) {
                SetEditFocus(*keys);
            }
        }
        return;
    }
    SendChat();
}

// A line the flood check lets through goes, as typed, into this kind of match's history.
void CStateGameplayMatch::SendChat() {
    CPlayChat* const chat = m_chatLine.Chat();
    if (chat == nullptr || g_pChatSysMgr == nullptr) {
        return;
    }
    const std::string raw = ChatEditText();
    chat->SendLine(*g_pChatSysMgr);
    if (!g_pChatSysMgr->TakeHistoryFresh()) {
        return;
    }
    g_pChatSysMgr->AddPlayLine(PlayHistoryKind(), raw);
    if (m_screen) {
        m_screen->chatHistory    = g_pChatSysMgr->GetPlayHistory(PlayHistoryKind());
        m_screen->historyRestart = true;
    }
}
