#pragma once

// The bought storage space (7009): one reader and one record update for every screen that buys
// space (the inventory, the wardrobe, the mailbox, the mall).

#include <cstdint>
#include <optional>
#include <string>

class CMsg;
class CPlayerInfo;

// 7008/7009's kind of the item bag; the other kinds are wardrobe space.
constexpr int32_t STORAGE_KIND_ITEMS = 400;

struct StorageSpaceReply {
    int32_t kind     = 0;
    int32_t result   = -1;
    int32_t cost     = 0;  // G money; read only when granted
    int32_t capacity = 0;  // the new number of slots
};

// Null (logged) for a short reply or a granted capacity a 16-bit count cannot hold.
std::optional<StorageSpaceReply> ReadStorageSpaceReply(CMsg& msg);
// A granted reply on the local record: the space of its kind, and the G money it cost.
void ApplyStorageSpace(const StorageSpaceReply& reply, CPlayerInfo& local);
// "花费 <cost> G币\r\n" + what grew (UTF-8, e.g. "道具空间增加到") + "<capacity>格", in GBK.
std::string StorageSpaceText(const StorageSpaceReply& reply, const char* grownUtf8);
// What grew, by kind: the item space or the wardrobe.
const char* StorageSpaceGrown(int32_t kind);
// The refusal of any kind.
constexpr const char* STORAGE_SPACE_REFUSED = "G币不足或空间已达到最大数量，购买空间失败";
