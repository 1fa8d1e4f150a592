// Chat while dancing: the play screen's chat sender (CPlayChat) on the match's ChatEdit and
// lists. The chat manager takes each line's prefix, hidden word, flood check, filter and
// history; the screen's Up and Down walk that history. The friend names the friend chat walks
// are replaced by each friend list (2032), never added to.

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlTextList.h"
#include "gamedata/ChatSysMgr.h"
#include "gamedata/FriendNameList.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/RoomData.h"
#include "platform/Delegate.h"
#include "state/ChatListView.h"
#include "state/gameplay/StateGameplay_Chat.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

namespace {

bool MatchListShown(const Ctl2D::CCtlEventSink* list) {
    return list != nullptr && list->IsShownFlag();
}

}  // namespace

void CStateGameplayMatch::BindChat() {
    if (m_chatBound || !m_screen) {
        return;
    }
    CPlayScreen& screen = *m_screen;
    auto* const  edit   = dynamic_cast<Ctl2D::CCtlEdit*>(screen.Control("ChatEdit"));
    const auto   list   = [&screen](const char* name) -> std::unique_ptr<CChatTextList> {
        auto* const text = dynamic_cast<Ctl2D::CCtlTextList*>(screen.Control(name));
        return text != nullptr ? std::make_unique<CChatTextList>(*text) : nullptr;
    };
    m_chatMain    = list("ChatList");
    m_chatFriends = list("FriendChatList");
    m_chatFamily  = list("FamilyChatList");
    if (edit != nullptr) {
        m_chatEdit = std::make_unique<CChatEditView>(*edit);
        edit->m_onEnter.Add(NewDelegate(this, &CStateGameplayMatch::OnChatEditEnter));
    }
    PlayChatLink link;
    link.edit            = m_chatEdit.get();
    link.mainList        = m_chatMain.get();
    link.familyList      = m_chatFamily.get();
    link.friendListShown = [this] {
        return m_screen && MatchListShown(m_screen->Control("FriendChatList"));
    };
    link.familyListShown = [this] {
        return m_screen && MatchListShown(m_screen->Control("FamilyChatList"));
    };
    if (const CPlayerInfo* const local =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr) {
        link.nickname   = local->nickname;
        link.familyName = local->hasFamily != 0 ? std::string(local->familyName) : std::string();
    } else if (m_room.ownSeat < PLAY_SEATS) {
        link.nickname = m_seatNames[m_room.ownSeat];
    }
    link.online = [](const std::string& name) {
        const CPlayerInfo* const player =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
        return player != nullptr && player->isOnline != 0;
    };
    link.send = [this](CMsg& msg, int32_t flag) { Send(msg, flag); };
    m_chat    = std::make_unique<CPlayChat>(std::move(link));
    OnFriendNames();
    if (g_pChatSysMgr != nullptr) {
        ChatBinding binding;
        binding.edit       = m_chatEdit.get();
        binding.mainList   = m_chatMain.get();
        binding.friendList = m_chatFriends.get();
        binding.familyList = m_chatFamily.get();
        g_pChatSysMgr->Attach(binding);
    }
    m_chatBound = true;
}

void CStateGameplayMatch::UnbindChat() {
    if (m_screen) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ChatEdit"))) {
            edit->m_onEnter.Remove(NewDelegate(this, &CStateGameplayMatch::OnChatEditEnter));
        }
    }
    if (m_chatBound && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Detach();
    }
    m_chatBound = false;
    m_chat.reset();
    m_chatEdit.reset();
    m_chatMain.reset();
    m_chatFriends.reset();
    m_chatFamily.reset();
}

// The friend list as the server last gave it: each name once, removed friends gone.
void CStateGameplayMatch::OnFriendNames() {
    if (m_chat) {
        m_chat->SetFriends(g_pFriendNameList != nullptr ? g_pFriendNameList->GetNames()
                                                        : std::vector<std::string>{});
    }
}

const std::vector<std::string>& CStateGameplayMatch::GetFriendNames() const {
    static const std::vector<std::string> none;
    return m_chat ? m_chat->GetFriends() : none;
}

void CStateGameplayMatch::OnChatEditEnter(Ctl2D::CCtlEventSink*) {
    OnChatEnter();
}

// An empty line hands the keys back to the play; any other is sent, and Up starts again from
// the newest line sent.
void CStateGameplayMatch::OnChatEnter() {
    if (!m_chat || g_pChatSysMgr == nullptr) {
        return;
    }
    if (!m_chat->OnEnter(*g_pChatSysMgr)) {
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
    if (m_chat && g_pChatSysMgr != nullptr) {
        m_chat->SendLine(*g_pChatSysMgr);
    }
}
