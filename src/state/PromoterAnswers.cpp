#include "state/PromoterAnswers.h"

#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "state/hall/StateCommunityHall_local.h"

void ShowPromoterAnswerSent(uint8_t& lastAnswer) {
    if (lastAnswer == 0) {
        if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->GetLocalPlayer() != nullptr) {
            g_pPlayerInfoMgr->GetLocalPlayer()->hasPromoter = 1;
        }
        lastAnswer = 255;
    }
    hall::Box(1, "回复消息已经向推广员传递");
}

void ShowStudentAnswerSent() {
    hall::Box(1, "回复消息已经向学员传递");
}
