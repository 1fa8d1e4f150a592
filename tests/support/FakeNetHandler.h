#pragma once

// A connection the test drives by hand: what the client sends is kept, the connect's course is
// set by the test (pending, connected, refused), and messages are handed to the handlers as the
// server would send them.

#include <string>
#include <vector>

#include "net/NetHandler.h"

class CFakeNetHandler final : public INetHandler {
public:
    enum class Course { Connects, Refuses, Hangs };

    bool Connect(const std::string& host, uint16_t port) override {
        return ConnectAsync(host, port) && (Settle(), m_connected);
    }
    bool IsConnected() const override { return m_connected; }
    bool ConnectAsync(const std::string& host, uint16_t port) override {
        Close();
        ++connects;
        lastHost = host;
        lastPort = port;
        if (host.empty() || port == 0) {
            return false;
        }
        m_pending = true;
        if (course != Course::Hangs && settleAtOnce) {
            Settle();
        }
        return true;
    }
    bool IsConnectPending() const override { return m_pending; }
    bool IsReadyForLogin() const override { return m_connected; }
    void SetLoginPhase(bool on) override { m_loginPhase = on; }
    bool IsLoginPhase() const override { return m_loginPhase; }
    void Send(const CMsg& msg, int flag, int /*reserved*/ = 0) override {
        if (m_connected) {
            sent.push_back(msg);
            flags.push_back(flag);
            m_connected = !dropOnSend;
        }
    }
    void Pump() override {}
    void Close() override {
        m_connected = false;
        m_pending   = false;
    }
    CNetHandlerList&   GetHandlerList() override { return m_handlers; }
    const std::string& GetLastError() const override { return m_error; }
    void               SetConnectTimeout(uint32_t) override {}

    // Ends a pending connect the way the course says.
    void Settle() {
        if (!m_pending) {
            return;
        }
        m_pending   = false;
        m_connected = course == Course::Connects;
        m_error     = m_connected ? "" : "refused";
    }
    void Drop() { m_connected = false; }  // the server closed the link
    void Deliver(CMsg msg) {
        msg.Clear();
        m_handlers.Invoke(msg);
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }

    Course                course       = Course::Connects;
    bool                  settleAtOnce = true;
    bool                  dropOnSend   = false;  // a server that closes as a message arrives
    int                   connects     = 0;
    std::string           lastHost;
    uint16_t              lastPort = 0;
    std::vector<CMsg>     sent;
    std::vector<int>      flags;

private:
    bool            m_connected  = false;
    bool            m_pending    = false;
    bool            m_loginPhase = false;
    std::string     m_error;
    CNetHandlerList m_handlers;
};
