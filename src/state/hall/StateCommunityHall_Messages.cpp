// The hall's message dispatch. Which ids the hall answers depends on its page: every page
// answers a common set, the lobby page (4) its lists, rooms and chat, the other pages a smaller
// set. Messages then go on to the open dialogs, each rewound to the start of its body.
// Handlers of screens that do not exist yet are named in tables and logged.

#include <algorithm>
#include <iterator>

#include "2DControl/CtlLabel.h"
#include "StateMgr.h"
#include "dialog/DialogBase.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

struct LoggedRoute {
    uint16_t    id;
    const char* handler;
};

// Answered on every page by screens that are not built yet.
constexpr LoggedRoute HALL_LATER_ANY_PAGE[] = {
    {2164, "OnBossValuesAck"},
    {2165, "OnBossTimeClearAck"},
    {2166, "OnBossValue2Ack"},
    {2168, "OnBossStateAck"},
};

// Answered on the lobby page by screens that are not built yet.
constexpr LoggedRoute HALL_LATER_LOBBY[] = {
    {2001, "OnPlayerInfoAck"},    {2038, "OnPlayerRecordAck"},
    {2072, "OnServerConfigAck"},  {2074, "OnLevelRewardAck"},    {2076, "OnOnlineRewardAck"},
    {2087, "OnMoneyAck"},         {2089, "OnActPrizeFileAck"},   {2099, "OnActivityFlagAck"},
    {2118, "OnSettingTextsAck"},  {6001, "OnMailListAck"},
    {7001, "OnMyItemListAck"},    {11013, "OnPartnerOutingAck"},
    {11015, "OnPetSwitchAck"},    {11019, "OnPetStateAck"},      {11025, "OnPetShowAck"},
    {12003, "OnPartnerMoneyAck"}, {12101, "OnTaskListAck"},      {12103, "OnTaskMarksAck"},
};

// Answered on the other pages by screens that are not built yet.
constexpr LoggedRoute HALL_LATER_OTHER[] = {
    {2072, "OnServerConfigAck"},  {2118, "OnSettingTextsAck"},   {6001, "OnMailListAck"},
    {11013, "OnPartnerOutingAck"}, {11025, "OnPetShowAck"},
    {12101, "OnTaskListAck"},     {12103, "OnTaskMarksAck"},
};

// Finds the id's handler among those of screens not built yet: logged and noted as the route.
template <size_t N>
bool RouteLater(const LoggedRoute (&table)[N], uint16_t id, const char*& route) {
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [id](const LoggedRoute& r) { return r.id == id; });
    if (it == std::end(table)) {
        return false;
    }
    route = it->handler;
    MRV_LOG_INFO("hall message %u (%s) waits for its screen", id, it->handler);
    return true;
}

// The least bytes one owned item of the item list takes.
constexpr size_t HALL_ITEM_MIN_BYTES = 2 + 4 + 2 + 1 + 1 + 1 + 1 + 2 + 1;

}  // namespace

void CStateCommunityHall::OnMessage(CMsg& msg) {
    m_lastRoute = "";
    msg.Clear();
    if (!RouteAnyPage(msg)) {
        if (m_page == HALL_PAGE_HOUSE) {
            PassToDialogs(msg, {HallDialog::PlayerInformation, HallDialog::CohabitHouseInfo});
        }
        if (m_page == HALL_PAGE_LOBBY) {
            RouteLobbyPage(msg);
            PassToDialogs(msg, {HallDialog::Refine,
                                HallDialog::Certificate,
                                HallDialog::BangleShow,
                                HallDialog::TreasureHouse,
                                HallDialog::RightsGame,
                                HallDialog::LoveTree,
                                HallDialog::Rainbow,
                                HallDialog::Mail,
                                HallDialog::PlayerInformation,
                                HallDialog::Item,
                                HallDialog::RoomInformation,
                                HallDialog::PartnerPet,
                                HallDialog::Activity,
                                HallDialog::PartnerTeam,
                                HallDialog::PartnerInfo,
                                HallDialog::SearchRoommate,
                                HallDialog::CohabitInvite,
                                HallDialog::CohabitHouseInfo,
                                HallDialog::RoomCreate,
                                HallDialog::BabyInfo,
                                HallDialog::AwardExchange});
        } else {
            RouteOtherPage(msg);
            PassToDialogs(msg, {HallDialog::Refine, HallDialog::TreasureHouse,
                                HallDialog::RightsGame, HallDialog::LoveTree, HallDialog::Rainbow,
                                HallDialog::Marriage, HallDialog::IntimateFriend, HallDialog::Mail,
                                HallDialog::DailyTask, HallDialog::AwardExchange,
                                HallDialog::SearchRoommate, HallDialog::CohabitInvite});
        }
    }
    PassToDialogs(msg, {HallDialog::Options, HallDialog::Carnie, HallDialog::AngelGift,
                        HallDialog::Wish, HallDialog::Angel, HallDialog::WishList,
                        HallDialog::WishGiftList, HallDialog::EventInquiry, HallDialog::Pieces});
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
            if (m_lastInviteAnswer == 0) {
                if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->GetLocalPlayer() != nullptr) {
                    g_pPlayerInfoMgr->GetLocalPlayer()->hasPromoter = 1;
                }
                m_lastInviteAnswer = 255;
            }
            hall::Box(1, "回复消息已经向推广员传递");
            return true;
        case MSG_STUDENT_ANSWER_SENT:
            m_lastRoute = "OnStudentAnswerSent";
            hall::Box(1, "回复消息已经向学员传递");
            if (GetDialog(HallDialog::PlayerInformation) != nullptr) {
                hall::SendEmpty(MSG_STUDENT_NOTICE);
            }
            return true;
        case MSG_ITEM_LIST_APPEND:
            OnItemListAck(msg);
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
        default:
            break;
    }
    if (RouteRelations(msg)) {
        return true;
    }
    return RouteLater(HALL_LATER_ANY_PAGE, id, m_lastRoute);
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
    return RouteLater(HALL_LATER_LOBBY, id, m_lastRoute);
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
    return RouteLater(HALL_LATER_OTHER, id, m_lastRoute);
}

// --- handlers of every page ---------------------------------------------------------------

void CStateCommunityHall::OnItemListAck(CMsg& msg) {
    m_lastRoute   = "OnItemListAck";
    int32_t first = 0, count = 0;
    uint8_t flag = 0;
    msg.ReadData(&first, 4);
    MsgReadByte(msg, flag);
    msg.ReadData(&count, 4);
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * HALL_ITEM_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("item list %u promises %d items in %zu bytes; ignored", msg.GetID(), count,
                        msg.GetRemaining());
        return;
    }
    // The lobby's start-up wait ends with the items: the box goes and the screen takes input.
    if (g_pMrvUIMgr != nullptr && g_pMrvUIMgr->GetMessageBox() != nullptr &&
        g_pMrvUIMgr->GetMessageBox()->GetKind() == 0) {
        g_pMrvUIMgr->CloseMessageBox();
    }
    hall::EnableScreen(true);
}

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
    if (g_pStateMgr != nullptr && g_pStateMgr->GetPopup(0) != nullptr) {
        g_pStateMgr->GetPopup(0)->MarkClosed();
    }
    // The lobby page closes; with no state to go to the leave step requests nothing.
    m_lobbyClosing = 1;
    m_page         = HALL_PAGE_LOBBY;
}

void CStateCommunityHall::OnRainbowTaskAck(CMsg& msg) {
    m_lastRoute    = "OnRainbowTaskAck";
    int32_t result = 0;
    msg.ReadData(&result, 4);
    uint8_t bytes[4]  = {};
    int32_t values[3] = {};
    for (uint8_t& b : bytes) {
        MsgReadByte(msg, b);
    }
    msg.ReadData(values, sizeof values);
    if (msg.IsBad() && result == 0) {
        MRV_LOG_WARNING("rainbow task %u is short; ignored", msg.GetID());
        return;
    }
    if (result == -1) {
        hall::Box(1, "数据库错误");
    } else if (result == 0) {
        MRV_LOG_INFO("the rainbow task dialog does not exist yet");
    }
}

void CStateCommunityHall::OnFamilyItemsAck(CMsg& msg) {
    m_lastRoute  = "OnFamilyItemsAck";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("family items %u are short; ignored", msg.GetID());
        return;
    }
    if (code == 0) {
        int32_t count = 0;
        msg.ReadData(&count, 4);
        if (msg.IsBad() || count < 0 || static_cast<uint64_t>(count) * 4 > msg.GetRemaining()) {
            MRV_LOG_WARNING("family items promise %d numbers in %zu bytes; ignored", count,
                            msg.GetRemaining());
            hall::EnableScreen(true);
            return;
        }
        m_familyItemFlag = count > 0 ? 1 : 0;
    }
    // The hall's entry request is answered: the screen takes input again.
    hall::EnableScreen(true);
}
