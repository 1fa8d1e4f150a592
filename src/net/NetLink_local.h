#pragma once

// An established sealed connection with its own I/O thread; shared by the client connection and
// the server-side peer. All socket work happens on the I/O thread: reads open frames into the
// received queue, sends are sealed on the caller's thread (so nonces follow call order) and
// written by the I/O thread in the order sealed.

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

class CWireLink {
public:
    CWireLink(const asio::ip::tcp& protocol, asio::ip::tcp::socket::native_handle_type fd,
              std::unique_ptr<CWireSession> session, std::vector<CMsg> early, std::string label);
    ~CWireLink();
    CWireLink(const CWireLink&)            = delete;
    CWireLink& operator=(const CWireLink&) = delete;

    bool Send(const CMsg& msg);
    bool SealFrame(const CMsg& msg, std::vector<uint8_t>& out);
    bool SendRaw(const uint8_t* data, size_t size);

    bool HasReceived() const { return m_hasReceived.load(std::memory_order_acquire); }
    void TakeReceived(std::vector<CMsg>& out);
    bool WaitReceived(uint32_t timeoutMs);

    bool        IsConnected() const { return m_connected.load(std::memory_order_acquire); }
    bool        WaitClosed(uint32_t timeoutMs);
    void        Close(uint32_t flushMs);  // sends what is queued (within flushMs), then closes
    std::string GetError() const;

private:
    void StartRead();
    void OnRead(const asio::error_code& ec, size_t size);
    void QueueBytesLocked();
    void WriteNext();
    void Disconnect(const std::string& why, bool isError);

    asio::io_context              m_io;
    asio::ip::tcp::socket         m_socket;
    std::unique_ptr<CWireSession> m_session;
    std::string                   m_label;
    std::atomic<bool>             m_connected{true};
    bool                          m_closing = false;  // I/O thread only

    std::vector<uint8_t> m_readBuf;
    std::vector<uint8_t> m_answer;  // the session never answers once open
    std::vector<CMsg>    m_opened;  // I/O thread scratch

    mutable std::mutex      m_recvLock;
    std::condition_variable m_recvCv;
    std::vector<CMsg>       m_received;
    std::atomic<bool>       m_hasReceived{false};
    bool                    m_threadDone = false;
    std::string             m_error;

    std::mutex           m_sendLock;
    std::vector<uint8_t> m_sendPending;
    std::vector<uint8_t> m_sendInFlight;  // I/O thread only
    bool                 m_writing = false;

    std::thread m_thread;
};
