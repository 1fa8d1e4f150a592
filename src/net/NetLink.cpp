#include "NetLink_local.h"

#include <unistd.h>

#include "platform/LogMgr.h"

namespace {

constexpr size_t LINK_READ_SIZE = 64 * 1024;

}  // namespace

CWireLink::CWireLink(const asio::ip::tcp& protocol, asio::ip::tcp::socket::native_handle_type fd,
                     std::unique_ptr<CWireSession> session, std::vector<CMsg> early,
                     std::string label)
    : m_socket(m_io),
      m_session(std::move(session)),
      m_label(std::move(label)),
      m_readBuf(LINK_READ_SIZE),
      m_received(std::move(early)) {
    asio::error_code ec;
    m_socket.assign(protocol, fd, ec);
    if (!ec) {
        m_socket.set_option(asio::ip::tcp::no_delay(true), ec);
        ec = {};
    }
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
        m_io.run();
        const std::lock_guard guard(m_recvLock);
        m_threadDone = true;
        m_recvCv.notify_all();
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
    const bool ok = m_session->Receive(m_readBuf.data(), size, m_answer, m_opened);
    if (!m_opened.empty()) {
        const std::lock_guard guard(m_recvLock);
        if (m_received.empty()) {
            m_received.swap(m_opened);
        } else {
            m_received.insert(m_received.end(), std::make_move_iterator(m_opened.begin()),
                              std::make_move_iterator(m_opened.end()));
        }
        m_opened.clear();
        m_hasReceived.store(true, std::memory_order_release);
        m_recvCv.notify_all();
    }
    if (!ok) {
        Disconnect(m_session->GetError(), true);
        return;
    }
    StartRead();
}

void CWireLink::Disconnect(const std::string& why, bool isError) {
    if (m_connected.exchange(false)) {
        if (isError) {
            MRV_LOG_ERROR("%s: connection closed: %s", m_label.c_str(), why.c_str());
        } else {
            MRV_LOG_INFO("%s: %s", m_label.c_str(), why.c_str());
        }
        const std::lock_guard guard(m_recvLock);
        m_error = why;
    }
    asio::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

bool CWireLink::Send(const CMsg& msg) {
    if (!IsConnected()) {
        return false;
    }
    const std::lock_guard guard(m_sendLock);
    if (!m_session->Seal(msg, m_sendPending)) {
        return false;
    }
    QueueBytesLocked();
    return true;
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
    m_sendPending.insert(m_sendPending.end(), data, data + size);
    QueueBytesLocked();
    return true;
}

void CWireLink::QueueBytesLocked() {
    // One write at a time; bytes sealed meanwhile go out with the next one.
    if (!m_writing) {
        m_writing = true;
        asio::post(m_io, [this] { WriteNext(); });
    }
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
                          m_sendInFlight.clear();
                          WriteNext();
                      });
}

void CWireLink::TakeReceived(std::vector<CMsg>& out) {
    const std::lock_guard guard(m_recvLock);
    if (out.empty()) {
        out.swap(m_received);
    } else {
        out.insert(out.end(), std::make_move_iterator(m_received.begin()),
                   std::make_move_iterator(m_received.end()));
        m_received.clear();
    }
    m_hasReceived.store(false, std::memory_order_release);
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
            asio::error_code ignored;
            m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            m_socket.close(ignored);
        }
    });
    if (!WaitClosed(flushMs)) {
        m_io.stop();
    }
    m_thread.join();
    m_connected = false;
}
