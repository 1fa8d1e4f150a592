#pragma once

// A dialog that talks to the server in request and reply pairs: a request with id n is answered
// by id n + 1. SendAndWait records the awaited reply and disables the dialog's wait controls
// (those visible at the time); OnMsg routes each reply to the handler registered for its id,
// and once nothing is awaited any more every wait control is enabled again. There is no
// time-out: a reply that never comes leaves the controls disabled until the dialog goes.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"

class CNetDialogBase : public CDialogBase {
public:
    CNetDialogBase();
    ~CNetDialogBase() override;  // clears the dialog layer

    void Create() override;  // RegisterHandlers, then CreateLayout
    void OnMsg(CMsg* msg) override;

    // Sends through the client's connection; the send arguments pass through unchanged.
    void SendAndWait(CMsg* msg, int flag, int arg = 0);
    // The same through the security password: when the password is cancelled the request is
    // dropped, and so is its wait, so the controls come back.
    void SendAndWaitGuarded(CMsg* msg, int flag);
    // The free form of a guarded request, sent plainly (see CSecurityPassword::SendFreeForm).
    void SendAndWaitFreeForm(CMsg* msg, int flag);
    // Replaces the current picture folder; returns the previous one to put back afterwards.
    static std::string SwapImageDir(const std::string& folder);

    const std::vector<uint16_t>& GetAwaitedIds() const { return m_awaited; }

protected:
    // Enters the reply handlers and the wait controls, and chooses the animation kinds.
    virtual void RegisterHandlers() = 0;
    // Loads the layout and binds its controls.
    virtual void CreateLayout() = 0;
    // Sends one message; the connection's send unless a test listens instead.
    virtual void SendToServer(const CMsg& msg, int flag, int arg);

    template <class Dialog>
    void AddHandler(uint16_t id, void (Dialog::*handler)(CMsg*)) {
        Dialog* const self = static_cast<Dialog*>(this);
        m_handlers[id]     = [self, handler](CMsg* msg) { (self->*handler)(msg); };
    }
    void AddWaitControl(const char* name) { m_waitControls.push_back(name); }

private:
    void BeginWait(uint16_t reply);
    void EndWait(uint16_t reply);  // one awaited reply less; the controls back when none is left

    std::map<uint16_t, std::function<void(CMsg*)>> m_handlers;
    std::vector<const char*>                        m_waitControls;
    std::vector<uint16_t>                           m_awaited;  // in the order of sending
};

// Reads the reply's 32-bit result code: true when it is 0 (success).
bool ReadReplyOk(CMsg* msg);
