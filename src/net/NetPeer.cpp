/*
 * Accepts TCP clients, takes each through its handshake and hands it to the server as a peer. The
 * accepts, handshake reads and writes, timers and retries run as asio callbacks on one listener
 * thread, each holding a shared pointer to the client it works for. When the session opens, the
 * socket moves out of the listener into a link of its own, and the resulting peer waits in a
 * bounded queue. Server threads take peers from that queue, and failure texts from a list beside
 * it, both under one mutex. A shared news flag lets one server thread sleep until a client, a
 * failure or a link needs it.
 */
#include "NetPeer.h"

#include <fcntl.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "NetLink_local.h"
#include "platform/LogMgr.h"

namespace {

// Counted from the accept, and still running while the answer is written, so a client that never
// reads the answer is cut off too.
constexpr uint32_t PEER_HANDSHAKE_TIMEOUT_MS = 10000;
constexpr uint32_t PEER_CLOSE_FLUSH_MS       = 500;
// Clients in their handshake at once: a newcomer beyond closes the oldest, so idle connections
// cannot hold a real client out.
constexpr size_t PEER_MAX_HANDSHAKES = 32;
// Clients whose handshake is done and whom the server has not taken yet; more are refused.
constexpr size_t PEER_MAX_READY = 16;
// After a failed accept (no descriptors left, ...) the next waits, doubling up to the most.
constexpr uint32_t ACCEPT_RETRY_FIRST_MS = 10;
constexpr uint32_t ACCEPT_RETRY_MOST_MS  = 1000;

// asio opens and accepts without close-on-exec; a program this process starts must not hold
// the listener or a peer's connection.
void SetCloseOnExec(int fd) {
    // F_SETFD replaces the whole set of descriptor flags, so the current ones are read first and
    // FD_CLOEXEC is added to them.
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) {
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

}  // namespace

CNetPeer::CNetPeer(std::unique_ptr<CWireLink> link) : m_link(std::move(link)) {}

// Closing here means that dropping a peer still gives its queued messages the flush time. After an
// explicit Close this is a second call on the link.
CNetPeer::~CNetPeer() {
    Close();
}

bool CNetPeer::Send(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_ERROR("message %u not sent: a field did not fit or a read overran it",
                      static_cast<unsigned>(msg.GetID()));
        return false;
    }
    return m_link->Send(msg);
}

// Returns one message, oldest first. The link is asked, and the timeout spent, only when the inbox
// is empty: one take moves the whole batch over, and later calls are served from it without
// touching the link. On false, msg is left as it was.
bool CNetPeer::Receive(CMsg& msg, uint32_t timeoutMs) {
    if (m_inbox.empty() && (m_link->HasReceived() || m_link->WaitReceived(timeoutMs))) {
        m_link->TakeReceived(m_taken);
        for (CMsg& taken : m_taken) {
            m_inbox.push_back(std::move(taken));
        }
        m_taken.clear();
    }
    if (m_inbox.empty()) {
        return false;
    }
    msg = std::move(m_inbox.front());
    m_inbox.pop_front();
    return true;
}

bool CNetPeer::SealFrame(const CMsg& msg, std::vector<uint8_t>& out) {
    return m_link->SealFrame(msg, out);
}

bool CNetPeer::SendRaw(const uint8_t* data, size_t size) {
    return m_link->SendRaw(data, size);
}

size_t CNetPeer::GetPendingSendBytes() const {
    return m_link->GetPendingSendBytes();
}

bool CNetPeer::IsConnected() const {
    return m_link->IsConnected();
}

bool CNetPeer::WaitClosed(uint32_t timeoutMs) {
    return m_link->WaitClosed(timeoutMs);
}

void CNetPeer::Close() {
    m_link->Close(PEER_CLOSE_FLUSH_MS);
}

std::string CNetPeer::GetError() const {
    return m_link->GetError();
}

// One client between accept and the end of its handshake, on the listener's thread.
struct CPendingPeer : std::enable_shared_from_this<CPendingPeer> {
    CPendingPeer(asio::io_context& io, const ServerIdentity& identity, uint32_t clockOffset)
        : socket(io),
          timer(io),
          session(std::make_unique<CWireSession>(identity, clockOffset)),
          buf(512) {}

    asio::ip::tcp::socket         socket;
    asio::steady_timer            timer;
    // Moved into the link by Finish, so it is null from then on.
    std::unique_ptr<CWireSession> session;
    std::vector<uint8_t>          buf;
    // Has to stay alive and unchanged until the asynchronous write of it completes.
    std::vector<uint8_t>          answer;
    std::vector<CMsg>             early;
    std::string                   label;
};

// The lock below guards ready and failures. The handshaking list, retryMs, the acceptor and the
// retry timer belong to the listener thread once it runs; acceptErrors is atomic because other
// threads read it.
struct CNetListener::Impl {
    Impl(const ServerIdentity& id, uint32_t offset)
        : identity(id), clockOffset(offset), acceptor(io), retry(io) {}

    void Accept();
    void ReadHello(const std::shared_ptr<CPendingPeer>& pending);
    void Finish(const std::shared_ptr<CPendingPeer>& pending);
    void Failed(const CPendingPeer& pending, const std::string& why);
    void RetryAccept(const asio::error_code& ec);
    void MakeRoomForHandshake();

    ServerIdentity          identity;
    uint32_t                clockOffset;
    asio::io_context        io;
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer      retry;
    uint32_t                retryMs = 0;  // 0: the last accept worked
    std::atomic<size_t>     acceptErrors{0};
    // Weak, so that the list does not keep a finished client alive; the callbacks own it, and its
    // socket closes when the last of them is gone.
    std::deque<std::weak_ptr<CPendingPeer>> handshaking;  // oldest first
    std::thread             thread;

    std::mutex                            lock;
    std::condition_variable               cv;
    std::deque<std::unique_ptr<CNetPeer>> ready;
    std::vector<std::string>              failures;
    // Shared with the links handed out, which may outlive the listener.
    const std::shared_ptr<LinkNews> news = std::make_shared<LinkNews>();
};

// A client whose handshake failed: logged, and kept for the server to report.
void CNetListener::Impl::Failed(const CPendingPeer& pending, const std::string& why) {
    MRV_LOG_WARNING("%s: %s", pending.label.c_str(), why.c_str());
    {
        const std::lock_guard guard(lock);
        // Bounds the memory a stream of failing clients can take while nobody collects the texts;
        // past 1000 they are only logged.
        if (failures.size() < 1000) {
            failures.push_back(pending.label + ": " + why);
        }
    }
    news->Post();
}

// A failed accept leaves the connection in the queue, where the next accept fails the same at
// once: the accept waits, longer each time, instead of spinning.
void CNetListener::Impl::RetryAccept(const asio::error_code& ec) {
    ++acceptErrors;
    if (retryMs == 0) {
        MRV_LOG_WARNING("cannot accept a client: %s; trying again later", ec.message().c_str());
    }
    // With repeated failures the waits run 10, 20, 40, 80, 160, 320, 640 and then 1000 ms, since
    // 1280 is cut to the most.
    retryMs = retryMs == 0 ? ACCEPT_RETRY_FIRST_MS : std::min(retryMs * 2, ACCEPT_RETRY_MOST_MS);
    retry.expires_after(std::chrono::milliseconds(retryMs));
    retry.async_wait([this](const asio::error_code& timerError) {
        if (!timerError) {
            Accept();
        }
    });
}

// Runs before the newcomer is added, so the limit includes it: with 32 still in their handshake,
// one is closed and the newcomer makes 32 again. Entries whose client is gone or whose socket was
// closed or released are dropped first, so they cost no live client its place.
void CNetListener::Impl::MakeRoomForHandshake() {
    handshaking.erase(std::remove_if(handshaking.begin(), handshaking.end(),
                                     [](const std::weak_ptr<CPendingPeer>& p) {
                                         const auto alive = p.lock();
                                         return alive == nullptr || !alive->socket.is_open();
                                     }),
                      handshaking.end());
    while (handshaking.size() >= PEER_MAX_HANDSHAKES) {
        // Cannot be null: the sweep above kept only live entries, and no other callback can run on
        // this thread in between.
        const std::shared_ptr<CPendingPeer> oldest = handshaking.front().lock();
        handshaking.pop_front();
        Failed(*oldest, "handshake failed: too many clients in their handshake; the oldest is "
                        "closed");
        asio::error_code ignored;
        oldest->timer.cancel();
        // A read still waiting on this socket ends with operation_aborted, which ReadHello passes
        // over, so the eviction is not reported again as a client that left.
        oldest->socket.close(ignored);
    }
}

// One accept is outstanding at a time, and its callback starts the next, either directly or
// through RetryAccept.
void CNetListener::Impl::Accept() {
    auto pending = std::make_shared<CPendingPeer>(io, identity, clockOffset);
    acceptor.async_accept(pending->socket, [this, pending](const asio::error_code& ec) {
        if (ec == asio::error::operation_aborted) {
            return;
        }
        if (ec) {
            RetryAccept(ec);
            return;
        }
        // Ends the run of failures: the next one is logged again and waits 10 ms.
        retryMs = 0;
        SetCloseOnExec(pending->socket.native_handle());
        MakeRoomForHandshake();
        handshaking.push_back(pending);
        {
            asio::error_code epError;
            const auto       remote = pending->socket.remote_endpoint(epError);
            char             label[80];
            std::snprintf(label, sizeof(label), "client %s:%u",
                          remote.address().to_string().c_str(),
                          static_cast<unsigned>(remote.port()));
            pending->label = label;
            pending->timer.expires_after(std::chrono::milliseconds(PEER_HANDSHAKE_TIMEOUT_MS));
            pending->timer.async_wait([this, pending](const asio::error_code& timerError) {
                if (!timerError) {
                    Failed(*pending, "handshake failed: no handshake in time");
                    asio::error_code ignored;
                    pending->socket.close(ignored);
                }
            });
            ReadHello(pending);
        }
        Accept();
    });
}

// Makes one read of at most 512 bytes and calls itself again until the session opens, so a hello
// may arrive in any number of pieces.
void CNetListener::Impl::ReadHello(const std::shared_ptr<CPendingPeer>& pending) {
    pending->socket.async_read_some(
        asio::buffer(pending->buf), [this, pending](const asio::error_code& ec, size_t size) {
            if (ec) {
                pending->timer.cancel();
                if (ec != asio::error::operation_aborted) {
                    Failed(*pending,
                           "handshake failed: the client left (" +
                               (ec == asio::error::eof ? std::string("closed") : ec.message()) +
                               ")");
                }
                return;
            }
            if (!pending->session->Receive(pending->buf.data(), size, pending->answer,
                                           pending->early)) {
                pending->timer.cancel();
                Failed(*pending, "handshake failed: " + pending->session->GetError());
                return;
            }
            if (!pending->session->IsOpen()) {
                ReadHello(pending);
                return;
            }
            asio::async_write(pending->socket, asio::buffer(pending->answer),
                              [this, pending](const asio::error_code& writeError, size_t) {
                                  pending->timer.cancel();
                                  if (writeError) {
                                      Failed(*pending, "handshake failed: the client left (" +
                                                           writeError.message() + ")");
                                      return;
                                  }
                                  Finish(pending);
                              });
        });
}

// Only the listener thread adds to ready, so the room found here still holds at the push below,
// although the lock is let go in between; other threads can only make more.
void CNetListener::Impl::Finish(const std::shared_ptr<CPendingPeer>& pending) {
    {
        const std::lock_guard guard(lock);
        if (ready.size() >= PEER_MAX_READY) {
            asio::error_code ignored;
            pending->socket.close(ignored);
            if (failures.size() < 1000) {
                failures.push_back(pending->label + ": refused: too many clients wait to be served");
            }
            return;
        }
    }
    asio::error_code    ec;
    const asio::ip::tcp protocol = pending->socket.local_endpoint(ec).protocol();
    // The protocol is read first because it needs the open socket. Releasing detaches the
    // descriptor from the listener's io_context, so that the link can run it on its own.
    const auto          fd       = ec ? -1 : pending->socket.release(ec);
    if (ec) {
        MRV_LOG_ERROR("%s: cannot take over the socket: %s", pending->label.c_str(),
                      ec.message().c_str());
        return;
    }
    auto link = std::make_unique<CWireLink>(protocol, fd, std::move(pending->session),
                                            std::move(pending->early), pending->label, news);
    std::unique_ptr<CNetPeer> peer(new CNetPeer(std::move(link)));
    {
        const std::lock_guard guard(lock);
        ready.push_back(std::move(peer));
        // WaitPeer sleeps on this condition variable, WaitPeerOrNews on the news, so both are
        // told.
        cv.notify_all();
    }
    news->Post();
}

// A step that fails skips the later ones and leaves its text in m_listenError. No thread is
// started then, and WaitPeer simply times out.
CNetListener::CNetListener(const ServerIdentity& identity, const std::string& address,
                           uint16_t port, uint32_t clockOffset)
    : m_impl(std::make_unique<Impl>(identity, clockOffset)) {
    asio::error_code              ec;
    const asio::ip::address       ip = asio::ip::make_address(address, ec);
    const asio::ip::tcp::endpoint endpoint(ip, port);
    if (!ec) {
        m_impl->acceptor.open(endpoint.protocol(), ec);
    }
    if (!ec) {
        SetCloseOnExec(m_impl->acceptor.native_handle());
    }
    if (!ec) {
        m_impl->acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        m_impl->acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        m_impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        m_listenError = ec.message();
        MRV_LOG_ERROR("cannot listen on %s:%u: %s", address.c_str(), static_cast<unsigned>(port),
                      m_listenError.c_str());
        return;
    }
    // Read back from the socket because with port 0 the system picks the number.
    m_port = m_impl->acceptor.local_endpoint(ec).port();
    // Must come before the thread starts: run() returns at once when the io_context has no work.
    m_impl->Accept();
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->io.run(); });
}

// The callbacks use Impl through a plain pointer, so the thread has to end before Impl goes. Peers
// already taken keep running on their links' own threads.
CNetListener::~CNetListener() {
    m_impl->io.stop();
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
}

size_t CNetListener::GetAcceptErrors() const {
    return m_impl->acceptErrors.load();
}

std::vector<std::string> CNetListener::TakeHandshakeFailures() {
    const std::lock_guard    guard(m_impl->lock);
    std::vector<std::string> taken;
    taken.swap(m_impl->failures);
    return taken;
}

std::unique_ptr<CNetPeer> CNetListener::WaitPeer(uint32_t timeoutMs) {
    std::unique_lock lock(m_impl->lock);
    if (!m_impl->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return !m_impl->ready.empty(); })) {
        return nullptr;
    }
    std::unique_ptr<CNetPeer> peer = std::move(m_impl->ready.front());
    m_impl->ready.pop_front();
    return peer;
}

void CNetListener::Wake() {
    m_impl->news->Post();
}

// Null can mean a timeout, a failed handshake, news from a link or a Wake, so the caller checks
// its links and the failures after each return.
std::unique_ptr<CNetPeer> CNetListener::WaitPeerOrNews(uint32_t timeoutMs) {
    const auto takeReady = [this]() -> std::unique_ptr<CNetPeer> {
        const std::lock_guard guard(m_impl->lock);
        if (m_impl->ready.empty()) {
            return nullptr;
        }
        std::unique_ptr<CNetPeer> peer = std::move(m_impl->ready.front());
        m_impl->ready.pop_front();
        return peer;
    };
    // A client handed over before an earlier news was taken does not wait for the next one.
    if (std::unique_ptr<CNetPeer> peer = takeReady()) {
        return peer;
    }
    LinkNews& news = *m_impl->news;
    {
        std::unique_lock lock(news.lock);
        news.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&news] { return news.pending; });
        // Cleared before the queue is looked at again, and Finish queues a peer before it posts. A
        // peer whose news is wiped here is therefore found below, and one queued later sets the
        // flag anew for the next call.
        news.pending = false;
    }
    return takeReady();
}
