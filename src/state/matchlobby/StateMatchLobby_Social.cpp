// The match lobby's players: everybody in the channel (2011, and 2026, 2027, 2028 one player at a
// time), the friends, the family and the blacklist, the four tabs, the pop menu on a user and
// the whisper shortcut, and the answers to adding and removing friends and blacklist entries.
// The player manager has updated the records from each message before the lobby sees it; a row
// is keyed by the nickname in column 0, and no list ever holds two rows of one name.
//
// Columns: 1 gender, 2 level, 3 location, 4 the name with its colour and picture.

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "dialog/PlayerListCells.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/RelationReplies.h"
#include "state/matchlobby/StateMatchLobby.h"
#include "state/matchlobby/StateMatchLobby_local.h"
#include "system/PackFile.h"

using namespace matchlobby;

namespace {

constexpr const char* MATCH_TABS[]      = {"AllUserButton", "FriendButton", "FamilyButton",
                                           "BlacklistButton"};
constexpr int32_t     MATCH_TAB_FRIEND  = 1;
constexpr int16_t     MATCH_LEVEL_HIGH  = 196;
constexpr int32_t     MATCH_BADGE_FIRST = 200000;
constexpr int32_t     MATCH_BADGE_LAST  = 299999;

struct MatchPopButton {
    const char* name;
    void (CStateMatchLobby::*click)();
};
constexpr MatchPopButton MATCH_POP_BUTTONS[] = {
    {"PopBtn_Info", &CStateMatchLobby::OnPopInfo},
    {"PopBtn_PrivateChat", &CStateMatchLobby::OnPopPrivateChat},
    {"PopBtn_AddFriend", &CStateMatchLobby::OnPopAddFriend},
    {"PopBtn_DelFriend", &CStateMatchLobby::OnPopDelFriend},
    {"PopBtn_SendMail", &CStateMatchLobby::OnPopSendMail},
    {"PopBtn_AddBlacklist", &CStateMatchLobby::OnPopAddBlacklist},
    {"PopBtn_DelBlacklist", &CStateMatchLobby::OnPopDelBlacklist},
};

CPlayerInfo* KnownPlayer(const std::string& name) {
    return g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
}

std::string LocalNickname() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

bool IsHighLevel(int16_t level) {
    return level >= MATCH_LEVEL_HIGH;  // an unknown level (-1) is not
}

void SendNamed(uint16_t id, const std::string& name) {
    CMsg msg(id);
    msg << name;
    Send(msg);
}

Ctl2D::CCtl3StateButton* MatchTab(int32_t tab) {
    return Find<Ctl2D::CCtl3StateButton>(MATCH_TABS[tab]);
}

}  // namespace

std::string matchlobby::BadgePicture(int32_t badge) {
    if (badge < MATCH_BADGE_FIRST || badge > MATCH_BADGE_LAST) {
        return {};
    }
    const std::string& icon = FindDressInfo(badge).pictureName;
    return icon.empty() ? std::string() : "Item2D_PackUse\\" + icon;
}

void CStateMatchLobby::BindUserLists() {
    m_allUsers  = Find<Ctl2D::CCtlReportList>("AllUserList");
    m_friends   = Find<Ctl2D::CCtlReportList>("FriendList");
    m_family    = Find<Ctl2D::CCtlReportList>("FamilyList");
    m_blacklist = Find<Ctl2D::CCtlReportList>("BlackList");
    for (Ctl2D::CCtlReportList* const list : {m_allUsers, m_friends, m_family, m_blacklist}) {
        if (list == nullptr) {
            continue;
        }
        list->m_onRowRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnUserRowMenu(row); }));
        if (list != m_blacklist) {
            list->m_onRowDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this](Ctl2D::CCtlEventSink*, int32_t row) { OnUserRowClick(row); }));
        }
        if (list != m_blacklist) {
            list->AddStyleBits(0, LIST_STYLE_LEVEL_PICTURE);
            list->AddStyleBits(1, LIST_STYLE_USER_LIST);
        }
        if (list != m_allUsers) {
            list->Show(false);
            list->Enable(false);
        }
    }
    for (int32_t tab = 0; tab < static_cast<int32_t>(std::size(MATCH_TABS)); ++tab) {
        if (Ctl2D::CCtl3StateButton* const button = MatchTab(tab)) {
            button->SetChecked(tab == 0);
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, tab](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnUserTabClick(tab); }));
        }
    }
}

bool CStateMatchLobby::OnSocialMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_CHANNEL_USERS:
            OnChannelUserListAck(msg);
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
            OnDelFriendAck(msg);
            return true;
        case MSG_BLACKLIST:
            OnBlackListAck(msg);
            return true;
        case MSG_BLACKLIST_ADDED:
            OnAddBlackListAck(msg);
            return true;
        case MSG_BLACKLIST_REMOVED:
            OnDelBlackListAck(msg);
            return true;
        case MSG_FAMILY_REFRESH:
            RefreshFamilyList();
            return true;
        case MSG_FRIEND_ADDED_BY:
            // The router has queued the name already.
            Show("FriendNotice", FriendNamesWaiting() > 0);
            return true;
        default:
            return false;
    }
}

// --- rows
// ------------------------------------------------------------------------------------------

void CStateMatchLobby::FillUserRow(Ctl2D::CCtlReportList& list, int32_t row,
                                   const CPlayerInfo& player, bool allUsers) const {
    const std::string name(TextOf(player.nickname));
    SetNameCell(name, row, 4, list, IsHighLevel(player.level) ? COLOUR_HIGH_LEVEL : 0);
    const std::string badge = allUsers ? BadgePicture(player.useSlots[1].code) : std::string();
    if (!badge.empty()) {
        SetPlayerCellPicture(list, row, 4, badge.c_str());
    } else if (player.inputDevice == INPUT_DEVICE_MAT) {
        SetPlayerCellPicture(list, row, 4, PIC_MAT);
    } else if (allUsers) {
        SetPlayerCellPicture(list, row, 4, PIC_NO_BADGE);
    }
    SetLocationCell(player.channelMark, row, 3, list);
    SetLevelCell(player.level, player.level == -1, row, 2, list);
    SetGenderCell(player.gender, row, 1, list, PIC_MALE, PIC_FEMALE);
}

// A full row for a player in the channel, else the name alone in grey.
void CStateMatchLobby::PutRelationRow(Ctl2D::CCtlReportList& list, const std::string& name,
                                      uint32_t away) {
    const CPlayerInfo* const player = KnownPlayer(name);
    const int32_t            row    = list.AddItem(name.c_str());
    if (row < 0) {
        return;
    }
    if (player != nullptr && player->inChannel != 0) {
        FillUserRow(list, row, *player, false);
    } else {
        SetNameCell(name, row, 4, list, away);
    }
}

// --- the channel's players
// -------------------------------------------------------------------------

void CStateMatchLobby::OnChannelUserListAck(CMsg& msg) {
    const std::optional<uint8_t> closed = ReadChannelUsersMore(msg);
    if (!closed) {
        return;
    }
    m_channelClosed = *closed;
    if (*closed != 0 || m_allUsers == nullptr || g_pPlayerInfoMgr == nullptr) {
        return;
    }
    // A second list in one visit replaces the rows rather than repeating them.
    m_allUsers->DeleteAllItems();
    AddChannelUserRows(*m_allUsers, [this](const CPlayerInfo& player, int32_t row) {
        FillUserRow(*m_allUsers, row, player, true);
    });
    m_allUsers->UpdateScrollRange();
}

void CStateMatchLobby::OnChannelEnterAck(CMsg& msg) {
    std::string name;
    uint16_t    level  = 0;
    uint8_t     gender = 0, device = 0;
    int32_t     badge = 0;
    msg >> name;
    MsgReadWord(msg, level);
    MsgReadByte(msg, gender);
    MsgReadByte(msg, device);
    msg.ReadData(&badge, 4);
    // The hall's fields that follow are not the lobby's.
    if (msg.IsBad() || name.empty() || g_pPlayerInfoMgr == nullptr) {
        MRV_LOG_WARNING("a user's entry %u is short; ignored", msg.GetID());
        return;
    }
    CPlayerInfo record;
    SetText(record.nickname, GbkTruncate(name, PLAYER_NICKNAME_BYTES - 1));
    record.level            = static_cast<int16_t>(level);
    record.gender           = gender;
    record.inputDevice      = InputDeviceFromWire(device);
    record.useSlots[1].code = badge;
    record.inChannel        = 1;
    record.channelMark      = PLAYER_LOCATION_LOBBY;
    g_pPlayerInfoMgr->AddPlayer(record, false, false);
    const std::string        key    = std::string(TextOf(record.nickname));
    const CPlayerInfo* const player = g_pPlayerInfoMgr->FindPlayer(key);
    if (player == nullptr) {
        return;
    }
    const int32_t old = FindPlayerRow(m_allUsers, key);
    if (m_allUsers != nullptr && (old >= 0 || PlayerRowFits(*m_allUsers, &m_userRowsFullLogged))) {
        if (old >= 0) {
            m_allUsers->DeleteItem(old);  // the shown row is replaced, never twinned
        }
        const int32_t row =
            player->inputDevice == INPUT_DEVICE_MAT
                ? m_allUsers->InsertItemAt(std::min(1, m_allUsers->GetItemCount()), key.c_str())
                : m_allUsers->AddItem(key.c_str());
        m_allUsers->UpdateScrollRange();
        if (row >= 0) {
            FillUserRow(*m_allUsers, row, *player, true);
        }
    }
    for (Ctl2D::CCtlReportList* const list : {m_friends, m_blacklist}) {
        if (const int32_t row = FindPlayerRow(list, key); row >= 0) {
            // A friend or a blacklisted player coming in shows white, whatever the level.
            FillUserRow(*list, row, *player, false);
            list->SetCellColor(row, 4, COLOUR_PRESENT);
        }
        if (list == m_friends) {
            RefreshFamilyList();
        }
    }
    g_pPlayerInfoMgr->RequestPlayerInfo(key);
}

void CStateMatchLobby::OnChannelLeaveAck(CMsg& msg) {
    std::string        name;
    CPlayerInfo* const player = ReadLeavingUser(msg, name);
    if (player == nullptr) {
        return;
    }
    RemovePlayerRow(m_allUsers, name);
    for (Ctl2D::CCtlReportList* const list : {m_friends, m_blacklist}) {
        if (const int32_t row = FindPlayerRow(list, name); row >= 0) {
            SetPlayerCellPicture(*list, row, 1, PIC_EMPTY);
            SetPlayerCellPicture(*list, row, 4, PIC_EMPTY);
            list->SetItemText(row, 2, "");
            list->SetItemText(row, 3, "");
            list->SetCellColor(row, 4, COLOUR_FRIEND_AWAY);
        }
        if (list == m_friends) {
            RefreshFamilyList();
        }
    }
    player->inChannel = 0;
}

void CStateMatchLobby::OnUserStatusAck(CMsg& msg) {
    std::string name;
    msg >> name;
    CPlayerInfo* const player   = KnownPlayer(name);
    uint8_t            location = 0;
    if (player != nullptr) {
        MsgReadByte(msg, location);
    }
    if (msg.IsBad() || player == nullptr) {
        return;
    }
    player->channelMark = location;
    for (Ctl2D::CCtlReportList* const list : {m_allUsers, m_friends}) {
        if (const int32_t row = FindPlayerRow(list, name); row >= 0) {
            SetNameCell(name, row, 4, *list, 0);
            SetLocationCell(location, row, 3, *list);
        }
    }
}

void CStateMatchLobby::RefreshFamilyList() {
    if (m_family == nullptr || g_pFamilyMgr == nullptr || g_pFamilyMgr->m_membersMore != 0) {
        return;
    }
    m_family->DeleteAllItems();
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || local->familyName[0] == '\0') {
        m_family->UpdateScrollRange();
        return;
    }
    std::vector<const FamilyMember*> away;
    for (const FamilyMember& member : g_pFamilyMgr->GetMembers()) {
        const CPlayerInfo* const player = KnownPlayer(member.name);
        if (player == nullptr || player->inChannel == 0) {
            away.push_back(&member);
            continue;
        }
        if (const int32_t row = m_family->AddItem(member.name.c_str()); row >= 0) {
            FillUserRow(*m_family, row, *player, false);
        }
    }
    for (const FamilyMember* const member : away) {
        if (const int32_t row = m_family->AddItem(member->name.c_str()); row >= 0) {
            SetNameCell(member->name, row, 4, *m_family, COLOUR_AWAY);
        }
    }
    m_family->UpdateScrollRange();
}

// --- friends and the blacklist
// ---------------------------------------------------------------------

relations::RelationLists CStateMatchLobby::Relations() {
    return {m_friends, m_blacklist,
            [this](Ctl2D::CCtlReportList& list, const std::string& name) {
                PutRelationRow(list, name, COLOUR_AWAY);
            },
            &m_userRowsFullLogged};
}

void CStateMatchLobby::OnFriendListAck(CMsg& msg) {
    m_friendListAsking.Answered();
    Send(CMsg(MSG_FRIEND_LIST_SEEN));
    const std::optional<PlayerNameList> list = relations::OnFriendListAck(msg);
    if (!list) {
        return;
    }
    if (m_friends != nullptr) {
        m_friends->DeleteAllItems();
        for (const std::string& name : list->names) {
            PutRelationRow(*m_friends, name, COLOUR_FRIEND_AWAY);
        }
        m_friends->UpdateScrollRange();
    }
}

void CStateMatchLobby::OnBlackListAck(CMsg& msg) {
    relations::OnBlackListAck(msg, Relations());
}

void CStateMatchLobby::OnAddFriendAck(CMsg& msg) {
    if (relations::OnAddFriendAck(msg, Relations())) {
        m_friendListAsking.Want();
    }
}

void CStateMatchLobby::OnDelFriendAck(CMsg& msg) {
    if (relations::OnDelFriendAck(msg)) {
        m_friendListAsking.Want();
    }
}

void CStateMatchLobby::AskFriendListOnceAFrame() {
    if (m_friendListAsking.TakeTurn(LocalNow())) {
        Send(CMsg(MSG_FRIEND_LIST_REQUEST));
    }
}

void CStateMatchLobby::OnAddBlackListAck(CMsg& msg) {
    relations::OnAddBlackListAck(msg, Relations());
}

void CStateMatchLobby::OnDelBlackListAck(CMsg& msg) {
    relations::OnDelBlackListAck(msg, Relations());
}

// --- tabs, selection and the pop menu
// --------------------------------------------------------------

void CStateMatchLobby::OnUserTabClick(int32_t tab) {
    if (tab < 0 || tab >= static_cast<int32_t>(std::size(MATCH_TABS))) {
        return;
    }
    if (tab == MATCH_TAB_FRIEND && FriendNamesWaiting() > 0) {
        m_friendNoticeDlg.reset();
        m_friendNoticeDlg = std::make_unique<CFriendNoticeDlg>(g_pFriendAddedQueue);
        if (Ctl2D::CCtl3StateButton* const button = MatchTab(MATCH_TAB_FRIEND)) {
            button->SetChecked(m_friends != nullptr && m_friends->IsShownFlag());
        }
        return;
    }
    Ctl2D::CCtlReportList* const lists[] = {m_allUsers, m_friends, m_family, m_blacklist};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(lists)); ++i) {
        if (Ctl2D::CCtl3StateButton* const button = MatchTab(i)) {
            button->SetChecked(i == tab);
        }
        if (lists[i] != nullptr) {
            lists[i]->Show(i == tab);
            lists[i]->Enable(i == tab);
        }
    }
}

Ctl2D::CCtlReportList* CStateMatchLobby::ShownList() const {
    Ctl2D::CCtlReportList* const lists[] = {m_allUsers, m_friends, m_family, m_blacklist};
    for (int32_t tab = 0; tab < static_cast<int32_t>(std::size(MATCH_TABS)); ++tab) {
        if (const Ctl2D::CCtl3StateButton* const button = MatchTab(tab);
            button != nullptr && button->IsChecked()) {
            return lists[tab];
        }
    }
    return m_allUsers;
}

void CStateMatchLobby::Whisper(const std::string& name) {
    const std::string cut = GbkTruncate(name, WHISPER_NAME_BYTES);
    if (cut.empty() || cut == LocalNickname()) {
        return;
    }
    if (auto* const edit = Find<Ctl2D::CCtlEdit>("ChatEdit")) {
        // The name is text in the line, never a format.
        const std::string text = "[" + cut + "] ";
        edit->GetTextEngine()->SetText(text.c_str());
        SetEditFocus(*edit);
    }
}

void CStateMatchLobby::OnUserRowClick(int32_t row) {
    Ctl2D::CCtlReportList* const list = ShownList();
    std::string                  name;
    if (list == nullptr || !list->GetCellText(row, 0, &name)) {
        return;
    }
    m_selectedUser = name;
    m_selectedRow  = row;
    Whisper(name);
}

void CStateMatchLobby::OnChatLineClick(Ctl2D::CCtlEventSink* sender, int32_t row) {
    if (const auto* const list = dynamic_cast<const Ctl2D::CCtlListCtrl*>(sender)) {
        Whisper(list->GetItemKey(row));
    }
}

void CStateMatchLobby::OnUserRowMenu(int32_t row) {
    Ctl2D::CCtlReportList* const list = ShownList();
    std::string                  name;
    if (list == nullptr || !list->GetCellText(row, 0, &name) || UI() == nullptr) {
        return;
    }
    m_selectedUser = name;
    m_selectedRow  = row;
    SetCurrentPack("Datas\\UI.bin");
    try {
        UI()->CreatePopMenu(POP_MENU);
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the user pop menu has no layout: %s", e.what());
        return;
    }
    ResetCurrentPack();
    for (const MatchPopButton& b : MATCH_POP_BUTTONS) {
        if (Ctl2D::CCtlEventSink* const button = Find(b.name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, click = b.click](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                    (this->*click)();
                }));
        }
    }
    for (const char* hidden :
         {"PopBtn_AddFriend", "PopBtn_DelFriend", "PopBtn_AddBlacklist", "PopBtn_DelBlacklist"}) {
        Show(hidden, false);
    }
    if (const CPlayerInfo* const player = KnownPlayer(m_selectedUser)) {
        Show(player->isBlacklisted != 0 ? "PopBtn_DelBlacklist" : "PopBtn_AddBlacklist", true);
        Show(player->isFriend != 0 ? "PopBtn_DelFriend" : "PopBtn_AddFriend", true);
    }
    if (m_selectedUser == LocalNickname()) {
        for (const MatchPopButton& b : MATCH_POP_BUTTONS) {
            Show(b.name, b.click == &CStateMatchLobby::OnPopInfo);
        }
    }
    if (auto* const menu = Find<Ctl2D::CCtlStatic>("Pop_SPMenu")) {
        menu->MoveToCursor();  // kept on the screen
        menu->Show(true);
        menu->Enable(true);
    }
}

void CStateMatchLobby::OnPopInfo() {
    const CPlayerInfo* const player = KnownPlayer(m_selectedUser);
    m_infoDlg.reset();
    m_infoDlg = std::make_unique<CPlayerInformationDlg>(m_selectedUser,
                                                        player != nullptr ? player->gender : 1);
}

void CStateMatchLobby::OnPopPrivateChat() {
    Whisper(m_selectedUser);
}

void CStateMatchLobby::OnPopAddFriend() {
    SendNamed(MSG_FRIEND_ADD, m_selectedUser);
    NoteFriendRequestSent();
}

void CStateMatchLobby::OnPopDelFriend() {
    SendNamed(MSG_FRIEND_REMOVE, m_selectedUser);
}

void CStateMatchLobby::OnPopSendMail() {
    OpenMail(m_selectedUser);
}

void CStateMatchLobby::AskBlacklist(bool add) {
    const CPlayerInfo* const player = KnownPlayer(m_selectedUser);
    if (!add) {
        Box(BOX_YES_NO, "确定要将该玩家从黑名单中删除吗？");
    } else if (player != nullptr && player->isFriend != 0) {
        Box(BOX_YES_NO, "确定要将该好友放入黑名单吗？");
    } else {
        Box(BOX_YES_NO, "确定要将该玩家加入黑名单吗？");
    }
    // The name is read when the answer comes.
    ListenToMessageBox(m_alive, [add](CStateMatchLobby& lobby, int32_t answer) {
        if (answer == NOTICE_OK) {
            SendNamed(add ? MSG_BLACKLIST_ADD : MSG_BLACKLIST_REMOVE, lobby.GetSelectedUser());
        }
    });
}

void CStateMatchLobby::OnPopAddBlacklist() {
    AskBlacklist(true);
}

void CStateMatchLobby::OnPopDelBlacklist() {
    AskBlacklist(false);
}
