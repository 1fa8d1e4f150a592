#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>
#include <cerrno>
#include <iterator>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "KnownServers.h"
#include "MsgIds.h"
#include "NetHandler.h"
#include "NetLink_local.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

constexpr uint32_t CONNECT_TIMEOUT_MS       = 10000;
constexpr uint32_t ASYNC_CONNECT_TIMEOUT_MS = 60000;
constexpr uint32_t CLOSE_FLUSH_MS           = 500;
// A Pump hands over messages for at most this long; the rest wait, in order, for the next
// frame, so a server that sends long lists fast cannot hold one frame (or a signal) for long.
// The server's keep-alive never waits behind them: a server drops a client that misses three.
constexpr uint32_t PUMP_BUDGET_MS = 20;

// The synchronised clock the connection feeds (SetNormalTime); main thread only.
INormalTimer* s_normalTimer = nullptr;

// Opens `socket` for `protocol` on a descriptor made close-on-exec as it is created.
void OpenCloseOnExec(asio::ip::tcp::socket& socket, const asio::ip::tcp& protocol,
                     asio::error_code& ec) {
    socket.close(ec);
    const int fd = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        ec = asio::error_code(errno, asio::system_category());
        return;
    }
    socket.assign(protocol, fd, ec);
    if (ec) {
        ::close(fd);
    }
}

// What a connect ends with: the link, or the reason (GBK) a person reads.
struct LinkResult {
    std::unique_ptr<CWireLink> link;
    std::string                error;
};

// Lets another thread stop a connect that runs: Cancel stops its io_context.
class CConnectCancel {
public:
    void Attach(asio::io_context* io) {
        const std::lock_guard guard(m_lock);
        m_io = io;
        if (m_cancelled && io != nullptr) {
            io->stop();
        }
    }
    void Cancel() {
        const std::lock_guard guard(m_lock);
        m_cancelled = true;
        if (m_io != nullptr) {
            m_io->stop();
        }
    }
    bool IsCancelled() const {
        const std::lock_guard guard(m_lock);
        return m_cancelled;
    }

private:
    mutable std::mutex m_lock;
    asio::io_context*  m_io        = nullptr;
    bool               m_cancelled = false;
};

// The text is a literal; the detail (a path, a system error) follows it where GBK can hold it.
LinkResult Refused(const std::string& textUtf8, std::string_view detailUtf8 = {}) {
    LinkResult result;
    result.error = Gbk(textUtf8);
    if (const std::optional<std::string> detail = Utf8ToGbk(detailUtf8)) {
        result.error += *detail;
    }
    return result;
}

// Connects, runs the handshake within the time-out and checks the key against the pins. Runs
// on the caller's thread; the I/O thread starts only once the connection is sealed and its
// key accepted.
LinkResult EstablishLink(const std::string& host, uint16_t port, uint32_t timeoutMs,
                         CConnectCancel* cancel) {
    char label[300];
    std::snprintf(label, sizeof(label), "server %s:%u", host.c_str(), static_cast<unsigned>(port));

    asio::io_context        io;
    asio::ip::tcp::resolver resolver(io);
    asio::ip::tcp::socket   socket(io);
    auto                    session = std::make_unique<CWireSession>();
    std::vector<uint8_t>    hello;
    std::vector<uint8_t>    answer;
    std::vector<CMsg>       early;
    std::vector<uint8_t>    buf(4096);
    std::string             failure;
    bool                    open = false;
    uint32_t                helloSent = 0;
    uint32_t                helloRecv = 0;
    std::function<void()>   readHello;
    const auto              fail = [&failure](const std::string& why) {
        if (failure.empty()) {
            failure = why;
        }
    };
    session->Start(hello);

    readHello = [&] {
        socket.async_read_some(asio::buffer(buf), [&](const asio::error_code& ec, size_t size) {
            if (ec) {
                fail(ec == asio::error::eof ? "the server closed the connection" : ec.message());
                return;
            }
            if (!session->Receive(buf.data(), size, answer, early)) {
                fail(session->GetError());
                return;
            }
            if (session->IsOpen()) {
                helloRecv = ClockNowMs();
                open      = true;
                return;
            }
            readHello();
        });
    };
    // Each address in turn, on a socket opened close-on-exec (asio opens its own without), so
    // a program the client starts never holds the connection.
    using Endpoints = asio::ip::tcp::resolver::results_type::const_iterator;
    std::function<void(Endpoints, Endpoints, asio::error_code)> connectFrom;
    connectFrom = [&](Endpoints at, Endpoints end, asio::error_code last) {
        if (at == end) {
            fail(last.message());
            return;
        }
        asio::error_code ec;
        OpenCloseOnExec(socket, at->endpoint().protocol(), ec);
        if (ec) {
            connectFrom(std::next(at), end, ec);
            return;
        }
        socket.async_connect(at->endpoint(), [&, at, end](const asio::error_code& ec2) {
            if (ec2) {
                connectFrom(std::next(at), end, ec2);
                return;
            }
            helloSent = ClockNowMs();
            asio::async_write(socket, asio::buffer(hello), [&](const asio::error_code& ec3, size_t) {
                if (ec3) {
                    fail(ec3.message());
                    return;
                }
                readHello();
            });
        });
    };
    resolver.async_resolve(
        host, std::to_string(port),
        [&](const asio::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
            if (ec) {
                fail(ec.message());
                return;
            }
            connectFrom(results.begin(), results.end(), asio::error::host_not_found);
        });
    if (cancel != nullptr) {
        cancel->Attach(&io);
    }
    io.run_for(std::chrono::milliseconds(timeoutMs));
    if (cancel != nullptr) {
        cancel->Attach(nullptr);
        if (cancel->IsCancelled()) {
            open = false;
            fail("the attempt was closed");
        }
    }
    if (!open) {
        fail("no answer in time");
        resolver.cancel();
        asio::error_code ignored;
        socket.close(ignored);
        io.restart();
        io.run();
        MRV_LOG_ERROR("%s: cannot connect: %s", label, failure.c_str());
        return Refused("无法连接到服务器。");
    }

    // The pins live in the data folder; one another user controls cannot be trusted.
    const ServerKey&                           key = session->GetServerKey();
    std::string                                error;
    const std::optional<std::filesystem::path> dataDir = FindUserDir(UserDir::Data, &error);
    if (!dataDir) {
        MRV_LOG_ERROR("%s: connection refused: %s", label, error.c_str());
        return Refused("无法使用用户数据文件夹，连接已被拒绝：", error);
    }
    const CKnownServers known(*dataDir / "known_servers");
    switch (known.Verify(host, port, key, &error)) {
        case CKnownServers::Verdict::Match:
            break;
        case CKnownServers::Verdict::Pinned:
            MRV_LOG_INFO("%s: first connection, key %s pinned", label, ServerKeyToHex(key).c_str());
            break;
        case CKnownServers::Verdict::New:
        case CKnownServers::Verdict::NotPinned:
            MRV_LOG_WARNING("%s: cannot pin key %s: %s", label, ServerKeyToHex(key).c_str(),
                            error.c_str());
            break;
        case CKnownServers::Verdict::Unreadable:
            MRV_LOG_ERROR("%s: connection refused: the pinned server keys cannot be read: %s",
                          label, error.c_str());
            return Refused(
                "无法读取已记录的服务器身份密钥（数据文件夹中的 known_servers 文件），"
                "连接已被拒绝：",
                error);
        case CKnownServers::Verdict::Changed:
            MRV_LOG_ERROR("%s: connection refused: the server's key %s is not the one pinned in %s",
                          label, ServerKeyToHex(key).c_str(), known.GetPath().string().c_str());
            return Refused(
                "服务器的身份密钥与上次记录的不同，连接已被拒绝。若服务器确实更换了密钥，"
                "请从数据文件夹的 known_servers 文件中删除它的那一行。");
    }

    asio::error_code    ec;
    const asio::ip::tcp protocol = socket.local_endpoint(ec).protocol();
    const auto          fd       = ec ? -1 : socket.release(ec);
    if (ec) {
        MRV_LOG_ERROR("%s: cannot take over the socket: %s", label, ec.message().c_str());
        return Refused("无法连接到服务器。");
    }
    const WireTimeSample helloSample{helloSent, session->GetHelloServerTime(), helloRecv};
    LinkResult           result;
    result.link =
        std::make_unique<CWireLink>(protocol, fd, std::move(session), std::move(early), label);
    if (!result.link->IsConnected()) {
        result.link.reset();
        return Refused("无法连接到服务器。");
    }
    result.link->AddTimeSample(helloSample);
    MRV_LOG_INFO("%s: connected", label);
    return result;
}

// A connect running on a thread of its own; the main thread takes its result once done.
struct ConnectAttempt {
    CConnectCancel          cancel;
    std::atomic<bool>       done{false};
    LinkResult              result;  // written by the thread before done
    std::thread             thread;
};

class CNetConnection final : public INetHandler {
public:
    ~CNetConnection() override { Close(); }

    bool Connect(const std::string& host, uint16_t port) override;
    // A closed link still counts as connected until the messages that came before its close
    // are delivered: callers see the server's last words before the loss. The close is read
    // first, so messages queued before it are visible.
    bool IsConnected() const override {
        Settle();
        return m_link != nullptr &&
               (m_link->IsConnected() || m_link->HasReceived() || !m_held.empty());
    }
    bool ConnectAsync(const std::string& host, uint16_t port) override;
    bool IsConnectPending() const override {
        Settle();
        return m_attempt != nullptr;
    }
    bool IsReadyForLogin() const override { return IsConnected(); }
    void SetLoginPhase(bool on) override { m_loginPhase = on; }
    bool IsLoginPhase() const override { return m_loginPhase; }
    void Send(const CMsg& msg, int flag, int reserved) override;
    void Pump() override;
    void PumpUrgent(const std::function<bool(uint16_t id)>& urgent) override;
    void Close() override;

    CNetHandlerList&   GetHandlerList() override { return m_handlers; }
    const std::string& GetLastError() const override {
        Settle();
        return m_lastError;
    }
    void SetConnectTimeout(uint32_t ms) override { m_timeoutMs = ms; }

private:
    bool StartChecks(const std::string& host, uint16_t port);
    void FeedClock();
    void Settle() const;  // takes a finished attempt's link or reason

    mutable std::unique_ptr<CWireLink>      m_link;
    mutable std::unique_ptr<ConnectAttempt> m_attempt;
    CNetHandlerList                         m_handlers;
    std::vector<CMsg>                       m_deliver;  // reused by every Pump
    std::vector<CMsg>                       m_held;     // taken while the game was busy
    size_t                                  m_heldBytes = 0;
    std::vector<WireTimeSample>             m_samples;  // reused by every Pump
    mutable std::string                     m_lastError;
    uint32_t                                m_timeoutMs  = CONNECT_TIMEOUT_MS;
    uint32_t                                m_generation = 0;  // changes with every Close
    bool                                    m_pumping    = false;
    bool                                    m_loginPhase = false;
};

// Closes what there is and checks the address; false (with the reason) for a bad one.
bool CNetConnection::StartChecks(const std::string& host, uint16_t port) {
    Close();
    m_lastError.clear();
    if (!IsValidServerHost(host) || port == 0) {
        MRV_LOG_ERROR("server %s:%u: not a server address", host.c_str(),
                      static_cast<unsigned>(port));
        m_lastError = Gbk("服务器地址无效。");
        return false;
    }
    return true;
}

bool CNetConnection::Connect(const std::string& host, uint16_t port) {
    if (!StartChecks(host, port)) {
        return false;
    }
    NetCountClientConnect(+1);
    LinkResult result = EstablishLink(host, port, m_timeoutMs, nullptr);
    NetCountClientConnect(-1);
    m_link            = std::move(result.link);
    m_lastError       = std::move(result.error);
    if (m_link != nullptr && s_normalTimer != nullptr) {
        s_normalTimer->ResetTimeSync();
    }
    return m_link != nullptr;
}

bool CNetConnection::ConnectAsync(const std::string& host, uint16_t port) {
    if (!StartChecks(host, port)) {
        return false;
    }
    m_attempt                    = std::make_unique<ConnectAttempt>();
    ConnectAttempt* const attempt = m_attempt.get();
    NetCountClientConnect(+1);  // underway from this call on, not from the thread's start
    attempt->thread               = std::thread([attempt, host, port] {
        attempt->result = EstablishLink(host, port, ASYNC_CONNECT_TIMEOUT_MS, &attempt->cancel);
        attempt->done.store(true, std::memory_order_release);
        NetCountClientConnect(-1);
    });
    return true;
}

void CNetConnection::Settle() const {
    if (m_attempt == nullptr || !m_attempt->done.load(std::memory_order_acquire)) {
        return;
    }
    m_attempt->thread.join();
    m_link      = std::move(m_attempt->result.link);
    m_lastError = std::move(m_attempt->result.error);
    m_attempt.reset();
    if (m_link != nullptr && s_normalTimer != nullptr) {
        s_normalTimer->ResetTimeSync();  // another server's clock may lie anywhere
    }
}

// The link's time samples go to the synchronised clock here, on the main thread, which is
// the only one that reads it; their stamps were taken when the bytes came.
void CNetConnection::FeedClock() {
    if (m_link == nullptr) {
        return;
    }
    m_link->TakeTimeSamples(m_samples);
    if (s_normalTimer != nullptr) {
        for (const WireTimeSample& sample : m_samples) {
            if (!s_normalTimer->AddTimeSample(sample.localSend, sample.serverTime,
                                              sample.localRecv)) {
                MRV_LOG_WARNING("time sample ignored: sent at %u, answered %u, back at %u",
                                sample.localSend, sample.serverTime, sample.localRecv);
            }
        }
    }
    m_samples.clear();
}

void CNetConnection::Send(const CMsg& msg, int /*flag*/, int /*reserved*/) {
    if (msg.IsBad()) {
        MRV_LOG_ERROR("message %u not sent: a field did not fit or a read overran it",
                      static_cast<unsigned>(msg.GetID()));
        return;
    }
    Settle();
    if (m_link != nullptr) {
        m_link->Send(msg);
    }
}

void CNetConnection::Pump() {
    Settle();
    FeedClock();
    if (m_link == nullptr || (!m_link->HasReceived() && m_held.empty()) || m_pumping) {
        return;
    }
    m_pumping = true;
    // Past the cap what was held is handed over first and the link keeps its frames: it stops
    // reading, so a server that sends faster than the game takes waits, in order, nothing lost.
    const bool takeMore = m_heldBytes < LINK_RECEIVE_CAP;
    m_deliver.swap(m_held);  // what was held comes first, in its order
    m_heldBytes = 0;
    if (takeMore) {
        m_link->TakeReceived(m_deliver);
    }
    const uint32_t generation = m_generation;
    const auto     stillOpen  = [&] { return m_generation == generation; };
    const uint32_t start      = ClockNowMs();
    for (size_t i = 0; i < m_deliver.size() && stillOpen(); ++i) {
        if (i > 0 && ClockElapsed(start, ClockNowMs()) >= PUMP_BUDGET_MS) {
            for (size_t rest = i; rest < m_deliver.size() && stillOpen(); ++rest) {
                if (m_deliver[rest].GetID() == MSG_KEEP_ALIVE) {
                    m_deliver[rest].Clear();
                    m_handlers.Invoke(m_deliver[rest]);
                    continue;
                }
                m_heldBytes += sizeof(CMsg) + m_deliver[rest].GetBodySize();
                m_held.push_back(std::move(m_deliver[rest]));
            }
            break;
        }
        m_deliver[i].Clear();
        m_handlers.Invoke(m_deliver[i]);
    }
    m_deliver.clear();
    m_pumping = false;
}

void CNetConnection::PumpUrgent(const std::function<bool(uint16_t id)>& urgent) {
    Settle();
    FeedClock();
    if (m_link == nullptr || !m_link->HasReceived() || m_pumping ||
        m_heldBytes >= LINK_RECEIVE_CAP) {
        return;
    }
    m_pumping = true;
    m_link->TakeReceived(m_deliver);
    const uint32_t generation = m_generation;
    for (CMsg& msg : m_deliver) {
        if (m_generation != generation) {
            break;
        }
        if (urgent(msg.GetID())) {
            msg.Clear();
            m_handlers.Invoke(msg);
        } else {
            m_heldBytes += sizeof(CMsg) + msg.GetBodySize();
            m_held.push_back(std::move(msg));
        }
    }
    m_deliver.clear();
    m_pumping = false;
}

void CNetConnection::Close() {
    m_held.clear();
    m_heldBytes = 0;
    ++m_generation;
    if (m_attempt != nullptr) {
        m_attempt->cancel.Cancel();
        m_attempt->thread.join();
        m_attempt.reset();  // a link it made meanwhile closes with it
    }
    if (m_link != nullptr) {
        m_link->Close(CLOSE_FLUSH_MS);
        m_link.reset();
    }
}

}  // namespace

std::unique_ptr<INetHandler> CreateWirelink() {
    return std::make_unique<CNetConnection>();
}

void SetEncMsgId(const uint32_t* /*ids*/, int /*count*/) {}

void SetNormalTime(INormalTimer* timer) {
    s_normalTimer = timer;
}
