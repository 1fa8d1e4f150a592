// The shared house's social life: the outcome of the local player's friend and blacklist
// requests, a stage invitation, a partner's ring or couple request and the outcome of the
// player's own, dissolving the house or withdrawing that, a whisper to a chosen player and the
// rainbow task's state.
//
// The one rule: names and vows from the wire are joined into the texts, never used as formats,
// and each question's answer carries the request that question showed, however many came since.

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/CoupleRequests.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/LobbyRoomList.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

// Prefixed names: the state's topic files share unity build units.
constexpr int32_t SOCIAL_ANSWER_OK     = 1;
constexpr int32_t SOCIAL_ANSWER_ACCEPT = 3;
constexpr int32_t SOCIAL_ANSWER_REFUSE = 4;
constexpr size_t  WHISPER_NAME_MAX     = 50;  // GBK bytes of the chosen name
constexpr uint8_t NO_INVITED_ROOM      = 255;

constexpr CodeText DISSOLVE_TEXTS[]        = {{0, "申请解散爱的小屋成功"},
                                              {-3, "已经申请解散"},
                                              {-2, "对不起，您的资金不足"},
                                              {-1, "没有爱的小屋"}};
constexpr CodeText CANCEL_DISSOLVE_TEXTS[] = {
    {0, "取消解散爱的小屋成功"}, {-3, "申请人错误"}, {-2, "没有申请解散"}, {-1, "没有爱的小屋"}};

const char* DissolveText(std::span<const CodeText> table, int32_t code) {
    const char* const text = TextForCode(table, code);
    return text != nullptr ? text : "未知错误";
}

bool SocialMiniGameOpen() {
    return IState::States() != nullptr && IState::States()->m_miniGameOpen != 0;
}

// The four relation replies share their texts with every social screen.
void SocialRelationBox(uint16_t id, const PlayerNameResult& reply) {
    hall::BoxGbk(1, RelationReplyText(id, reply));
}

}  // namespace

void CStateMyCohabitHouse::ListenToSocialBox(void (CStateMyCohabitHouse::*answer)(int32_t)) {
    ListenToMessageBox(m_socialAlive, answer);
}

// --- the pop menu's requests ---------------------------------------------------------------------

void CStateMyCohabitHouse::RequestAddFriend(const std::string& nick) {
    m_requestedName = nick;
    hall::SendName(MSG_FRIEND_ADD, m_requestedName);
    NoteFriendRequestSent();
}

void CStateMyCohabitHouse::RequestRemoveFriend(const std::string& nick) {
    m_requestedName = nick;
    hall::SendName(MSG_FRIEND_REMOVE, m_requestedName);
}

// A friend is asked about by that name; a player nobody knows is asked about as a stranger.
void CStateMyCohabitHouse::RequestBlacklist(const std::string& nick, bool add) {
    m_requestedName = nick;
    if (!add) {
        hall::Box(3, "确定要将该玩家从黑名单中删除吗？");
        ListenToSocialBox(&CStateMyCohabitHouse::OnBlacklistRemoveAnswer);
        return;
    }
    const CPlayerInfo* const known =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(nick) : nullptr;
    hall::Box(3, known != nullptr && known->isFriend != 0 ? "确定要将该好友放入黑名单吗？"
                                                          : "确定要将该玩家加入黑名单吗？");
    ListenToSocialBox(&CStateMyCohabitHouse::OnBlacklistAddAnswer);
}

void CStateMyCohabitHouse::OnBlacklistAddAnswer(int32_t answer) {
    if (answer == SOCIAL_ANSWER_OK) {
        hall::SendName(MSG_BLACKLIST_ADD, m_requestedName);
    }
}

void CStateMyCohabitHouse::OnBlacklistRemoveAnswer(int32_t answer) {
    if (answer == SOCIAL_ANSWER_OK) {
        hall::SendName(MSG_BLACKLIST_REMOVE, m_requestedName);
    }
}

void CStateMyCohabitHouse::StartWhisper(const std::string& nick) {
    const std::string        name  = GbkTruncate(nick, WHISPER_NAME_MAX);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (name.empty() || (local != nullptr && name == TextOf(local->nickname))) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("ChatEdit"))) {
        const std::string text = "[" + name + "] ";
        edit->GetTextEngine()->SetText(text.c_str());
        SetEditFocus(*edit);
    }
}

// --- friend and blacklist outcomes ---------------------------------------------------------------

void CStateMyCohabitHouse::OnAddFriendAck(CMsg& msg) {
    const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return;
    }
    if (reply->result == 0 && g_pPlayerInfoMgr != nullptr) {
        ++g_pPlayerInfoMgr->m_friendCount;
    }
    // It also comes unasked, when another resident takes the player as a friend: asked or not
    // it is told, bounded by the unasked line; an asked one ends its request.
    TakeFriendRequestAnswer();
    AskUnasked<CStateMyCohabitHouse>(m_socialAlive, CUnaskedDialogs::Kind::FriendAdded, 1,
                                     RelationReplyText(MSG_FRIEND_ADDED, *reply), nullptr,
                                     [](CStateMyCohabitHouse&, int32_t) {});
}

void CStateMyCohabitHouse::OnDelFriendAck(CMsg& msg) {
    const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return;
    }
    if (reply->result == 0 && g_pPlayerInfoMgr != nullptr) {
        --g_pPlayerInfoMgr->m_friendCount;
    }
    SocialRelationBox(MSG_FRIEND_REMOVED, *reply);
}

void CStateMyCohabitHouse::OnAddBlackListAck(CMsg& msg) {
    if (const std::optional<PlayerNameResult> reply = ReadBlacklistAdded(msg)) {
        SocialRelationBox(MSG_BLACKLIST_ADDED, *reply);
    }
}

void CStateMyCohabitHouse::OnBlacklistRemoveAck(CMsg& msg) {
    if (const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg)) {
        SocialRelationBox(MSG_BLACKLIST_REMOVED, *reply);
    }
}

// --- stage invitations ---------------------------------------------------------------------------

// A player busy in a mini-game is not asked; an invitation without a room or from a
// blacklisted player leaves the one on show as it was.
void CStateMyCohabitHouse::OnStageInvite(CMsg& msg) {
    if (SocialMiniGameOpen()) {
        return;
    }
    const std::optional<RoomInvitation> invitation = ReadRoomInvitation(msg);
    if (!invitation) {
        return;
    }
    AskUnasked<CStateMyCohabitHouse>(
        m_socialAlive, CUnaskedDialogs::Kind::RoomInvitation, 3,
        RoomInvitationQuestion(*invitation),
        [asked = *invitation](CStateMyCohabitHouse& house) {
            house.m_inviteRoom  = asked.room;
            house.m_inviteExtra = asked.invitation;
        },
        &CStateMyCohabitHouse::OnEnterRoomConfirm);
}

// --- rings and couples ---------------------------------------------------------------------------

void CStateMyCohabitHouse::OnRingChangeRequest(CMsg& msg) {
    RingChangeApply apply;
    if (!ReadRingChangeApply(msg, apply) || apply.code != 1) {
        return;
    }
    AskUnasked<CStateMyCohabitHouse>(
        m_socialAlive, CUnaskedDialogs::Kind::Ring, 6, RingChangeQuestion(apply),
        [apply](CStateMyCohabitHouse& house) { house.m_ringRequest = apply; },
        &CStateMyCohabitHouse::OnRingChangeAnswer);
}

// Accept and refuse carry the request; any other button tells the server only that it closed.
void CStateMyCohabitHouse::OnRingChangeAnswer(int32_t answer) {
    if (answer == SOCIAL_ANSWER_ACCEPT || answer == SOCIAL_ANSWER_REFUSE) {
        hall::Send(RingChangeAnswer(answer, m_ringRequest));
    } else {
        hall::Send(CMsg(MSG_RING_CHANGE_ANSWER));
    }
}

void CStateMyCohabitHouse::OnRingChangeAck(CMsg& msg) {
    RingChangeResult result;
    if (!ReadRingChangeResult(msg, result)) {
        return;
    }
    if (const std::string text = RingChangeResultText(result); !text.empty()) {
        hall::BoxGbk(1, text);
    }
    // The close friends' ring is kept at once; the couple's comes with the record.
    CPlayerInfo* const local = LocalPlayerRecord();
    if (result.kind != COUPLE_KIND_COUPLE && result.code == 1 && result.answer == 1 &&
        local != nullptr) {
        local->bangleKind = result.ring;
    }
    hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
}

void CStateMyCohabitHouse::OnCoupleRequest(CMsg& msg) {
    if (SocialMiniGameOpen()) {
        return;
    }
    CoupleApply apply;
    if (!ReadCoupleApply(msg, apply)) {
        return;
    }
    const std::string text = CoupleApplyQuestion(apply);
    if (text.empty()) {
        return;
    }
    AskUnasked<CStateMyCohabitHouse>(
        m_socialAlive, CUnaskedDialogs::Kind::Couple, 6, text,
        [apply](CStateMyCohabitHouse& house) { house.m_coupleRequest = apply; },
        &CStateMyCohabitHouse::OnCoupleRequestReply);
}

void CStateMyCohabitHouse::OnCoupleRequestReply(int32_t answer) {
    if (answer == SOCIAL_ANSWER_ACCEPT || answer == SOCIAL_ANSWER_REFUSE) {
        hall::Send(CoupleApplyAnswer(answer, m_coupleRequest));
    } else {
        hall::Send(CMsg(MSG_COUPLE_APPLY_ANSWER));
    }
}

void CStateMyCohabitHouse::OnCoupleResult(CMsg& msg) {
    CoupleApplyResult result;
    if (!ReadCoupleApplyResult(msg, result)) {
        return;
    }
    std::string text = CoupleApplyResultText(result);
    // The house names every close-friend refusal it has no words for.
    if (text.empty() && result.kind == COUPLE_KIND_INTIMATE && result.code != 0) {
        text = Gbk("未知错误。");
    }
    if (!text.empty()) {
        hall::BoxGbk(1, text);
    }
    // The record is asked for again whatever the outcome said.
    hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
}

// --- dissolving the house ------------------------------------------------------------------------

// Dissolving costs money: it waits for the security password when one is set.
void CStateMyCohabitHouse::OnDissolveConfirm(int32_t answer) {
    if (answer == SOCIAL_ANSWER_OK) {
        CSecurityPassword::GetInstance().Send(CMsg(MSG_HOUSE_DISSOLVE), 1);
    }
}

void CStateMyCohabitHouse::OnCancelDissolveConfirm(int32_t answer) {
    if (answer == SOCIAL_ANSWER_OK) {
        hall::Send(CMsg(MSG_HOUSE_DISSOLVE_CANCEL));
    }
}

void CStateMyCohabitHouse::OnDissolveHouseAck(CMsg& msg) {
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (!hall::Short(msg, "the dissolve reply")) {
        hall::Box(1, DissolveText(DISSOLVE_TEXTS, code));
    }
}

void CStateMyCohabitHouse::OnCancelDissolveAck(CMsg& msg) {
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (!hall::Short(msg, "the dissolve withdrawal reply")) {
        hall::Box(1, DissolveText(CANCEL_DISSOLVE_TEXTS, code));
    }
}

// --- the rainbow task ----------------------------------------------------------------------------

void CStateMyCohabitHouse::OnRainbowTaskAck(CMsg& msg) {
    if (RainbowTaskOpensDialog(msg, Now())) {
        OpenDialog(HouseDialog::Rainbow, std::make_unique<CRainbowDlg>());
    }
}
