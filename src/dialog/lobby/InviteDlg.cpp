#include "dialog/lobby/InviteDlg.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "2DControl/CtlTab.h"
#include "dialog/PlayerListCells.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

constexpr uint8_t     IN_HALL           = 255;
constexpr size_t      USER_ENTRY_BYTES  = 20;  // the fixed fields and an empty name
constexpr size_t      FRIEND_ENTRY_BYTES = 7;
constexpr const char* LISTS[]           = {"AllUserList", "FriendList", "FamilyList"};

}  // namespace

std::optional<InviteUserPart> ReadInviteUsers(CMsg& msg) {
    int32_t count = 0;
    uint8_t more  = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, more);
    if (msg.IsBad() || count < 0 ||
        static_cast<size_t>(count) > msg.GetRemaining() / USER_ENTRY_BYTES) {
        MRV_LOG_WARNING("the invitation's user list promises %d users in %zu bytes", count,
                        msg.GetRemaining());
        return std::nullopt;
    }
    InviteUserPart part;
    part.more = more != 0;
    for (int32_t i = 0; i < count; ++i) {
        InviteUser user;
        uint8_t    byte = 0;
        int32_t    value = 0;
        msg >> user.nickname;
        MsgReadWord(msg, user.level);
        MsgReadByte(msg, user.gender);
        MsgReadByte(msg, byte);
        MsgReadByte(msg, user.location);
        msg.ReadData(&value, 4);
        MsgReadByte(msg, byte);
        MsgReadByte(msg, byte);
        msg.ReadData(&value, 4);
        msg.ReadData(&user.intimacy, 4);
        part.users.push_back(std::move(user));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the invitation's user list is short");
        return std::nullopt;
    }
    return part;
}

std::optional<std::vector<std::string>> ReadInviteFriends(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the invitation's friend list is short");
        return std::nullopt;
    }
    std::vector<std::string> names;
    if (result != 0) {
        return names;
    }
    int32_t count = 0;
    msg.ReadData(&count, 4);
    if (msg.IsBad() || count < 0 ||
        static_cast<size_t>(count) > msg.GetRemaining() / FRIEND_ENTRY_BYTES) {
        MRV_LOG_WARNING("the invitation's friend list promises %d friends in %zu bytes", count,
                        msg.GetRemaining());
        return std::nullopt;
    }
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        uint8_t     byte  = 0;
        int32_t     value = 0;
        msg >> name;
        MsgReadByte(msg, byte);
        MsgReadByte(msg, byte);
        msg.ReadData(&value, 4);
        names.push_back(std::move(name));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the invitation's friend list is short");
        return std::nullopt;
    }
    return names;
}

std::optional<int32_t> ReadInviteResult(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the invitation's result is short");
        return std::nullopt;
    }
    return result;
}

CInviteDlg::CInviteDlg() {
    SetEffectFlags(true, true, true);
}

CInviteDlg::~CInviteDlg() {
    if (UI() != nullptr) {
        if (IsCreated()) {
            // Its own notes and questions go with it; a box it never opened stays.
            CloseOwnMessageBox();
            CloseOwnDialogLayout();
        }
    }
}

void CInviteDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    for (const char* name : {"Close", "Close1"}) {
        if (Ctl2D::CCtlEventSink* const close = ui.FindControl(name)) {
            close->m_onCommand.Add(NewDelegate(static_cast<CDialogBase*>(this),
                                               &CDialogBase::OnCloseClick));
            close->Enable(false);
            if (std::string_view(name) == "Close") {
                SetCancelControl(close);
            }
        }
    }
    if (Ctl2D::CCtlEventSink* const invite = ui.FindControl("Invite")) {
        invite->m_onCommand.Add(NewDelegate(this, &CInviteDlg::OnInviteClick));
    }
    GameSend(CMsg(MSG_CHANNEL_USERS_REQUEST), 1);
    m_closed = 0;
}

void CInviteDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_CHANNEL_USERS:
            if (const auto part = ReadInviteUsers(*msg)) {
                OnUsers(*part);
            }
            break;
        case MSG_FRIEND_LIST:
            if (const auto names = ReadInviteFriends(*msg)) {
                OnFriends(*names);
            }
            break;
        case MSG_ROOM_INVITE_RESULT:
            if (const auto result = ReadInviteResult(*msg)) {
                OnResult(*result);
            }
            break;
        default: break;
    }
}

void CInviteDlg::OnUsers(const InviteUserPart& part) {
    if (m_skippingList) {
        m_skippingList = part.more;
        return;
    }
    bool cut = false;
    for (const InviteUser& user : part.users) {
        if (user.location != IN_HALL) {
            continue;
        }
        if (m_incoming.size() >= USER_LIMIT) {
            cut = true;
            break;
        }
        m_incoming.push_back(user);
    }
    const bool full = m_incoming.size() >= USER_LIMIT;
    if (part.more && !full) {
        return;
    }
    m_skippingList = part.more;
    if ((cut || m_skippingList) && !m_warnedFull) {
        MRV_LOG_WARNING("the invitation's user list passes %zu users; the rest is left out",
                        USER_LIMIT);
        m_warnedFull = true;
    }
    // One request is answered by one list; a list after it shows the hall as it is now.
    m_users = std::move(m_incoming);
    m_incoming.clear();
    ShowUsers();
}

void CInviteDlg::ShowUsers() {
    if (g_pFriendNameList != nullptr) {
        const std::vector<std::string>&            friends = g_pFriendNameList->GetNames();
        const std::unordered_set<std::string_view> names(friends.begin(), friends.end());
        for (InviteUser& user : m_users) {
            if (names.count(user.nickname) != 0) {
                user.isFriend = true;
            }
        }
    }
    std::stable_sort(m_users.begin(), m_users.end(),
                     [](const InviteUser& a, const InviteUser& b) { return a.intimacy > b.intimacy; });
    RefreshLists();
    EnableClose();
}

void CInviteDlg::OnFriends(const std::vector<std::string>& names) {
    // Each name lowered once: a list against every user, name by name, grows with both.
    std::unordered_set<std::string> lowered;
    for (const std::string& name : names) {
        lowered.insert(GbkToLower(name));
    }
    for (std::vector<InviteUser>* const list : {&m_users, &m_incoming}) {
        for (InviteUser& user : *list) {
            if (lowered.count(GbkToLower(user.nickname)) != 0) {
                user.isFriend = true;
            }
        }
    }
    RefreshLists();
    EnableClose();
}

void CInviteDlg::OnResult(int32_t result) {
    if (result == -1) {
        GameMessageBox(1, Gbk("该玩家未满10级，请继续邀请其他玩家吧"));
    } else if (result == -2) {
        GameMessageBox(1, Gbk("该玩家G币少于200，请继续邀请其他玩家吧"));
    }
}

void CInviteDlg::EnableClose() {
    if (UI() == nullptr) {
        return;
    }
    for (const char* name : {"Close", "Close1"}) {
        if (Ctl2D::CCtlEventSink* const close = UI()->FindControl(name)) {
            close->Enable(true);
        }
    }
}

void CInviteDlg::AddRow(Ctl2D::CCtlReportList& list, const std::string& name,
                        const InviteUser& user) {
    const int32_t row = list.AddItem(name.c_str());
    if (row < 0) {
        return;
    }
    if (user.gender == 1) {
        SetLobbyCellPicture(list, row, 2, "InviteDlg\\LabMan.an");
    } else if (user.gender == 0) {
        SetLobbyCellPicture(list, row, 2, "InviteDlg\\LabWoman.an");
    }
    SetLevelCell(user.level, user.level == 0xFFFF, row, 4, list);
    SetStarNameCell(list, row, 5, user.nickname, user.level, STAR_COLOUR);
    list.SetCellBold(row, 4, true);
    list.SetCellBold(row, 5, true);
}

void CInviteDlg::RefreshLists() {
    if (UI() == nullptr || !IsCreated()) {
        return;
    }
    Ctl2D::CCtlReportList* lists[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        lists[i] = UI()->FindControlAs<Ctl2D::CCtlReportList>(LISTS[i]);
        if (lists[i] != nullptr) {
            lists[i]->DeleteAllItems();
        }
    }
    for (const InviteUser& user : m_users) {
        if (lists[0] != nullptr) {
            AddRow(*lists[0], user.nickname, user);
        }
        if (user.isFriend && lists[1] != nullptr) {
            AddRow(*lists[1], user.nickname, user);
        }
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (lists[2] == nullptr || local == nullptr || local->hasFamily == 0 || g_pFamilyMgr == nullptr) {
        return;
    }
    // The users by their lowered names, the first of a name kept: a search of every user for
    // every member would grow with both lists.
    std::unordered_map<std::string, const InviteUser*> byName;
    for (const InviteUser& user : m_users) {
        byName.emplace(GbkToLower(user.nickname), &user);
    }
    for (const FamilyMember& member : g_pFamilyMgr->GetMembers()) {
        const CPlayerInfo* const player = g_pPlayerInfoMgr->FindPlayer(member.name);
        if (player == nullptr || player->inChannel == 0 || player->locationByte != IN_HALL) {
            continue;
        }
        // The player manager's record, since the member may be missing from the user list;
        // the name as the user list spells it when it is there.
        InviteUser user;
        user.nickname  = std::string(TextOf(player->nickname));
        user.level     = static_cast<uint16_t>(player->level);
        user.gender    = player->gender;
        const auto own = byName.find(GbkToLower(user.nickname));
        AddRow(*lists[2], own != byName.end() ? own->second->nickname : user.nickname, user);
    }
}

void CInviteDlg::Invite() {
    if (UI() == nullptr) {
        return;
    }
    const auto* const tab = UI()->FindControlAs<Ctl2D::CCtlTab>("ListTab");
    const int32_t     page = tab != nullptr ? tab->GetCurTab() : 0;
    if (page < 0 || page > 2) {
        return;
    }
    const auto* const list = UI()->FindControlAs<Ctl2D::CCtlReportList>(LISTS[page]);
    if (list == nullptr) {
        return;
    }
    const int32_t row = list->GetCurSel();
    std::string   name;
    if (row < 0 || !list->GetCellText(row, 5, &name)) {
        return;
    }
    name = LobbySentName(name, LOBBY_INVITE_NAME_BYTES);
    CMsg msg(MSG_ROOM_INVITE_SEND);
    msg << name;
    GameSend(msg, 0);
    GameMessageBox(1, Gbk("已向玩家") + name + Gbk("发送邀请"));
}

void CInviteDlg::OnInviteClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Invite();
}
