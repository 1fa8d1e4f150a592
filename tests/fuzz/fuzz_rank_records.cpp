// Any body under the ranking replies (the nine page replies and the own place) through their
// readers: no read leaves the body, a page keeps at most ten rows, and every name fits its
// 17-byte field with its zero.
#include <cstddef>
#include <cstdint>

#include "FuzzMessage.h"
#include "gamedata/player/RankRecords.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_rank_records {

namespace {

void CheckRow(const RankRecord& row) {
    if (row.name.size() >= RANK_NAME_FIELD || row.secondName.size() >= RANK_NAME_FIELD) {
        __builtin_trap();
    }
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // 0..8: a page reply of that kind; 9..17: the own place read as that kind.
    const int32_t  pick = data[0] % (2 * RANK_KINDS);
    const auto     kind = static_cast<RankKind>(pick % RANK_KINDS);
    const uint16_t id   = pick < RANK_KINDS ? RankPageReplyId(kind) : MSG_RANK_OWN_PLACE;
    CMsg           msg  = FuzzMessage(id, data + 1, size - 1);
    if (pick < RANK_KINDS) {
        const RankPageReply page = ReadRankPage(msg, kind);
        if (page.rows.size() > static_cast<size_t>(RANK_PAGE_ROWS)) {
            __builtin_trap();
        }
        for (const RankRecord& row : page.rows) {
            CheckRow(row);
        }
    } else if (const auto place = ReadRankOwnPlace(msg, kind)) {
        CheckRow(place->record);
    }
    return 0;
}

}  // namespace fuzz_rank_records
