// The wire: sealed small messages over loopback, and the cost of an idle Pump.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "BenchLoopback.h"
#include "net/NetHandler.h"
#include "net/NetPeer.h"
#include "platform/LogMgr.h"

namespace {

// A client connected to a loopback peer that echoes every message back.
struct EchoSetup : CBenchLoopback {
    EchoSetup() : CBenchLoopback([](CNetPeer& peer, CMsg& msg) { peer.Send(msg); }) {}
};

// Sends `batch` messages and pumps until all are back. Only echoes that arrived count; a link
// that drops fails the benchmark instead of passing for a fast one.
void SealedEcho(benchmark::State& state, size_t batch) {
    EchoSetup setup;
    if (!setup.Ready()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    constexpr uint16_t ECHO_ID  = 2100;
    size_t             received = 0;
    setup.client->AddHandler([&](CMsg& echoed) {
        if (echoed.GetID() == ECHO_ID) {
            ++received;
        }
    });
    CMsg           msg(ECHO_ID);
    const uint32_t value = 12345;
    msg.WriteData(&value, 4) << "dancer";
    int64_t arrived = 0;
    for (auto _ : state) {
        received = 0;
        for (size_t i = 0; i < batch; ++i) {
            setup.client->Send(msg, 1, 0);
        }
        while (received < batch && setup.client->IsConnected()) {
            setup.client->Pump();
            if (received < batch) {
                std::this_thread::yield();  // let the I/O threads run when they share the core
            }
        }
        arrived += static_cast<int64_t>(received);
        if (received < batch) {
            state.SkipWithError("the link dropped before every echo came back");
            break;
        }
    }
    state.SetItemsProcessed(arrived);
}

// One message out and back at a time: the time of an iteration is the round-trip latency.
void BM_SealedEchoRoundTrip(benchmark::State& state) {
    SealedEcho(state, 1);
}
BENCHMARK(BM_SealedEchoRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Many messages in flight: throughput in round trips a second.
void BM_SealedEchoBatch(benchmark::State& state) {
    SealedEcho(state, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_SealedEchoBatch)->Arg(100)->Arg(1000)->UseRealTime();

// An idle link delivers nothing, and stays able to deliver: after the timed pumps one echo
// must still come back through Pump, or a Pump that did nothing would pass for a fast one.
void BM_PumpIdle(benchmark::State& state) {
    EchoSetup setup;
    if (!setup.Ready()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    constexpr uint16_t ECHO_ID   = 2100;
    size_t             delivered = 0;
    setup.client->AddHandler(
        [&delivered](CMsg& echoed) { delivered += echoed.GetID() == ECHO_ID ? 1 : 0; });
    for (auto _ : state) {
        setup.client->Pump();
    }
    if (delivered != 0 || !setup.client->IsConnected()) {
        state.SkipWithError("the idle link delivered a message or dropped");
        return;
    }
    CMsg msg(ECHO_ID);
    msg << "idle";
    setup.client->Send(msg, 1, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (delivered == 0 && setup.client->IsConnected() &&
           std::chrono::steady_clock::now() < deadline) {
        setup.client->Pump();
        std::this_thread::yield();
    }
    if (delivered != 1) {
        state.SkipWithError("after the idle pumps the link no longer delivers an echo");
    }
}
BENCHMARK(BM_PumpIdle);

void BM_SealAndOpen(benchmark::State& state) {
    CWireSession         client;
    CWireSession         server(BenchIdentity());
    std::vector<uint8_t> hello;
    std::vector<uint8_t> answer;
    std::vector<uint8_t> none;
    std::vector<CMsg>    got;
    client.Start(hello);
    server.Receive(hello.data(), hello.size(), answer, got);
    client.Receive(answer.data(), answer.size(), none, got);
    CMsg           msg(2100);
    const uint32_t value = 12345;
    msg.WriteData(&value, 4) << "dancer";
    std::vector<uint8_t> wire;
    for (auto _ : state) {
        wire.clear();
        got.clear();
        client.Seal(msg, wire);
        server.Receive(wire.data(), wire.size(), none, got);
        // What was opened is the frame that was sealed, byte for byte.
        if (got.size() != 1 || got[0].GetSize() != msg.GetSize() ||
            std::memcmp(got[0].GetBuff(), msg.GetBuff(), msg.GetSize()) != 0) {
            state.SkipWithError("the opened frame is not the one sealed");
            break;
        }
        benchmark::DoNotOptimize(got.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SealAndOpen);

}  // namespace
