#include "state/PromoterAnswers.h"

#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall_local.h"

void ShowPromoterAnswerSent(uint8_t& lastAnswer) {
    if (lastAnswer == 0) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->hasPromoter = 1;
        }
        lastAnswer = 255;
    }
    hall::Box(1, "回复消息已经向推广员传递");
}

void ShowStudentAnswerSent() {
    hall::Box(1, "回复消息已经向学员传递");
}

namespace {

constexpr int32_t PROMOTER_ANSWER_YES = 3;

std::string CutPromoterName(const std::string& name) {
    return GbkTruncate(name, PLAYER_NICKNAME_BYTES - 1);
}

bool PromoterWhole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s %u is short; ignored", what, msg.GetID());
        return false;
    }
    return true;
}

}  // namespace

std::optional<PromoterInvitation> ReadPromoterInvitation(CMsg& msg) {
    PromoterInvitation invitation;
    std::string        name;
    msg >> name;
    msg.ReadData(&invitation.value, sizeof invitation.value);
    if (!PromoterWhole(msg, "a promoter invitation")) {
        return std::nullopt;
    }
    invitation.promoter = CutPromoterName(name);
    return invitation;
}

std::string PromoterInvitationQuestion(const PromoterInvitation& invitation) {
    return Gbk("推广员") + invitation.promoter +
           Gbk("邀请您成为其学员,是否同意\n(学员可以从推广员处获得学习点数以强化属性)");
}

uint8_t PromoterRefusalOf(int32_t answer) {
    return answer == PROMOTER_ANSWER_YES ? 0 : 1;
}

CMsg PromoterInvitationAnswer(int32_t answer, const PromoterInvitation& invitation) {
    CMsg msg(MSG_PROMOTER_INVITE_ANSWER);
    MsgWriteByte(msg, PromoterRefusalOf(answer));
    msg << invitation.promoter;
    msg.WriteData(&invitation.value, sizeof invitation.value);
    return msg;
}

std::optional<std::string> ReadStudentApplication(CMsg& msg) {
    std::string name;
    msg >> name;
    if (!PromoterWhole(msg, "a student application")) {
        return std::nullopt;
    }
    return CutPromoterName(name);
}

std::string StudentApplicationQuestion(const std::string& student) {
    return Gbk("学员") + student + Gbk("想您成为您的学员");
}

CMsg StudentApplicationAnswer(int32_t answer, const std::string& student) {
    CMsg msg(MSG_STUDENT_APPLY_ANSWER);
    MsgWriteByte(msg, PromoterRefusalOf(answer));
    msg << student;
    return msg;
}

std::optional<PromoterAnswer> ReadPromoterAnswer(CMsg& msg) {
    PromoterAnswer answer;
    std::string    name;
    msg >> name;
    MsgReadByte(msg, answer.refused);
    if (!msg.IsBad() && answer.refused == 0) {
        MsgReadByte(msg, answer.code);
    }
    if (!PromoterWhole(msg, "a promoter answer")) {
        return std::nullopt;
    }
    answer.name = CutPromoterName(name);
    return answer;
}
