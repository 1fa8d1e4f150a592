// Promoters and their students in the hall: a promoter recruits a player from the pop menu, a
// player applies to a promoter; the other side answers in a yes/no box and both see how it
// ended. The user list's role pictures follow the flags the server sends.
//
// Names from the wire are joined into the texts, never used as formats.

#include "2DControl/CtlListCtrl.h"
#include "dialog/PromoterRefusal.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

std::string Cut(const std::string& name) {
    return GbkTruncate(name, PLAYER_NICKNAME_BYTES - 1);
}

void SendLater(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 0);
    }
}

void SetLocalHasPromoter() {
    if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->GetLocalPlayer() != nullptr) {
        g_pPlayerInfoMgr->GetLocalPlayer()->hasPromoter = 1;
    }
}

// Reads "str name, u8 refused; refused 0: u8 code" of 4507 and 4517.
bool ReadAnswer(CMsg& msg, std::string& name, uint8_t& refused, uint8_t& code) {
    msg >> name;
    MsgReadByte(msg, refused);
    if (!msg.IsBad() && refused == 0) {
        MsgReadByte(msg, code);
    }
    name = Cut(name);
    return !hall::Short(msg, "a promoter answer");
}

}  // namespace

void CStateCommunityHall::OnPopBtnInvite() {
    hall::SendName(MSG_STUDENT_ENLIST, m_menuPlayer, 0);
}

void CStateCommunityHall::OnPopBtnJoin() {
    hall::SendName(MSG_STUDENT_APPLY, m_menuPlayer, 1);
}

void CStateCommunityHall::OnPromoterRecruitAck(CMsg& msg) {
    m_lastRoute  = "OnPromoterRecruitAck";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (hall::Short(msg, "a recruit reply") || !PopMenuExists()) {
        return;
    }
    if (code == 0) {
        hall::Box(1, "招募请求已发送，等待对方答复");
    } else {
        hall::Box(1, "");
        ShowPromoterRefusal(code);
    }
    HidePopMenu();
}

void CStateCommunityHall::OnPromoterInvite(CMsg& msg) {
    m_lastRoute = "OnPromoterInvite";
    std::string name;
    int32_t     value = 0;
    msg >> name;
    msg.ReadData(&value, 4);
    if (hall::Short(msg, "a promoter invitation")) {
        return;
    }
    m_promoterInviter = Cut(name);
    m_inviteValue     = value;
    hall::BoxGbk(6,
                 Gbk("推广员") + m_promoterInviter +
                     Gbk("邀请您成为其学员,是否同意\n(学员可以从推广员处获得学习点数以强化属性)"));
    ListenToBox(&CStateCommunityHall::OnPromoterInviteAnswer);
}

void CStateCommunityHall::OnPromoterInviteAnswer(int32_t answer) {
    const uint8_t refused = answer == NOTICE_YES ? 0 : 1;
    m_lastInviteAnswer    = refused;
    CMsg msg(MSG_PROMOTER_INVITE_ANSWER);
    MsgWriteByte(msg, refused);
    msg << m_promoterInviter;
    msg.WriteData(&m_inviteValue, 4);
    SendLater(msg);
}

void CStateCommunityHall::OnPromoterRecruitResult(CMsg& msg) {
    m_lastRoute = "OnPromoterRecruitResult";
    std::string name;
    uint8_t     refused = 0, code = 0;
    if (!ReadAnswer(msg, name, refused, code)) {
        return;
    }
    if (refused == 1) {
        hall::BoxGbk(1, Gbk("玩家") + name + Gbk("已经拒绝您的请求"));
    } else if (code != 0) {
        hall::Box(1, "");
        ShowPromoterRefusal(code);
    } else {
        hall::BoxGbk(1, Gbk("玩家") + name + Gbk("已经接受您的请求，已经成为您的学员"));
        if (GetDialog(HallDialog::PlayerInformation) != nullptr) {
            SendLater(CMsg(MSG_STUDENT_NOTICE));
        }
    }
}

void CStateCommunityHall::OnStudentApplyAck(CMsg& msg) {
    m_lastRoute  = "OnStudentApplyAck";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (hall::Short(msg, "a student application reply") || !PopMenuExists()) {
        return;
    }
    hall::Box(1, code == 0 ? "学员申请已经发送，请等待推广员回应" : "学员申请失败");
    HidePopMenu();
}

void CStateCommunityHall::OnStudentApply(CMsg& msg) {
    m_lastRoute = "OnStudentApply";
    std::string name;
    msg >> name;
    if (hall::Short(msg, "a student application")) {
        return;
    }
    m_studentApplicant = Cut(name);
    hall::BoxGbk(6, Gbk("学员") + m_studentApplicant + Gbk("想您成为您的学员"));
    ListenToBox(&CStateCommunityHall::OnStudentApplyAnswer);
}

void CStateCommunityHall::OnStudentApplyAnswer(int32_t answer) {
    CMsg msg(MSG_STUDENT_APPLY_ANSWER);
    MsgWriteByte(msg, answer == NOTICE_YES ? 0 : 1);
    msg << m_studentApplicant;
    SendLater(msg);
}

void CStateCommunityHall::OnStudentApplyResult(CMsg& msg) {
    m_lastRoute = "OnStudentApplyResult";
    std::string name;
    uint8_t     refused = 0, code = 0;
    if (!ReadAnswer(msg, name, refused, code)) {
        return;
    }
    if (refused == 1) {
        hall::BoxGbk(1, Gbk("推广员") + name + Gbk("已经拒绝您的请求"));
    } else if (code != 0) {
        hall::Box(1, "");
        ShowPromoterRefusal(code);
    } else {
        SetLocalHasPromoter();
        hall::BoxGbk(1, Gbk("推广员") + name + Gbk("已经接受您的请求"));
    }
}

void CStateCommunityHall::OnPromoterFlagsAck(CMsg& msg) {
    m_lastRoute = "OnPromoterFlagsAck";
    CPlayerInfo* const player =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->UpdateKnownPlayerFlags(msg) : nullptr;
    if (player == nullptr) {
        return;
    }
    const std::string name = player->nickname;
    if (m_userList == nullptr) {
        return;
    }
    std::string key;
    for (int32_t row = 0; row < m_userList->GetItemCount(); ++row) {
        if (m_userList->GetCellText(row, 0, &key) && key == name) {
            SetGenderCell(*player, row, *m_userList, true);
            return;
        }
    }
}
