#include "gamedata/item/StorageSpace.h"

#include <limits>

#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

std::optional<StorageSpaceReply> ReadStorageSpaceReply(CMsg& msg) {
    StorageSpaceReply reply;
    msg.ReadData(&reply.kind, sizeof reply.kind);
    msg.ReadData(&reply.result, sizeof reply.result);
    if (!msg.IsBad() && reply.result == 0) {
        msg.ReadData(&reply.cost, sizeof reply.cost);
        msg.ReadData(&reply.capacity, sizeof reply.capacity);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a space purchase reply came short; ignored");
        return std::nullopt;
    }
    if (reply.result == 0 &&
        (reply.capacity < 0 || reply.capacity > std::numeric_limits<uint16_t>::max())) {
        MRV_LOG_WARNING("a space purchase granted %d slots; ignored", reply.capacity);
        return std::nullopt;
    }
    return reply;
}

void ApplyStorageSpace(const StorageSpaceReply& reply, CPlayerInfo& local) {
    const auto slots = static_cast<uint16_t>(reply.capacity);
    (reply.kind == STORAGE_KIND_ITEMS ? local.bagSlots : local.wardrobeSlots) = slots;
    local.gMoney = AddMoney(local.gMoney, -int64_t{reply.cost});  // the cost came from outside
}

std::string StorageSpaceText(const StorageSpaceReply& reply, const char* grownUtf8) {
    return Gbk("花费 ") + std::to_string(reply.cost) + Gbk(" G币\r\n") + Gbk(grownUtf8) +
           std::to_string(reply.capacity) + Gbk("格");
}

const char* StorageSpaceGrown(int32_t kind) {
    return kind == STORAGE_KIND_ITEMS ? "道具空间增加到" : "衣柜容量已扩充至";
}
