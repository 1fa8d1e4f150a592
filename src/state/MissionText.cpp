// The song mission texts.

#include "state/MissionText.h"

#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

const char* const kMissionTexts[5] = {
    "完成自由模式下的2局歌曲等级大于等于10级 且不GAME OVER",
    "歌曲等级不低于8 然后P要699以上 且不GAME OVER",
    "歌曲等级不低于10 然后GOOD要599以上 且不GAME OVER",
    "BAD不少于50个 COOL不少100个 且不GAME OVER",
    "分数累积达到13318分 且不GAME OVER",
};

}  // namespace

// Missions count from 1 and the table from 0, so mission 3 gives entry 2. Both ends are tested
// before indexing.
const char* MissionText(int32_t mission) {
    return mission >= 1 && mission <= 5 ? kMissionTexts[mission - 1] : nullptr;
}

void ShowMissionText(CMsg& msg) {
    uint32_t mission = 0;
    MsgReadDword(msg, mission);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("mission message too short; ignored");
        return;
    }
    // The number arrives unsigned; one too large for int32_t turns negative here and so finds no
    // text, like 0 or 6.
    const char* text = MissionText(int32_t(mission));
    if (text != nullptr && CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->SetMessageString(Gbk(text));
    }
}
