#pragma once

// An established sealed connection with its own I/O thread; shared by the client connection and
// the server-side peer. All socket work happens on the I/O thread: reads open frames into the
// received queue, sends are sealed on the caller's thread (so nonces follow call order) and
// written by the I/O thread in the order sealed.
//
// Both queues are bounded, so a peer cannot grow our memory: past LINK_RECEIVE_CAP bytes of
// memory in frames nobody has taken (their records, their buffers' heap blocks), the link stops reading until they are taken (the peer's sends then
// wait in its own buffers; nothing is lost); past LINK_SEND_CAP bytes the peer has not read,
// the connection closes. A frame that has started to arrive must be whole within
// LINK_FRAME_DEADLINE_MS of ClockNowMs, or the connection closes.
//
// The link also keeps the wire's time frames (WireTime.h) to itself: a client link pings every
// WIRE_PING_INTERVAL_MS and queues the answers as samples; a server link answers pings. They
// never join the received queue.

#include <asio.hpp>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Msg.h"
#include "WireSession.h"
#include "WireTime.h"

constexpr size_t   LINK_RECEIVE_CAP       = size_t{4} << 20;
constexpr size_t   LINK_SEND_CAP          = size_t{8} << 20;
constexpr uint32_t LINK_FRAME_DEADLINE_MS = 60000;
constexpr size_t   LINK_TIME_SAMPLE_CAP   = 64;  // samples nobody took; the oldest go first

// A client's connect begins (+1) or ends, its result ready (-1), for NetClientConnectsUnderway.
void NetCountClientConnect(int change);

// Wakes one thread that serves many links when any of them has news (frames, or its end), so
// that it can sleep until then instead of looking at each link again and again.
struct LinkNews {
    std::mutex              lock;
    std::condition_variable cv;
    bool                    pending = false;

    void Post() {
        {
            const std::lock_guard guard(lock);
            pending = true;
        }
        cv.notify_all();
    }
};

class CWireLink {
public:
    CWireLink(const asio::ip::tcp& protocol, asio::ip::tcp::socket::native_handle_type fd,
              std::unique_ptr<CWireSession> session, std::vector<CMsg> early, std::string label,
              std::shared_ptr<LinkNews> news = nullptr);
    ~CWireLink();
    CWireLink(const CWireLink&)            = delete;
    CWireLink& operator=(const CWireLink&) = delete;

    bool Send(const CMsg& msg);
    bool SealFrame(const CMsg& msg, std::vector<uint8_t>& out);
    bool SendRaw(const uint8_t* data, size_t size);

    bool HasReceived() const { return m_hasReceived.load(std::memory_order_acquire); }
    void TakeReceived(std::vector<CMsg>& out);
    bool WaitReceived(uint32_t timeoutMs);

    // Client: the time samples gathered since the last call, oldest first.
    void TakeTimeSamples(std::vector<WireTimeSample>& out);
    void AddTimeSample(const WireTimeSample& sample);  // the handshake's, from the connect

    size_t GetReceivedBytes() const;  // memory of the frames queued and not yet taken
    bool   IsReadPaused() const;      // the received queue is full
    size_t GetPendingSendBytes() const { return m_sendQueued.load(std::memory_order_acquire); }

    bool        IsConnected() const { return m_connected.load(std::memory_order_acquire); }
    bool        WaitClosed(uint32_t timeoutMs);
    void        Close(uint32_t flushMs);  // sends what is queued (within flushMs), then closes
    std::string GetError() const;

private:
    void StartRead();
    void CountClientFrames(size_t count);
    void KeepTimeFrames(std::vector<CMsg>& frames, uint32_t receivedAt);
    void PingLater(uint32_t delayMs);  // I/O thread
    void OnRead(const asio::error_code& ec, size_t size);
    void WatchFrame(bool framesOpened);
    void OnWatch();
    bool QueueBytesLocked(size_t before);
    void WriteNext();
    bool MarkClosed(const std::string& why, bool isError);  // any thread; true the first time
    void Disconnect(const std::string& why, bool isError);  // I/O thread
    void ShutDown();                                        // I/O thread
    void   NotifyReceivers();                               // m_recvLock held
    size_t ReceivedCostLocked() const;                      // m_recvLock held
    void   ReserveReceivedLocked(size_t frames);            // m_recvLock held

    asio::io_context                                           m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;  // while open
    asio::ip::tcp::socket                                      m_socket;
    asio::steady_timer            m_watch;  // looks at a started frame's deadline
    asio::steady_timer            m_ping;   // client: the next time ping
    std::unique_ptr<CWireSession> m_session;
    std::string                   m_label;
    std::atomic<bool>             m_connected{true};
    bool                          m_closing      = false;  // I/O thread only
    bool                          m_watching     = false;  // I/O thread only
    bool                          m_frameStarted = false;  // I/O thread only
    uint32_t                      m_frameStartMs = 0;      // I/O thread only

    std::vector<uint8_t> m_readBuf;
    std::vector<uint8_t> m_answer;  // the session never answers once open
    std::vector<CMsg>    m_opened;  // I/O thread scratch

    mutable std::mutex        m_recvLock;
    std::condition_variable   m_recvCv;
    std::shared_ptr<LinkNews> m_news;  // told whenever m_recvCv is
    std::vector<CMsg>       m_received;
    size_t                  m_receivedHeap  = 0;  // the queued frames' buffers
    bool                    m_readPaused    = false;
    std::atomic<bool>       m_hasReceived{false};
    bool                    m_threadDone = false;
    std::string             m_error;

    std::vector<WireTimeSample> m_timeSamples;            // client, under m_recvLock
    bool                        m_badTimeLogged = false;  // I/O thread only

    std::mutex           m_sendLock;
    std::vector<uint8_t> m_sendPending;
    std::vector<uint8_t> m_sendInFlight;  // I/O thread only
    bool                 m_writing      = false;
    bool                 m_sendOverflow = false;
    std::atomic<size_t>  m_sendQueued{0};  // pending and in flight

    std::thread m_thread;
};
