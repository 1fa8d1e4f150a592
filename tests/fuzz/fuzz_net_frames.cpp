// Bytes from the network: the frame splitter alone, then a client session taking a server's
// hello, a server session taking a client's hello, each followed by sealed frames (the stream
// is cut where the input says).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/FrameSplitter.h"
#include "net/Msg.h"
#include "net/WireSession.h"

namespace fuzz_net_frames {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // First byte: the extra bytes per frame and the read size.
    const size_t extra = (data[0] & 1) != 0 ? 16 : 0;
    const size_t step  = 1 + (data[0] >> 1);
    ++data;
    --size;

    CFrameSplitter splitter(extra);
    for (size_t at = 0; at < size; at += step) {
        splitter.Append(data + at, std::min(step, size - at));
        const uint8_t*         frame     = nullptr;
        size_t                 frameSize = 0;
        CFrameSplitter::Result result;
        while ((result = splitter.Next(frame, frameSize)) == CFrameSplitter::Result::Frame) {
            if (frameSize < 4 + extra || frameSize > 65535 + extra) {
                __builtin_trap();
            }
            CMsg msg;
            msg.SetFrame(frame, frameSize - extra);
        }
        if (result == CFrameSplitter::Result::Bad) {
            break;
        }
    }

    // The client's side only gets past a signed hello; the server's side reads any client hello
    // and then tries to open the frames behind it.
    static const ServerIdentity identity = ServerIdentity::FromSeed({});
    CWireSession                client;
    CWireSession                server(identity);
    std::vector<uint8_t>        hello;
    std::vector<uint8_t>        answer;
    std::vector<CMsg>           received;
    client.Start(hello);
    for (CWireSession* session : {&client, &server}) {
        for (size_t at = 0; at < size; at += step) {
            if (!session->Receive(data + at, std::min(step, size - at), answer, received)) {
                break;
            }
        }
    }
    return 0;
}

}  // namespace fuzz_net_frames
