// The lobby's friend and blacklist replies: the whole lists (2032, 2060) and the outcome of an
// add or a removal (2034, 2036, 2062, 2064), told in a box. The player manager has marked the
// records before the lobby sees a reply; the lobby keeps the rows and the friend count.
// Then the couple, ring and intimate-friend questions (6501, 6507) and the outcomes of the
// player's own requests (6505, 6511), read and worded as the hall does.

#include "2DControl/CtlListCtrl.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/PlayerListCells.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/social/CoupleRequests.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "state/RelationReplies.h"
#include "state/lobby/StateLobby.h"

namespace {

void SocialSend(const CMsg& msg, int32_t flag) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

void SocialBox(int32_t kind, const std::string& text) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(text);
    }
}

}  // namespace

void CStateLobby::PutRelationRow(Ctl2D::CCtlReportList& list, const std::string& name,
                                 bool onTop) {
    const CPlayerInfo* const player =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
    if (player == nullptr || player->inChannel == 0) {
        const int32_t row = list.AddItem(name.c_str());
        if (row >= 0) {
            SetNameCell(name, row, 4, list, COLOUR_ABSENT);
        }
        return;
    }
    const std::string key(TextOf(player->nickname));
    const int32_t     row = onTop ? list.InsertItemAt(0, key.c_str()) : list.AddItem(key.c_str());
    if (row < 0) {
        return;
    }
    SetGenderCell(player->gender, row, 1, list, PIC_MALE, PIC_FEMALE);
    SetLevelCell(player->level, false, row, 2, list);
    SetLocationCell(player->channelMark, row, 3, list);
    SetNameCell(key, row, 4, list, 0);
    if (player->inputDevice == INPUT_DEVICE_MAT) {
        SetPlayerCellPicture(list, row, 4, PIC_MAT);
    }
}

relations::RelationLists CStateLobby::Relations() {
    return {m_friends, m_blacklist,
            [this](Ctl2D::CCtlReportList& list, const std::string& name) {
                PutRelationRow(list, name, false);
            },
            &m_userRowsFullLogged};
}

void CStateLobby::OnFriendListAck(CMsg& msg) {
    const std::optional<PlayerNameList> list = relations::OnFriendListAck(msg);
    if (!list) {
        return;
    }
    if (m_friends != nullptr) {
        m_friends->DeleteAllItems();
        m_friends->UpdateScrollRange();
        // Friends in the channel go on top, the last received first; the others follow in order.
        for (const std::string& name : list->names) {
            PutRelationRow(*m_friends, name, true);
        }
        m_friends->UpdateScrollRange();
    }
    // A channel entered anew sends its own member list; the same channel leaves it to us.
    if (g_pFamilyMgr != nullptr && g_pFamilyMgr->m_lastChannelChanged == 0) {
        RefreshFamilyList();
    }
}

void CStateLobby::OnBlackListAck(CMsg& msg) {
    relations::OnBlackListAck(msg, Relations());
}

void CStateLobby::OnAddFriendAck(CMsg& msg) {
    const std::optional<std::string> name = relations::OnAddFriendAck(msg, Relations());
    if (!name) {
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        ++g_pPlayerInfoMgr->m_friendCount;
    }
    if (m_friends != nullptr) {
        RemovePlayerRow(m_friends, *name);  // a repeated answer moves the row, never twins it
        if (PlayerRowFits(*m_friends, &m_userRowsFullLogged)) {
            PutRelationRow(*m_friends, *name, true);
        }
        m_friends->UpdateScrollRange();
    }
}

void CStateLobby::OnDelFriendAck(CMsg& msg) {
    const std::optional<std::string> name = relations::OnDelFriendAck(msg);
    if (!name) {
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        --g_pPlayerInfoMgr->m_friendCount;
    }
    RemovePlayerRow(m_friends, *name);
}

void CStateLobby::OnAddBlackListAck(CMsg& msg) {
    relations::OnAddBlackListAck(msg, Relations());
}

void CStateLobby::OnDelBlackListAck(CMsg& msg) {
    relations::OnDelBlackListAck(msg, Relations());
}

// --- couples, rings and intimate friends ---------------------------------------------------------

void CStateLobby::ListenToBox(void (CStateLobby::*answer)(int32_t)) {
    ListenToMessageBox(m_alive, answer);
}

void CStateLobby::OnCoupleRequest(CMsg& msg) {
    AskUnaskedInBox(m_alive, CUnaskedDialogs::Kind::Couple, msg, ReadCoupleApply,
                    CoupleApplyQuestion, &CStateLobby::m_coupleRequest,
                    &CStateLobby::OnCoupleRequestAnswer);
}

void CStateLobby::OnCoupleRequestAnswer(int32_t answer) {
    SocialSend(CoupleApplyAnswer(answer, m_coupleRequest), 1);
}

void CStateLobby::OnCoupleRequestAck(CMsg& msg) {
    CoupleApplyResult result;
    if (!ReadCoupleApplyResult(msg, result)) {
        return;
    }
    std::string text = CoupleApplyResultText(result);
    // The lobby names every intimate refusal it has no words for.
    if (text.empty() && result.kind == COUPLE_KIND_INTIMATE && result.code != 0) {
        text = Gbk("未知错误。");
    }
    if (!text.empty()) {
        SocialBox(1, text);
    }
    // The record is asked for again whatever the outcome said.
    SocialSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
}

void CStateLobby::OnRingChangeRequest(CMsg& msg) {
    AskUnaskedInBox(m_alive, CUnaskedDialogs::Kind::Ring, msg, ReadRingChangeApply,
                    RingChangeQuestion, &CStateLobby::m_ringRequest,
                    &CStateLobby::OnRingChangeAnswer);
}

void CStateLobby::OnRingChangeAnswer(int32_t answer) {
    SocialSend(RingChangeAnswer(answer, m_ringRequest), 1);
}

void CStateLobby::OnRingChangeAck(CMsg& msg) {
    RingChangeResult result;
    if (!ReadRingChangeResult(msg, result)) {
        return;
    }
    if (const std::string text = RingChangeResultText(result); !text.empty()) {
        SocialBox(1, text);
    }
    // The intimate ring is kept at once; the couple ring comes with the record.
    if (result.kind != COUPLE_KIND_COUPLE && result.code == 1 && result.answer == 1 &&
        g_pPlayerInfoMgr != nullptr) {
        if (CPlayerInfo* const local = g_pPlayerInfoMgr->GetLocalPlayer()) {
            local->bangleKind = result.ring;
        }
    }
    SocialSend(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
}
