// Any body as the answers the result screen reads itself: the gift count (2162), the rose
// answer (57025), the match awards (2507), the messages that end it and the gift records. The dialog is never
// run, so it has no layout: only the readers and the stock they change are at work.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dialog/statis/StatisticDlg.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_statis_answers {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // The gift records reach the screen too (the play state hands it every message); it
    // leaves them to the play state.
    static constexpr uint16_t kIds[] = {MSG_GIFT_COUNT,   MSG_GIFT_ROSE_ANSWER,
                                        MSG_GIFT_ENVELOPE_ANSWER, 2507,
                                        MSG_GIFT_RECORDS, MSG_GIFT_RECORDS_REPEATED,
                                        MSG_GIFT_CHOICES, MSG_FRIENDSHIPS};
    CStatisticDlg dlg(0, 0, 0, 0, 0, 0);
    StatisRoom    room;
    room.dropItem      = data[0] & 3;
    room.dropPriceKind = (data[0] >> 2) & 3;
    dlg.SetRoom(room);
    CMsg msg(kIds[(data[0] >> 4) % std::size(kIds)]);
    if (size > 1) {
        msg.WriteData(data + 1, size - 1);
    }
    if (msg.GetID() == 2507) {
        dlg.ShowMatchAwards(msg);
    } else {
        dlg.OnMsg(&msg);
    }
    return 0;
}

}  // namespace fuzz_statis_answers
