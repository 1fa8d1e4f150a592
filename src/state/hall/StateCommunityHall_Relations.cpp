// Players acting on each other in the hall: the pop menu a right click on a player row opens,
// the list tabs and whispers, friends and the blacklist, the nobles game's two actions, the
// couple and ring questions, and the shared house. Requests from other players arrive as
// yes/no boxes whose answers reach the hall only while it exists; every answer refers to the
// last request of its kind.
//
// Names and texts from the wire are cut to their fields on whole characters and joined into
// the box texts, never used as formats.

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/cohabit/CohabitInvitDlg.h"
#include "dialog/cohabit/CreateCohabitionDlg.h"
#include "dialog/cohabit/SearchRoommateDlg.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/CohabitRequests.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/PackFile.h"
#include "world/StageScene.h"

namespace {

constexpr const char* HALL_TABS[]     = {"AllUserButton", "FriendButton", "FamilyButton",
                                         "BlacklistButton"};
constexpr int32_t     HALL_TAB_ALL    = 0;
constexpr int32_t     HALL_TAB_FRIEND = 1;

// The pop menu's buttons, top to bottom; the shown ones close up in this order.
struct PopButton {
    const char* name;
    void (CStateCommunityHall::*click)();
};
constexpr PopButton HALL_POP_BUTTONS[] = {
    {"PopBtn_Info", &CStateCommunityHall::OnPopBtnInfo},
    {"Pop_BabyInfo", &CStateCommunityHall::OnPopBabyInfo},
    {"PopBtn_PrivateChat", &CStateCommunityHall::OnPopBtnPrivateChat},
    {"PopBtn_SendMail", &CStateCommunityHall::OnPopBtnSendMail},
    {"PopBtn_AddFriend", &CStateCommunityHall::OnPopBtnAddFriend},
    {"PopBtn_DelFriend", &CStateCommunityHall::OnPopBtnDelFriend},
    {"PopBtn_AddBlacklist", &CStateCommunityHall::OnPopBtnAddBlacklist},
    {"PopBtn_DelBlacklist", &CStateCommunityHall::OnPopBtnDelBlacklist},
    {"PopBtn_join", &CStateCommunityHall::OnPopBtnJoin},
    {"PopBtn_invite", &CStateCommunityHall::OnPopBtnInvite},
    {"PopBtn_Confuse", &CStateCommunityHall::OnPopBtnConfuse},
    {"PopBtn_Rescue", &CStateCommunityHall::OnPopBtnRescue},
};
constexpr float POP_MARGIN = 8, POP_STEP = 34;

// The nobles game's roles and the daily limits the target's counters are held against.
constexpr int32_t NOBLES_COMMONER = 1, NOBLES_NOBLE = 2, NOBLES_SERVANT = 3;
constexpr int32_t NOBLES_CONFUSED_LIMIT = 6, NOBLES_RESCUED_LIMIT = 3;

constexpr CodeText CONFUSE_TEXTS[] = {
    {0, "恭喜你迷惑成功！"},
    {-7, "对方使用金刚罩，迷魂失败"},
    {-6, "今天迷惑次数用完，明天再试吧"},
    {-5, "对方不是平民，无法迷惑"},
    {-4, "侍从数量超过上限"},
    {-3, "你的迷惑药已经用完"},
    {-2, "对方今天被迷惑了6次了，明天再试吧"},
    {-1, "对方不是平民，无法迷惑"},
};
constexpr CodeText RESCUE_TEXTS[] = {
    {0, "恭喜你成功解救了他！"}, {-5, "您今天的解救次数已用完"},
    {-3, "清醒药个数不够"},      {-2, "今天已经被解救了3次，不能再被解救"},
    {-1, "对方不是奴隶"},
};

CPlayerInfo* Known(const std::string& name) {
    return g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
}

std::string LocalName() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

Ctl2D::CCtl3StateButton* Tab(int32_t tab) {
    return dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(HALL_TABS[tab]));
}

}  // namespace

// --- the lists and the pop menu ---------------------------------------------------------------

void CStateCommunityHall::BindPlayerLists() {
    Ctl2D::CCtlReportList* const lists[] = {m_userList, m_friendList, m_familyList, m_blackList};
    for (Ctl2D::CCtlReportList* const list : lists) {
        if (list == nullptr) {
            continue;
        }
        list->m_onRowRightDown.Add(NewDelegate(this, &CStateCommunityHall::OpenPlayerPopMenu));
        if (list != m_blackList) {
            list->m_onRowDoubleClick.Add(
                NewDelegate(this, &CStateCommunityHall::OnUserListDoubleClick));
        }
    }
    // A chat line keeps its writer's name: a click on it whispers back.
    for (const char* name : {"AllChatList", "FriendChatList"}) {
        if (auto* const chat = dynamic_cast<Ctl2D::CCtlListCtrl*>(hall::Find(name))) {
            chat->m_onRowClick.Add(NewDelegate(this, &CStateCommunityHall::OnChatListClick));
        }
    }
    for (int32_t tab = 0; tab < static_cast<int32_t>(std::size(HALL_TABS)); ++tab) {
        if (Ctl2D::CCtlEventSink* const button = hall::Find(HALL_TABS[tab])) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, tab](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnUserListTab(tab); }));
        }
        if (Ctl2D::CCtl3StateButton* const button = Tab(tab)) {
            button->SetChecked(tab == HALL_TAB_ALL);
        }
    }
}

int32_t CStateCommunityHall::SelectedTab() const {
    for (int32_t tab = 0; tab < static_cast<int32_t>(std::size(HALL_TABS)); ++tab) {
        if (const Ctl2D::CCtl3StateButton* const button = Tab(tab);
            button != nullptr && button->IsChecked()) {
            return tab;
        }
    }
    return -1;
}

void CStateCommunityHall::OnUserListTab(int32_t tab) {
    if (tab == HALL_TAB_FRIEND && FriendNamesWaiting() > 0) {
        // The notice comes first; the tab stays as the list shows.
        hall::Show("lbl_friendbold", false);
        OpenDialog(HallDialog::FriendNotice,
                   std::make_unique<CFriendNoticeDlg>(g_pFriendAddedQueue));
        if (Ctl2D::CCtl3StateButton* const button = Tab(HALL_TAB_FRIEND)) {
            button->SetChecked(m_friendList != nullptr && m_friendList->IsShownFlag());
        }
        return;
    }
    Ctl2D::CCtlReportList* const lists[] = {m_userList, m_friendList, m_familyList, m_blackList};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(lists)); ++i) {
        if (Ctl2D::CCtl3StateButton* const button = Tab(i)) {
            button->SetChecked(i == tab);
        }
        hall::Show(lists[i], i == tab);
        hall::Enable(lists[i], i == tab);
    }
    hall::Show("qingMiDu", tab == HALL_TAB_FRIEND);
}

void CStateCommunityHall::OpenPlayerPopMenu(Ctl2D::CCtlEventSink*, int32_t row) {
    Ctl2D::CCtlReportList* const lists[] = {m_userList, m_friendList, m_familyList, m_blackList};
    const int32_t                tab     = SelectedTab();
    if (tab >= 0 && lists[tab] != nullptr) {
        std::string name;
        if (lists[tab]->GetCellText(row, 0, &name)) {
            m_menuPlayer = name;
        }
    }
    if (tab == HALL_TAB_ALL) {
        hall::SendEmpty(MSG_NOBLES_STATE_REQUEST);
        hall::SendName(MSG_NOBLES_TARGET_REQUEST, m_menuPlayer);
    }
    m_menuRow = row;
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    try {
        UI()->CreatePopMenu(POP_MENU_LAYOUT);
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the player pop menu has no layout: %s", e.what());
        return;
    }
    ResetCurrentPack();
    for (const PopButton& b : HALL_POP_BUTTONS) {
        if (Ctl2D::CCtlEventSink* const button = hall::Find(b.name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, click = b.click](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                    (this->*click)();
                }));
        }
    }
    for (const char* name :
         {"Pop_BabyInfo", "PopBtn_join", "PopBtn_invite", "PopBtn_AddFriend", "PopBtn_DelFriend",
          "PopBtn_AddBlacklist", "PopBtn_DelBlacklist", "PopBtn_Confuse", "PopBtn_Rescue"}) {
        hall::Show(name, false);
    }
    hall::Enable("PopBtn_Confuse", false);
    hall::Enable("PopBtn_Rescue", false);

    if (const CPlayerInfo* const player = Known(m_menuPlayer)) {
        const CPlayerInfo* const local = LocalPlayerRecord();
        const bool               localStudent =
            local != nullptr && local->state2 != 0 && local->hasPromoter == 0 && local->state1 == 0;
        const bool localPromoter = local != nullptr && local->state1 != 0;
        if (player->state1 != 0 && localStudent) {
            hall::Show("PopBtn_join", true);
        } else if (player->state2 != 0 && player->hasPromoter == 0 && localPromoter) {
            hall::Show("PopBtn_invite", true);
        }
        hall::Show(player->isBlacklisted != 0 ? "PopBtn_DelBlacklist" : "PopBtn_AddBlacklist",
                   true);
        hall::Show(player->isFriend != 0 ? "PopBtn_DelFriend" : "PopBtn_AddFriend", true);
    }
    if (m_menuPlayer != LocalName()) {
        if (tab == HALL_TAB_ALL) {
            hall::Show("PopBtn_Confuse", true);
            hall::Show("PopBtn_Rescue", true);
        }
        hall::Show("PopBtn_PrivateChat", true);
        hall::Show("Pop_BabyInfo", false);
    } else {
        for (const PopButton& b : HALL_POP_BUTTONS) {
            hall::Show(b.name, false);
        }
        hall::Show("PopBtn_Info", true);
        hall::Show("Pop_BabyInfo", true);
    }

    auto* const menu = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("Pop_SPMenu"));
    if (menu == nullptr) {
        return;
    }
    // The shown buttons close up under each other and the menu fits them.
    float y = POP_MARGIN;
    for (const PopButton& b : HALL_POP_BUTTONS) {
        if (Ctl2D::CCtlEventSink* const control = hall::Find(b.name);
            control != nullptr && control->IsShownFlag()) {
            if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(control)) {
                sprite->m_y = y;
            }
            y += POP_STEP;
        }
    }
    // Its picture is drawn to that height; the small corners keep their look.
    menu->m_stretch         = 1;
    menu->m_sizeRect.bottom = menu->m_sizeRect.top + static_cast<int32_t>(y + POP_MARGIN - 4);
    menu->MoveToCursor();
    menu->Show(true);
    menu->Enable(true);
}

bool CStateCommunityHall::PopMenuExists() const {
    return hall::Find("Pop_SPMenu") != nullptr;
}

void CStateCommunityHall::HidePopMenu() {
    hall::Show("Pop_SPMenu", false);
    hall::Enable("Pop_SPMenu", false);
}

void CStateCommunityHall::OnUserListDoubleClick(Ctl2D::CCtlEventSink*, int32_t row) {
    Ctl2D::CCtlReportList* const lists[] = {m_userList, m_friendList, m_familyList, m_blackList};
    const int32_t                tab     = SelectedTab();
    if (tab < 0 || lists[tab] == nullptr) {
        return;
    }
    std::string name;
    if (lists[tab]->GetCellText(row, 0, &name)) {
        m_menuPlayer = name;
    }
    m_menuRow = row;
    WhisperTo(m_menuPlayer);
}

void CStateCommunityHall::OnChatListClick(Ctl2D::CCtlEventSink* list, int32_t row) {
    // Only a shown list takes a click, so the clicked one is the list in view.
    if (const auto* const chat = dynamic_cast<const Ctl2D::CCtlListCtrl*>(list)) {
        WhisperTo(chat->GetItemKey(row));
    }
}

void CStateCommunityHall::WhisperTo(const std::string& name) {
    const std::string cut = GbkTruncate(name, WHISPER_NAME_BYTES);
    if (cut.empty() || cut == LocalName()) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("ChatEdit"))) {
        // The name is text in the box, never a format.
        const std::string text = "[" + cut + "] ";
        edit->GetTextEngine()->SetText(text.c_str());
        SetEditFocus(*edit);
    }
}

void CStateCommunityHall::OnPopBtnInfo() {
    OpenPlayerInfo(m_menuPlayer);
}

void CStateCommunityHall::OnPopBabyInfo() {
    OpenDialog(HallDialog::BabyInfo, std::make_unique<CBabyInfoDlg>());
}

void CStateCommunityHall::OnPopBtnPrivateChat() {
    WhisperTo(m_menuPlayer);
}

void CStateCommunityHall::OnPopBtnAddFriend() {
    hall::SendName(MSG_FRIEND_ADD, m_menuPlayer);
    NoteFriendRequestSent();
}

void CStateCommunityHall::OnPopBtnDelFriend() {
    hall::SendName(MSG_FRIEND_REMOVE, m_menuPlayer);
}

void CStateCommunityHall::OnPopBtnSendMail() {
    OpenMail(m_menuPlayer);
}

void CStateCommunityHall::OnPopBtnAddBlacklist() {
    const CPlayerInfo* const player = Known(m_menuPlayer);
    hall::Box(3, player != nullptr && player->isFriend != 0 ? "确定要将该好友放入黑名单吗？"
                                                            : "确定要将该玩家加入黑名单吗？");
    // The name of the box's moment, whatever a later right click chooses.
    if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
        UI()->GetMessageBox()->m_onAnswer.Add(
            NewDelegateFn<int32_t>([name = m_menuPlayer](int32_t answer) {
                if (answer == NOTICE_OK) {
                    hall::SendName(MSG_BLACKLIST_ADD, name);
                }
            }));
    }
}

void CStateCommunityHall::OnPopBtnDelBlacklist() {
    hall::Box(3, "确定要将该玩家从黑名单中删除吗？");
    if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
        UI()->GetMessageBox()->m_onAnswer.Add(
            NewDelegateFn<int32_t>([name = m_menuPlayer](int32_t answer) {
                if (answer == NOTICE_OK) {
                    hall::SendName(MSG_BLACKLIST_REMOVE, name);
                }
            }));
    }
}

void CStateCommunityHall::OnPopBtnConfuse() {
    hall::SendName(MSG_NOBLES_CONFUSE, m_menuPlayer, 0);
}

void CStateCommunityHall::OnPopBtnRescue() {
    hall::SendName(MSG_NOBLES_RESCUE, m_menuPlayer, 0);
}

void CStateCommunityHall::ListenToBox(void (CStateCommunityHall::*answer)(int32_t)) {
    ListenToMessageBox(m_alive, answer);
}

// --- dispatch ---------------------------------------------------------------------------------

bool CStateCommunityHall::RouteRelations(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_STUDENT_ENLISTED:
            OnPromoterRecruitAck(msg);
            return true;
        case MSG_PROMOTER_INVITE:
            OnPromoterInvite(msg);
            return true;
        case MSG_STUDENT_ENLIST_RESULT:
            OnPromoterRecruitResult(msg);
            return true;
        case MSG_STUDENT_APPLIED:
            OnStudentApplyAck(msg);
            return true;
        case MSG_STUDENT_APPLY_ASK:
            OnStudentApply(msg);
            return true;
        case MSG_STUDENT_APPLY_RESULT:
            OnStudentApplyResult(msg);
            return true;
        case MSG_PROMOTER_FLAGS:
            OnPromoterFlagsAck(msg);
            return true;
        case MSG_COHABIT_INVITE_RESULT:
            OnCohabitInviteResult(msg);
            return true;
        case MSG_COHABIT_INVITE:
            OnCohabitInvite(msg);
            return true;
        case MSG_COHABIT_INVITE_SENT:
            m_lastRoute = "OnCohabitInviteSentAck";
            hall::Box(1, "您已经成功发送了同住请求，等待对方确认");
            return true;
        case MSG_COHABIT_HOUSE_READY:
            OnCohabitHouseReady(msg);
            return true;
        case MSG_COHABIT_POSTS:
            OnCohabitHouseListAck(msg);
            return true;
        case MSG_HOUSE_DESCRIPTION:
            OnCohabitRoomAck(msg);
            // The room-create dialog asked for it: the house decides its kinds of stage.
            PassToDialogs(msg, {HallDialog::RoomCreate});
            return true;
        case MSG_COHABIT_JOINED:
            OnCohabitJoinAck(msg);
            return true;
        case MSG_NOBLES_STATE:
            OnRightsGameInfoAck(msg);
            return true;
        case MSG_NOBLES_TARGET:
            OnRightsGameTargetAck(msg);
            return true;
        case MSG_NOBLES_CONFUSED:
            OnNoblesResult(msg, true);
            return true;
        case MSG_NOBLES_RESCUE_DONE:
            OnNoblesResult(msg, false);
            return true;
        case MSG_COUPLE_APPLY_ASK:
            OnCoupleApply(msg);
            return true;
        case MSG_COUPLE_APPLY_RESULT:
            OnCoupleApplyResult(msg);
            return true;
        case MSG_RING_CHANGE_ASK:
            OnRingChangeApply(msg);
            return true;
        case MSG_RING_CHANGE_RESULT:
            OnRingChangeResult(msg);
            return true;
        default:
            return false;
    }
}

// --- friends and blacklist --------------------------------------------------------------------

void CStateCommunityHall::OnFriendAddedAck(CMsg& msg) {
    m_lastRoute = "OnFriendAddedAck";
    // The router has queued the name already; the hall only tells that names wait.
    std::string name;
    msg >> name;
    if (hall::Short(msg, "a friend-added notice") || FriendNamesWaiting() == 0) {
        return;
    }
    hall::Show("FriendNotice", true);
    hall::Show("lbl_friendbold", true);
}

void CStateCommunityHall::OnBlackListAck(CMsg& msg) {
    m_lastRoute    = "OnBlackListAck";
    int32_t result = 0, count = 0;
    msg.ReadData(&result, 4);
    if (hall::Short(msg, "the blacklist") || result != 0) {
        return;
    }
    msg.ReadData(&count, 4);
    if (msg.IsBad() || count < 0 || static_cast<uint64_t>(count) > msg.GetRemaining()) {
        MRV_LOG_WARNING("the blacklist promises %d names in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return;
    }
    std::vector<std::string> names(static_cast<size_t>(count));
    for (std::string& name : names) {
        msg >> name;
    }
    if (hall::Short(msg, "the blacklist")) {
        return;
    }
    if (m_blackList == nullptr) {
        return;
    }
    m_blackList->DeleteAllItems();
    for (const std::string& name : names) {
        AddBlackRow(name);
    }
}

// --- the nobles game --------------------------------------------------------------------------

void CStateCommunityHall::OnNoblesButton() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    auto panel = std::make_unique<CPlayerInformationDlg>(std::string(TextOf(local->nickname)),
                                                         local->gender);
    panel->OpenNoblesPage();
    OpenDialog(HallDialog::PlayerInformation, std::move(panel));
}

void CStateCommunityHall::OnRightsGameInfoAck(CMsg& msg) {
    m_lastRoute = "OnRightsGameInfoAck";
    // The own panel's game page reads the same state.
    PassToDialogs(msg, {HallDialog::PlayerInformation});
    msg.Clear();
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (!hall::Short(msg, "the nobles record") && code == 0) {
        m_nobles.ReadState(msg);
    }
    // The carnival's nobles game reads it after the hall's own record, rewound.
    PassToDialogs(msg, {HallDialog::RightsGame});
}

void CStateCommunityHall::OnRightsGameTargetAck(CMsg& msg) {
    m_lastRoute  = "OnRightsGameTargetAck";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (hall::Short(msg, "the nobles target") || code != 0 || !m_nobles.ReadTarget(msg)) {
        return;
    }
    const auto    o       = m_nobles.HallRecord();  // o[0] is o1
    const auto&   t       = m_nobles.GetTarget();
    const int32_t role    = o[0];
    bool          confuse = false, rescue = false;
    if (role == NOBLES_COMMONER || role == NOBLES_NOBLE || role == NOBLES_SERVANT) {
        // The servants a noble may still take; in 64 bits, as the counters come from the wire.
        const int64_t freeSlots = static_cast<int64_t>(o[9]) - static_cast<int64_t>(o[10]);
        confuse = t.role == NOBLES_COMMONER && role != NOBLES_SERVANT && o[5] >= 1 && o[1] >= 1 &&
                  t.confused <= NOBLES_CONFUSED_LIMIT && (role != NOBLES_NOBLE || freeSlots >= 1);
        rescue =
            t.role == NOBLES_SERVANT && o[3] >= 1 && o[6] >= 1 && t.rescued <= NOBLES_RESCUED_LIMIT;
    }
    hall::Enable("PopBtn_Confuse", confuse);
    hall::Enable("PopBtn_Rescue", rescue);
}

void CStateCommunityHall::OnNoblesResult(CMsg& msg, bool confuse) {
    m_lastRoute  = confuse ? "OnConfuseAck" : "OnRescueAck";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (hall::Short(msg, "a nobles result")) {
        return;
    }
    if (const char* const text =
            confuse ? TextForCode(CONFUSE_TEXTS, code) : TextForCode(RESCUE_TEXTS, code)) {
        hall::Box(1, text);
    }
}

// --- couples and rings ------------------------------------------------------------------------

void CStateCommunityHall::OnCoupleApply(CMsg& msg) {
    m_lastRoute = "OnCoupleApply";
    AskUnaskedInBox(m_alive, CUnaskedDialogs::Kind::Couple, msg, ReadCoupleApply,
                    CoupleApplyQuestion, &CStateCommunityHall::m_coupleApply,
                    &CStateCommunityHall::OnCoupleApplyAnswer);
}

void CStateCommunityHall::OnCoupleApplyAnswer(int32_t answer) {
    hall::Send(CoupleApplyAnswer(answer, m_coupleApply));
}

void CStateCommunityHall::OnCoupleApplyResult(CMsg& msg) {
    m_lastRoute = "OnCoupleApplyResult";
    CoupleApplyResult result;
    if (!ReadCoupleApplyResult(msg, result)) {
        return;
    }
    if (const std::string text = CoupleApplyResultText(result); !text.empty()) {
        hall::BoxGbk(1, text);
    }
    hall::SendEmpty(MSG_PLAYER_INFO_REQUEST);
}

void CStateCommunityHall::OnRingChangeApply(CMsg& msg) {
    m_lastRoute = "OnRingChangeApply";
    AskUnaskedInBox(m_alive, CUnaskedDialogs::Kind::Ring, msg, ReadRingChangeApply,
                    RingChangeQuestion, &CStateCommunityHall::m_ringChange,
                    &CStateCommunityHall::OnRingChangeAnswer);
}

void CStateCommunityHall::OnRingChangeAnswer(int32_t answer) {
    hall::Send(RingChangeAnswer(answer, m_ringChange));
}

void CStateCommunityHall::OnRingChangeResult(CMsg& msg) {
    m_lastRoute = "OnRingChangeResult";
    RingChangeResult result;
    if (!ReadRingChangeResult(msg, result)) {
        return;
    }
    if (const std::string text = RingChangeResultText(result); !text.empty()) {
        hall::BoxGbk(1, text);
    }
    // The intimate ring is kept at once; the rest of the record comes with 2001.
    if (result.kind != COUPLE_KIND_COUPLE && result.code == 1 && result.answer == 1) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->bangleKind = result.ring;
        }
    }
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
    }
}

// --- the shared house -------------------------------------------------------------------------

void CStateCommunityHall::OnIntoHouseButton() {
    hall::SendEmpty(MSG_COHABIT_ENTER);
}

void CStateCommunityHall::OnCreateHouseButton() {
    OpenDialog(HallDialog::CreateCohabitation, std::make_unique<CCreateCohabitionDlg>());
}

void CStateCommunityHall::OnCohabitDialogClosed(HallDialog slot, CDialogBase& dialog) {
    m_lastRoute = "OnCohabitDialogClosed";
    if (slot == HallDialog::CreateCohabitation) {
        const auto* const chooser = dynamic_cast<const CCreateCohabitionDlg*>(&dialog);
        if (chooser == nullptr) {
            return;
        }
        // The invitation wins when both were chosen; an open one of the kind makes way.
        if (chooser->IsInviteChosen()) {
            OpenDialog(HallDialog::CohabitInvite, std::make_unique<CCohabitInvitDlg>());
        } else if (chooser->IsBoardChosen()) {
            OpenDialog(HallDialog::SearchRoommate, std::make_unique<CSearchRoommateDlg>());
        }
    } else if (slot == HallDialog::CohabitInvite) {
        const auto* const invite = dynamic_cast<const CCohabitInvitDlg*>(&dialog);
        if (invite != nullptr && !invite->GetChosenName().empty()) {
            OpenPlayerInfo(invite->GetChosenName());
        }
    }
}

void CStateCommunityHall::OnCohabitInviteResult(CMsg& msg) {
    m_lastRoute                                     = "OnCohabitInviteResult";
    const std::optional<CohabitInviteResult> result = ReadCohabitInviteResult(msg);
    if (!result) {
        return;
    }
    if (result->code == 0) {
        hall::BoxGbk(6, CohabitConsentQuestion(*result));
        ListenToBox(&CStateCommunityHall::OnCohabitConsentAnswer);
    } else {
        hall::BoxGbk(1, CohabitInviteResultText(*result));
    }
}

void CStateCommunityHall::OnCohabitConsentAnswer(int32_t answer) {
    if (answer == NOTICE_YES) {
        hall::SendEmpty(MSG_COHABIT_ENTER);
        if (g_pHouseRoomData != nullptr) {
            g_pHouseRoomData->m_enterHouse = 1;
        }
    } else if (answer == NOTICE_NO) {
        hall::SendEmpty(MSG_HOUSE_INFO_REQUEST);
        if (m_page == HALL_PAGE_HOUSE) {
            OnBack();
        }
    }
}

void CStateCommunityHall::OnCohabitInvite(CMsg& msg) {
    m_lastRoute                               = "OnCohabitInvite";
    const std::optional<CohabitInvite> invite = ReadCohabitInvite(msg);
    if (!invite) {
        return;
    }
    AskUnasked<CStateCommunityHall>(
        m_alive, CUnaskedDialogs::Kind::SharedHouse, 6,
        GbkTruncate(invite->inviter + Gbk("邀请您与他同住爱的小屋，您是否愿意呢？如果您愿意的话，"
                                          "你们将会直接进入你们的新家哦"),
                    COUPLE_QUESTION_BYTES - 1),
        [asked = *invite](CStateCommunityHall& hall) {
            hall.m_cohabitInviter = asked.inviter;
            hall.m_cohabitByte    = asked.byte;
        },
        &CStateCommunityHall::OnCohabitInviteAnswer);
}

void CStateCommunityHall::OnCohabitInviteAnswer(int32_t answer) {
    if (answer != NOTICE_YES && answer != NOTICE_NO) {
        return;
    }
    hall::Send(CohabitInviteAnswer(answer == NOTICE_YES, {m_cohabitInviter, m_cohabitByte}));
    if (answer == NOTICE_YES && UI() != nullptr) {
        UI()->SetDialogFlag(0);
    }
}

void CStateCommunityHall::OnCohabitJoinAck(CMsg& msg) {
    m_lastRoute  = "OnCohabitJoinAck";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (hall::Short(msg, "a shared-house join")) {
        return;
    }
    if (code == 0) {
        hall::SendEmpty(MSG_COHABIT_ENTER);
        if (g_pHouseRoomData != nullptr) {
            g_pHouseRoomData->m_enterHouse = 1;
        }
    } else if (code == -1) {
        hall::Box(1, "对不起，邀请者已经和别人同住爱的小屋了！");
    }
}

void CStateCommunityHall::OnCohabitHouseReady(CMsg& msg) {
    m_lastRoute  = "OnCohabitHouseReady";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (hall::Short(msg, "the shared house")) {
        return;
    }
    if (code != 0) {
        hall::Box(1, code == -2 ? "不在等待状态" : code == -1 ? "没有爱的小屋" : "未知错误");
        return;
    }
    if (g_pHouseRoomData != nullptr && g_pHouseRoomData->m_enterHouse != 0) {
        if (m_page == HALL_PAGE_HOUSE) {
            hall::EnableScreen(false);
            hall::Restart(m_tranHouse2);
            hall::Fade();
            m_nextState = 26;
            Leave();
            hall::Box(0, "");
            g_pHouseRoomData->m_enterHouse = 0;
        } else if (m_page == HALL_PAGE_LOBBY) {
            LeaveLobbyPage(26, 42, true);
            g_pHouseRoomData->m_enterHouse = 0;
        } else {
            // The walk's arrival enters the house: the flag stays for it.
            if (m_page == 3) {
                hall::Restart(m_tranShop2);
            }
            WalkTo(m_page == 3 ? 16 : 7);
        }
    } else {
        hall::EnableScreen(false);
        hall::Fade();
        m_nextState = 26;
        Leave();
        hall::Box(0, "");
    }
    hall::SendEmpty(MSG_HOUSE_INFO_REQUEST);
}

void CStateCommunityHall::OnCohabitRoomAck(CMsg& msg) {
    m_lastRoute  = "OnCohabitRoomAck";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (hall::Short(msg, "the shared-house description")) {
        return;
    }
    if (code == 0 && IState::States() != nullptr && IState::States()->GetPreviousId() == 2) {
        hall::SendEmpty(MSG_COHABIT_ROOM_REQUEST);
    }
}

void CStateCommunityHall::OnCohabitHouseListAck(CMsg& msg) {
    m_lastRoute = "OnCohabitHouseListAck";
    if (g_pPostCache != nullptr) {
        g_pPostCache->PutPostList(msg, LocalName());
    }
}

void CStateCommunityHall::OnPlantListAck(CMsg& msg) {
    m_lastRoute = "OnPlantListAck";
    // The hall asks for the own garden (place 1): each plant carries its own pair (i32, u8).
    constexpr size_t PLANT_BYTES = HOUSE_POT_ENTRY_BYTES + 4 + 1;
    int32_t          result      = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("garden list %u came short; ignored", msg.GetID());
        return;
    }
    if (result == -1) {
        hall::Box(1, "植物信息错误");
        return;
    }
    if (result == -2) {
        hall::Box(1, "准备状态不可操作植物");
        return;
    }
    if (result != 0) {
        return;
    }
    int32_t count = 0;
    msg.ReadData(&count, 4);
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / PLANT_BYTES) {
        MRV_LOG_WARNING("garden list %u promises %d plants, %zu bytes remain; ignored", msg.GetID(),
                        count, msg.GetRemaining());
        return;
    }
    // The garden data holds the first pot only; the others are read past with their fields.
    GrowPlantRecord        plant;
    std::optional<uint8_t> wetness;
    for (int32_t i = 0; i < count; ++i) {
        const HousePotEntry entry  = ReadHousePotEntry(msg);
        int32_t             unused = 0;
        uint8_t             wet    = 0;
        msg.ReadData(&unused, 4).ReadData(&wet, 1);
        if (entry.pot == 1) {
            plant.kind   = entry.kind;
            plant.stage  = entry.stage;
            plant.growth = entry.value;
            plant.SetCareMarks(entry.needs);
            wetness = wet;
        }
    }
    uint8_t tail[4]  = {};
    uint8_t potLevel = 0;
    msg.ReadData(tail, sizeof tail).ReadData(&potLevel, 1);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("garden list %u came short; ignored", msg.GetID());
        return;
    }
    StageHouseData().plants[0] = {plant.kind, plant.stage};
    if (g_pGrowSysData == nullptr) {
        return;
    }
    g_pGrowSysData->GetPlant() = plant;
    if (wetness) {
        g_pGrowSysData->m_wetness = *wetness;
    }
    g_pGrowSysData->m_potLevel = potLevel;
}
