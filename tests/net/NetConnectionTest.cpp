#include <malloc.h>

#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "MsgWriter.h"
#include "TestSupport.h"
#include "net/KnownServers.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "net/NetLink_local.h"
#include "net/NetPeer.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr uint32_t WAIT_MS = 5000;

ServerIdentity TestIdentity(uint8_t fill) {
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(fill);
    return ServerIdentity::FromSeed(seed);
}

CMsg Numbered(uint16_t id, uint32_t value) {
    return MsgWriter(id).u32(value).Get();
}

// A message of the largest size, numbered in its first four bytes.
CMsg Largest(uint32_t value) {
    return MsgWriter(42)
        .u32(value)
        .bytes(std::vector<uint8_t>(MSG_MAX_BODY - 4, static_cast<uint8_t>(value)))
        .Get();
}

template <class Condition>
bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The client's side of the wire without the connection around it, so a test can look at its
// queues: the handshake by hand, then the socket handed to a link.
std::unique_ptr<CWireLink> ConnectLink(uint16_t port) {
    asio::io_context      io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    auto                 session = std::make_unique<CWireSession>();
    std::vector<uint8_t> hello, answer;
    std::vector<CMsg>    early;
    session->Start(hello);
    asio::write(socket, asio::buffer(hello));
    std::array<uint8_t, 512> buf{};
    while (!session->IsOpen()) {
        const size_t n = socket.read_some(asio::buffer(buf));
        if (!session->Receive(buf.data(), n, answer, early)) {
            return nullptr;
        }
    }
    const asio::ip::tcp protocol = socket.local_endpoint().protocol();
    const int           fd       = socket.release();
    return std::make_unique<CWireLink>(protocol, fd, std::move(session), std::move(early),
                                       "test link");
}

// A client connection against a loopback peer, with its own data folder (for the pins) and log.
class NetConnection : public testing::Test {
protected:
    NetConnection()
        : m_env("XDG_DATA_HOME", m_home.Path().string()),
          m_log(m_home / "log.xml", LOG_THRESHOLD_ERRORS),
          m_listener(TestIdentity(1)),
          m_client(CreateWirelink()) {
        m_client->AddHandler([this](CMsg& msg) { m_got.push_back(msg); });
    }

    void ConnectBoth() {
        ASSERT_TRUE(m_listener.IsListening());
        ASSERT_TRUE(m_client->Connect("127.0.0.1", m_listener.GetPort()))
            << GbkToUtf8(m_client->GetLastError());
        m_peer = m_listener.WaitPeer(WAIT_MS);
        ASSERT_NE(m_peer, nullptr);
    }

    // Pumps until `count` messages arrived or the connection ended.
    void PumpFor(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (m_got.size() < count && std::chrono::steady_clock::now() < deadline) {
            m_client->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool WaitClientClosed() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (m_client->IsConnected() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !m_client->IsConnected();
    }

    std::string LogText() { return ReadWholeFile(m_home / "log.xml"); }

    CTempDir                     m_home;
    CScopedEnv                   m_env;
    CLogMgr                      m_log;
    CNetListener                 m_listener;
    std::unique_ptr<INetHandler> m_client;
    std::unique_ptr<CNetPeer>    m_peer;
    std::vector<CMsg>            m_got;
};

TEST_F(NetConnection, MessagesTravelBothWaysInOrder) {
    ConnectBoth();
    EXPECT_TRUE(m_client->IsConnected());
    for (uint32_t i = 0; i < 50; ++i) {
        m_client->Send(Numbered(static_cast<uint16_t>(i), i * 3), static_cast<int>(i & 1), 0);
    }
    for (uint32_t i = 0; i < 50; ++i) {
        CMsg msg;
        ASSERT_TRUE(m_peer->Receive(msg, WAIT_MS));
        uint32_t value = 0;
        MsgReadDword(msg, value);
        EXPECT_EQ(msg.GetID(), i);
        EXPECT_EQ(value, i * 3);
        ASSERT_TRUE(m_peer->Send(msg));
    }
    PumpFor(50);
    ASSERT_EQ(m_got.size(), 50u);
    for (uint32_t i = 0; i < 50; ++i) {
        uint32_t value = 0;
        MsgReadDword(m_got[i], value);  // each handler gets the message rewound
        EXPECT_EQ(m_got[i].GetID(), i);
        EXPECT_EQ(value, i * 3);
    }
}

// A server that serves its clients on one thread sleeps until one of them has news: it wakes for
// frames, for a client's end and for a new client, each long before the wait's end.
TEST_F(NetConnection, AServerWaitingForNewsWakesForFramesAnEndAndANewClient) {
    ConnectBoth();
    EXPECT_EQ(m_listener.WaitPeerOrNews(0), nullptr);  // takes the news of the handshake
    static constexpr uint32_t LONG_MS = 60000;
    const auto         waitNews = [this] {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CNetPeer> peer = m_listener.WaitPeerOrNews(LONG_MS);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(LONG_MS));
        return peer;
    };

    m_client->Send(Numbered(7, 70), 0, 0);
    EXPECT_EQ(waitNews(), nullptr);
    CMsg msg;
    EXPECT_TRUE(m_peer->Receive(msg, 0));
    EXPECT_EQ(msg.GetID(), 7u);

    std::unique_ptr<INetHandler> second = CreateWirelink();
    ASSERT_TRUE(second->Connect("127.0.0.1", m_listener.GetPort()));
    EXPECT_NE(waitNews(), nullptr);

    m_client->Close();
    while (m_peer->IsConnected()) {
        EXPECT_EQ(waitNews(), nullptr);
    }
}

TEST_F(NetConnection, FramesSplitOrBatchedOrOfTheLargestSizeAllArrive) {
    ConnectBoth();
    const CMsg largest = MsgWriter(42).bytes(std::vector<uint8_t>(MSG_MAX_BODY, 0x77)).Get();
    ASSERT_FALSE(largest.IsBad());

    std::vector<uint8_t> split;
    ASSERT_TRUE(m_peer->SealFrame(Numbered(1, 111), split));
    for (const uint8_t byte : split) {  // one byte per write
        ASSERT_TRUE(m_peer->SendRaw(&byte, 1));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::vector<uint8_t> batch;
    for (uint16_t id = 2; id < 40; ++id) {
        ASSERT_TRUE(m_peer->SealFrame(Numbered(id, id), batch));
    }
    ASSERT_TRUE(m_peer->SealFrame(largest, batch));
    ASSERT_TRUE(m_peer->SendRaw(batch.data(), batch.size()));  // all in one write

    PumpFor(40);
    ASSERT_EQ(m_got.size(), 40u);
    for (uint16_t id = 1; id < 40; ++id) {
        EXPECT_EQ(m_got[id - 1].GetID(), id);
    }
    EXPECT_EQ(m_got.back().GetSize(), MSG_MAX_FRAME);
    EXPECT_EQ(m_got.back().GetBody()[MSG_MAX_BODY - 1], 0x77);
    EXPECT_TRUE(m_client->IsConnected());

    m_client->Send(largest, 1, 0);
    CMsg echo;
    ASSERT_TRUE(m_peer->Receive(echo, WAIT_MS));
    EXPECT_EQ(echo.GetSize(), MSG_MAX_FRAME);
}

TEST_F(NetConnection, BadStreamsCloseTheConnectionWithALogEntry) {
    enum class Fault { SizeBelowHeader, GarbageAfterFrame, TamperedByte, Replayed, Reordered };
    struct Case {
        Fault       fault;
        const char* logged;
    };
    const Case cases[] = {
        {Fault::SizeBelowHeader, "smaller than"},
        {Fault::GarbageAfterFrame, "failed authentication"},
        {Fault::TamperedByte, "failed authentication"},
        {Fault::Replayed, "failed authentication"},
        {Fault::Reordered, "failed authentication"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        m_got.clear();
        ConnectBoth();
        std::vector<uint8_t> first;
        std::vector<uint8_t> second;
        ASSERT_TRUE(m_peer->SealFrame(Numbered(1, 1), first));
        ASSERT_TRUE(m_peer->SealFrame(Numbered(2, 2), second));
        std::vector<uint8_t> stream = first;  // one sound frame first
        switch (c.fault) {
            case Fault::SizeBelowHeader:
                stream.insert(stream.end(), {3, 0, 0, 0, 0, 0});
                break;
            case Fault::GarbageAfterFrame:
                stream.insert(stream.end(), {20, 0});  // a plausible size, then junk
                stream.insert(stream.end(), 20 - 2 + WIRE_TAG_SIZE, 0x5A);
                break;
            case Fault::TamperedByte:
                second[second.size() / 2] ^= 0x04;
                stream.insert(stream.end(), second.begin(), second.end());
                break;
            case Fault::Replayed:
                stream.insert(stream.end(), first.begin(), first.end());
                break;
            case Fault::Reordered: {
                std::vector<uint8_t> third;
                ASSERT_TRUE(m_peer->SealFrame(Numbered(3, 3), third));
                stream.insert(stream.end(), third.begin(), third.end());
                stream.insert(stream.end(), second.begin(), second.end());
                break;
            }
        }
        ASSERT_TRUE(m_peer->SendRaw(stream.data(), stream.size()));
        EXPECT_TRUE(m_peer->WaitClosed(WAIT_MS));  // the peer sees the client hang up
        // Connected until the frame before the fault is delivered, closed after.
        EXPECT_TRUE(m_client->IsConnected());
        m_client->Pump();
        ASSERT_EQ(m_got.size(), 1u);
        EXPECT_EQ(m_got[0].GetID(), 1);
        EXPECT_FALSE(m_client->IsConnected());
        EXPECT_NE(LogText().find(c.logged), std::string::npos);
        m_client->Close();
    }
}

TEST_F(NetConnection, TheServerKeyIsPinnedOnFirstUseAndAChangeIsRefused) {
    const std::filesystem::path pins = CKnownServers::DefaultPath();
    ConnectBoth();
    EXPECT_NE(ReadWholeFile(pins).find(ServerKeyToHex(TestIdentity(1).publicKey)),
              std::string::npos);
    m_client->Close();
    EXPECT_FALSE(m_client->IsConnected());
    ConnectBoth();  // the same key passes
    m_client->Close();

    // Another server on the same host and port: pretend the pinned port is the impostor's.
    CNetListener impostor(TestIdentity(2));
    ASSERT_TRUE(impostor.IsListening());
    const std::string pinned = ReadWholeFile(pins);
    ASSERT_TRUE(CKnownServers().Pin("127.0.0.1", impostor.GetPort(), TestIdentity(1).publicKey));
    EXPECT_FALSE(m_client->Connect("127.0.0.1", impostor.GetPort()));
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_NE(m_client->GetLastError().find(Gbk("连接已被拒绝")), std::string::npos);
    EXPECT_NE(LogText().find("is not the one pinned"), std::string::npos);
    EXPECT_EQ(CKnownServers().Check("127.0.0.1", impostor.GetPort(), TestIdentity(2).publicKey),
              CKnownServers::Verdict::Changed);  // the refusal stored nothing
}

TEST_F(NetConnection, PinsThatCannotBeReadRefuseTheConnection) {
    const std::filesystem::path pins = CKnownServers::DefaultPath();
    std::filesystem::create_directories(pins);  // a folder where the file should be
    EXPECT_FALSE(m_client->Connect("127.0.0.1", m_listener.GetPort()));
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_NE(m_client->GetLastError().find(Gbk("连接已被拒绝")), std::string::npos);
    EXPECT_NE(LogText().find("the pinned server keys cannot be read"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(pins));
}

TEST_F(NetConnection, ConnectFailsCleanlyWithoutASoundServer) {
    // Nothing listening.
    uint16_t freePort = 0;
    {
        asio::io_context        io;
        asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
        freePort = probe.local_endpoint().port();
    }
    EXPECT_FALSE(m_client->Connect("127.0.0.1", freePort));
    EXPECT_FALSE(m_client->GetLastError().empty());

    // A server that accepts and never answers, and one that answers with garbage.
    asio::io_context        io;
    asio::ip::tcp::acceptor silent(io, {asio::ip::make_address("127.0.0.1"), 0});
    m_client->SetConnectTimeout(200);
    EXPECT_FALSE(m_client->Connect("127.0.0.1", silent.local_endpoint().port()));
    EXPECT_NE(LogText().find("no answer in time"), std::string::npos);

    asio::ip::tcp::acceptor garbage(io, {asio::ip::make_address("127.0.0.1"), 0});
    std::thread             answerGarbage([&] {
        asio::ip::tcp::socket socket(io);
        garbage.accept(socket);
        asio::error_code           ec;
        const std::vector<uint8_t> junk(WIRE_SERVER_HELLO_SIZE, 0x41);
        asio::write(socket, asio::buffer(junk), ec);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    m_client->SetConnectTimeout(WAIT_MS);
    EXPECT_FALSE(m_client->Connect("127.0.0.1", garbage.local_endpoint().port()));
    answerGarbage.join();
    EXPECT_NE(LogText().find("does not speak this protocol"), std::string::npos);

    EXPECT_FALSE(m_client->Connect("bad host", 7000));
    EXPECT_FALSE(m_client->Connect("127.0.0.1", 0));
}

TEST_F(NetConnection, HandlersRunInOrderAndMayChangeTheListWhileRunning) {
    ConnectBoth();
    std::vector<std::string> calls;
    const CDelegate<CMsg&>*  second = nullptr;
    m_client->AddHandler([&](CMsg& msg) {
        uint32_t value = 0;
        MsgReadDword(msg, value);
        calls.push_back("first " + std::to_string(value));
        if (value == 1) {
            m_client->RemoveHandler(second);  // the handler behind it
            m_client->AddHandler([&](CMsg&) { calls.push_back("late"); });
        }
    });
    second = m_client->AddHandler([&](CMsg& msg) {
        uint32_t value = 0;
        msg.Clear();  // a reader after another rewinds the message
        MsgReadDword(msg, value);
        calls.push_back("second " + std::to_string(value));
    });
    m_peer->Send(Numbered(5, 0));
    m_peer->Send(Numbered(5, 1));
    m_peer->Send(Numbered(5, 2));
    PumpFor(3);
    // A handler added during a delivery is reached by the same walk.
    const std::vector<std::string> expected = {"first 0", "second 0", "first 1",
                                               "late",    "first 2",  "late"};
    EXPECT_EQ(calls, expected);
}

TEST_F(NetConnection, CloseInsideAHandlerStopsTheDelivery) {
    ConnectBoth();
    m_client->AddHandler([&](CMsg&) { m_client->Close(); });
    m_peer->Send(Numbered(1, 0));
    m_peer->Send(Numbered(2, 0));
    PumpFor(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_client->Pump();
    EXPECT_EQ(m_got.size(), 1u);
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_TRUE(m_peer->WaitClosed(WAIT_MS));
}

TEST_F(NetConnection, ABadMessageIsNotSentAndTheConnectionStays) {
    ConnectBoth();
    CMsg    bad(9);
    uint8_t byte = 0;
    MsgReadByte(bad, byte);
    m_client->Send(bad, 1, 0);
    m_client->Send(Numbered(10, 0), 1, 0);
    CMsg msg;
    ASSERT_TRUE(m_peer->Receive(msg, WAIT_MS));
    EXPECT_EQ(msg.GetID(), 10);
    EXPECT_TRUE(m_client->IsConnected());
    EXPECT_NE(LogText().find("message 9 not sent"), std::string::npos);
}

// A peer that streams while nobody takes the frames (a state loading) fills the received
// queue up to its cap; the link then stops reading, and every frame arrives once taken.
// While the game is busy only the keep-alive comes through; the messages around it wait and
// come afterwards in the order they were sent, the server going away meanwhile or not.
TEST_F(NetConnection, WhileBusyOnlyTheUrgentComeAndTheRestWaitInOrder) {
    ConnectBoth();
    constexpr uint16_t KEEP_ALIVE = 10000;
    for (const uint16_t id : {uint16_t{5}, uint16_t{6}, KEEP_ALIVE, uint16_t{7}}) {
        ASSERT_TRUE(m_peer->Send(Numbered(id, id)));
    }
    const auto urgent   = [](uint16_t id) { return id == KEEP_ALIVE; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (m_got.empty() && std::chrono::steady_clock::now() < deadline) {
        m_client->PumpUrgent(urgent);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m_got.size(), 1u);
    EXPECT_EQ(m_got[0].GetID(), KEEP_ALIVE);
    m_peer.reset();  // the server goes away while the client is still busy
    for (int i = 0; i < 20; ++i) {
        m_client->PumpUrgent(urgent);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(m_client->IsConnected()) << "until what came before the close is delivered";
    PumpFor(4);
    std::vector<uint16_t> ids;
    for (const CMsg& msg : m_got) {
        ids.push_back(msg.GetID());
    }
    EXPECT_EQ(ids, (std::vector<uint16_t>{KEEP_ALIVE, 5, 6, 7}));
    EXPECT_TRUE(WaitClientClosed());
}

TEST_F(NetConnection, AFloodWhileNobodyTakesStaysUnderTheCapAndAllArrivesAfterwards) {
    ASSERT_TRUE(m_listener.IsListening());
    const std::unique_ptr<CWireLink> link = ConnectLink(m_listener.GetPort());
    ASSERT_NE(link, nullptr);
    m_peer = m_listener.WaitPeer(WAIT_MS);
    ASSERT_NE(m_peer, nullptr);

    constexpr uint32_t FRAMES = 600;  // 39 MB, ten times the cap
    std::atomic<bool>  stop{false};
    std::thread        sender([&] {
        for (uint32_t i = 0; i < FRAMES && !stop; ++i) {
            // The peer keeps its own queue short, as a server that waits for its socket.
            while (m_peer->GetPendingSendBytes() > (size_t{1} << 20) && !stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            m_peer->Send(Largest(i));
        }
    });
    const size_t       bound = LINK_RECEIVE_CAP + 64 * 1024 + MSG_MAX_FRAME;  // plus one read
    EXPECT_TRUE(WaitFor([&] { return link->IsReadPaused(); }));
    EXPECT_LE(link->GetReceivedBytes(), bound);
    EXPECT_TRUE(link->IsConnected());

    std::vector<CMsg> got;
    std::vector<CMsg> taken;
    size_t            most = 0;
    // The flood is 39 MB, which a machine running the sanitizers moves slowly: the wait ends only
    // when nothing more has arrived for a whole wait.
    bool arrived  = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    for (size_t seen = 0;;) {
        most = std::max(most, link->GetReceivedBytes());
        link->TakeReceived(taken);
        for (CMsg& msg : taken) {
            got.push_back(std::move(msg));
        }
        taken.clear();
        if (got.size() >= FRAMES || !link->IsConnected()) {
            arrived = true;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (got.size() != seen) {
            seen     = got.size();
            deadline = now + std::chrono::milliseconds(WAIT_MS);
        } else if (now > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(arrived) << got.size() << " of " << FRAMES << " frames before the flood stalled";
    stop = true;
    sender.join();
    EXPECT_LE(most, bound);
    ASSERT_EQ(got.size(), FRAMES);
    for (uint32_t i = 0; i < FRAMES; ++i) {
        uint32_t value = 0;
        MsgReadDword(got[i], value);
        ASSERT_EQ(value, i);
        ASSERT_EQ(got[i].GetSize(), MSG_MAX_FRAME);
    }
}

// The cap counts what a queued frame costs in memory, not its bytes on the wire: frames of only
// an id, four bytes each, fill it with their records and heap blocks, read here from the
// allocator itself.
TEST_F(NetConnection, FramesOfOnlyAnIdStopTheReadingAtTheCapOfTheirMemory) {
    ASSERT_TRUE(m_listener.IsListening());
    const std::unique_ptr<CWireLink> link = ConnectLink(m_listener.GetPort());
    ASSERT_NE(link, nullptr);
    m_peer = m_listener.WaitPeer(WAIT_MS);
    ASSERT_NE(m_peer, nullptr);

    std::atomic<bool> stop{false};
    std::thread       sender([&] {
        // More than the cap holds even counted as wire bytes.
        for (size_t i = 0; i < LINK_RECEIVE_CAP / MSG_HEADER_SIZE + 1000 && !stop; ++i) {
            while (m_peer->GetPendingSendBytes() > (size_t{1} << 20) && !stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            m_peer->Send(CMsg(7));
        }
    });
    const bool paused = WaitFor([&] { return link->IsReadPaused(); });
    stop = true;
    sender.join();
    ASSERT_TRUE(paused);

    // The queue as the link kept it (taken whole, its vector with it).
    std::vector<CMsg> queued;
    link->TakeReceived(queued);
    size_t memory = queued.capacity() * sizeof(CMsg);
    for (const CMsg& msg : queued) {
        memory += malloc_usable_size(const_cast<uint8_t*>(msg.GetBuff())) + sizeof(size_t);
    }
    // One read's frames may come past the cap: 64 KiB of sealed frames of at least 20 bytes.
    constexpr size_t ONE_READ = 64 * 1024 / 20 * (sizeof(CMsg) + 32);
    EXPECT_LE(memory, LINK_RECEIVE_CAP + ONE_READ) << queued.size() << " frames";
    EXPECT_GT(queued.size(), 1000u);
}

// A peer that never reads: the client's send queue stops at its cap and the connection closes
// through the lost-connection path, with a log entry.
TEST_F(NetConnection, APeerThatNeverReadsIsClosed) {
    ConnectBoth();
    const CMsg largest = Largest(0);
    int        sent    = 0;
    for (; sent < 4000 && m_client->IsConnected(); ++sent) {
        m_client->Send(largest, 1, 0);
    }
    EXPECT_FALSE(m_client->IsConnected()) << sent << " frames sent";
    EXPECT_NE(LogText().find("the other side is not reading"), std::string::npos) << LogText();
}

// A frame that starts and never ends: the connection closes once the deadline has passed on
// the client's clock; each frame has the whole deadline from its own start.
TEST_F(NetConnection, AHalfFrameTimesOutOnTheClientsClock) {
    CManualClockScope clock(5000);
    ConnectBoth();
    std::vector<uint8_t> whole;
    std::vector<uint8_t> split;
    ASSERT_TRUE(m_peer->SealFrame(Numbered(1, 1), whole));
    ASSERT_TRUE(m_peer->SealFrame(Numbered(2, 2), split));
    const size_t half = split.size() / 2;
    whole.insert(whole.end(), split.begin(), split.begin() + half);
    ASSERT_TRUE(m_peer->SendRaw(whole.data(), whole.size()));  // frame 1 and half of frame 2
    PumpFor(1);
    ASSERT_EQ(m_got.size(), 1u);

    // The rest of frame 2 just in time, frame 3, and the start of frame 4, in one write: the
    // pump seeing frame 3 tells that the start of frame 4 has been read too.
    clock.Advance(LINK_FRAME_DEADLINE_MS - 1000);
    std::vector<uint8_t> rest(split.begin() + static_cast<ptrdiff_t>(half), split.end());
    std::vector<uint8_t> fourth;
    ASSERT_TRUE(m_peer->SealFrame(Numbered(3, 3), rest));
    ASSERT_TRUE(m_peer->SealFrame(Numbered(4, 4), fourth));
    rest.insert(rest.end(), fourth.begin(), fourth.begin() + 3);
    ASSERT_TRUE(m_peer->SendRaw(rest.data(), rest.size()));
    PumpFor(3);
    ASSERT_EQ(m_got.size(), 3u);
    EXPECT_TRUE(m_client->IsConnected());

    clock.Advance(LINK_FRAME_DEADLINE_MS - 1);
    EXPECT_TRUE(m_client->IsConnected());
    clock.Advance(1);
    EXPECT_TRUE(WaitClientClosed());
    EXPECT_NE(LogText().find("is still not whole"), std::string::npos) << LogText();
}

}  // namespace

namespace {

// Waits on the wall clock for a connect running on its own thread.
bool WaitSettled(INetHandler& client) {
    return WaitFor([&] { return !client.IsConnectPending(); });
}

}  // namespace

TEST_F(NetConnection, AConnectThatStartsAtOnceEndsConnectedRefusedOrClosed) {
    // A sound server: pending, then ready for the login.
    ASSERT_TRUE(m_client->ConnectAsync("127.0.0.1", m_listener.GetPort()));
    ASSERT_TRUE(WaitSettled(*m_client));
    EXPECT_TRUE(m_client->IsConnected());
    EXPECT_TRUE(m_client->IsReadyForLogin());
    m_peer = m_listener.WaitPeer(WAIT_MS);
    ASSERT_NE(m_peer, nullptr);
    m_client->Send(Numbered(7, 1), 1);
    CMsg got;
    ASSERT_TRUE(m_peer->Receive(got, WAIT_MS));
    EXPECT_EQ(got.GetID(), 7);

    // Nothing listening: the attempt ends unconnected, with a reason.
    uint16_t freePort = 0;
    {
        asio::io_context        io;
        asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
        freePort = probe.local_endpoint().port();
    }
    ASSERT_TRUE(m_client->ConnectAsync("127.0.0.1", freePort));
    EXPECT_FALSE(m_client->IsConnected()) << "the old connection went first";
    ASSERT_TRUE(WaitSettled(*m_client));
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_FALSE(m_client->GetLastError().empty());

    // A server that never answers keeps it pending until Close ends it.
    asio::io_context        io;
    asio::ip::tcp::acceptor silent(io, {asio::ip::make_address("127.0.0.1"), 0});
    ASSERT_TRUE(m_client->ConnectAsync("127.0.0.1", silent.local_endpoint().port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_client->IsConnectPending());
    m_client->Close();
    EXPECT_FALSE(m_client->IsConnectPending());
    EXPECT_FALSE(m_client->IsConnected());

    // A bad address starts nothing.
    EXPECT_FALSE(m_client->ConnectAsync("bad host", 7000));
    EXPECT_FALSE(m_client->IsConnectPending());

    m_client->SetLoginPhase(true);
    EXPECT_TRUE(m_client->IsLoginPhase());
}

namespace {

size_t CountContaining(const std::vector<std::string>& lines, const char* part) {
    size_t count = 0;
    for (const std::string& line : lines) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

}  // namespace

// Idle connections cannot hold a real client out, nor pile up finished handshakes that the
// server has not taken (each of those holds a thread): the oldest idle handshakes are closed,
// and clients beyond the waiting room are refused.
TEST_F(NetConnection, IdleConnectionsAreBoundedAndCannotHoldARealClientOut) {
    asio::io_context                   io;
    std::vector<asio::ip::tcp::socket> idle;
    for (int i = 0; i < 100; ++i) {
        idle.emplace_back(io);
        idle.back().connect({asio::ip::make_address("127.0.0.1"), m_listener.GetPort()});
    }
    std::vector<std::string> failures;
    ASSERT_TRUE(WaitFor([&] {
        for (std::string& line : m_listener.TakeHandshakeFailures()) {
            failures.push_back(std::move(line));
        }
        return CountContaining(failures, "too many clients in their handshake") >= 100 - 32;
    })) << failures.size();
    ConnectBoth();  // a real client gets in among them
    m_peer.reset();

    // Finished handshakes nobody takes: a waiting room of sixteen, the rest refused.
    std::vector<std::unique_ptr<CWireLink>> links;
    for (int i = 0; i < 24; ++i) {
        links.push_back(ConnectLink(m_listener.GetPort()));
        ASSERT_NE(links.back(), nullptr);
    }
    ASSERT_TRUE(WaitFor([&] {
        for (std::string& line : m_listener.TakeHandshakeFailures()) {
            failures.push_back(std::move(line));
        }
        return CountContaining(failures, "too many clients wait to be served") >= 8;
    }));
    int taken = 0;
    while (m_listener.WaitPeer(100) != nullptr) {
        ++taken;
    }
    EXPECT_EQ(taken, 16);
}

// With no descriptor left, a failed accept waits before the next instead of spinning, and
// accepting resumes once descriptors are free again.
TEST_F(NetConnection, AcceptBacksOffWhileDescriptorsRunOut) {
    asio::io_context                   io;
    std::vector<asio::ip::tcp::socket> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back(io);
        clients.back().open(asio::ip::tcp::v4());
    }
    // Every descriptor up to the limit taken: the listener has none left for what it accepts.
    // Nothing is looked up meanwhile: the sanitizers' runtime needs descriptors too.
    const asio::ip::tcp::endpoint listener(asio::ip::make_address("127.0.0.1"),
                                           m_listener.GetPort());
    CNetListener&                 server = m_listener;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low   = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY)) {
        fillers.push_back(fd);
    }
    for (asio::ip::tcp::socket& client : clients) {
        client.connect(listener);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t errors = server.GetAcceptErrors();
    for (const int fd : fillers) {
        close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_GT(errors, 0u);
    EXPECT_LT(errors, 20u);  // a spinning accept fails thousands of times in half a second
    // Accepting resumes: a real client gets its handshake.
    ConnectBoth();
}

// A server that sends faster than the game takes its messages: what the pump holds past its
// time budget stops at the receive cap, so the link stops reading and the server's sends wait
// in its own buffers, instead of the held queue growing by a cap's worth every frame. Nothing
// is lost: all of it, a keep-alive at the end too, arrives in order once the game catches up.
TEST_F(NetConnection, WhatThePumpHoldsPastItsBudgetStopsAtTheReceiveCap) {
    ConnectBoth();
    ClockSetManual(1000);
    struct RealClockAfter {
        ~RealClockAfter() { ClockSetReal(); }
    } realClock;
    // Each message takes the whole budget, so a frame hands over one and holds the rest.
    m_client->AddHandler([](CMsg&) { ClockAdvanceManual(20); });

    constexpr uint32_t    FRAMES = 800;  // 52 MB, many times the cap
    constexpr uint16_t    KEEP_ALIVE = 10000;
    std::atomic<uint32_t> sent{0};
    std::atomic<bool>     stop{false};
    std::thread           sender([&] {
        for (uint32_t i = 0; i <= FRAMES && !stop; ++i) {
            while (m_peer->GetPendingSendBytes() > (size_t{1} << 20) && !stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            m_peer->Send(i < FRAMES ? Largest(i) : CMsg(KEEP_ALIVE));
            sent = i + 1;
        }
    });
    // Frames pump until the server's sends stall (or, unbounded, all of them came through).
    uint32_t seen     = 0;
    auto     deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (sent <= FRAMES && std::chrono::steady_clock::now() < deadline) {
        m_client->Pump();
        if (sent != seen) {
            seen     = sent;
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Held and queued at most a cap each, plus the kernel's socket buffers on both sides.
    constexpr size_t WAITING_MOST = (2 * LINK_RECEIVE_CAP + (size_t{16} << 20)) / MSG_MAX_FRAME;
    EXPECT_LE(sent.load() - m_got.size(), WAITING_MOST) << sent.load() << " sent";
    EXPECT_TRUE(m_client->IsConnected());

    ClockSetReal();  // the game catches up
    PumpFor(FRAMES + 1);
    stop = true;
    sender.join();
    ASSERT_EQ(m_got.size(), FRAMES + 1);
    for (uint32_t i = 0; i < FRAMES; ++i) {
        uint32_t value = 0;
        MsgReadDword(m_got[i], value);
        ASSERT_EQ(value, i);
    }
    EXPECT_EQ(m_got.back().GetID(), KEEP_ALIVE);
}

// Messages that wait past a frame's budget keep their order, but the server's keep-alive behind
// them is handed over in the frame it came: a server drops a client that misses three.
TEST_F(NetConnection, TheKeepAliveIsHandedOverThoughMessagesWaitPastTheBudget) {
    ConnectBoth();
    ClockSetManual(1000);
    struct RealClockAfter {
        ~RealClockAfter() { ClockSetReal(); }
    } realClock;
    m_client->AddHandler([](CMsg&) { ClockAdvanceManual(20); });  // each takes the budget

    // Far more than the frames the link takes to read them all, however busy the machine.
    constexpr uint32_t WAITING = 200;
    for (uint32_t i = 0; i < WAITING; ++i) {
        ASSERT_TRUE(m_peer->Send(Numbered(5, i)));
    }
    ASSERT_TRUE(m_peer->Send(CMsg(MSG_KEEP_ALIVE)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (m_peer->GetPendingSendBytes() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        m_client->Pump();
        answered = !m_got.empty() && m_got.back().GetID() == MSG_KEEP_ALIVE;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(answered);
    EXPECT_LT(m_got.size(), size_t{WAITING}) << "the keep-alive waited behind the others";

    PumpFor(WAITING + 1);
    ASSERT_EQ(m_got.size(), WAITING + 1);
    uint32_t next = 0;
    for (CMsg& msg : m_got) {
        if (msg.GetID() == 5) {
            uint32_t value = 0;
            MsgReadDword(msg, value);
            EXPECT_EQ(value, next++) << "the others keep their order";
        }
    }
}
