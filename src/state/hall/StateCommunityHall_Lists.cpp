// The lobby page's four player lists: the users present in the hall channel, the friends, the
// family members and the blacklist, kept in step with the server's replies. The records live
// in the player manager's known-player cache; the lists only show them.
//
// Columns: users 1 gender, 2 intimacy total, 3 level, 4 location, 5 name and badge; friends
// 1 gender, 2 intimacy, 3 location, 4 name; family and blacklist 1 gender, 2 level,
// 3 location, 4 name. Column 0 holds the row's key, the player's name.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/PlayerListCells.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

constexpr uint8_t HALL_IN_HALL      = PLAYER_LOCATION_LOBBY;
constexpr int32_t HALL_BADGE_FIRST  = 200000;
constexpr int32_t HALL_BADGE_LAST   = 299999;

constexpr const char* HALL_PIC_EMPTY = "StateCommunityHall\\empty.an";
constexpr const char* HALL_PIC_MAT   = "StateCommunityHall\\twt.an";
constexpr const char* HALL_PIC_SHAKE = "StateCommunityHall\\shakehand.an";

// Cell pictures are named from the picture root, whatever folder the last layout left.
bool SetListPicture(Ctl2D::CCtlReportList& list, int32_t row, int32_t column,
                    const std::string& name) {
    return SetPlayerCellPicture(list, row, column, name);
}

std::string Name(const CPlayerInfo& player) {
    return std::string(TextOf(player.nickname));
}

int32_t FindRow(const Ctl2D::CCtlListCtrl* list, const std::string& name) {
    return FindPlayerRow(list, name);
}

bool IsMatPlayer(const CPlayerInfo& player) {
    return player.inputDevice == INPUT_DEVICE_MAT;  // 1 keyboard, 0 dance mat
}

bool IsHighLevelPlayer(const CPlayerInfo& player) {
    return player.level >= 196;
}

// A reply of a name and a result; false, logged, when it is short.
bool ReadNameAndResult(CMsg& msg, std::string& name, int32_t& result, const char* what) {
    msg >> name;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s %u is short; ignored", what, msg.GetID());
        return false;
    }
    return true;
}

}  // namespace

// --- cells ------------------------------------------------------------------------------------

bool CStateCommunityHall::IsLevelHidden(const CPlayerInfo& player) const {
    return player.IsLevelHidden() || m_hiddenLevels.count(Name(player)) != 0;
}

void CStateCommunityHall::SetLevelHidden(const std::string& name, bool hidden) {
    if (!hidden) {
        m_hiddenLevels.erase(name);
        return;
    }
    if (m_hiddenLevels.size() >= m_hiddenPruneAt) {
        // Only players still known show a level; the others' marks go, once per tenth more.
        std::erase_if(m_hiddenLevels, [](const std::string& known) {
            return g_pPlayerInfoMgr == nullptr || g_pPlayerInfoMgr->FindPlayer(known) == nullptr;
        });
        m_hiddenPruneAt =
            std::max(HIDDEN_LEVELS_LIMIT, m_hiddenLevels.size() + HIDDEN_LEVELS_LIMIT / 10);
    }
    if (m_hiddenLevels.size() >= 2 * HIDDEN_LEVELS_LIMIT) {
        if (!m_hiddenLimitLogged) {
            MRV_LOG_WARNING(
                "%zu players hide their level, far beyond any channel; further "
                "marks are not kept",
                m_hiddenLevels.size());
            m_hiddenLimitLogged = true;
        }
        return;
    }
    m_hiddenLevels.insert(name);
}

void CStateCommunityHall::SetLevelCell(const CPlayerInfo& player, int32_t row, int32_t column,
                                       Ctl2D::CCtlReportList& list) const {
    SetLevelCell(player.level, IsLevelHidden(player), row, column, list);
}

void CStateCommunityHall::SetLevelCell(int32_t level, bool hidden, int32_t row, int32_t column,
                                       Ctl2D::CCtlReportList& list) {
    ::SetLevelCell(level, hidden, row, column, list);
}

void CStateCommunityHall::SetIntimacyCell(const CPlayerInfo& player, int32_t row, int32_t column,
                                          Ctl2D::CCtlReportList& list) const {
    SetListPicture(list, row, column, HALL_PIC_EMPTY);
    const int32_t intimacy = player.sortKey;
    struct Step {
        int32_t     below;
        const char* text;
    };
    constexpr Step STEPS[] = {
        {30, "Lv1"}, {100, "Lv2"}, {500, "Lv3"}, {1500, "Lv4"}, {3000, "Lv5"}};
    bool shown = false;
    for (const Step& step : STEPS) {
        if (intimacy < step.below) {
            list.SetItemText(row, column, step.text);
            shown = true;
            break;
        }
    }
    if (!shown) {
        SetListPicture(list, row, column, HALL_PIC_SHAKE);
    }
    char tip[64];
    std::snprintf(tip, sizeof tip, "%s%d", Gbk("我与该好友亲密度:").c_str(), intimacy);
    list.SetItemKey(row, tip);
    list.SetTipColour(HALL_COLOUR_TIP);
}

void CStateCommunityHall::SetIntimacyTotalCell(const CPlayerInfo& player, int32_t row,
                                               int32_t column, Ctl2D::CCtlReportList& list) const {
    const int32_t total = player.channelValue;
    struct Step {
        int32_t     below;
        const char* picture;
    };
    constexpr Step STEPS[] = {{50, "StateCommunityHall\\qinmi1.an"},
                              {200, "StateCommunityHall\\qinmi2.an"},
                              {500, "StateCommunityHall\\qinmi3.an"},
                              {1000, "StateCommunityHall\\qinmi4.an"},
                              {3000, "StateCommunityHall\\qinmi5.an"}};
    const char*    picture = HALL_PIC_SHAKE;
    for (const Step& step : STEPS) {
        if (total < step.below) {
            picture = step.picture;
            break;
        }
    }
    SetListPicture(list, row, column, picture);
    char tip[64];
    std::snprintf(tip, sizeof tip, "%s%d", Gbk("在线好友亲密度总值:").c_str(), total);
    list.SetItemKey(row, tip);
    list.SetTipColour(HALL_COLOUR_TIP);
}

void CStateCommunityHall::SetGenderCell(const CPlayerInfo& player, int32_t row,
                                        Ctl2D::CCtlReportList& list, bool roles) const {
    // A promoter or a student shows the role's picture of the gender instead.
    const bool promoter = roles && player.state1 != 0;
    const bool student  = roles && player.state2 != 0;
    if (promoter) {
        ::SetGenderCell(player.gender, row, 1, list, "StateCommunityHall\\Spreader_Male.an",
                        "StateCommunityHall\\Spreader_Female.an");
    } else if (student) {
        ::SetGenderCell(player.gender, row, 1, list, "StateCommunityHall\\Accepter_Male.an",
                        "StateCommunityHall\\Accepter_Female.an");
    } else {
        ::SetGenderCell(player.gender, row, 1, list, "StateCommunityHall\\player_male.an",
                        "StateCommunityHall\\player_female.an");
    }
}

void CStateCommunityHall::SetBadgeCell(const CPlayerInfo& player, int32_t row, int32_t column,
                                       Ctl2D::CCtlReportList& list) const {
    const int32_t badge = player.useSlots[1].code;
    if (badge >= HALL_BADGE_FIRST && badge <= HALL_BADGE_LAST) {
        SetListPicture(list, row, column, "Item2D_PackUse\\" + FindDressInfo(badge).pictureName);
    } else if (IsMatPlayer(player)) {
        SetListPicture(list, row, column, HALL_PIC_MAT);
    } else {
        SetListPicture(list, row, column, "Item2D_PackUse\\empty.an");
    }
}

void CStateCommunityHall::SetLocationCell(const CPlayerInfo& player, int32_t row, int32_t column,
                                          Ctl2D::CCtlReportList& list) const {
    ::SetLocationCell(player.channelMark, row, column, list);
}

void CStateCommunityHall::SetNameCell(const CPlayerInfo& player, int32_t row, int32_t column,
                                      Ctl2D::CCtlReportList& list, bool levelColour) const {
    ::SetNameCell(Name(player), row, column, list,
                  levelColour && IsHighLevelPlayer(player) ? HALL_COLOUR_HIGH_LEVEL : 0);
}

void CStateCommunityHall::FillUserRow(const CPlayerInfo& player, int32_t row) {
    SetNameCell(player, row, 5, *m_userList, true);
    SetBadgeCell(player, row, 5, *m_userList);
    SetLocationCell(player, row, 4, *m_userList);
    SetLevelCell(player, row, 3, *m_userList);
    SetIntimacyTotalCell(player, row, 2, *m_userList);
    SetGenderCell(player, row, *m_userList, true);
}

// --- replies ----------------------------------------------------------------------------------

void CStateCommunityHall::OnChannelUserListAck(CMsg& msg) {
    m_lastRoute                          = "OnChannelUserListAck";
    const std::optional<uint8_t> pending = ReadChannelUsersMore(msg);
    if (!pending) {
        return;
    }
    m_suppressEnterRows = *pending;
    if (*pending != 0 || m_userList == nullptr || g_pPlayerInfoMgr == nullptr) {
        return;
    }
    // The refill needs the order now; the frame's sort has nothing left to do. The lists come
    // paced by the router, so this sort stays out of the once-a-frame count of the others.
    g_pPlayerInfoMgr->SortKnownPlayers();
    m_knownPlayersUnsorted = 0;
    // A refill replaces the rows: a second reply in one visit must not repeat them.
    m_userList->DeleteAllItems();
    AddChannelUserRows(
        *m_userList, [this](const CPlayerInfo& player, int32_t row) { FillUserRow(player, row); });
}

void CStateCommunityHall::OnChannelEnterAck(CMsg& msg) {
    m_lastRoute = "OnChannelEnterAck";
    std::string name;
    uint16_t    level  = 0;
    uint8_t     gender = 0, device = 0, student = 0, promoter = 0;
    uint32_t    badge = 0;
    int32_t     fame = 0, hidden = 0;
    msg >> name;
    MsgReadWord(msg, level);
    MsgReadByte(msg, gender);
    MsgReadByte(msg, device);
    MsgReadDword(msg, badge);
    msg.ReadData(&fame, 4);
    MsgReadByte(msg, student);
    MsgReadByte(msg, promoter);
    msg.ReadData(&hidden, 4);
    if (msg.IsBad() || name.empty()) {
        MRV_LOG_WARNING("a user's entry %u is short; ignored", msg.GetID());
        return;
    }
    CPlayerInfo record;
    StoreChannelNickname(record, name);
    record.level            = static_cast<int16_t>(level);
    record.gender           = gender;
    record.inputDevice      = InputDeviceFromWire(device);
    record.useSlots[1].code = static_cast<int32_t>(badge);
    record.level80Points    = fame;
    record.state2           = student;
    record.state1           = promoter;
    record.inChannel        = 1;
    record.channelMark      = HALL_IN_HALL;
    const std::string key   = std::string(TextOf(record.nickname));
    SetLevelHidden(key, hidden != 0);
    if (g_pPlayerInfoMgr == nullptr) {
        return;
    }
    g_pPlayerInfoMgr->AddPlayer(record, false, false);
    SortKnownPlayersOnceAFrame();
    const CPlayerInfo* const player = g_pPlayerInfoMgr->FindPlayer(key);
    if (player == nullptr) {
        return;
    }
    // A player entering again keeps one row; past the limit an entering player gets none.
    RemovePlayerRow(m_userList, key);
    if (m_userList != nullptr &&
        static_cast<size_t>(m_userList->GetItemCount()) >= HALL_USER_ROWS_LIMIT) {
        if (!m_userRowsLimitLogged) {
            MRV_LOG_WARNING("%d users listed, far beyond any channel; further entries get no row",
                            m_userList->GetItemCount());
            m_userRowsLimitLogged = true;
        }
    } else if (m_userList != nullptr) {
        const CPlayerInfo* const local = g_pPlayerInfoMgr->GetLocalPlayer();
        const std::string first  = local != nullptr ? std::string(TextOf(local->loverName)) : "";
        const std::string second = local != nullptr ? std::string(TextOf(local->partnerName)) : "";
        int32_t           row    = -1;
        if (!key.empty() && (key == first || key == second)) {
            row = m_userList->InsertItemAt(1, key.c_str());
        } else if (IsMatPlayer(*player)) {
            const CPlayerInfo* const linked =
                first.empty() ? nullptr : g_pPlayerInfoMgr->FindPlayer(first);
            row = m_userList->InsertItemAt(linked != nullptr && linked->inChannel != 0 ? 2 : 1,
                                           key.c_str());
        } else {
            row = m_userList->AddItem(key.c_str());
        }
        if (row >= 0) {
            FillUserRow(*player, row);
        }
    }
    AnnounceVisitor(*player);
    if (m_friendList != nullptr) {
        RequestFriendList();
    }
    if (m_familyList != nullptr) {
        RefreshFamilyList();
    }
    if (const int32_t row = FindRow(m_blackList, key); row >= 0) {
        SetGenderCell(*player, row, *m_blackList, false);
        SetLevelCell(*player, row, 2, *m_blackList);
        SetLocationCell(*player, row, 3, *m_blackList);
        m_blackList->SetCellColor(row, 4, HALL_COLOUR_BACK);
        if (IsMatPlayer(*player)) {
            SetListPicture(*m_blackList, row, 4, HALL_PIC_MAT);
        }
    }
    CMsg request(MSG_BADGE_REQUEST);
    request << key;
    hall::Send(request);
}

void CStateCommunityHall::OnChannelLeaveAck(CMsg& msg) {
    m_lastRoute = "OnChannelLeaveAck";
    std::string        name;
    CPlayerInfo* const player = ReadLeavingUser(msg, name);
    if (player == nullptr) {
        return;  // nobody the hall knows
    }
    RemovePlayerRow(m_userList, name);
    if (m_friendList != nullptr) {
        RequestFriendList();
    }
    if (m_familyList != nullptr) {
        RefreshFamilyList();
    }
    if (const int32_t row = FindRow(m_blackList, name); row >= 0) {
        SetListPicture(*m_blackList, row, 1, HALL_PIC_EMPTY);
        m_blackList->SetItemText(row, 2, "");
        m_blackList->SetItemText(row, 3, "");
        SetListPicture(*m_blackList, row, 4, HALL_PIC_EMPTY);
        m_blackList->SetCellColor(row, 4, HALL_COLOUR_LEFT);
    }
    player->inChannel = 0;
}

void CStateCommunityHall::OnUserStatusAck(CMsg& msg) {
    m_lastRoute = "OnUserStatusAck";
    std::string        name;
    CPlayerInfo* const player = ApplyUserStatus(msg, name);
    if (player == nullptr) {
        return;
    }
    if (const int32_t row = FindRow(m_userList, name); row >= 0) {
        SetNameCell(*player, row, 5, *m_userList, false);
        SetLocationCell(*player, row, 4, *m_userList);
        SetBadgeCell(*player, row, 5, *m_userList);
    }
    for (Ctl2D::CCtlReportList* const list : {m_friendList, m_familyList}) {
        if (const int32_t row = FindRow(list, name); row >= 0) {
            SetNameCell(*player, row, 4, *list, false);
            SetLocationCell(*player, row, 3, *list);
            SetBadgeCell(*player, row, 4, *list);
        }
    }
}

void CStateCommunityHall::OnFriendListAck(CMsg& msg) {
    m_lastRoute    = "OnFriendListAck";
    int32_t result = 0, count = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad() || result != 0) {
        return;
    }
    msg.ReadData(&count, 4);
    constexpr size_t ENTRY_MIN_BYTES = 1 + 1 + 1 + 4;
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * ENTRY_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the friend list promises %d friends in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return;
    }
    struct Friend {
        std::string name;
        int32_t     intimacy = 0;
    };
    std::vector<Friend> friends(static_cast<size_t>(count));
    for (Friend& f : friends) {
        uint8_t a = 0, b = 0;
        msg >> f.name;
        MsgReadByte(msg, a);
        MsgReadByte(msg, b);
        msg.ReadData(&f.intimacy, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the friend list %u is short; ignored", msg.GetID());
        return;
    }
    m_friendListAsking.Answered();
    // The rows are the friends the player data keeps: the first of a list past the limit.
    if (friends.size() > CPlayerInfoMgr::FRIEND_LIMIT) {
        friends.resize(CPlayerInfoMgr::FRIEND_LIMIT);
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_friendCount = static_cast<int32_t>(friends.size());
        SortKnownPlayersOnceAFrame();
    }
    if (m_friendList != nullptr) {
        m_friendList->DeleteAllItems();
        for (const Friend& f : friends) {
            CPlayerInfo* const player =
                g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(f.name) : nullptr;
            if (player != nullptr && player->inChannel != 0) {
                player->sortKey = f.intimacy;
                // Online friends go on top, the last received first.
                const int32_t row = m_friendList->InsertItemAt(0, f.name.c_str());
                if (row < 0) {
                    continue;
                }
                SetNameCell(*player, row, 4, *m_friendList, false);
                if (IsMatPlayer(*player)) {
                    SetListPicture(*m_friendList, row, 4, HALL_PIC_MAT);
                }
                SetIntimacyCell(*player, row, 2, *m_friendList);
                SetLocationCell(*player, row, 3, *m_friendList);
                SetGenderCell(*player, row, *m_friendList, true);
            } else {
                const int32_t row = m_friendList->AddItem(f.name.c_str());
                m_friendList->SetItemText(row, 4, f.name.c_str(), 0, HALL_COLOUR_OFFLINE);
            }
        }
    }
    RefreshFamilyList();  // it waits itself while the family manager is busy
}

void CStateCommunityHall::OnAddFriendAck(CMsg& msg) {
    m_lastRoute = "OnAddFriendAck";
    std::string name;
    int32_t     result = 0;
    if (!ReadNameAndResult(msg, name, result, "an added friend")) {
        return;
    }
    // An answer no request of the player waits for opens no box: a flood of them would be a
    // box and a request each.
    const bool asked = TakeFriendRequestAnswer();
    if (result != 0) {
        if (asked) {
            hall::Box(1, "添加好友失败或该用户已在好友列表中");
        }
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        ++g_pPlayerInfoMgr->m_friendCount;
        SortKnownPlayersOnceAFrame();
    }
    if (asked) {
        // The name is text, never a format.
        hall::BoxGbk(1, Gbk("已将") + name + Gbk("添加到好友列表"));
    }
    RequestFriendList();
}

void CStateCommunityHall::OnDeleteFriendAck(CMsg& msg) {
    m_lastRoute = "OnDeleteFriendAck";
    std::string name;
    int32_t     result = 0;
    if (!ReadNameAndResult(msg, name, result, "a removed friend")) {
        return;
    }
    if (result != 0) {
        hall::Box(1, "删除好友失败");
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        --g_pPlayerInfoMgr->m_friendCount;
    }
    hall::BoxGbk(1, Gbk("已将") + name + Gbk("从好友列表删除"));
    RequestFriendList();
}

void CStateCommunityHall::OnAddBlackListAck(CMsg& msg) {
    m_lastRoute    = "OnAddBlackListAck";
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a blacklist addition %u is short; ignored", msg.GetID());
        return;
    }
    if (result == -1) {
        hall::Box(1, "对不起，无法将结婚伴侣加入黑名单！");
        return;
    }
    if (result != 0) {
        hall::Box(1, "添加黑名单失败或该用户已在黑名单中");
        return;
    }
    std::string name;
    msg >> name;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a blacklist addition %u has no name; ignored", msg.GetID());
        return;
    }
    hall::BoxGbk(1, Gbk("已将") + name + Gbk("添加到黑名单"));
    AddBlackRow(name);
    RemovePlayerRow(m_friendList, name);
}

// A player in the channel shows with his cells; any other only by his name, in grey.
void CStateCommunityHall::AddBlackRow(const std::string& name) {
    if (m_blackList == nullptr) {
        return;
    }
    const CPlayerInfo* const player =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
    const int32_t row = m_blackList->AddItem(name.c_str());
    if (row < 0) {
        return;
    }
    if (player != nullptr && player->inChannel != 0) {
        SetGenderCell(*player, row, *m_blackList, false);
        SetLevelCell(*player, row, 2, *m_blackList);
        SetLocationCell(*player, row, 3, *m_blackList);
        SetNameCell(*player, row, 4, *m_blackList, true);
        if (IsMatPlayer(*player)) {
            SetListPicture(*m_blackList, row, 4, HALL_PIC_MAT);
        }
    } else {
        m_blackList->SetItemText(row, 4, name.c_str(), 0, HALL_COLOUR_OFFLINE);
    }
}

void CStateCommunityHall::OnDeleteBlackListAck(CMsg& msg) {
    m_lastRoute = "OnDeleteBlackListAck";
    std::string name;
    int32_t     result = 0;
    if (!ReadNameAndResult(msg, name, result, "a blacklist removal")) {
        return;
    }
    if (result != 0) {
        hall::Box(1, "删除黑名单失败");
        return;
    }
    hall::BoxGbk(1, Gbk("已将") + name + Gbk("从黑名单中删除"));
    RemovePlayerRow(m_blackList, name);
}

void CStateCommunityHall::OnLevelHiddenAck(CMsg& msg) {
    m_lastRoute = "OnLevelHiddenAck";
    std::string name;
    int32_t     hidden = 0;
    if (!ReadNameAndResult(msg, name, hidden, "a level-hidden flag")) {
        return;
    }
    const CPlayerInfo* const player =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
    if (player == nullptr) {
        return;
    }
    SetLevelHidden(name, hidden != 0);
    if (const int32_t row = FindRow(m_userList, name); row >= 0) {
        SetLevelCell(*player, row, 3, *m_userList);
    }
    if (const int32_t row = FindRow(m_friendList, name); row >= 0) {
        SetLevelCell(*player, row, 2, *m_friendList);
    }
}

// The family manager's members, name first; while it is still receiving them the list waits.
bool CStateCommunityHall::IsFamilyBusy() const {
    return g_pFamilyMgr != nullptr && g_pFamilyMgr->m_membersMore != 0;
}

void CStateCommunityHall::RefreshFamilyList() {
    if (IsFamilyBusy() || m_familyList == nullptr) {
        return;
    }
    m_familyList->DeleteAllItems();
    if (g_pFamilyMgr == nullptr) {
        return;
    }
    std::vector<const FamilyMember*> away;
    for (const FamilyMember& member : g_pFamilyMgr->GetMembers()) {
        const CPlayerInfo* const player =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(member.name) : nullptr;
        if (player == nullptr || player->inChannel == 0) {
            away.push_back(&member);
            continue;
        }
        const int32_t row = m_familyList->AddItem(member.name.c_str());
        SetNameCell(*player, row, 4, *m_familyList, true);
        if (IsMatPlayer(*player)) {
            SetListPicture(*m_familyList, row, 4, HALL_PIC_MAT);
        }
        SetLevelCell(*player, row, 2, *m_familyList);
        SetLocationCell(*player, row, 3, *m_familyList);
        SetGenderCell(*player, row, *m_familyList, false);
    }
    for (const FamilyMember* member : away) {
        const int32_t row = m_familyList->AddItem(member->name.c_str());
        m_familyList->SetItemText(row, 4, member->name.c_str(), 0, HALL_COLOUR_OFFLINE);
    }
}
