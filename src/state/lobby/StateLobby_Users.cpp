// The lobby's four player lists: everybody in the channel (2011 and the single-player messages
// 2026, 2027 and 2028), the family rebuilt from the family manager (7550), and the couple view
// that the partner's record (2038) brings. The player manager keeps the records; a row is keyed
// by the player's nickname in column 0.
//
// Columns: 1 gender, 2 level, 3 location, 4 name and status picture. No list ever holds two rows
// of one name: a refill empties the list first and an entering player's old row goes first.

#include <cstdio>
#include <memory>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlListCtrl.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "dialog/PlayerListCells.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ChatViews.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/lobby/StateLobby.h"
#include "system/PackFile.h"

namespace {

constexpr uint32_t LOBBY_STATUS_FIRST = 200000;
constexpr uint32_t LOBBY_STATUS_LAST  = 299999;
constexpr float    LOBBY_COUPLE_YAW   = -30.0f;
constexpr uint8_t  LOBBY_PET_VIEW_MODE = 5;

std::string LobbyUserName(const CPlayerInfo& player) {
    return std::string(TextOf(player.nickname));
}

bool IsLobbyKeyboardPlayer(const CPlayerInfo& player) {
    return player.inputDevice == INPUT_DEVICE_KEYBOARD;
}

}  // namespace

void CStateLobby::BindUserLists() {
    m_allUsers  = UI()->FindControlAs<Ctl2D::CCtlReportList>("AllUserList");
    m_friends   = UI()->FindControlAs<Ctl2D::CCtlReportList>("FriendList");
    m_family    = UI()->FindControlAs<Ctl2D::CCtlReportList>("FamilyList");
    m_blacklist = UI()->FindControlAs<Ctl2D::CCtlReportList>("BlackList");
    m_petShow   = UI()->FindControlAs<Ctl2D::CCtlAvtShow>("PetAvatarShow");
    // A right click on a player shows the player's panel; a double click whispers to them.
    for (Ctl2D::CCtlReportList* const list : {m_allUsers, m_friends, m_family, m_blacklist}) {
        if (list == nullptr) {
            continue;
        }
        list->m_onRowRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this, list](Ctl2D::CCtlEventSink*, int32_t row) {
                std::string name;
                if (list->GetCellText(row, 0, &name) && !name.empty()) {
                    OpenPlayerInformation(name, 1);
                }
            }));
        if (list != m_blacklist) {
            list->m_onRowDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, list](Ctl2D::CCtlEventSink*, int32_t row) {
                    std::string name;
                    const CPlayerInfo* const local = LocalPlayerRecord();
                    if (list->GetCellText(row, 0, &name) && !name.empty() &&
                        (local == nullptr || name != TextOf(local->nickname))) {
                        Whisper("[" + GbkTruncate(name, WHISPER_NAME_BYTES) + "] ");
                    }
                }));
        }
    }
    if (m_petShow != nullptr) {
        m_petShow->SetViewMode(LOBBY_PET_VIEW_MODE);  // framed for a pet, not a dancer
    }
}

bool CStateLobby::OnPlayerMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_CHANNEL_USERS: OnChannelUserListAck(msg); return true;
        case MSG_CHANNEL_USER_ENTER: OnChannelEnterAck(msg); return true;
        case MSG_CHANNEL_USER_LEAVE: OnChannelLeaveAck(msg); return true;
        case MSG_USER_STATUS: OnUserStatusAck(msg); return true;
        case MSG_FAMILY_REFRESH: RefreshFamilyList(); return true;
        case MSG_PLAYER_RECORD: OnPartnerInfoAck(msg); return true;
        case MSG_FRIEND_LIST: OnFriendListAck(msg); return true;
        case MSG_BLACKLIST: OnBlackListAck(msg); return true;
        case MSG_FRIEND_ADDED: OnAddFriendAck(msg); return true;
        case MSG_FRIEND_REMOVED: OnDelFriendAck(msg); return true;
        case MSG_BLACKLIST_ADDED: OnAddBlackListAck(msg); return true;
        case MSG_BLACKLIST_REMOVED: OnDelBlackListAck(msg); return true;
        case MSG_ITEM_LIST_APPEND: OnOwnItemsAck(msg); return true;
        case MSG_PET_ADVENTURE: OnPetAdventureAck(msg); return true;
        case MSG_PET_ITEM_LIST: OnPetItemListAck(); return true;
        case MSG_PET_LEVEL: OnPetLevelAck(msg); return true;
        default: return false;
    }
}

// --- cells ---------------------------------------------------------------------------------------

void CStateLobby::SetStatusCell(const CPlayerInfo& player, int32_t row,
                                Ctl2D::CCtlReportList& list) const {
    const uint32_t status = static_cast<uint32_t>(player.useSlots[1].code);
    if (status >= LOBBY_STATUS_FIRST && status <= LOBBY_STATUS_LAST) {
        char picture[48];
        std::snprintf(picture, sizeof picture, "Item2D_PackUse\\%u.an", status);
        SetPlayerCellPicture(list, row, 4, picture);
    } else if (IsLobbyKeyboardPlayer(player)) {
        SetPlayerCellPicture(list, row, 4, PIC_NO_STATUS);
    } else {
        SetPlayerCellPicture(list, row, 4, PIC_MAT);
    }
}

void CStateLobby::FillUserRow(const CPlayerInfo& player, int32_t row) {
    SetNameCell(LobbyUserName(player), row, 4, *m_allUsers, 0);
    SetStatusCell(player, row, *m_allUsers);
    SetLocationCell(player.channelMark, row, 3, *m_allUsers);
    SetLevelCell(player.level, false, row, 2, *m_allUsers);
    SetGenderCell(player.gender, row, 1, *m_allUsers, PIC_MALE, PIC_FEMALE);
}

void CStateLobby::SetAbsentRow(Ctl2D::CCtlReportList& list, int32_t row) const {
    SetPlayerCellPicture(list, row, 1, PIC_NO_STATUS);
    list.SetItemText(row, 2, "");
    list.SetItemText(row, 3, "");
    SetPlayerCellPicture(list, row, 4, PIC_NO_STATUS);
    list.SetCellColor(row, 4, COLOUR_ABSENT);
}

// --- the channel's players -----------------------------------------------------------------------

void CStateLobby::OnChannelUserListAck(CMsg& msg) {
    const std::optional<uint8_t> more = ReadChannelUsersMore(msg);
    if (!more) {
        return;
    }
    m_userListArriving = *more;
    if (*more != 0 || m_allUsers == nullptr || g_pPlayerInfoMgr == nullptr) {
        return;
    }
    // A second whole list in one visit replaces the rows rather than repeating them.
    m_allUsers->DeleteAllItems();
    m_allUsers->UpdateScrollRange();
    AddChannelUserRows(
        *m_allUsers, [this](const CPlayerInfo& player, int32_t row) { FillUserRow(player, row); });
}

void CStateLobby::OnChannelEnterAck(CMsg& msg) {
    std::string name;
    uint16_t    level  = 0;
    uint8_t     gender = 0, device = 0;
    uint32_t    status = 0;
    int32_t     fame   = 0;
    msg >> name;
    MsgReadWord(msg, level);
    MsgReadByte(msg, gender);
    MsgReadByte(msg, device);
    MsgReadDword(msg, status);
    msg.ReadData(&fame, 4);
    // The hall's fields that follow are not the lobby's.
    if (msg.IsBad() || name.empty()) {
        MRV_LOG_WARNING("a user's entry %u is short; ignored", msg.GetID());
        return;
    }
    if (m_userListArriving != 0 || g_pPlayerInfoMgr == nullptr) {
        return;  // the list being sent counts this player already
    }
    CPlayerInfo record;
    StoreChannelNickname(record, name);
    record.level            = static_cast<int16_t>(level);
    record.gender           = gender;
    record.inputDevice      = InputDeviceFromWire(device);
    record.useSlots[1].code = static_cast<int32_t>(status);
    record.level80Points    = fame;
    record.inChannel        = 1;
    record.channelMark      = PLAYER_LOCATION_LOBBY;
    g_pPlayerInfoMgr->AddPlayer(record, false, false);
    const std::string        key    = LobbyUserName(record);
    const CPlayerInfo* const player = g_pPlayerInfoMgr->FindPlayer(key);
    if (player == nullptr) {
        return;
    }
    const int32_t old = FindPlayerRow(m_allUsers, key);
    if (m_allUsers != nullptr && (old >= 0 || PlayerRowFits(*m_allUsers, &m_userRowsFullLogged))) {
        if (old >= 0) {
            m_allUsers->DeleteItem(old);  // a repeated entry moves the row, never twins it
        }
        const CPlayerInfo* const local   = g_pPlayerInfoMgr->GetLocalPlayer();
        const std::string partner = local != nullptr ? std::string(TextOf(local->partnerName)) : "";
        int32_t row = -1;
        if (!partner.empty() && key == partner) {
            row = m_allUsers->InsertItemAt(1, key.c_str());
        } else if (IsLobbyKeyboardPlayer(*player)) {
            row = m_allUsers->AddItem(key.c_str());
        } else {
            const CPlayerInfo* const linked =
                partner.empty() ? nullptr : g_pPlayerInfoMgr->FindPlayer(partner);
            row = m_allUsers->InsertItemAt(linked != nullptr && linked->inChannel != 0 ? 2 : 1,
                                           key.c_str());
        }
        m_allUsers->UpdateScrollRange();
        if (row >= 0) {
            FillUserRow(*player, row);
        }
    }
    if (const int32_t old = FindPlayerRow(m_friends, key); old >= 0) {
        m_friends->DeleteItem(old);
        m_friends->UpdateScrollRange();
        const int32_t row = m_friends->InsertItemAt(0, key.c_str());
        if (row >= 0) {
            if (!IsLobbyKeyboardPlayer(*player)) {
                SetPlayerCellPicture(*m_friends, row, 4, PIC_MAT);
            }
            SetLocationCell(PLAYER_LOCATION_LOBBY, row, 3, *m_friends);
            SetLevelCell(player->level, false, row, 2, *m_friends);
            SetGenderCell(player->gender, row, 1, *m_friends, PIC_MALE, PIC_FEMALE);
            SetNameCell(key, row, 4, *m_friends, COLOUR_PRESENT);
        }
    }
    RefreshFamilyList();
    if (const int32_t row = FindPlayerRow(m_blacklist, key); row >= 0) {
        SetGenderCell(player->gender, row, 1, *m_blacklist, PIC_MALE, PIC_FEMALE);
        SetLevelCell(player->level, false, row, 2, *m_blacklist);
        SetLocationCell(PLAYER_LOCATION_LOBBY, row, 3, *m_blacklist);
        m_blacklist->SetCellColor(row, 4, COLOUR_PRESENT);
        if (!IsLobbyKeyboardPlayer(*player)) {
            SetPlayerCellPicture(*m_blacklist, row, 4, PIC_MAT);
        }
    }
    if (fame <= GREETING_FAME_LAST && g_pChatSysMgr != nullptr && m_allChat != nullptr) {
        if (const std::optional<EntranceLine> line = MakeEntranceLine(fame, key)) {
            g_pChatSysMgr->AppendLine(m_allChat.get(), line->text, line->colour, key.c_str(),
                                      line->bold);
        }
    }
    g_pPlayerInfoMgr->RequestPlayerInfo(key);
}

void CStateLobby::OnChannelLeaveAck(CMsg& msg) {
    std::string        name;
    CPlayerInfo* const player = ReadLeavingUser(msg, name);
    if (player == nullptr) {
        return;
    }
    RemovePlayerRow(m_allUsers, name);
    if (const int32_t row = FindPlayerRow(m_friends, name); row >= 0) {
        SetAbsentRow(*m_friends, row);
    }
    // Rebuilt while the leaving player still counts as present: the row stays full until the
    // next rebuild.
    RefreshFamilyList();
    if (const int32_t row = FindPlayerRow(m_blacklist, name); row >= 0) {
        SetAbsentRow(*m_blacklist, row);
    }
    player->inChannel = 0;
}

void CStateLobby::OnUserStatusAck(CMsg& msg) {
    std::string        name;
    CPlayerInfo* const player = ApplyUserStatus(msg, name);
    if (player == nullptr) {
        return;
    }
    for (Ctl2D::CCtlReportList* const list : {m_allUsers, m_friends, m_family}) {
        if (const int32_t row = FindPlayerRow(list, name); row >= 0) {
            SetNameCell(name, row, 4, *list, 0);
            SetLocationCell(player->channelMark, row, 3, *list);
            SetStatusCell(*player, row, *list);
        }
    }
}

void CStateLobby::RefreshFamilyList() {
    if (m_family == nullptr || g_pFamilyMgr == nullptr || g_pFamilyMgr->m_membersMore != 0) {
        return;
    }
    m_family->DeleteAllItems();
    m_family->UpdateScrollRange();
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || local->familyName[0] == '\0') {
        return;
    }
    std::vector<const FamilyMember*> away;
    for (const FamilyMember& member : g_pFamilyMgr->GetMembers()) {
        const CPlayerInfo* const player = g_pPlayerInfoMgr->FindPlayer(member.name);
        if (player == nullptr || player->inChannel == 0) {
            away.push_back(&member);
            continue;
        }
        const int32_t row = m_family->AddItem(member.name.c_str());
        if (row < 0) {
            continue;
        }
        SetNameCell(member.name, row, 4, *m_family, 0);
        if (!IsLobbyKeyboardPlayer(*player)) {
            SetPlayerCellPicture(*m_family, row, 4, PIC_MAT);
        }
        SetLevelCell(player->level, false, row, 2, *m_family);
        SetLocationCell(player->channelMark, row, 3, *m_family);
        SetGenderCell(player->gender, row, 1, *m_family, PIC_MALE, PIC_FEMALE);
    }
    for (const FamilyMember* const member : away) {
        const int32_t row = m_family->AddItem(member->name.c_str());
        if (row >= 0) {
            SetNameCell(member->name, row, 4, *m_family, COLOUR_ABSENT);
        }
    }
}

// --- the couple view (2038) ----------------------------------------------------------------------

void CStateLobby::OnPartnerInfoAck(CMsg& msg) {
    const std::optional<PartnerRecord> record = ReadPartnerRecord(msg);
    if (!record || record->result != 0 || record->player == nullptr) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || m_partnerPending == 0 ||
        LobbyUserName(*record->player) != std::string(TextOf(local->partnerName))) {
        return;
    }
    m_partnerPending = 0;
    if (m_avatarShow == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\Avatar.bin");
    std::unique_ptr<CAvatarModel> partner(CreatePlayerAvatar(*record->player, true, true, false));
    std::unique_ptr<CAvatarModel> own(CreatePlayerAvatar(*local, true, true, false));
    if (partner == nullptr || own == nullptr) {
        MRV_LOG_WARNING("the lobby's couple could not be built");
        return;
    }
    const bool male = local->gender != 0;
    // The view owns both figures from here.
    m_avatarShow->SetCouple(own.release(), partner.release(), male ? 1 : 0);
    m_avatarShow->yaw = LOBBY_COUPLE_YAW;
    if (male) {
        m_avatarShow->SetMotion(COUPLE_MOTION_MALE, 1);
    } else {
        m_avatarShow->SetModelOffset(-8.0f, -10.0f, 0.0f);
        m_avatarShow->SetMotion(COUPLE_MOTION_FEMALE, 1);
    }
}
