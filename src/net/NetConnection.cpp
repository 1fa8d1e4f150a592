#include <asio.hpp>
#include <chrono>
#include <cstdio>

#include "KnownServers.h"
#include "NetHandler.h"
#include "NetLink_local.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

constexpr uint32_t CONNECT_TIMEOUT_MS = 10000;
constexpr uint32_t CLOSE_FLUSH_MS     = 500;

class CNetConnection final : public INetHandler {
public:
    ~CNetConnection() override { Close(); }

    bool Connect(const std::string& host, uint16_t port) override;
    bool IsConnected() const override { return m_link != nullptr && m_link->IsConnected(); }
    void Send(const CMsg& msg, int flag, int reserved) override;
    void Pump() override;
    void Close() override;

    CNetHandlerList&   GetHandlerList() override { return m_handlers; }
    const std::string& GetLastError() const override { return m_lastError; }
    void               SetConnectTimeout(uint32_t ms) override { m_timeoutMs = ms; }

private:
    bool Refuse(const std::string& textUtf8, std::string_view detailUtf8 = {});

    std::unique_ptr<CWireLink> m_link;
    CNetHandlerList            m_handlers;
    std::vector<CMsg>          m_deliver;  // reused by every Pump
    std::string                m_lastError;
    uint32_t                   m_timeoutMs  = CONNECT_TIMEOUT_MS;
    uint32_t                   m_generation = 0;  // changes with every Close
    bool                       m_pumping    = false;
};

// The text is a literal; the detail (a path, a system error) follows it where GBK can hold it.
bool CNetConnection::Refuse(const std::string& textUtf8, std::string_view detailUtf8) {
    m_lastError = Gbk(textUtf8);
    if (const std::optional<std::string> detail = Utf8ToGbk(detailUtf8)) {
        m_lastError += *detail;
    }
    return false;
}

bool CNetConnection::Connect(const std::string& host, uint16_t port) {
    Close();
    m_lastError.clear();
    char label[300];
    std::snprintf(label, sizeof(label), "server %s:%u", host.c_str(), static_cast<unsigned>(port));
    if (!IsValidServerHost(host) || port == 0) {
        MRV_LOG_ERROR("%s: not a server address", label);
        return Refuse("服务器地址无效。");
    }

    // Connect and handshake on this thread, bounded by the time-out; the I/O thread starts only
    // once the connection is sealed and its key is accepted.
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
                open = true;
                return;
            }
            readHello();
        });
    };
    resolver.async_resolve(
        host, std::to_string(port),
        [&](const asio::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
            if (ec) {
                fail(ec.message());
                return;
            }
            asio::async_connect(socket, results,
                                [&](const asio::error_code& ec2, const asio::ip::tcp::endpoint&) {
                                    if (ec2) {
                                        fail(ec2.message());
                                        return;
                                    }
                                    asio::async_write(socket, asio::buffer(hello),
                                                      [&](const asio::error_code& ec3, size_t) {
                                                          if (ec3) {
                                                              fail(ec3.message());
                                                              return;
                                                          }
                                                          readHello();
                                                      });
                                });
        });
    io.run_for(std::chrono::milliseconds(m_timeoutMs));
    if (!open) {
        fail("no answer in time");
        resolver.cancel();
        asio::error_code ignored;
        socket.close(ignored);
        io.restart();
        io.run();
        MRV_LOG_ERROR("%s: cannot connect: %s", label, failure.c_str());
        return Refuse("无法连接到服务器。");
    }

    // The pins live in the data folder; one another user controls cannot be trusted.
    const ServerKey&                           key = session->GetServerKey();
    std::string                                error;
    const std::optional<std::filesystem::path> dataDir = FindUserDir(UserDir::Data, &error);
    if (!dataDir) {
        MRV_LOG_ERROR("%s: connection refused: %s", label, error.c_str());
        return Refuse("无法使用用户数据文件夹，连接已被拒绝：", error);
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
            return Refuse(
                "无法读取已记录的服务器身份密钥（数据文件夹中的 known_servers 文件），"
                "连接已被拒绝：",
                error);
        case CKnownServers::Verdict::Changed:
            MRV_LOG_ERROR("%s: connection refused: the server's key %s is not the one pinned in %s",
                          label, ServerKeyToHex(key).c_str(), known.GetPath().string().c_str());
            return Refuse(
                "服务器的身份密钥与上次记录的不同，连接已被拒绝。若服务器确实更换了密钥，"
                "请从数据文件夹的 known_servers 文件中删除它的那一行。");
    }

    asio::error_code    ec;
    const asio::ip::tcp protocol = socket.local_endpoint(ec).protocol();
    const auto          fd       = ec ? -1 : socket.release(ec);
    if (ec) {
        MRV_LOG_ERROR("%s: cannot take over the socket: %s", label, ec.message().c_str());
        return Refuse("无法连接到服务器。");
    }
    m_link = std::make_unique<CWireLink>(protocol, fd, std::move(session), std::move(early), label);
    if (!m_link->IsConnected()) {
        m_link.reset();
        return Refuse("无法连接到服务器。");
    }
    MRV_LOG_INFO("%s: connected", label);
    return true;
}

void CNetConnection::Send(const CMsg& msg, int /*flag*/, int /*reserved*/) {
    if (msg.IsBad()) {
        MRV_LOG_ERROR("message %u not sent: a field did not fit or a read overran it",
                      static_cast<unsigned>(msg.GetID()));
        return;
    }
    if (m_link != nullptr) {
        m_link->Send(msg);
    }
}

void CNetConnection::Pump() {
    if (m_link == nullptr || !m_link->HasReceived() || m_pumping) {
        return;
    }
    m_pumping = true;
    m_link->TakeReceived(m_deliver);
    const uint32_t generation = m_generation;
    const auto     stillOpen  = [&] { return m_generation == generation; };
    for (CMsg& msg : m_deliver) {
        if (!stillOpen()) {
            break;
        }
        msg.Clear();
        m_handlers.Invoke(msg);
    }
    m_deliver.clear();
    m_pumping = false;
}

void CNetConnection::Close() {
    ++m_generation;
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

void SetNormalTime(INormalTimer* /*timer*/) {}
