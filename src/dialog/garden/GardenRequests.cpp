/*
 * Builds the garden's request messages and reads its replies field by field, so the order of the
 * write and read calls is the message layout itself. Sowing and care requests go out through
 * CSecurityPassword, the others straight through GameSend. Replies that carry a result read the
 * rest only when it is 0. The readers check for a short message at the end, so after a false
 * return the output may be partly filled and is not to be used.
 */
#include "dialog/garden/GardenRequests.h"

#include "gamedata/GameLinks.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

// Only the low byte travels: a flag of 1 gives 1, while 256 would give 0.
uint8_t GardenInHouseByte() {
    return g_pGrowSysData != nullptr ? static_cast<uint8_t>(g_pGrowSysData->m_inHouse & 0xFF) : 0;
}

std::string GardenNickname() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

void SendPlantSeed(uint8_t plantKind, uint8_t pot, uint8_t payment, uint8_t inHouse) {
    CMsg msg(MSG_GARDEN_PLANT);
    MsgWriteByte(msg, plantKind);
    MsgWriteByte(msg, pot);
    MsgWriteByte(msg, payment);
    MsgWriteByte(msg, inHouse);
    CSecurityPassword::GetInstance().Send(msg, 1);
}

void SendPlantCare(uint8_t pot, uint8_t action, uint8_t inHouse, uint8_t doubled,
                   const std::string& nickname, uint8_t waterMachine, uint8_t fertiliserMachine) {
    CMsg msg(MSG_GARDEN_CARE);
    MsgWriteByte(msg, pot);
    MsgWriteByte(msg, action);
    MsgWriteByte(msg, inHouse);
    MsgWriteByte(msg, doubled);
    msg << nickname;
    MsgWriteByte(msg, waterMachine);
    MsgWriteByte(msg, fertiliserMachine);
    CSecurityPassword::GetInstance().Send(msg, 1);
}

void SendCareInvite(uint8_t pot, uint8_t action) {
    CMsg msg(MSG_GARDEN_CO_ASK);
    MsgWriteByte(msg, pot);
    MsgWriteByte(msg, action);
    GameSend(msg, 0);
}

// The action byte is not a parameter: this message reports the game played for CARE_CHEER_UP, and
// the constant takes the second place, after the pot.
void SendCareGameResult(uint8_t pot, uint8_t doubled, uint8_t won, uint8_t difficulty,
                        uint8_t inHouse, uint8_t pendingDouble) {
    CMsg msg(MSG_GARDEN_GAME_RESULT);
    MsgWriteByte(msg, pot);
    MsgWriteByte(msg, CARE_CHEER_UP);
    MsgWriteByte(msg, doubled);
    MsgWriteByte(msg, won);
    MsgWriteByte(msg, difficulty);
    MsgWriteByte(msg, inHouse);
    MsgWriteByte(msg, pendingDouble);
    GameSend(msg, 1);
}

CMsg HarvestRequest(const std::string& nickname, uint8_t pot, uint8_t plantKind, int32_t inHouse,
                    bool shortForm) {
    CMsg msg(MSG_GARDEN_HARVEST);
    msg << nickname;
    MsgWriteByte(msg, pot);
    MsgWriteByte(msg, plantKind);
    // The flag goes as four raw bytes here, unlike the single byte of the other requests, so its
    // type cannot be narrowed without moving what follows.
    msg.WriteData(&inHouse, 4);
    if (!shortForm) {
        msg << nickname;
    }
    return msg;
}

void SendHarvest(const std::string& nickname, uint8_t pot, uint8_t plantKind, int32_t inHouse) {
    GameSend(HarvestRequest(nickname, pot, plantKind, inHouse, false), 1);
}

void SendPlantRemove(uint8_t pot, uint8_t inHouse) {
    CMsg msg(MSG_GARDEN_REMOVE);
    MsgWriteByte(msg, pot);
    MsgWriteByte(msg, inHouse);
    GameSend(msg, 0);
}

void SendHarvestCollect(uint8_t plant, uint8_t shared) {
    CMsg msg(MSG_GARDEN_COLLECT);
    MsgWriteByte(msg, plant);
    MsgWriteByte(msg, shared);
    GameSend(msg, 0);
}

void SendRewardAnswer(uint8_t collect, uint8_t inHouse) {
    CMsg msg(MSG_GARDEN_REWARD_ANSWER);
    MsgWriteByte(msg, collect);
    MsgWriteByte(msg, inHouse);
    GameSend(msg, 1);
}

// A result other than 0 ends the reading at once, leaving entry, cost and currency as the caller
// passed them.
bool ReadSowReply(CMsg& msg, SowReply& out) {
    msg.ReadData(&out.result, sizeof out.result);
    if (out.result == 0) {
        out.entry = ReadHousePotEntry(msg);
        msg.ReadData(&out.cost, sizeof out.cost);
        MsgReadByte(msg, out.currency);
        uint8_t unread = 0;
        MsgReadByte(msg, unread);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the sowing reply (%u) came short; ignored", msg.GetID());
        return false;
    }
    return true;
}

// The cost is widened to 64 bits before the minus sign, so even the lowest 32-bit value can be
// negated without overflow. SEED_PAY_OWN_SEED takes the default branch and leaves all three
// balances alone.
void PaySeed(CPlayerInfo& local, uint8_t currency, int32_t cost) {
    switch (currency) {
        case SEED_PAY_G:
            local.gMoney = AddMoney(local.gMoney, -int64_t{cost});
            break;
        case SEED_PAY_M:
            local.mMoney = AddMoney(local.mMoney, -int64_t{cost});
            break;
        case SEED_PAY_GOLD_LEAVES:
            local.socialValue = AddMoney(local.socialValue, -int64_t{cost});
            break;
        default:
            break;  // another currency costs nothing here
    }
}

namespace {

// The width read is the size of the field's type: 4 bytes for int32_t, 1 for uint8_t. Changing a
// field's type in a reply struct therefore shifts every read after it.
template <class T>
void ReadGardenField(CMsg& msg, T& value) {
    msg.ReadData(&value, sizeof value);
}

// Moves the read position past a byte nobody uses; dropping a call would misalign the fields
// behind it.
void SkipGardenByte(CMsg& msg) {
    uint8_t unread = 0;
    MsgReadByte(msg, unread);
}

bool GardenReplyWhole(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the garden reply %u came short; ignored", msg.GetID());
        return false;
    }
    return true;
}

}  // namespace

// The reading order differs from the struct's declaration order: a and b come before own and c. A
// successful reply takes 18 bytes, 4 for the result and 14 after it.
bool ReadCareReply(CMsg& msg, CareReply& out) {
    ReadGardenField(msg, out.result);
    if (out.result == 0) {
        ReadGardenField(msg, out.pot);
        ReadGardenField(msg, out.action);
        ReadGardenField(msg, out.a);
        ReadGardenField(msg, out.b);
        ReadGardenField(msg, out.own);
        ReadGardenField(msg, out.c);
        SkipGardenByte(msg);
        SkipGardenByte(msg);
    }
    return GardenReplyWhole(msg);
}

// Close to ReadCareReply but not interchangeable: doubled and a skipped byte stand before a and b,
// and there is no own byte, which makes 19 bytes on success.
bool ReadCoCareResult(CMsg& msg, CoCareResult& out) {
    ReadGardenField(msg, out.result);
    if (out.result == 0) {
        ReadGardenField(msg, out.pot);
        ReadGardenField(msg, out.action);
        ReadGardenField(msg, out.doubled);
        SkipGardenByte(msg);
        ReadGardenField(msg, out.a);
        ReadGardenField(msg, out.b);
        ReadGardenField(msg, out.c);
        SkipGardenByte(msg);
        SkipGardenByte(msg);
    }
    return GardenReplyWhole(msg);
}

// Takes 8 bytes on success: the result, three fields and one skipped byte.
bool ReadHarvestReply(CMsg& msg, HarvestReply& out) {
    ReadGardenField(msg, out.result);
    if (out.result == 0) {
        ReadGardenField(msg, out.pot);
        ReadGardenField(msg, out.kind);
        ReadGardenField(msg, out.together);
        SkipGardenByte(msg);
    }
    return GardenReplyWhole(msg);
}

bool ReadCoCareStart(CMsg& msg, CoCareStart& out) {
    ReadGardenField(msg, out.result);
    if (out.result == 0) {
        ReadGardenField(msg, out.pot);
        ReadGardenField(msg, out.game);
    }
    return GardenReplyWhole(msg);
}

bool ReadPlantStages(CMsg& msg, std::vector<PlantStage>& out) {
    uint8_t count = 0;
    ReadGardenField(msg, count);
    // Each pot takes two bytes, so a count of 3 with 5 bytes left is refused here, before out is
    // touched. A count of 0 passes and gives an empty list.
    if (msg.IsBad() || size_t{count} * 2 > msg.GetRemaining()) {
        MRV_LOG_WARNING("the plant stages promise %u pots in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return false;
    }
    out.assign(count, PlantStage{});
    for (PlantStage& pot : out) {
        ReadGardenField(msg, pot.pot);
        ReadGardenField(msg, pot.stage);
    }
    return GardenReplyWhole(msg);
}

// This message has no result in front, so its fields are read unconditionally. After the entry
// come 7 bytes, of which only the sixth, previous, is kept.
bool ReadPotChange(CMsg& msg, PotChange& out) {
    out.entry           = ReadHousePotEntry(msg);
    int32_t unreadValue = 0;
    ReadGardenField(msg, unreadValue);
    SkipGardenByte(msg);
    ReadGardenField(msg, out.previous);
    SkipGardenByte(msg);
    return GardenReplyWhole(msg);
}
