#pragma once

// The connection to the game servers: one TCP connection whose frames travel sealed (see
// WireSession.h). A reader thread only queues complete frames; Pump hands them to the handlers
// on the calling thread, in arrival order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Msg.h"

class INormalTimer;

// The connection's handlers, called in the order they were added.
// Stand-in until the UI framework's CDelegateList lands: the lead switches this list to
// CDelegateList<CMsg*> (Add/Remove keep their meaning) when merging.
class CNetHandlerList {
public:
    using Handler   = std::function<void(CMsg&)>;
    using HandlerId = uint32_t;

    HandlerId Add(Handler handler);
    bool      Remove(HandlerId id);  // false when absent; safe from inside a handler
    size_t    Size() const;

    // Calls each handler with the message rewound to the start of its body, while keepGoing()
    // holds. Handlers added during the call run from the next message on.
    template <class KeepGoing>
    void Invoke(CMsg& msg, KeepGoing&& keepGoing) {
        ++m_dispatching;
        for (size_t i = 0; i < m_entries.size() && keepGoing(); ++i) {
            if (!m_entries[i].removed) {
                msg.Clear();
                m_entries[i].handler(msg);
            }
        }
        if (--m_dispatching == 0) {
            Settle();
        }
    }

private:
    struct Entry {
        HandlerId id = 0;
        Handler   handler;
        bool      removed = false;  // left in place while dispatching: it may be running
    };
    void Settle();

    std::vector<Entry> m_entries;
    std::vector<Entry> m_added;  // added while dispatching
    HandlerId          m_nextId      = 1;
    int                m_dispatching = 0;
};

class INetHandler {
public:
    virtual ~INetHandler() = default;

    // Connects, runs the handshake and checks the server's key against the pinned one. False
    // when no sealed connection was made; GetLastError then holds a text a person can read.
    virtual bool Connect(const std::string& host, uint16_t port) = 0;
    virtual bool IsConnected() const                             = 0;
    // Flag 1 sends at once; 0 may wait for the end of the frame (this connection sends both at
    // once). Order is kept. A bad message (a write overflowed it) is logged and not sent.
    virtual void Send(const CMsg& msg, int flag, int reserved = 0) = 0;
    virtual void Pump()                                            = 0;
    virtual void Close()                                           = 0;

    virtual CNetHandlerList&   GetHandlerList() = 0;
    CNetHandlerList::HandlerId AddHandler(CNetHandlerList::Handler handler) {
        return GetHandlerList().Add(std::move(handler));
    }
    bool RemoveHandler(CNetHandlerList::HandlerId id) { return GetHandlerList().Remove(id); }

    virtual const std::string& GetLastError() const = 0;  // GBK
    virtual void SetConnectTimeout(uint32_t ms)     = 0;  // connect and handshake, 10 s at start
};

std::unique_ptr<INetHandler> CreateWirelink();

// Message ids the server expects enciphered. Every frame is sealed, so the list changes nothing;
// it is kept because the client hands it over.
void SetEncMsgId(const uint32_t* ids, int count);
// The frame timer the connection may pace itself with; this connection needs none.
void SetNormalTime(INormalTimer* timer);
