#pragma once

// The base of every feature dialog. Its owner runs it once a frame and deletes it once it
// reports itself closed. A dialog is on the UI manager's dialog stack from construction to
// destruction; Escape cancels the dialog on top. Only the life cycle exists so far; the layouts,
// the opening and closing animations and the sounds come with the UI framework.

#include <cstdint>

#include "2DControl/IUIMgr.h"

class CMsg;

class CDialogBase {
public:
    CDialogBase() {
        if (g_pUIMgr != nullptr) {
            g_pUIMgr->PushDialog(this);
        }
    }
    virtual ~CDialogBase() {
        if (g_pUIMgr != nullptr) {
            g_pUIMgr->PopDialog(this);
        }
    }
    CDialogBase(const CDialogBase&)            = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    virtual void OnOpened() {}
    virtual void OnTransition() {}
    virtual void Create() {}
    virtual void Update() {}
    virtual void OnMsg(CMsg* /*msg*/) {}  // a message handed on by the owner
    virtual void Cancel() { Close(); }

    // The owner's call each frame: creates the dialog on the first, updates it afterwards.
    void Run() {
        if (m_created == 0) {
            Create();
            OnTransition();
            m_created = 1;
            return;
        }
        Update();
    }

    void Close() { m_closed = 1; }  // without the closing animation for now
    bool IsClosed() const { return m_closed != 0; }
    bool IsCreated() const { return m_created != 0; }

protected:
    uint8_t m_closed  = 0;
    int32_t m_created = 0;
};
