// The web state's messages: the match channel's entry reply, the Integrate row total, the
// ranking pages and own places (read in the rankings' topic files), the friend reply, and the
// shared-house invitations (through the social request set). Each reply is read whole before
// anything changes; a short one is logged and changes nothing. Every message then reaches the
// open dialogs, each from the start of its body.

#include <cstdint>
#include <optional>
#include <string>

#include "2DControl/CtlWebBrowse.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/CodeText.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/web/StateWeb.h"
#include "state/web/StateWeb_local.h"

using namespace web;

namespace {

constexpr size_t  WEB_FRIEND_NAME_BYTES = 19;  // the friend name field held 20 with its zero
constexpr uint8_t WEB_STAGE_LIMIT       = 3;
constexpr int32_t WEB_ENTRY_REFUSED     = 1;

constexpr CodeText WEB_CHANNEL_REFUSALS[] = {
    {-1, "频道已满"},         {-2, "频道不存在"},         {-3, "非开放时间"},
    {-4, "比赛时间不能进入"}, {-5, "G币/M币不足,请检查"},
};

}  // namespace

std::optional<WebChannelEntry> ReadWebChannelEntry(CMsg& msg) {
    WebChannelEntry entry;
    msg.ReadData(&entry.result, sizeof entry.result);
    if (entry.result == WEB_ENTRY_REFUSED) {
        msg.ReadData(&entry.code, sizeof entry.code);
    } else {
        msg.ReadData(&entry.stage, sizeof entry.stage);
    }
    if (hall::Short(msg, "the match channel's entry reply")) {
        return std::nullopt;
    }
    return entry;
}

std::optional<int32_t> ReadWebRankTotal(CMsg& msg) {
    int32_t total = 0;
    msg.ReadData(&total, sizeof total);
    if (hall::Short(msg, "the Integrate row total")) {
        return std::nullopt;
    }
    return total;
}

uint8_t WebMatchStage(uint8_t stageByte) {
    const uint8_t stage = static_cast<uint8_t>(stageByte % 10);
    return stage > WEB_STAGE_LIMIT ? 0 : stage;
}

void CStateWeb::OnMessage(CMsg& msg) {
    msg.Clear();
    const uint16_t id = msg.GetID();
    switch (id) {
        case MSG_CHANNEL_ENTER_REPLY:
            OnChannelEnterAck(msg);
            break;
        case MSG_FRIEND_ADDED:
            OnAddFriendAck(msg);
            break;
        case MSG_RANK_TOTAL:
            OnRankTotalAck(msg);
            break;
        case MSG_RANK_OWN_PLACE:
            OnMyRankAck(msg);
            break;
        default:
            if (const std::optional<RankKind> kind = RankKindOfReply(id)) {
                OnRankPageAck(*kind, msg);
            } else {
                m_social.OnMessage(msg);  // 13001, 13002, 13006, 13056
            }
            break;
    }
    PassToDialogs(msg);
}

void CStateWeb::PassToDialogs(CMsg& msg) {
    for (CDialogBase* const dialog : {m_playerInfo.get(), m_rankReward.get(), m_mail.get(),
                                      m_awardExchange.get(), m_eventInquiry.get()}) {
        if (dialog != nullptr) {
            msg.Clear();  // each reads from the start of the body
            dialog->OnMsg(&msg);
        }
    }
}

// --- the match channel ---------------------------------------------------------------------------

void CStateWeb::OnEnterClick() {
    if ((UI() != nullptr && UI()->IsFading()) || m_entering != 0) {
        return;
    }
    const uint16_t area    = g_pRoomData != nullptr ? g_pRoomData->m_chosenArea : 0;
    const uint16_t channel = g_pRoomData != nullptr ? g_pRoomData->m_chosenChannel : 0;
    CMsg           enter(MSG_CHANNEL_ENTER);
    enter.WriteData(&area, sizeof area).WriteData(&channel, sizeof channel);
    hall::Send(enter, 1);
    m_entering = 1;
    hall::EnableScreen(false);
}

void CStateWeb::OnChannelEnterAck(CMsg& msg) {
    hall::EnableScreen(true);
    m_entering                                 = 0;
    const std::optional<WebChannelEntry> entry = ReadWebChannelEntry(msg);
    if (!entry) {
        return;
    }
    if (entry->result == 0) {
        m_nextState = STATE_MATCH_LOBBY;
        StartLeave();
    } else if (entry->result == WEB_ENTRY_REFUSED) {
        const char* const text = TextForCode(WEB_CHANNEL_REFUSALS, entry->code);
        hall::Box(1, text != nullptr ? text : "");
        HideBrowserUntilBoxCloses();
    }
    if (entry->result != WEB_ENTRY_REFUSED && g_pRoomData != nullptr) {
        g_pRoomData->m_matchStage = WebMatchStage(entry->stage);
    }
}

void CStateWeb::OnRankTotalAck(CMsg& msg) {
    if (const std::optional<int32_t> total = ReadWebRankTotal(msg)) {
        m_rankTotal = *total;
        m_paging.SetIntegrateTotal(*total);
    }
}

// --- friends ------------------------------------------------------------------------------------

void CStateWeb::OnAddFriendAck(CMsg& msg) {
    std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return;
    }
    reply->name = GbkTruncate(reply->name, WEB_FRIEND_NAME_BYTES);
    if (reply->result == 0 && g_pPlayerInfoMgr != nullptr) {
        ++g_pPlayerInfoMgr->m_friendCount;
    }
    if (TakeFriendRequestAnswer()) {  // an answer nobody asked for opens no box
        hall::BoxGbk(1, RelationReplyText(MSG_FRIEND_ADDED, *reply));
    }
}
