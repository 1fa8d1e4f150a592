// The hall's message dispatch. Which ids the hall answers depends on its page: every page
// answers a common set, the lobby page (4) its lists, rooms and chat, the other pages a smaller
// set. Messages then go on to the open dialogs, each rewound to the start of its body.

#include <algorithm>
#include <memory>

#include "2DControl/CtlLabel.h"
#include "dialog/DialogBase.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/PromoterAnswers.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

void CStateCommunityHall::OnMessage(CMsg& msg) {
    m_lastRoute = "";
    msg.Clear();
    // A message of every page still goes on to the page's handlers' dialogs.
    const bool handled = RouteAnyPage(msg);
    if (m_page == HALL_PAGE_HOUSE) {
        PassToDialogs(msg, {HallDialog::PlayerInformation, HallDialog::CohabitHouseInfo});
    }
    if (m_page == HALL_PAGE_LOBBY) {
        if (!handled) {
            RouteLobbyPage(msg);
        }
        const std::initializer_list<HallDialog> LOBBY_READERS = {
            HallDialog::Refine, HallDialog::Certificate, HallDialog::BangleShow,
            HallDialog::TreasureHouse, HallDialog::RightsGame, HallDialog::LoveTree,
            HallDialog::Rainbow, HallDialog::Mail, HallDialog::PlayerInformation, HallDialog::Item,
            HallDialog::RoomInformation, HallDialog::PartnerPet, HallDialog::Activity,
            HallDialog::PartnerTeam, HallDialog::PartnerInfo, HallDialog::SearchRoommate,
            HallDialog::CohabitInvite, HallDialog::CohabitHouseInfo, HallDialog::RoomCreate,
            HallDialog::BabyInfo};
        PassToDialogs(msg, LOBBY_READERS);
        // The award exchange reads only what none of the others took.
        const bool others =
            std::any_of(LOBBY_READERS.begin(), LOBBY_READERS.end(),
                        [this](HallDialog slot) { return GetDialog(slot) != nullptr; }) ||
            (IState::States() != nullptr &&
             IState::States()->GetPopup(CActiveDegreeDlg::HUB_SLOT) != nullptr);
        if (!others) {
            PassToDialogs(msg, {HallDialog::AwardExchange});
        }
    } else {
        if (!handled) {
            RouteOtherPage(msg);
        }
        PassToDialogs(msg,
                      {HallDialog::Refine, HallDialog::TreasureHouse, HallDialog::RightsGame,
                       HallDialog::LoveTree, HallDialog::Rainbow, HallDialog::Marriage,
                       HallDialog::IntimateFriend, HallDialog::Mail, HallDialog::DailyTask,
                       HallDialog::AwardExchange, HallDialog::SearchRoommate,
                       HallDialog::CohabitInvite, HallDialog::Activity});
    }
    PassToDialogs(msg, {HallDialog::Options, HallDialog::Carnie, HallDialog::AngelGift,
                        HallDialog::Wish, HallDialog::Angel, HallDialog::WishList,
                        HallDialog::WishGiftList, HallDialog::EventInquiry, HallDialog::Pieces});
    // The couple dialogs read their own results of these after the hall's question; off the
    // lobby page the page's readers have given them the message already.
    if (m_page == HALL_PAGE_LOBBY &&
        (msg.GetID() == MSG_COUPLE_APPLY_ASK || msg.GetID() == MSG_RING_CHANGE_ASK)) {
        PassToDialogs(msg, {HallDialog::Marriage, HallDialog::IntimateFriend});
    }
}

void CStateCommunityHall::PassToDialogs(CMsg& msg, std::initializer_list<HallDialog> slots) {
    for (const HallDialog slot : slots) {
        if (CDialogBase* const dialog = GetDialog(slot)) {
            msg.Clear();  // each reader starts at the body
            dialog->OnMsg(&msg);
        }
    }
}

bool CStateCommunityHall::RouteAnyPage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    switch (id) {
        case MSG_PROMOTER_ANSWER_SENT:
            m_lastRoute = "OnPromoterAnswerSent";
            ShowPromoterAnswerSent(m_lastInviteAnswer);
            return true;
        case MSG_STUDENT_ANSWER_SENT:
            m_lastRoute = "OnStudentAnswerSent";
            ShowStudentAnswerSent();
            if (GetDialog(HallDialog::PlayerInformation) != nullptr) {
                hall::Send(CMsg(MSG_STUDENT_NOTICE), 0);
            }
            return true;
        case MSG_ITEM_LIST_APPEND:
            OnItemListAck(msg);
            // The item bag lists it on every page; the pages' readers hold it on the lobby page
            // and the activity dialog elsewhere.
            if (m_page != HALL_PAGE_LOBBY) {
                PassToDialogs(msg, {HallDialog::Item});
            }
            return true;
        case MSG_ACT_PRIZE_FILE:
            m_lastRoute = "ReceiveFileChunk";
            if (g_pActPrizeMgr != nullptr) {
                g_pActPrizeMgr->ReceiveFileChunk(msg);
            }
            return true;
        case MSG_EVENT_VALUE:
            OnEventAck(msg);
            return true;
        case MSG_ACTIVE_DEGREE_CLOSED:
            OnActiveDegreeClosed();
            return true;
        case MSG_RAINBOW_TASK:
            OnRainbowTaskAck(msg);
            return true;
        case MSG_BOSS_VALUES:
            OnBossValuesAck(msg);
            return true;
        case MSG_BOSS_TIME_CLEAR:
            m_lastRoute = "OnBossTimeClearAck";
            if (g_pPlayerInfoMgr != nullptr) {
                g_pPlayerInfoMgr->m_boss.waitBeyondHour = 0;
                g_pPlayerInfoMgr->m_boss.waitWithinHour = 0;
            }
            return true;
        case MSG_BOSS_VALUE2:
            OnBossValue2Ack(msg);
            return true;
        case MSG_BOSS_STATE:
            OnBossStateAck(msg);
            return true;
        default:
            break;
    }
    return RouteRelations(msg);
}

bool CStateCommunityHall::RouteLobbyPage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    if (RouteRooms(msg, true)) {
        return true;
    }
    switch (id) {
        case MSG_CHANNEL_USERS:
            OnChannelUserListAck(msg);
            return true;
        case MSG_CHANNEL_USER_ENTER:
            if (m_suppressEnterRows == 0) {
                OnChannelEnterAck(msg);
            }
            return true;
        case MSG_CHANNEL_USER_LEAVE:
            OnChannelLeaveAck(msg);
            return true;
        case MSG_USER_STATUS:
            OnUserStatusAck(msg);
            return true;
        case MSG_FRIEND_LIST:
            OnFriendListAck(msg);
            return true;
        case MSG_FRIEND_ADDED:
            OnAddFriendAck(msg);
            return true;
        case MSG_FRIEND_REMOVED:
            OnDeleteFriendAck(msg);
            return true;
        case MSG_BLACKLIST_ADDED:
            OnAddBlackListAck(msg);
            return true;
        case MSG_BLACKLIST_REMOVED:
            OnDeleteBlackListAck(msg);
            return true;
        case MSG_LEVEL_HIDDEN:
            OnLevelHiddenAck(msg);
            return true;
        case MSG_FAMILY_REFRESH:
            m_lastRoute = "RefreshFamilyList";
            RefreshFamilyList();
            return true;
        case MSG_FRIEND_ADDED_BY:
            OnFriendAddedAck(msg);
            return true;
        case MSG_BLACKLIST:
            OnBlackListAck(msg);
            return true;
        default:
            break;
    }
    if (RoutePanel(msg, true)) {
        return true;
    }
    return false;
}

bool CStateCommunityHall::RouteOtherPage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    if (id == MSG_PLAYER_INFO) {
        m_lastRoute = "CPlayerInfoMgr::OnMsg";
        if (g_pPlayerInfoMgr != nullptr) {
            msg.Clear();
            g_pPlayerInfoMgr->OnMsg(msg);
        }
        return true;
    }
    if (id == MSG_FAMILY_ITEMS) {
        OnFamilyItemsAck(msg);
        return true;
    }
    if (id == MSG_GARDEN) {
        OnPlantListAck(msg);
        return true;
    }
    if (RouteRooms(msg, false)) {
        return true;
    }
    if (RoutePanel(msg, false)) {
        return true;
    }
    return false;
}

// --- handlers of every page ---------------------------------------------------------------

void CStateCommunityHall::OnEventAck(CMsg& msg) {
    m_lastRoute        = "OnEventAck";
    int32_t     result = 0, unused = 0, value = 0;
    std::string name;
    msg.ReadData(&result, 4).ReadData(&unused, 4).ReadData(&value, 4);
    msg >> name;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("event value %u is short; ignored", msg.GetID());
        return;
    }
    if (result == 0 && name.empty() && m_duanwei != nullptr) {
        m_duanwei->SetNumber(value);
    }
}

void CStateCommunityHall::OnActiveDegreeClosed() {
    m_lastRoute = "OnActiveDegreeClosed";
    if (IState::States() != nullptr && IState::States()->GetPopup(0) != nullptr) {
        IState::States()->GetPopup(0)->MarkClosed();
    }
    // The lobby page closes; with no state to go to the leave step requests nothing.
    m_lobbyClosing = 1;
    m_page         = HALL_PAGE_LOBBY;
}

void CStateCommunityHall::OnRainbowTaskAck(CMsg& msg) {
    m_lastRoute = "OnRainbowTaskAck";
    if (RainbowTaskOpensDialog(msg, ClockNowMs())) {
        OpenDialog(HallDialog::Rainbow, std::make_unique<CRainbowDlg>());
    }
}

// --- the lobby page's panel, notices and pets ------------------------------------------------

bool CStateCommunityHall::RoutePanel(CMsg& msg, bool lobbyPage) {
    switch (msg.GetID()) {
        case MSG_SETTING_TEXTS:
            OnSettingTextsAck(msg);
            return true;
        case MSG_MAIL_LIST:
            OnMailListAck(msg);
            return true;
        case MSG_PET_ADVENTURE:
            OnPartnerOutingAck(msg);
            return true;
        case MSG_PET_LEVEL:
            OnPetShowAck(msg);
            return true;
        case MSG_TASK_LIST:
            OnTaskListAck(msg);
            return true;
        case MSG_MISSION_STATES:
            // The player manager has stored the states; the markers stand on the square and
            // are drawn above the other pages, so they wait for the arrival there.
            if (m_page == HALL_PAGE_SQUARE) {
                OnTaskMarksAck();
            } else {
                m_lastRoute = "OnTaskMarksAck";
            }
            return true;
        default:
            break;
    }
    if (!lobbyPage) {
        return false;
    }
    switch (msg.GetID()) {
        case MSG_PLAYER_INFO:
            if (m_page == HALL_PAGE_LOBBY) {
                OnPlayerInfoAck();
            }
            return true;
        case MSG_PLAYER_RECORD:
            m_lastRoute = "OnPlayerRecordAck";  // no effect in the hall
            return true;
        case MSG_ACTIVITY_STATE:
            m_lastRoute = "OnActivityFlagAck";  // no effect in the hall
            return true;
        case MSG_LEVEL_PRIZE:
            OnRewardAck(msg, m_levelReward);
            return true;
        case MSG_ONLINE_TIME_PRIZE:
            OnRewardAck(msg, m_onlineReward);
            return true;
        case MSG_MONEY:
            OnMoneyAck(msg);
            return true;
        case MSG_ITEM_LIST:
            OnMyItemListAck(msg);
            return true;
        case MSG_PET_ITEM_LIST:
            OnPetSwitchAck();
            return true;
        case MSG_PET_STATE:
            OnPetStateAck(msg);
            return true;
        case MSG_PARTNER_MONEY:
            OnPartnerMoneyAck();
            return true;
        default:
            return false;
    }
}
