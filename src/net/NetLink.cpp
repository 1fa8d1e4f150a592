#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "NetHandler.h"
#include "NetLink_local.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"

namespace {

constexpr size_t   LINK_READ_SIZE = 64 * 1024;
constexpr uint32_t LINK_WATCH_MS  = 100;  // how often a started frame's deadline is looked at

// What the frames' buffers take from the heap: a frame of only an id is four bytes on the wire
// but a whole heap block, at least 32 bytes with its header, in memory.
size_t FramesHeapCost(const std::vector<CMsg>& frames) {
    constexpr size_t BLOCK_HEADER = sizeof(size_t);
    constexpr size_t BLOCK_ALIGN  = 16;
    constexpr size_t BLOCK_LEAST  = 32;
    size_t           cost         = 0;
    for (const CMsg& msg : frames) {
        const size_t block =
            (msg.GetCapacity() + BLOCK_HEADER + BLOCK_ALIGN - 1) / BLOCK_ALIGN * BLOCK_ALIGN;
        cost += std::max(block, BLOCK_LEAST);
    }
    return cost;
}

// Moves the frames of `from` to the end of `to`, leaving `from` empty.
void MoveFrames(std::vector<CMsg>& from, std::vector<CMsg>& to) {
    if (to.empty()) {
        to.swap(from);
    } else {
        to.insert(to.end(), std::make_move_iterator(from.begin()),
                  std::make_move_iterator(from.end()));
    }
    from.clear();
}

}  // namespace

CWireLink::CWireLink(const asio::ip::tcp& protocol, asio::ip::tcp::socket::native_handle_type fd,
                     std::unique_ptr<CWireSession> session, std::vector<CMsg> early,
                     std::string label, std::shared_ptr<LinkNews> news)
    : m_work(asio::make_work_guard(m_io)),
      m_socket(m_io),
      m_watch(m_io),
      m_ping(m_io),
      m_session(std::move(session)),
      m_label(std::move(label)),
      m_readBuf(LINK_READ_SIZE),
      m_news(std::move(news)),
      m_received(std::move(early)) {
    asio::error_code ec;
    m_socket.assign(protocol, fd, ec);
    if (!ec) {
        m_socket.set_option(asio::ip::tcp::no_delay(true), ec);
        ec = {};
    }
    KeepTimeFrames(m_received, ClockNowMs());
    CountClientFrames(m_received.size());
    m_receivedHeap = FramesHeapCost(m_received);
    m_hasReceived.store(!m_received.empty(), std::memory_order_release);
    if (ec) {
        ::close(fd);
        m_connected  = false;
        m_error      = ec.message();
        m_threadDone = true;
        return;
    }
    m_thread = std::thread([this] {
        StartRead();
        WatchFrame(false);  // the handshake's last read may have left part of a frame
        if (!m_session->IsServer()) {
            // The handshake gave the first sample; pings refine it from here.
            PingLater(WIRE_PING_INTERVAL_MS);
        }
        m_io.run();
        const std::lock_guard guard(m_recvLock);
        m_threadDone = true;
        NotifyReceivers();
    });
}

CWireLink::~CWireLink() {
    Close(0);
}

void CWireLink::StartRead() {
    m_socket.async_read_some(asio::buffer(m_readBuf),
                             [this](const asio::error_code& ec, size_t size) { OnRead(ec, size); });
}

void CWireLink::OnRead(const asio::error_code& ec, size_t size) {
    if (ec) {
        if (ec == asio::error::eof) {
            Disconnect("the other side closed the connection", false);
        } else if (ec != asio::error::operation_aborted) {
            Disconnect(ec.message(), true);
        }
        return;
    }
    const uint32_t receivedAt = ClockNowMs();
    const bool     ok         = m_session->Receive(m_readBuf.data(), size, m_answer, m_opened);
    KeepTimeFrames(m_opened, receivedAt);
    CountClientFrames(m_opened.size());
    const bool opened = !m_opened.empty();
    bool       pause  = false;
    {
        const std::lock_guard guard(m_recvLock);
        if (opened) {
            m_receivedHeap += FramesHeapCost(m_opened);
            ReserveReceivedLocked(m_received.size() + m_opened.size());
            MoveFrames(m_opened, m_received);
            m_hasReceived.store(true, std::memory_order_release);
            NotifyReceivers();
        }
        // Backpressure: the socket is not read again until the frames have been taken.
        pause        = ReceivedCostLocked() >= LINK_RECEIVE_CAP;
        m_readPaused = pause;
    }
    if (!ok) {
        Disconnect(m_session->GetError(), true);
        return;
    }
    WatchFrame(opened);
    if (!pause) {
        StartRead();
    }
}

namespace {
std::atomic<uint64_t> s_clientFramesReceived{0};
std::atomic<int>      s_clientConnects{0};
}  // namespace

uint64_t NetClientFramesReceived() {
    return s_clientFramesReceived.load(std::memory_order_acquire);
}

int NetClientConnectsUnderway() {
    return s_clientConnects.load(std::memory_order_acquire);
}

void NetCountClientConnect(int change) {
    s_clientConnects.fetch_add(change, std::memory_order_acq_rel);
}

void CWireLink::CountClientFrames(size_t count) {
    if (!m_session->IsServer() && count > 0) {
        s_clientFramesReceived.fetch_add(count, std::memory_order_release);
    }
}

// Takes the wire's time frames out of the frames just opened: a server answers a ping at once,
// a client keeps an answer as a sample. A frame of either id that does not hold its fields
// exactly, or that goes the wrong way, is dropped; the first such is logged.
void CWireLink::KeepTimeFrames(std::vector<CMsg>& frames, uint32_t receivedAt) {
    size_t kept = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        CMsg& frame = frames[i];
        if (!IsWireTimeId(frame.GetID())) {
            if (kept != i) {
                frames[kept] = std::move(frame);
            }
            ++kept;
            continue;
        }
        uint32_t clientTime = 0;
        uint32_t serverTime = 0;
        bool     sound      = false;
        if (m_session->IsServer()) {
            sound = ReadTimePing(frame, clientTime);
            if (sound) {
                Send(MakeTimePong(clientTime, m_session->GetServerTime()));
            }
        } else {
            sound = ReadTimePong(frame, clientTime, serverTime);
            if (sound) {
                const std::lock_guard guard(m_recvLock);
                if (m_timeSamples.size() >= LINK_TIME_SAMPLE_CAP) {
                    m_timeSamples.erase(m_timeSamples.begin());
                }
                m_timeSamples.push_back({clientTime, serverTime, receivedAt});
            }
        }
        if (!sound && !m_badTimeLogged) {
            m_badTimeLogged = true;
            MRV_LOG_WARNING(
                "%s: time frame %u with %zu body bytes ignored (further ones are not "
                "logged)",
                m_label.c_str(), static_cast<unsigned>(frame.GetID()), frame.GetBodySize());
        }
    }
    frames.resize(kept);
}

void CWireLink::PingLater(uint32_t delayMs) {
    m_ping.expires_after(std::chrono::milliseconds(delayMs));
    m_ping.async_wait([this](const asio::error_code& ec) {
        if (ec || !IsConnected()) {
            return;
        }
        Send(MakeTimePing(ClockNowMs()));
        PingLater(WIRE_PING_INTERVAL_MS);
    });
}

void CWireLink::TakeTimeSamples(std::vector<WireTimeSample>& out) {
    const std::lock_guard guard(m_recvLock);
    out.insert(out.end(), m_timeSamples.begin(), m_timeSamples.end());
    m_timeSamples.clear();
}

void CWireLink::AddTimeSample(const WireTimeSample& sample) {
    const std::lock_guard guard(m_recvLock);
    m_timeSamples.insert(m_timeSamples.begin(), sample);
}

// A frame that has started must be whole within the deadline; the clock starts again with
// every frame that starts.
void CWireLink::WatchFrame(bool framesOpened) {
    if (m_session->GetPartialBytes() == 0) {
        m_frameStarted = false;
        return;
    }
    if (!m_frameStarted || framesOpened) {
        m_frameStarted = true;
        m_frameStartMs = ClockNowMs();
    }
    if (!m_watching) {
        m_watching = true;
        m_watch.expires_after(std::chrono::milliseconds(LINK_WATCH_MS));
        m_watch.async_wait([this](const asio::error_code& ec) {
            m_watching = false;
            if (!ec) {
                OnWatch();
            }
        });
    }
}

void CWireLink::OnWatch() {
    if (!IsConnected() || !m_frameStarted) {
        return;
    }
    if (IsReadPaused()) {
        m_frameStartMs = ClockNowMs();  // we are not reading: the frame cannot go on
    }
    const uint32_t waited = ClockElapsed(m_frameStartMs, ClockNowMs());
    if (waited >= LINK_FRAME_DEADLINE_MS) {
        char why[160];
        std::snprintf(why, sizeof(why),
                      "a frame started %u ms ago is still not whole (%zu bytes of it came)", waited,
                      m_session->GetPartialBytes());
        Disconnect(why, true);
        return;
    }
    WatchFrame(false);
}

// The first reason wins and is stored and logged before the link reads as closed, so whoever
// sees it closed also sees why, in the link and in the log.
bool CWireLink::MarkClosed(const std::string& why, bool isError) {
    const std::lock_guard guard(m_recvLock);
    if (!m_connected.load(std::memory_order_acquire)) {
        return false;
    }
    m_error = why;
    if (isError) {
        MRV_LOG_ERROR("%s: connection closed: %s", m_label.c_str(), why.c_str());
    } else {
        MRV_LOG_INFO("%s: %s", m_label.c_str(), why.c_str());
    }
    m_connected.store(false, std::memory_order_release);
    NotifyReceivers();
    return true;
}

void CWireLink::Disconnect(const std::string& why, bool isError) {
    MarkClosed(why, isError);
    ShutDown();
}

void CWireLink::ShutDown() {
    asio::error_code ignored;
    m_watch.cancel();
    m_ping.cancel();
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    m_work.reset();
}

bool CWireLink::Send(const CMsg& msg) {
    if (!IsConnected()) {
        return false;
    }
    const std::lock_guard guard(m_sendLock);
    const size_t          before = m_sendPending.size();
    if (m_sendOverflow || !m_session->Seal(msg, m_sendPending)) {
        return false;
    }
    return QueueBytesLocked(before);
}

bool CWireLink::SealFrame(const CMsg& msg, std::vector<uint8_t>& out) {
    const std::lock_guard guard(m_sendLock);
    return m_session->Seal(msg, out);
}

bool CWireLink::SendRaw(const uint8_t* data, size_t size) {
    if (!IsConnected()) {
        return false;
    }
    const std::lock_guard guard(m_sendLock);
    if (m_sendOverflow) {
        return false;
    }
    const size_t before = m_sendPending.size();
    m_sendPending.insert(m_sendPending.end(), data, data + size);
    return QueueBytesLocked(before);
}

bool CWireLink::QueueBytesLocked(size_t before) {
    const size_t queued =
        m_sendQueued.fetch_add(m_sendPending.size() - before, std::memory_order_acq_rel) +
        (m_sendPending.size() - before);
    if (queued > LINK_SEND_CAP) {
        // The other side does not read: keeping its bytes would only grow without end.
        m_sendOverflow = true;
        char why[160];
        std::snprintf(why, sizeof(why),
                      "the other side is not reading; %zu bytes wait to be sent (at most %zu)",
                      queued, LINK_SEND_CAP);
        if (MarkClosed(why, true)) {
            asio::post(m_io, [this] { ShutDown(); });
        }
        return false;
    }
    // One write at a time; bytes sealed meanwhile go out with the next one.
    if (!m_writing) {
        m_writing = true;
        asio::post(m_io, [this] { WriteNext(); });
    }
    return true;
}

void CWireLink::WriteNext() {
    {
        const std::lock_guard guard(m_sendLock);
        if (m_sendPending.empty()) {
            m_writing = false;
            if (m_closing) {
                Disconnect("closed", false);
            }
            return;
        }
        m_sendInFlight.swap(m_sendPending);
        m_sendPending.clear();
    }
    asio::async_write(m_socket, asio::buffer(m_sendInFlight),
                      [this](const asio::error_code& ec, size_t) {
                          if (ec) {
                              if (ec != asio::error::operation_aborted) {
                                  Disconnect(ec.message(), true);
                              }
                              return;
                          }
                          m_sendQueued.fetch_sub(m_sendInFlight.size(), std::memory_order_acq_rel);
                          m_sendInFlight.clear();
                          WriteNext();
                      });
}

void CWireLink::TakeReceived(std::vector<CMsg>& out) {
    const std::lock_guard guard(m_recvLock);
    MoveFrames(m_received, out);
    m_receivedHeap = 0;
    m_hasReceived.store(false, std::memory_order_release);
    if (m_readPaused) {
        m_readPaused = false;
        asio::post(m_io, [this] {
            if (IsConnected() && m_socket.is_open()) {
                StartRead();
            }
        });
    }
}

size_t CWireLink::GetReceivedBytes() const {
    const std::lock_guard guard(m_recvLock);
    return ReceivedCostLocked();
}

// The queue's records grow by doubling only while the cap has room for it: a doubling past the
// cap would be memory it never counted.
void CWireLink::ReserveReceivedLocked(size_t frames) {
    const size_t capacity = m_received.capacity();
    if (frames <= capacity || m_received.empty()) {
        return;  // an empty queue takes the opened frames' own array
    }
    const size_t cost = ReceivedCostLocked();
    const size_t room = cost < LINK_RECEIVE_CAP ? (LINK_RECEIVE_CAP - cost) / sizeof(CMsg) : 0;
    m_received.reserve(std::max(frames, capacity + std::min(capacity, room)));
}

size_t CWireLink::ReceivedCostLocked() const {
    return m_receivedHeap + m_received.capacity() * sizeof(CMsg);
}

bool CWireLink::IsReadPaused() const {
    const std::lock_guard guard(m_recvLock);
    return m_readPaused;
}

void CWireLink::NotifyReceivers() {
    m_recvCv.notify_all();
    if (m_news) {
        m_news->Post();
    }
}

bool CWireLink::WaitReceived(uint32_t timeoutMs) {
    std::unique_lock lock(m_recvLock);
    m_recvCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [this] { return !m_received.empty() || m_threadDone; });
    return !m_received.empty();
}

bool CWireLink::WaitClosed(uint32_t timeoutMs) {
    std::unique_lock lock(m_recvLock);
    return m_recvCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return m_threadDone; });
}

std::string CWireLink::GetError() const {
    const std::lock_guard guard(m_recvLock);
    return m_error;
}

void CWireLink::Close(uint32_t flushMs) {
    if (!m_thread.joinable()) {
        return;
    }
    asio::post(m_io, [this] {
        m_closing = true;
        const std::lock_guard guard(m_sendLock);
        if (!m_writing) {
            m_connected = false;
            ShutDown();
        }
    });
    if (!WaitClosed(flushMs)) {
        m_io.stop();
    }
    m_thread.join();
    m_connected = false;
}
