// The wire's time frames as a hostile server may send them, opened, read and fed to the
// synchronised clock, which must never run backwards whatever the answers say.
//
// Input: records of a u16 frame size, a u16 of local milliseconds that pass, then the frame
// (size field, id, body) as the sealed layer hands it over.
#include <cstddef>
#include <cstdint>

#include "net/Msg.h"
#include "net/WireTime.h"
#include "platform/Clock.h"
#include "platform/ClockSync.h"

namespace fuzz_net_time {

namespace {

uint16_t ReadU16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CClockSync sync;
    uint32_t   local   = 0xFFFF0000u;  // near the wrap, so it is crossed
    uint32_t   lastNow = 0;
    bool       started = false;
    while (size >= 4) {
        const size_t frameSize = ReadU16(data);
        local += ReadU16(data + 2);
        data += 4;
        size -= 4;
        const size_t take = frameSize < size ? frameSize : size;
        CMsg         frame;
        uint32_t     clientTime = 0;
        uint32_t     serverTime = 0;
        if (frame.SetFrame(data, take)) {
            ReadTimePing(frame, clientTime);
            if (ReadTimePong(frame, clientTime, serverTime)) {
                sync.AddSample(clientTime, serverTime, local);
            }
        }
        data += take;
        size -= take;

        const bool     synced = sync.IsSynced();
        const uint32_t now    = sync.Now(local);
        if (started && synced && ClockIsAfter(lastNow, now)) {
            __builtin_trap();
        }
        started = synced;
        lastNow = now;
    }
    return 0;
}

}  // namespace fuzz_net_time
