// The authenticated path: a real handshake with an in-process server, then frames sealed by the
// server from the fuzzer's bytes, opened by the client's session and handed to the central
// router, so the decrypted layer and everything behind it see what a hostile server can send.
//
// Input: one byte choosing how the sealed stream is cut for delivery, then records of a u16
// body size, a u16 message id and the body.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzReadingState.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/WireSession.h"
#include "state/IState.h"

namespace fuzz_net_sealed {

namespace {

struct CWorld {
    CWorld() {
        std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
        seed.fill(0x5E);
        identity = ServerIdentity::FromSeed(seed);
        mgr.SetStateFactory(STATE_LOGIN, [] { return std::make_unique<CFuzzReadingState>(); });
        mgr.RequestState(STATE_LOGIN);
        mgr.Update();
    }

    ServerIdentity identity;
    CMrvUIMgr      ui;
    CRoomData      room;
    CStateMgr      mgr;
};

uint16_t ReadU16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWorld world;
    if (size < 1) {
        return 0;
    }
    const size_t cut = static_cast<size_t>(data[0]) * 64 + 1;  // 1 to 16,321 bytes a read
    ++data;
    --size;

    CWireSession         client;
    CWireSession         server(world.identity);
    std::vector<uint8_t> hello, answer, unused;
    std::vector<CMsg>    none;
    client.Start(hello);
    if (!server.Receive(hello.data(), hello.size(), answer, none) ||
        !client.Receive(answer.data(), answer.size(), unused, none) || !client.IsOpen()) {
        __builtin_trap();  // the handshake itself must always succeed
    }

    std::vector<uint8_t> stream;
    while (size >= 4) {
        const size_t   bodySize = std::min<size_t>(ReadU16(data), MSG_MAX_BODY);
        const uint16_t id       = ReadU16(data + 2);
        data += 4;
        size -= 4;
        const size_t take = std::min(bodySize, size);
        CMsg         msg(id);
        msg.WriteData(data, take);
        data += take;
        size -= take;
        if (!server.Seal(msg, stream)) {
            __builtin_trap();
        }
    }

    std::vector<CMsg> opened;
    for (size_t at = 0; at < stream.size(); at += cut) {
        const size_t n = std::min(cut, stream.size() - at);
        if (!client.Receive(stream.data() + at, n, unused, opened)) {
            __builtin_trap();  // every frame was sealed by the server: none may fail
        }
        for (CMsg& msg : opened) {
            msg.Clear();
            world.mgr.DispatchMessage(msg);
        }
        opened.clear();
    }
    if (client.GetPartialBytes() != 0) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_net_sealed
