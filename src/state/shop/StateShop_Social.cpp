// Other players' requests that reach the player in the mall, and the results of the player's
// own: couple and intimate-friend applications and ring changes, promoter invitations and
// student applications, shared-house invitations, and invitations to a stage. Each question is
// a box whose answer reaches the mall only while it exists, and refers to the last request of
// its kind. The readers are the ones the hall and the rooms use; the mall keeps its own texts
// where its rule differs.
//
// Names and messages from the wire are joined into the texts, never used as formats.

#include <memory>
#include <optional>
#include <string>

#include "dialog/IUIHost.h"
#include "dialog/PromoterRefusal.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleRequests.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/CohabitRequests.h"
#include "state/LobbyRoomList.h"
#include "state/PromoterAnswers.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"

namespace {

// Marks that no stage invitation is open; OnRoomInviteAnswer joins nothing while m_stageRoom has
// this value.
constexpr uint8_t NO_STAGE_ROOM = 255;

// The couple result passes 1 and the ring result 0; the flag goes to hall::Send unchanged.
void RequestPlayerRecord(int32_t flag) {
    hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST), flag);
}

// Shared by both sides: the inviter gets here by consenting, the invited player through
// OnCohabitAnswerAck. It only asks for entry; the mall is left later, when OnHouseRoomEntryAck
// reads a code of 0.
void EnterSharedHouse() {
    hall::SendEmpty(MSG_COHABIT_ENTER);
    if (g_pHouseRoomData != nullptr) {
        g_pHouseRoomData->m_enterHouse = 1;
    }
}

}  // namespace

// Has to follow the opening of the box whose answer is wanted, as the callers here that open one
// themselves do.
void CStateShop::ListenToBox(void (CStateShop::*answer)(int32_t)) {
    ListenToMessageBox(m_alive, answer);
}

// --- couples and rings -------------------------------------------------------------------------

void CStateShop::OnCoupleApply(CMsg& msg) {
    // The reader, the question's text and the place to keep the request are handed over together.
    // The answer is listened for only if AskInBox returns true, and m_coupleApply then supplies
    // the fields of the reply.
    if (AskInBox(msg, ReadCoupleApply, CoupleApplyQuestion, m_coupleApply)) {
        ListenToBox(&CStateShop::OnCoupleApplyAnswer);
    }
}

void CStateShop::OnCoupleApplyAnswer(int32_t answer) {
    // Every answer but Yes refuses, with the application's fields.
    hall::Send(CoupleApplyAnswer(answer, m_coupleApply));
}

void CStateShop::OnCoupleApplyResult(CMsg& msg) {
    CoupleApplyResult result;
    if (!ReadCoupleApplyResult(msg, result)) {
        return;
    }
    // An empty text means there is nothing to show, and the box is skipped.
    std::string text = CoupleApplyResultText(result);
    // The mall names an intimate friend's unlisted refusal too.
    if (text.empty() && result.kind == COUPLE_KIND_INTIMATE && result.code != 0) {
        text = Gbk("未知错误。");
    }
    if (!text.empty()) {
        hall::BoxGbk(1, text);
    }
    // Asked for after accepted and refused applications alike, whether or not a box was shown.
    RequestPlayerRecord(1);
}

void CStateShop::OnRingChangeApply(CMsg& msg) {
    if (AskInBox(msg, ReadRingChangeApply, RingChangeQuestion, m_ringChange)) {
        ListenToBox(&CStateShop::OnRingChangeAnswer);
    }
}

void CStateShop::OnRingChangeAnswer(int32_t answer) {
    hall::Send(RingChangeAnswer(answer, m_ringChange));
}

void CStateShop::OnRingChangeResult(CMsg& msg) {
    RingChangeResult result;
    if (!ReadRingChangeResult(msg, result)) {
        return;
    }
    if (const std::string text = RingChangeResultText(result); !text.empty()) {
        hall::BoxGbk(1, text);
    }
    // Applies when the kind is not a couple's and both code and answer are 1. The new bangle then
    // enters the record at once; a couple's ring is left to the record requested below.
    if (result.kind != COUPLE_KIND_COUPLE && result.code == 1 && result.answer == 1) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->bangleKind = result.ring;
        }
    }
    RequestPlayerRecord(0);
}

// --- promoters and students --------------------------------------------------------------------

void CStateShop::OnPromoterInvite(CMsg& msg) {
    const std::optional<PromoterInvitation> invitation = ReadPromoterInvitation(msg);
    if (!invitation) {
        return;
    }
    m_promoterInvitation = *invitation;
    hall::BoxGbk(6, PromoterInvitationQuestion(*invitation));
    ListenToBox(&CStateShop::OnPromoterInviteAnswer);
}

// The kind of answer is kept as well as sent, because OnMessage needs it to word the confirmation
// when MSG_PROMOTER_ANSWER_SENT arrives.
void CStateShop::OnPromoterInviteAnswer(int32_t answer) {
    m_lastInviteAnswer = PromoterRefusalOf(answer);
    hall::Send(PromoterInvitationAnswer(answer, m_promoterInvitation), 0);
}

void CStateShop::OnStudentApply(CMsg& msg) {
    const std::optional<std::string> student = ReadStudentApplication(msg);
    if (!student) {
        return;
    }
    // Kept beyond this call because the answer comes later and has to name the applicant again.
    m_studentApplicant = *student;
    hall::BoxGbk(6, StudentApplicationQuestion(m_studentApplicant));
    ListenToBox(&CStateShop::OnStudentApplyAnswer);
}

void CStateShop::OnStudentApplyAnswer(int32_t answer) {
    hall::Send(StudentApplicationAnswer(answer, m_studentApplicant), 0);
}

// A refused value of 1 means the other player declined. With 0, code 0 means acceptance and
// another code a failure with its own reason. Other refused values show nothing.
void CStateShop::OnPromoterAnswer(CMsg& msg, bool asPromoter) {
    const std::optional<PromoterAnswer> answer = ReadPromoterAnswer(msg);
    if (!answer) {
        return;
    }
    const char* const who = asPromoter ? "玩家" : "推广员";
    if (answer->refused == 1) {
        hall::BoxGbk(1, Gbk(who) + answer->name + Gbk("已经拒绝您的请求"));
    } else if (answer->refused == 0 && answer->code == 0) {
        // Only the player who asked as a student gains a promoter, so the flag is left alone when
        // the player asked as the promoter.
        if (!asPromoter) {
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                local->hasPromoter = 1;
            }
        }
        hall::BoxGbk(
            1, Gbk(who) + answer->name +
                   Gbk(asPromoter ? "已经接受您的请求，已经成为您的学员" : "已经接受您的请求"));
    } else if (answer->refused == 0) {
        hall::Box(1, "");
        ShowPromoterRefusal(answer->code);
    }
}

// --- the shared house --------------------------------------------------------------------------

void CStateShop::OnCohabitInviteResult(CMsg& msg) {
    const std::optional<CohabitInviteResult> result = ReadCohabitInviteResult(msg);
    if (!result) {
        return;
    }
    // Code 0 is not the end but a second question: the player still has to consent before entry is
    // requested. Other codes are only explained.
    if (result->code == 0) {
        hall::BoxGbk(6, CohabitConsentQuestion(*result));
        ListenToBox(&CStateShop::OnCohabitConsentAnswer);
    } else {
        hall::BoxGbk(1, CohabitInviteResultText(*result));
    }
}

// Only Yes has an effect; other answers send nothing.
void CStateShop::OnCohabitConsentAnswer(int32_t answer) {
    if (answer == NOTICE_YES) {
        EnterSharedHouse();
    }
}

void CStateShop::OnCohabitInvite(CMsg& msg) {
    const std::optional<CohabitInvite> invite = ReadCohabitInvite(msg);
    if (!invite) {
        return;
    }
    m_cohabitInvite = *invite;
    hall::BoxGbk(6,
                 invite->inviter + Gbk("邀请您与他一起同住爱的小屋，您是否愿意呢？如果您愿意的话，"
                                       "你们将会直接进入你们的新家哦"));
    ListenToBox(&CStateShop::OnCohabitInviteAnswer);
}

// Yes and No are both reported to the inviter's side, but another way of closing the box sends
// nothing. This differs from a couple's application, where everything but Yes goes out as a
// refusal.
void CStateShop::OnCohabitInviteAnswer(int32_t answer) {
    if (answer != NOTICE_YES && answer != NOTICE_NO) {
        return;
    }
    hall::Send(CohabitInviteAnswer(answer == NOTICE_YES, m_cohabitInvite));
    if (answer == NOTICE_YES && UI() != nullptr) {
        UI()->SetDialogFlag(0);
    }
}

// Reads the outcome of the Yes sent by OnCohabitInviteAnswer. Code 0 goes on to request entry, -1
// has a text of its own, and other codes pass without a box.
void CStateShop::OnCohabitAnswerAck(CMsg& msg) {
    int32_t code = 0;
    msg.ReadData(&code, sizeof code);
    if (hall::Short(msg, "the shared-house answer")) {
        return;
    }
    if (code == 0) {
        EnterSharedHouse();
    } else if (code == -1) {
        hall::Box(1, "对不起，邀请者已经和别人同住爱的小屋了！");
    }
}

void CStateShop::OnHouseRoomEntryAck(CMsg& msg) {
    int32_t code = 0;
    msg.ReadData(&code, sizeof code);
    if (hall::Short(msg, "the shared-house entry")) {
        return;
    }
    if (code == 0) {
        // A box still open is closed before leaving, so that no question stays up while the state
        // changes.
        if (UI() != nullptr) {
            UI()->CloseMessageBox();
        }
        LeaveFor(ShopExit::SharedHouse);  // 13020 follows the fade's start
        return;
    }
    // Only -1 and -2 have their own texts; every other nonzero code is reported as unknown, and
    // the player stays in the mall.
    hall::Box(1, code == -1 ? "没有爱的小屋" : code == -2 ? "不在等待状态" : "未知错误");
}

// --- the stage ---------------------------------------------------------------------------------

void CStateShop::OnRoomInvite(CMsg& msg) {
    const std::optional<RoomInvitation> invitation = ReadRoomInvitation(msg);
    if (!invitation || m_suppressCells != 0) {
        return;  // none for room 255, a blacklisted inviter or while the grid waits
    }
    // Stored before the box opens, since the answer handler knows the room only from here.
    m_stageRoom  = invitation->room;
    m_stageExtra = invitation->invitation;
    hall::BoxGbk(3, RoomInvitationQuestion(*invitation));
    ListenToBox(&CStateShop::OnRoomInviteAnswer);
}

// Joins on OK alone, and only while an invitation is open; after a join the room is reset, so a
// repeated answer sends nothing.
void CStateShop::OnRoomInviteAnswer(int32_t answer) {
    if (answer != NOTICE_OK || m_stageRoom == NO_STAGE_ROOM) {
        return;
    }
    // The receiver reads by position, so the fields have to keep this order: the room in one byte,
    // a string, then one more byte.
    CMsg join(MSG_ROOM_JOIN);
    MsgWriteByte(join, m_stageRoom);
    join << std::string();
    MsgWriteByte(join, 1);
    hall::Send(join);
    // Reset after the message is built, because the join takes its room number from this field.
    m_stageRoom  = NO_STAGE_ROOM;
    m_stageExtra = 0;
}

// The code follows only a result other than 0, the reverse of the H-coin balance, so a successful
// entry is complete without it.
void CStateShop::OnRoomEnterAck(CMsg& msg) {
    int32_t result = 0, code = 0;
    msg.ReadData(&result, sizeof result);
    if (!msg.IsBad() && result != 0) {
        msg.ReadData(&code, sizeof code);
    }
    if (hall::Short(msg, "the stage entry")) {
        return;
    }
    if (result == 0) {
        if (UI() != nullptr) {
            UI()->CloseMessageBox();
        }
        LeaveFor(ShopExit::Room);
        return;
    }
    // A code without a text gives no box; the player simply stays in the mall.
    if (const std::optional<const char*> text = RoomJoinRefusalText(code)) {
        hall::Box(1, *text);
    }
}
