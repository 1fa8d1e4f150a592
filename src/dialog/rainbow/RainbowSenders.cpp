/*
 * Builds and sends the rainbow task's requests. The checks come before a message is made, so false
 * means nothing was sent, and true only that a request went out, not that the server agreed. Free
 * and paid forms part at the last step, where the security password takes over the paid message.
 */
#include "dialog/rainbow/RainbowSenders.h"

#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

bool IsMission(int32_t mission) {
    return mission <= RAINBOW_LAST_MISSION;
}

}  // namespace

bool SendRainbowAccept(int32_t mission) {
    if (!IsMission(mission)) {
        return false;
    }
    CMsg msg(MSG_RAINBOW_ACCEPT);
    MsgWriteByte(msg, static_cast<uint8_t>(mission));
    GameSend(msg, 0);
    return true;
}

bool AnswerRainbowCost(int32_t answer, int32_t costKind) {
    if (answer != NOTICE_YES || costKind < 0 || costKind > RAINBOW_LAST_COST_KIND) {
        return false;
    }
    CMsg msg(MSG_RAINBOW_PAY);
    msg.WriteData(&costKind, 4);
    if (costKind == 0) {
        CSecurityPassword::SendFreeForm(msg, 0);
    } else {
        CSecurityPassword::GetInstance().Send(msg, 0);
    }
    return true;
}

bool AnswerRainbowSubmit(int32_t answer, int32_t mission, bool quick, uint8_t secondMission) {
    if (answer != NOTICE_YES || !IsMission(mission)) {
        return false;
    }
    CMsg msg(MSG_RAINBOW_SUBMIT);
    MsgWriteByte(msg, static_cast<uint8_t>(mission));
    MsgWriteByte(msg, quick ? 1u : 0u);
    // The ring is sent only in the normal form: mission 2 with ring 5 gives the bytes 2, 0, 5, and
    // the fast form 2, 1, 0.
    MsgWriteByte(msg, quick ? 0u : secondMission);
    if (quick) {
        CSecurityPassword::GetInstance().Send(msg, 0);
    } else {
        CSecurityPassword::SendFreeForm(msg, 0);
    }
    return true;
}

bool AnswerRainbowPaid(int32_t answer, uint16_t id) {
    if (answer != NOTICE_YES) {
        return false;
    }
    CSecurityPassword::GetInstance().Send(CMsg(id), 0);
    return true;
}
