// The synchronised clock over a real connection: the handshake's sample, the wire's time pings
// and their answers, and the rule that time frames never reach a message handler.

#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "MsgWriter.h"
#include "TestSupport.h"
#include "net/NetHandler.h"
#include "net/NetLink_local.h"
#include "net/NetPeer.h"
#include "net/WireTime.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"

namespace {

constexpr uint32_t CLOCK_WAIT_MS = 10000;
// Loopback on a busy two-core machine: a sample may take long, but never seconds.
constexpr int32_t CLOCK_TOLERANCE_MS = 1500;
// A server whose clock is half the range away from ours, so signs and wraps must be right.
constexpr uint32_t SERVER_OFFSET = 0x80000000u + 12345;

ServerIdentity ClockTestIdentity() {
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(9);
    return ServerIdentity::FromSeed(seed);
}

int32_t ClockDistance(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b);
}

class NetClock : public testing::Test {
protected:
    NetClock()
        : m_env("XDG_DATA_HOME", m_home.Path().string()),
          m_log(m_home / "log.xml", LOG_THRESHOLD_WARNINGS),
          m_listener(ClockTestIdentity(), "127.0.0.1", 0, SERVER_OFFSET),
          m_timer(CreateNormalTimer()),
          m_client(CreateWirelink()) {
        SetNormalTime(m_timer.get());
        m_client->AddHandler([this](CMsg& msg) { m_got.push_back(msg.GetID()); });
    }
    ~NetClock() override { SetNormalTime(nullptr); }

    void ConnectBoth() {
        ASSERT_TRUE(m_listener.IsListening());
        ASSERT_TRUE(m_client->Connect("127.0.0.1", m_listener.GetPort()))
            << GbkToUtf8(m_client->GetLastError());
        m_peer = m_listener.WaitPeer(CLOCK_WAIT_MS);
        ASSERT_NE(m_peer, nullptr);
    }

    template <class Condition>
    bool PumpUntil(Condition condition) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(CLOCK_WAIT_MS);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            m_client->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    CTempDir                      m_home;
    CScopedEnv                    m_env;
    CLogMgr                       m_log;
    CNetListener                  m_listener;
    std::unique_ptr<INormalTimer> m_timer;
    std::unique_ptr<INetHandler>  m_client;
    std::unique_ptr<CNetPeer>     m_peer;
    std::vector<uint16_t>         m_got;
};

TEST_F(NetClock, TheConnectionSetsTheTimerToTheServersClock) {
    ASSERT_TRUE(m_timer->AddTimeSample(0, 0, 0));  // a stale server's clock, to be forgotten
    ConnectBoth();
    m_client->Pump();
    ASSERT_TRUE(m_timer->IsTimeSynced());
    const uint32_t server = ClockNowMs() + SERVER_OFFSET;
    EXPECT_LT(std::abs(ClockDistance(m_timer->GetTime(), server)), CLOCK_TOLERANCE_MS);
    EXPECT_LT(m_timer->GetBestRoundTrip(), static_cast<uint32_t>(CLOCK_TOLERANCE_MS));
}

// A client link pings every interval; the server's link answers with its clock.
TEST_F(NetClock, PingsAreAnsweredByTheServersWireLayer) {
    ASSERT_TRUE(m_listener.IsListening());
    asio::io_context      io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), m_listener.GetPort()});
    auto                 session = std::make_unique<CWireSession>();
    std::vector<uint8_t> hello, answer;
    std::vector<CMsg>    early;
    session->Start(hello);
    asio::write(socket, asio::buffer(hello));
    std::array<uint8_t, 512> buf{};
    while (!session->IsOpen()) {
        const size_t n = socket.read_some(asio::buffer(buf));
        ASSERT_TRUE(session->Receive(buf.data(), n, answer, early));
    }
    const asio::ip::tcp protocol = socket.local_endpoint().protocol();
    CWireLink link(protocol, socket.release(), std::move(session), std::move(early), "test link");
    const std::unique_ptr<CNetPeer> peer = m_listener.WaitPeer(CLOCK_WAIT_MS);
    ASSERT_NE(peer, nullptr);

    std::vector<WireTimeSample> samples;
    const auto                  deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(CLOCK_WAIT_MS);
    while (samples.empty() && std::chrono::steady_clock::now() < deadline) {
        link.TakeTimeSamples(samples);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(samples.size(), 1u);
    const WireTimeSample& s = samples[0];
    EXPECT_FALSE(ClockIsAfter(s.localSend, s.localRecv));
    EXPECT_LT(ClockElapsed(s.localSend, s.localRecv), static_cast<uint32_t>(CLOCK_TOLERANCE_MS));
    EXPECT_LT(std::abs(ClockDistance(s.serverTime, s.localRecv + SERVER_OFFSET)),
              CLOCK_TOLERANCE_MS);
    CMsg none;
    EXPECT_FALSE(peer->Receive(none, 50));  // the ping never reached the server's queue
}

// Time frames are the link's: the handlers see the game's messages around them, nothing else;
// a malformed one changes nothing, is logged once, and the connection stays.
TEST_F(NetClock, TimeFramesNeverReachTheHandlers) {
    ConnectBoth();
    const CMsg longPong = MsgWriter(MakeTimePong(1, 2)).u8('x').Get();  // a byte too many
    const CMsg frames[] = {
        CMsg(100),
        CMsg(WIRE_TIME_PONG),  // short
        longPong,
        MakeTimePing(5),  // the wrong way
        MakeTimePong(ClockNowMs(), ClockNowMs() + SERVER_OFFSET),
        CMsg(101),
    };
    for (const CMsg& frame : frames) {
        ASSERT_TRUE(m_peer->Send(frame));
    }
    ASSERT_TRUE(PumpUntil([&] { return m_got.size() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_client->Pump();
    EXPECT_EQ(m_got, (std::vector<uint16_t>{100, 101}));
    EXPECT_TRUE(m_client->IsConnected());
    const std::string log   = ReadWholeFile(m_home / "log.xml");
    size_t            count = 0;
    for (size_t at = log.find("time frame"); at != std::string::npos;
         at        = log.find("time frame", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << log;
    EXPECT_LT(std::abs(ClockDistance(m_timer->GetTime(), ClockNowMs() + SERVER_OFFSET)),
              CLOCK_TOLERANCE_MS);
}

}  // namespace
