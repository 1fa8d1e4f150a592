#include "FriendNameList.h"

#include <algorithm>

#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "system/KeyBindings.h"

namespace {

constexpr size_t   kFriendNameBuffer = 20;
constexpr size_t   kFriendEntryBytes = 1 + 1 + 1 + 4;  // the shortest entry: an empty name
// The same friends as the player data keeps: the first names of a list, past them none.
constexpr size_t   kMaxFriendNames   = CPlayerInfoMgr::FRIEND_LIMIT;
constexpr uint32_t kMaxKeyPresses    = 60000;

}  // namespace

CFriendNameList::CFriendNameList() {
    g_pFriendNameList = this;
}

CFriendNameList::~CFriendNameList() {
    if (g_pFriendNameList == this) {
        g_pFriendNameList = nullptr;
    }
}

void CFriendNameList::OnMsg(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_FRIEND_LIST:
            OnFriendList(msg);
            break;
        case MSG_FRIEND_ADDED:
            OnFriendAdded(msg);
            break;
        case MSG_FRIEND_REMOVED:
            OnFriendRemoved(msg);
            break;
        default:
            break;
    }
}

void CFriendNameList::OnFriendList(CMsg& msg) {
    int32_t result = 0;
    int32_t count  = 0;
    msg.ReadData(&result, 4);
    if (result != 0) {
        return;
    }
    msg.ReadData(&count, 4);
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * kFriendEntryBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("friend list: a count of %d in %zu bytes; the list is kept", count,
                        msg.GetRemaining());
        return;
    }
    std::vector<std::string> names;
    names.reserve(std::min(static_cast<size_t>(count), kMaxFriendNames));
    for (int32_t i = 0; i < count; ++i) {
        char    name[kFriendNameBuffer];
        uint8_t skipBytes[2];
        int32_t skipInt = 0;
        msg >> name;
        msg.ReadData(skipBytes, 2).ReadData(&skipInt, 4);
        if (names.size() < kMaxFriendNames) {
            names.emplace_back(name);
        }
    }
    if (static_cast<size_t>(count) > kMaxFriendNames && !m_fullLogged) {
        MRV_LOG_WARNING("friend list: %d names; the first %zu are kept", count, kMaxFriendNames);
        m_fullLogged = true;
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("friend list: %d entries promised, the message ends first; list kept",
                        count);
        return;
    }
    m_names = std::move(names);
}

void CFriendNameList::OnFriendAdded(CMsg& msg) {
    char    name[kFriendNameBuffer];
    int32_t result = 0;
    msg >> name;
    msg.ReadData(&result, 4);
    if (msg.IsBad() || result != 0) {
        return;
    }
    // A server that keeps adding would grow the list without end; past the bound it is refused.
    if (m_names.size() >= kMaxFriendNames) {
        if (!m_fullLogged) {
            MRV_LOG_WARNING("friend list: full at %zu names; further friends are not kept",
                            kMaxFriendNames);
            m_fullLogged = true;
        }
        return;
    }
    m_names.emplace_back(name);
}

void CFriendNameList::OnFriendRemoved(CMsg& msg) {
    char    name[kFriendNameBuffer];
    int32_t result = 0;
    msg >> name;
    msg.ReadData(&result, 4);
    if (msg.IsBad() || result != 0) {
        return;
    }
    const auto found = FindName(m_names.cbegin(), m_names.cend(), name);
    if (found != m_names.cend()) {
        m_names.erase(found);
    }
}

std::vector<std::string>::const_iterator FindName(std::vector<std::string>::const_iterator first,
                                                  std::vector<std::string>::const_iterator last,
                                                  std::string_view                         name) {
    return std::find_if(first, last, [name](const std::string& s) { return s == name; });
}

CMsg& MsgWriteWord(CMsg& msg, int value) {
    const uint16_t low = static_cast<uint16_t>(value & 0xFFFF);
    return msg.WriteData(&low, 2);
}

void StartKeyPressCount() {
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_inPlay = 1;
    }
    if (g_pKeyBindings != nullptr) {
        g_pKeyBindings->SetPressCount(0);
    }
}

void StopKeyPressCount() {
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_inPlay = 0;
    }
}

void SendKeyPressCount() {
    CKeyBindings* const keys  = g_pKeyBindings;
    const uint32_t      count = keys != nullptr ? keys->GetPressCount() : 0;
    CMsg                msg(MSG_KEY_PRESS_COUNT);
    MsgWriteWord(msg, static_cast<int>(std::min(count, kMaxKeyPresses)));
    GameSend(msg, 0);
    if (keys != nullptr) {
        keys->SetPressCount(0);
    }
}
