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
#include "platform/Delegate.h"

class INormalTimer;

// The connection's handlers, called in the order they were added, each with the message
// rewound to the start of its body; a handler that passes it on rewinds it again.
using CNetHandlerList = CDelegateList<CMsg&>;

// Game frames the client's links have received in this process, time frames aside (a test on a
// shared test clock waits for its server's frames with it).
uint64_t NetClientFramesReceived();
// Connects of this process's clients that have not ended yet (each runs on real time).
int NetClientConnectsUnderway();

class INetHandler {
public:
    virtual ~INetHandler() = default;

    // Connects, runs the handshake and checks the server's key against the pinned one. False
    // when no sealed connection was made; GetLastError then holds a text a person can read.
    virtual bool Connect(const std::string& host, uint16_t port) = 0;
    virtual bool IsConnected() const                             = 0;
    // Starts connecting and returns at once; false when no attempt could start (the address is
    // not a server's). While it runs IsConnectPending holds; it ends connected or, with
    // GetLastError set, unconnected. Close ends it. The attempt has a generous bound of its
    // own; callers that wait on a person keep their own, shorter time-out.
    virtual bool ConnectAsync(const std::string& host, uint16_t port) = 0;
    virtual bool IsConnectPending() const                             = 0;
    // Sealed, its key accepted: the login request may go.
    virtual bool IsReadyForLogin() const = 0;
    // The login state marks the time from its connect to its request; nothing else reads it.
    virtual void SetLoginPhase(bool on) = 0;
    virtual bool IsLoginPhase() const   = 0;
    // Flag 1 sends at once; 0 may wait for the end of the frame (this connection sends both at
    // once). Order is kept. A bad message (a write overflowed it) is logged and not sent.
    virtual void Send(const CMsg& msg, int flag, int reserved = 0) = 0;
    // Hands over what came, for at most a short budget a frame; the rest is held, in order, up
    // to the receive cap, past which the link stops reading until the game catches up. The
    // server's keep-alive is handed over at once, never held.
    virtual void Pump()                                            = 0;
    virtual void Close()                                           = 0;
    // While the game cannot take its messages (a state is loading): keeps the link alive and
    // hands over only the messages `urgent` picks (the keep-alive), holding the others, in
    // their order, for the next Pump. Holds no more than the receive cap; past it the link
    // waits as it does when nobody pumps.
    virtual void PumpUrgent(const std::function<bool(uint16_t id)>& urgent) { (void)urgent; }

    virtual CNetHandlerList& GetHandlerList() = 0;

    // For tools and tests: a handler from a callable; the pointer identifies it for removal.
    template <class Fn>
    const CDelegate<CMsg&>* AddHandler(Fn fn) {
        std::unique_ptr<CDelegate<CMsg&>> handler = NewDelegateFn<CMsg&>(std::move(fn));
        const CDelegate<CMsg&>* const     entry   = handler.get();
        GetHandlerList().Add(std::move(handler));
        return entry;
    }
    bool RemoveHandler(const CDelegate<CMsg&>* entry) {
        return GetHandlerList().RemoveEntry(entry);
    }

    virtual const std::string& GetLastError() const = 0;  // GBK
    virtual void SetConnectTimeout(uint32_t ms)     = 0;  // connect and handshake, 10 s at start
};

std::unique_ptr<INetHandler> CreateWirelink();

// Message ids the server expects enciphered. Every frame is sealed, so the list changes nothing;
// it is kept because the client hands it over.
void SetEncMsgId(const uint32_t* ids, int count);
// The synchronised clock the connection keeps: every new connection resets it, and Pump feeds
// it the handshake's and the time pings' samples. Null stops the feeding.
void SetNormalTime(INormalTimer* timer);
