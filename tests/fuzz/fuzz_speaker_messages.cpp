// Any body under the loudspeaker dialog's replies, to each reader and to a dialog without its
// controls: a cut reply is refused whole and changes nothing, and no position or count reads
// a list past its end.
#include <cstddef>
#include <cstdint>

#include "FuzzMessage.h"
#include "dialog/notice/LoudSpeakerDlg.h"
#include "net/MsgIds.h"

namespace fuzz_speaker_messages {

constexpr uint16_t SPEAKER_FUZZ_IDS[] = {MSG_LOUDSPEAKER_INFO, MSG_BANNER_QUEUE_POSITION,
                                         MSG_BANNER_SENT, MSG_FRIEND_LIST};

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CLoudSpeakerDlg dialog;
    const uint8_t          pick = data[0];
    const uint16_t id  = SPEAKER_FUZZ_IDS[pick % (sizeof SPEAKER_FUZZ_IDS / sizeof(uint16_t))];
    CMsg           msg = FuzzMessage(id, data + 1, size - 1);
    switch (pick / 4 % 4) {
        case 0:
            ReadLoudspeakerInfo(msg);
            break;
        case 1:
            ReadBannerQueue(msg);
            break;
        case 2:
            ReadBannerSent(msg);
            break;
        default:
            dialog.OnPickBanner(pick % 6 - 1);
            dialog.OnPickPen(pick % 7 - 1);
            dialog.OnMsg(msg);
            dialog.Update();
            break;
    }
    return 0;
}

}  // namespace fuzz_speaker_messages
