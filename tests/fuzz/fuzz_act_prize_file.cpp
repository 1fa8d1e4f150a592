// Any bytes as the activity-prize cache file, and the same bytes as a run of 2089 chunks for the
// manager's assembler (each a u8 length, then that many body bytes). The reader makes no record
// of bytes the file does not hold; a transfer that lands is a file the reader takes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "FuzzScratch.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_act_prize_file {

namespace {

size_t BytesHeld(const ActPrizeData& data) {
    size_t bytes = ACT_FILE_TOP_BYTES;
    for (const ActInfo& activity : data.activities) {
        bytes += ACT_RECORD_BYTES;
        for (const ActPrize& prize : activity.prizes) {
            bytes += ACT_PRIZE_RECORD_BYTES + 8 * prize.pairFirsts.size();
        }
    }
    return bytes;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const std::optional<ActPrizeData> file = ReadActPrizeFile(std::span(data, size))) {
        if (BytesHeld(*file) > size || file->header.size() >= ACT_FILE_HEADER_BYTES) {
            __builtin_trap();
        }
        for (const ActInfo& activity : file->activities) {
            if (activity.name.size() > ACT_NAME_BYTES || activity.text.size() > ACT_TEXT_BYTES) {
                __builtin_trap();
            }
        }
    }
    static CActPrizeMgr manager;
    static const bool   placed = [] {
        manager.SetCacheDir(FuzzScratchFolder("fuzz_act_prize_file"));
        return true;
    }();
    (void)placed;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        CMsg         chunk(MSG_ACT_PRIZE_FILE);
        chunk.WriteData(data + at + 1, length);
        chunk.Clear();
        manager.ReceiveFileChunk(chunk);
        at += 1 + length;
    }
    if (BytesHeld(manager.GetData()) > CActPrizeMgr::MAX_FILE_BYTES) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_act_prize_file
