#include "gamedata/activity/RainbowTask.h"

#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

RainbowTaskOutcome ApplyRainbowTask(CMsg& msg, uint32_t now) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    uint8_t bytes[4]  = {};
    int32_t values[3] = {};
    if (!msg.IsBad() && result == 0) {
        for (uint8_t& b : bytes) {
            MsgReadByte(msg, b);
        }
        msg.ReadData(values, sizeof values);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("rainbow task %u is short; ignored", msg.GetID());
        return RainbowTaskOutcome::Nothing;
    }
    if (result == -1) {
        return RainbowTaskOutcome::DatabaseError;
    }
    if (result != 0) {
        return RainbowTaskOutcome::Nothing;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        RainbowState& state   = g_pPlayerInfoMgr->m_rainbow;
        state.colour          = bytes[0];
        state.accepted        = bytes[1];
        state.ring            = bytes[2];
        state.stage           = bytes[3];
        state.bonus           = values[0];
        state.redCount        = values[1];
        state.cooldownMinutes = values[2];
        state.cooldownStart   = now;
    }
    return RainbowTaskOutcome::Stored;
}

bool RainbowTaskOpensDialog(CMsg& msg, uint32_t now) {
    switch (ApplyRainbowTask(msg, now)) {
        case RainbowTaskOutcome::Stored:
            return true;
        case RainbowTaskOutcome::DatabaseError:
            GameMessageBox(1, Gbk("数据库错误"));
            return false;
        case RainbowTaskOutcome::Nothing:
            break;
    }
    return false;
}
