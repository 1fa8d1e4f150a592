// Promoters and their students in the hall: a promoter recruits a player from the pop menu, a
// player applies to a promoter; the other side answers in a yes/no box and both see how it
// ended. The user list's role pictures follow the flags the server sends.
//
// Names from the wire are joined into the texts, never used as formats.

#include "2DControl/CtlListCtrl.h"
#include "dialog/PromoterRefusal.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/PromoterAnswers.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

void SendLater(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 0);
    }
}

void SetLocalHasPromoter() {
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        local->hasPromoter = 1;
    }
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
    const std::optional<PromoterInvitation> invitation = ReadPromoterInvitation(msg);
    if (!invitation) {
        return;
    }
    AskUnasked<CStateCommunityHall>(
        m_alive, CUnaskedDialogs::Kind::Promoter, 6, PromoterInvitationQuestion(*invitation),
        [asked = *invitation](CStateCommunityHall& hall) {
            hall.m_promoterInviter = asked.promoter;
            hall.m_inviteValue     = asked.value;
        },
        &CStateCommunityHall::OnPromoterInviteAnswer);
}

void CStateCommunityHall::OnPromoterInviteAnswer(int32_t answer) {
    m_lastInviteAnswer = PromoterRefusalOf(answer);
    SendLater(PromoterInvitationAnswer(answer, {m_promoterInviter, m_inviteValue}));
}

void CStateCommunityHall::OnPromoterRecruitResult(CMsg& msg) {
    m_lastRoute = "OnPromoterRecruitResult";
    const std::optional<PromoterAnswer> answer = ReadPromoterAnswer(msg);
    if (!answer) {
        return;
    }
    const std::string& name    = answer->name;
    const uint8_t      refused = answer->refused, code = answer->code;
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
    m_lastRoute                              = "OnStudentApply";
    const std::optional<std::string> student = ReadStudentApplication(msg);
    if (!student) {
        return;
    }
    m_studentApplicant = *student;
    hall::BoxGbk(6, StudentApplicationQuestion(m_studentApplicant));
    ListenToBox(&CStateCommunityHall::OnStudentApplyAnswer);
}

void CStateCommunityHall::OnStudentApplyAnswer(int32_t answer) {
    SendLater(StudentApplicationAnswer(answer, m_studentApplicant));
}

void CStateCommunityHall::OnStudentApplyResult(CMsg& msg) {
    m_lastRoute = "OnStudentApplyResult";
    const std::optional<PromoterAnswer> answer = ReadPromoterAnswer(msg);
    if (!answer) {
        return;
    }
    const std::string& name    = answer->name;
    const uint8_t      refused = answer->refused, code = answer->code;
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
