#include "state/RelationReplies.h"

#include "2DControl/CtlListCtrl.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/PlayerListCells.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace relations {

namespace {

// The outcome in an OK box, whatever the result.
void RelationBox(uint16_t id, const PlayerNameResult& reply) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(RelationReplyText(id, reply));
    }
}

// The reply read and told; its name when the server took the change.
std::optional<std::string> TakenName(const std::optional<PlayerNameResult>& reply, uint16_t id) {
    if (!reply) {
        return std::nullopt;
    }
    RelationBox(id, *reply);
    if (reply->result != 0) {
        return std::nullopt;
    }
    return reply->name;
}

}  // namespace

std::optional<PlayerNameList> OnFriendListAck(CMsg& msg) {
    std::optional<PlayerNameList> list = ReadFriendNames(msg);
    if (!list || list->result != 0) {
        return std::nullopt;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_friendCount = static_cast<int32_t>(list->names.size());
    }
    return list;
}

void OnBlackListAck(CMsg& msg, const RelationLists& lists) {
    const std::optional<PlayerNameList> list = ReadBlacklistNames(msg);
    if (!list || list->result != 0 || lists.blacklist == nullptr) {
        return;
    }
    lists.blacklist->DeleteAllItems();
    for (const std::string& name : list->names) {
        lists.putBlacklistRow(*lists.blacklist, name);
    }
    lists.blacklist->UpdateScrollRange();
}

std::optional<std::string> OnAddFriendAck(CMsg& msg, const RelationLists& lists) {
    const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return std::nullopt;
    }
    // An answer no request of the player waits for opens no box; the lists still follow it.
    if (TakeFriendRequestAnswer()) {
        RelationBox(MSG_FRIEND_ADDED, *reply);
    }
    if (reply->result != 0) {
        return std::nullopt;
    }
    RemovePlayerRow(lists.blacklist, reply->name);
    return reply->name;
}

std::optional<std::string> OnDelFriendAck(CMsg& msg) {
    return TakenName(ReadNameThenResult(msg), MSG_FRIEND_REMOVED);
}

void OnAddBlackListAck(CMsg& msg, const RelationLists& lists) {
    const std::optional<std::string> name = TakenName(ReadBlacklistAdded(msg), MSG_BLACKLIST_ADDED);
    if (!name) {
        return;
    }
    if (lists.blacklist != nullptr && FindPlayerRow(lists.blacklist, *name) < 0 &&
        PlayerRowFits(*lists.blacklist, lists.rowsFullLogged)) {
        lists.putBlacklistRow(*lists.blacklist, *name);
        lists.blacklist->UpdateScrollRange();
    }
    RemovePlayerRow(lists.friends, *name);
}

void OnDelBlackListAck(CMsg& msg, const RelationLists& lists) {
    if (const std::optional<std::string> name =
            TakenName(ReadNameThenResult(msg), MSG_BLACKLIST_REMOVED)) {
        RemovePlayerRow(lists.blacklist, *name);
    }
}

}  // namespace relations
