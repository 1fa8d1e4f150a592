// A received message read field by field as a handler would, in the order the input says.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/Msg.h"

namespace fuzz_net_msg {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t         plan     = std::min<size_t>(data[0], size - 1);
    const uint8_t* const reads    = data + 1;
    const uint8_t* const body     = data + 1 + plan;
    const size_t         bodySize = std::min<size_t>(size - 1 - plan, MSG_MAX_BODY);

    CMsg msg(static_cast<uint16_t>(size));
    msg.WriteData(body, bodySize);
    CMsg received;
    if (!received.SetFrame(msg.GetBuff(), msg.GetSize())) {
        __builtin_trap();
    }
    for (size_t i = 0; i < plan; ++i) {
        const size_t before = received.GetRemaining();
        switch (reads[i] % 8) {
            case 0: {
                uint8_t v;
                MsgReadByte(received, v);
                break;
            }
            case 1: {
                uint16_t v;
                MsgReadWord(received, v);
                break;
            }
            case 2: {
                uint32_t v;
                MsgReadDword(received, v);
                break;
            }
            case 3: {
                char text[17];
                received >> text;
                break;
            }
            case 4: {
                std::string text;
                received >> text;
                break;
            }
            case 5: {
                uint8_t block[300];
                received.ReadData(block, reads[i]);
                break;
            }
            case 6:
                received.Clear();
                break;
            default: {
                char tiny[1];
                received.ReadString(tiny, sizeof(tiny));
                break;
            }
        }
        if (received.GetRemaining() > received.GetBodySize() ||
            (reads[i] % 8 != 6 && received.GetRemaining() > before)) {
            __builtin_trap();
        }
    }
    return 0;
}

}  // namespace fuzz_net_msg
