// The central router: every message the server sends comes through here. It answers the
// keep-alive, hands each message by id to the manager that keeps that part of the client's
// model, lets a fixed chain of managers see it, and finally passes it to the current state and
// to the first pop-up. Each reader gets the message rewound to the start of its body.

#include "BackgroundMgr.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "dialog/DialogBase.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeStrip.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/family/BabyMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/FriendNameList.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"

namespace {

constexpr uint16_t PARTNER_CHALLENGE_SOUND   = 230;
constexpr uint32_t PARTNER_CHALLENGE_FADE_MS = 1000;

// The states from which the server may send the client into a partner challenge.
bool AcceptsPartnerChallenge(int32_t stateId) {
    // An id missing from this list makes RouteById drop the challenge at its own stage: state 18
    // may enter, state 20 may not. The message still goes on to the managers, the state and the
    // first pop-up.
    switch (stateId) {
        case 6:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 23:
        case 24:
        case 25:
        case 26:
            return true;
        default:
            return false;
    }
}

// Without a partner manager no challenge counts as running, so a false answer does not prove that
// the manager is there. RouteToState therefore tests the pointer itself before it reads the last
// result.
bool PartnerChallengeRunning() {
    return g_pPartnerMgr != nullptr && g_pPartnerMgr->IsChallengeRunning();
}

}  // namespace

// Only a room invitation can be held back. A held one is copied into the queue, so the caller's
// message is not needed after the return. It comes back later through RouteWaitingInvitation,
// which calls Route directly; through here it could be held again.
void CStateMgr::DispatchMessage(CMsg& msg) {
    if (msg.GetID() == MSG_ROOM_INVITE && HoldInvitation(msg)) {
        return;
    }
    Route(msg);
}

// A frame's messages come before its update: they belong to the frame the next update ends.
bool CStateMgr::HoldInvitation(const CMsg& msg) {
    // With m_updates at 41, a message arriving now belongs to frame 42. If it goes through, 42 is
    // noted, and once m_updates reaches 42 RouteWaitingInvitation sees the same number and
    // releases no second one in that frame.
    const uint64_t frame = m_updates + 1;
    // Both tests are needed. An empty queue means nobody is waiting ahead, which keeps the order
    // of arrival; a different frame number means this frame has not had its invitation yet. The
    // member starts at UINT64_MAX, so the very first invitation passes.
    if (m_waitingInvitations.empty() && m_invitationFrame != frame) {
        m_invitationFrame = frame;  // the first of this frame goes through
        return false;
    }
    // The limit is applied before the push: with 16 waiting, the front one goes and the new one
    // becomes the sixteenth.
    if (m_waitingInvitations.size() >= INVITATIONS_WAITING) {
        // While the flag is set, a flood of invitations costs one log entry and not one for each
        // message dropped.
        if (!m_invitationsDropped) {
            MRV_LOG_WARNING(
                "room invitations come faster than a person can read them; past %zu "
                "waiting the oldest are dropped",
                INVITATIONS_WAITING);
            m_invitationsDropped = true;
        }
        m_waitingInvitations.pop_front();
    }
    m_waitingInvitations.push_back(msg);
    return true;
}

// Releases at most one invitation a call. A busy state is handed no messages by RouteToState, so
// the invitation stays in the queue until the state can take it.
void CStateMgr::RouteWaitingInvitation() {
    if (m_waitingInvitations.empty() || IsStateBusy() || m_invitationFrame == m_updates) {
        return;
    }
    // Taken out of the queue before it is routed, so the message in hand stays valid whatever its
    // readers do to the queue, such as emptying it through ForgetSession.
    CMsg next = std::move(m_waitingInvitations.front());
    m_waitingInvitations.pop_front();
    m_invitationFrame = m_updates;
    Route(next);
}

// The stages run one after the other in the same call: first the manager that keeps the data, then
// the fixed chain, then the state. A state that reads a manager while handling a message thus
// finds it already brought up to date.
void CStateMgr::Route(CMsg& msg) {
    // RouteById does not rewind by itself. Each of its cases has at most one reader, so this one
    // rewind serves them all.
    msg.Clear();
    RouteById(msg);
    bool toState = true;
    RouteToManagers(msg, toState);
    RouteToState(msg, toState);
}

// A case here does not use the message up. MSG_FRIEND_LIST, for example, goes to the player data
// now and to the friend names and the chat in RouteToManagers; an id without a case simply passes
// on.
void CStateMgr::RouteById(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_PLAYER_INFO:
        case MSG_CHANNEL_USERS:
        case MSG_FRIEND_LIST:
        case MSG_FRIEND_ADDED:
        case MSG_FRIEND_REMOVED:
        case MSG_BLACKLIST:
        case MSG_BLACKLIST_ADDED:
        case MSG_BLACKLIST_REMOVED:
        case MSG_OWN_PET_CHANGED:
        case MSG_MISSION_STATES:
        case MSG_MISSION_DONE:
        case MSG_HOUSE_TASKS:
        case MSG_HOUSE_TASK_STATES:
        case MSG_HOUSE_TASK_DONE:
        case MSG_HOUSE_TASK_DONE_B:
        case MSG_CONSTELLATION_MARK:
        case MSG_STAR_LIST:
        case MSG_STAR_DRESS:
            if (g_pPlayerInfoMgr != nullptr) {
                g_pPlayerInfoMgr->OnMsg(msg);
            }
            break;
        case MSG_BADGE_LIST:
            if (g_pPlayerInfoMgr != nullptr) {
                g_pPlayerInfoMgr->OnBadgeList(msg);
            }
            break;
        case MSG_WORN_BADGES:
            if (g_pPlayerInfoMgr != nullptr) {
                g_pPlayerInfoMgr->OnWornBadges(msg);
            }
            break;
        case MSG_SYSTEM_TEXT:
            RouteSystemText(msg);
            break;
        case MSG_FRIEND_ADDED_BY:
            if (g_pFriendAddedQueue != nullptr) {
                g_pFriendAddedQueue->OnMsg(&msg);
            }
            break;
        case MSG_BANNER:
            if (g_pBroadcastBanner != nullptr) {
                g_pBroadcastBanner->OnMessage(msg);
            }
            break;
        case MSG_CALL:
        case MSG_VEVIV_CALL:
            if (g_pCallPopupMgr != nullptr) {
                g_pCallPopupMgr->OnMessage(msg);
            }
            break;
        case MSG_SECURITY_PASSWORD_RESULT:
            CSecurityPassword::GetInstance().OnVerifyResult(msg);
            break;
        case MSG_SERVER_CONFIG_CHUNK:
            // The songs on offer; the hall asks, but the chunks may come after it is left.
            if (g_pSongListMgr != nullptr) {
                g_pSongListMgr->OnConfigChunk(msg);
            }
            break;
        case MSG_CATALOGUE_OTHER:
        case MSG_CATALOGUE_SETS:
        case MSG_CATALOGUE_STAMP:
        case MSG_CATALOGUE_PAGE:
            if (g_pItemInfoMgr != nullptr) {
                g_pItemInfoMgr->OnMsg(msg);
            }
            break;
        case MSG_ITEM_LIST:
        case MSG_ITEM_LIST_APPEND:
            if (g_pMyItemList != nullptr) {
                g_pMyItemList->OnMsg(msg);
            }
            break;
        case MSG_FAMILY_SEARCH_RESULT:
        case MSG_FAMILY_POPULARITY_RANKING:
        case MSG_FAMILY_HONOUR_RANKING:
        case MSG_FAMILY_TOP:
        case MSG_FAMILY_APPLICANTS:
        case MSG_FAMILY_REFRESH:
        case MSG_FAMILY_ROOM_PLAYERS:
        case MSG_FAMILY_ITEMS:
            if (g_pFamilyMgr != nullptr) {
                g_pFamilyMgr->OnMessage(msg);
            }
            break;
        case MSG_BABY_LIST:
        case MSG_BABY_ITEMS:
            if (g_pBabyMgr != nullptr) {
                g_pBabyMgr->OnMessage(msg);
            }
            break;
        // The answer is an id without a body, sent from inside the dispatch. FrameTick lets this
        // id through even while a state is busy, so a long load does not leave the server without
        // an answer.
        case MSG_KEEP_ALIVE:
            if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
                g_pInstanceMgr->GetNetHandler()->Send(CMsg(MSG_KEEP_ALIVE_ACK), 0);
            }
            break;
        case MSG_PARTNER_CHALLENGE:
            if (AcceptsPartnerChallenge(m_currentId)) {
                EnterPartnerChallenge(msg);
            }
            break;
        default:
            break;
    }
}

void CStateMgr::RouteSystemText(CMsg& msg) {
    constexpr size_t TEXT_BYTES = 1024;
    uint8_t          board      = 0;
    char             text[TEXT_BYTES];
    MsgReadByte(msg, board);
    msg >> text;
    // Tested after both reads and before either value is used: the text buffer has no content of
    // its own until a read has filled it.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("system text message %u is short; ignored", msg.GetID());
        return;
    }
    // Zero selects the strip and any other value the board. A text meant for the board is dropped
    // when there is no board; it does not fall back to the strip.
    if (board != 0) {
        if (g_pNoticeBoard != nullptr) {
            g_pNoticeBoard->SetText(text);
        }
    } else if (g_pNoticeStrip != nullptr) {
        g_pNoticeStrip->Show(text);
    }
}

void CStateMgr::EnterPartnerChallenge(CMsg& msg) {
    uint16_t area    = 0;
    uint16_t channel = 0;
    MsgReadWord(msg, area);
    MsgReadWord(msg, channel);
    // Nothing has been changed up to here, so a short message leaves the room data, the screen and
    // the requested state as they were.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("partner challenge message %u is short; ignored", msg.GetID());
        return;
    }
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_chosenArea    = area;
        g_pRoomData->m_chosenChannel = channel;
        // The message carries only the two numbers. The server name is therefore a fixed text, and
        // the channel name is emptied so that the one chosen earlier does not stay beside the new
        // numbers.
        g_pRoomData->m_serverName    = Gbk("搭档挑战频道");
        g_pRoomData->m_channelName.clear();
    }
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->OpenMessageBox(0, 1, 0, 0);
        g_pMrvUIMgr->SetMessageText("%s", Gbk("进入搭档挑战舞台中……").c_str());
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(PARTNER_CHALLENGE_SOUND, 1, 0);
    }
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->FadeOut(PARTNER_CHALLENGE_FADE_MS);
    }
    // Set before the request goes out, so that whatever the request sets off already finds the
    // mark.
    m_partnerChallenge = 1;
    RequestBoth(STATE_LOBBY_SEL);
}

// Each reader rewinds first, because the one before it leaves the read position wherever it
// stopped. A manager added here must do the same.
void CStateMgr::RouteToManagers(CMsg& msg, bool& toState) {
    const uint16_t id = msg.GetID();

    msg.Clear();
    // The room data decides whether the state gets to see the message; without room data it does.
    // A false answer holds back neither the managers below nor the first pop-up.
    toState = g_pRoomData == nullptr || g_pRoomData->OnMsg(msg);
    // The hall's garden list is the own garden's, never the shared house's pots.
    if (g_pHouseRoomData != nullptr && !(id == MSG_GARDEN && m_currentId == STATE_COMMUNITY_HALL)) {
        msg.Clear();
        g_pHouseRoomData->OnMsg(msg);
    }

    // A switch of its own, since a case value may stand only once in a switch and MSG_FRIEND_LIST
    // is needed again in the next one.
    switch (id) {
        case MSG_FRIEND_LIST:
        case MSG_FRIEND_ADDED:
        case MSG_FRIEND_REMOVED:
            if (g_pFriendNameList != nullptr) {
                msg.Clear();
                g_pFriendNameList->OnMsg(msg);
            }
            break;
        default:
            break;
    }
    switch (id) {
        case MSG_CHAT_LINE:
        case MSG_WHISPER_ECHO:
        case MSG_WHISPER_LINE:
        case MSG_FRIEND_LIST:  // this and the next three only reach the loudspeaker dialog
        case MSG_LOUDSPEAKER_INFO:
        case MSG_BANNER_QUEUE_POSITION:
        case MSG_BANNER_SENT:
        case MSG_SMALL_LOUDSPEAKER_LINE:
        case MSG_CHAT_TIP:
        case MSG_BIG_LOUDSPEAKER_LINE:
        case MSG_LOUDSPEAKER_DIALOG:
        case MSG_CHAT_ROOM_LINE:
        case MSG_FAMILY_CHAT_LINE:
        case MSG_FAMILY_ROOM_CHAT_LINE:
        case MSG_HOUSE_CHAT_LINE:
        case MSG_STAR_SPIRIT_GAIN:
        case MSG_INTIMACY_GAIN:
            if (g_pChatSysMgr != nullptr) {
                msg.Clear();
                g_pChatSysMgr->OnMsg(msg);
            }
            break;
        default:
            break;
    }
    switch (id) {
        case MSG_PARTNER_TEAM_INFO:
        case MSG_PARTNER_MONEY:
        case MSG_PARTNER_CHECK_NAME_ACK:
        case MSG_PARTNER_TRANSFER_ACK:
        case MSG_PARTNER_DISSOLVE_ACK:
        case MSG_PARTNER_INVITE_ACK:
        case MSG_PARTNER_INVITATION:
        case MSG_PARTNER_KICK_ACK:
        case MSG_PARTNER_PRIZE_EXCHANGE_ACK:
        case MSG_PARTNER_SIGN_UP_ACK:
        case MSG_PARTNER_TEAM_DISSOLVED:
        case MSG_PARTNER_LEAVE_ACK:
        case MSG_PARTNER_CHALLENGE_END:
            if (g_pPartnerMgr != nullptr) {
                msg.Clear();
                g_pPartnerMgr->OnMsg(msg);
            }
            break;
        case MSG_RANK_REWARD_LIST:
        case MSG_RANK_REWARD_DRAW_ACK:
            if (g_pMrvUIMgr != nullptr && g_pMrvUIMgr->GetRankRewardDlg() != nullptr) {
                msg.Clear();
                g_pMrvUIMgr->GetRankRewardDlg()->OnMsg(&msg);
            }
            break;
        case MSG_ACT_PROGRESS:
        case MSG_ACT_PRIZE_NOTICE:
        case MSG_ACT_PLAY_COUNT:
            if (g_pActPrizeMgr != nullptr) {
                msg.Clear();
                g_pActPrizeMgr->OnMsg(msg);
            }
            break;
        case MSG_HUNT_UPDATE:
        case MSG_MONSTER_TAME_ACK:
        case MSG_MONSTER_BOOK:
        case MSG_MONSTER_DELAY_CARD:
            if (g_pMonsterHuntMgr != nullptr) {
                msg.Clear();
                g_pMonsterHuntMgr->OnMsg(msg);
            }
            break;
        default:
            break;
    }
    // This manager is given every id, not a chosen list, so picking out its own messages is left
    // to OnMessage.
    if (g_pAngelBadgeMgr != nullptr) {
        msg.Clear();
        g_pAngelBadgeMgr->OnMessage(msg);
    }
}

void CStateMgr::RouteToState(CMsg& msg, bool toState) {
    if (m_state != nullptr && toState) {
        if (m_state->IsBusy()) {
            // A loading match lobby on a partner channel still follows the challenge's end.
            const bool partnerChannel =
                g_pRoomData != nullptr && g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER;
            const uint16_t id = msg.GetID();
            // The partner manager was handed this same message in RouteToManagers, so it is asked
            // here after it has had its turn. The end counts only if no challenge is running and
            // the last result is 0; a server move needs neither test.
            if (partnerChannel && m_currentId == STATE_MATCH_LOBBY &&
                ((id == MSG_PARTNER_CHALLENGE_END && !PartnerChallengeRunning() &&
                  g_pPartnerMgr != nullptr && g_pPartnerMgr->GetLastResult() == 0) ||
                 id == MSG_SERVER_MOVED)) {
                RequestBoth(STATE_LOBBY_SEL);
            }
        } else {
            msg.Clear();
            m_state->OnMessage(msg);
        }
    }
    // Looked at after the state has had its turn, because its handler may have opened or closed
    // the pop-up. Slot 0 gets the message even if there is no state, the state is busy or the room
    // data kept it; other slots, such as the quit prompt's, get nothing from here.
    if (m_popups[0] != nullptr) {
        msg.Clear();
        m_popups[0]->OnMsg(&msg);
    }
}
