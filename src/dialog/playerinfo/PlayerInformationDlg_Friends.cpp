// Friends, blacklist and the radar: each button sends one request about the targeted record
// (the shown player or the partner); the replies set that record's flags and say what happened.
// The player manager has already updated its own lists when these replies arrive.

#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/RadarResult.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

void CPlayerInformationDlg::OnAddFriendClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendTargetName(MSG_FRIEND_ADD);
    NoteFriendRequestSent();
    m_friendAddWaiting = 1;
}

void CPlayerInformationDlg::OnDelFriendClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendTargetName(MSG_FRIEND_REMOVE);
}

void CPlayerInformationDlg::OnAddEnemyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const CPlayerInfo* const target = TargetedRecord();
    CMsg                     request(MSG_BLACKLIST_ADD);
    if (target != nullptr) {
        request << std::string(TextOf(target->nickname));
    }
    const bool friendOf = target != nullptr && target->isFriend != 0;
    Ask(Gbk(friendOf ? "确定要将该好友放入黑名单吗？" : "确定要将该玩家加入黑名单吗？"), request);
}

void CPlayerInformationDlg::OnDelEnemyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CMsg request(MSG_BLACKLIST_REMOVE);
    if (const CPlayerInfo* const target = TargetedRecord()) {
        request << std::string(TextOf(target->nickname));
    }
    Ask(Gbk("确定要将该玩家从黑名单中删除吗？"), request);
}

void CPlayerInformationDlg::OnRadarClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_radarWaiting = 1;
    SendTargetName(MSG_RADAR_SEARCH);
}

// --- replies ------------------------------------------------------------------------------------

namespace {

bool ReadNameAndResult(CMsg& msg, std::string& name, int32_t& result) {
    msg >> name;
    msg.ReadData(&result, 4);
    return !msg.IsBad();
}

bool IsNamed(const CPlayerInfo* record, const std::string& name) {
    return record != nullptr && TextOf(record->nickname) == name;
}

}  // namespace

void CPlayerInformationDlg::OnAddFriendAck(CMsg& msg) {
    std::string name;
    int32_t     result = 0;
    if (!ReadNameAndResult(msg, name, result)) {
        Short(msg);
        return;
    }
    // Only the answer of the panel's own request is told; only the shown player's name turns
    // the shown player into a friend.
    const bool asked   = m_friendAddWaiting != 0;
    m_friendAddWaiting = 0;
    if (result != 0) {
        if (asked) {
            Box("添加好友失败或该用户已在好友列表中");
        }
        return;
    }
    CPlayerInfo* const target = TargetedRecord();
    if (target != nullptr && SameNickname(name, TextOf(target->nickname))) {
        target->isFriend      = 1;
        target->isBlacklisted = 0;
        Show("AddFriend", false);
        Show("DelFriend", true);
        Enable("DelFriend", true);
    }
    if (asked) {
        BoxGbk(Gbk("已将") + name + Gbk("添加到好友列表"));
    }
}

void CPlayerInformationDlg::OnDelFriendAck(CMsg& msg) {
    std::string name;
    int32_t     result = 0;
    if (!ReadNameAndResult(msg, name, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("删除好友失败");
        return;
    }
    if (CPlayerInfo* const target = TargetedRecord()) {
        target->isFriend = 0;
    }
    BoxGbk(Gbk("已将") + name + Gbk("从好友列表删除"));
    Show("DelFriend", false);
    Show("AddFriend", true);
    Enable("AddFriend", true);
}

// {i32 result; unless -1: str name}. -1 is the married partner, who cannot be blacklisted.
void CPlayerInformationDlg::OnAddEnemyAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (Short(msg)) {
        return;
    }
    if (result == -1) {
        Box("对不起，无法将结婚伴侣加入黑名单！");
        return;
    }
    std::string name;
    msg >> name;
    if (Short(msg) || result != 0) {
        return;
    }
    CPlayerInfo* const target = TargetedRecord();
    if (!IsNamed(target, name)) {
        return;  // somebody else's, blacklisted from another screen
    }
    target->isBlacklisted = 1;
    target->isFriend      = 0;
    BoxGbk(Gbk("已将玩家") + name + Gbk("添加至黑名单"));
}

void CPlayerInformationDlg::OnDelEnemyAck(CMsg& msg) {
    std::string name;
    int32_t     result = 0;
    if (!ReadNameAndResult(msg, name, result)) {
        Short(msg);
        return;
    }
    CPlayerInfo* const target = TargetedRecord();
    if (result != 0 || !IsNamed(target, name)) {
        return;
    }
    target->isBlacklisted = 0;
    BoxGbk(Gbk("已将玩家") + name + Gbk("从黑名单中删除"));
}

// The inventory's radar gets the same reply: the panel answers only its own search.
void CPlayerInformationDlg::OnRadarAck(CMsg& msg) {
    if (m_radarWaiting == 0) {
        return;
    }
    RadarResult radar;
    if (!ReadRadarResult(msg, radar)) {
        return;
    }
    m_radarWaiting         = 0;
    const std::string text = RadarResultText(radar);
    if (!text.empty()) {
        BoxGbk(text);
    }
}
