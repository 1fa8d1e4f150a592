#pragma once

// The server side of the wire, for the test server and the tests: a listener that answers each
// client's handshake with the server's long-term key, and the sealed session of one client.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Msg.h"
#include "WireSession.h"

class CWireLink;

class CNetPeer {
public:
    ~CNetPeer();
    CNetPeer(const CNetPeer&)            = delete;
    CNetPeer& operator=(const CNetPeer&) = delete;

    bool Send(const CMsg& msg);
    bool Receive(CMsg& msg, uint32_t timeoutMs);  // the next message, in arrival order

    // For tests of the wire: seal a frame without sending it, send bytes as they are.
    bool SealFrame(const CMsg& msg, std::vector<uint8_t>& out);
    bool SendRaw(const uint8_t* data, size_t size);

    size_t      GetPendingSendBytes() const;  // sent, not yet written to the socket
    bool        IsConnected() const;
    bool        WaitClosed(uint32_t timeoutMs);  // true once the connection has ended
    void        Close();
    std::string GetError() const;  // why the connection ended

private:
    friend class CNetListener;
    explicit CNetPeer(std::unique_ptr<CWireLink> link);

    std::unique_ptr<CWireLink> m_link;
    std::deque<CMsg>           m_inbox;
    std::vector<CMsg>          m_taken;
};

class CNetListener {
public:
    // Listens on the address; port 0 takes an ephemeral port (GetPort tells which). The
    // server's clock, sent in the handshake and the time answers, is ClockNowMs() + clockOffset.
    explicit CNetListener(const ServerIdentity& identity, const std::string& address = "127.0.0.1",
                          uint16_t port = 0, uint32_t clockOffset = 0);
    ~CNetListener();
    CNetListener(const CNetListener&)            = delete;
    CNetListener& operator=(const CNetListener&) = delete;

    bool               IsListening() const { return m_port != 0; }
    uint16_t           GetPort() const { return m_port; }
    const std::string& GetListenError() const { return m_listenError; }  // when not listening

    // Clients whose handshake failed since the last call, one line each ("client
    // 127.0.0.1:5000: handshake failed: ..."), for a server that reports what happens.
    std::vector<std::string> TakeHandshakeFailures();

    // The next client whose handshake is done; nullptr when none comes in time.
    std::unique_ptr<CNetPeer> WaitPeer(uint32_t timeoutMs);
    // The same, but nullptr as soon as there is other news: a handshake failed, or a client
    // this listener handed out has frames or has gone. A server that serves its clients on one
    // thread sleeps here between rounds.
    std::unique_ptr<CNetPeer> WaitPeerOrNews(uint32_t timeoutMs);
    // Ends a WaitPeerOrNews now or the next one at once, as news does (the server's clock
    // moved).
    void Wake();

    size_t GetAcceptErrors() const;  // accepts that failed, such as with no descriptor left

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint16_t              m_port = 0;
    std::string           m_listenError;
};
