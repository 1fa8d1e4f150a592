#pragma once

// The monster book inside the player information panel, as far as the panel needs it until the
// book's own page exists: it opens at its first page, asks for the book, stays disabled until
// the book arrives, and hides and shows its owner's views. Its entries are not drawn yet.

#include <cstdint>

#include "2DControl/CtlEventSink.h"
#include "MrvUIMgr.h"
#include "gamedata/MonsterHuntMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

// What the book asks of the panel that holds it.
class IMonsterBookOwner {
public:
    virtual ~IMonsterBookOwner()               = default;
    virtual void SetInfoWindowEnabled(bool on) = 0;
    virtual void OnBookHidesOwner()            = 0;
    virtual void OnBookShowsOwner()            = 0;
};

class CMonsterBookPanel {
public:
    static constexpr int32_t PAGE_ENTRIES = 4;

    virtual ~CMonsterBookPanel() = default;

    void SetOwner(IMonsterBookOwner* owner) { m_owner = owner; }

    // Finds the book's window and binds its close button.
    void Create() {
        if (g_pMrvUIMgr == nullptr) {
            return;
        }
        m_window = g_pMrvUIMgr->FindControl("win_ec");
        if (m_window != nullptr) {
            m_window->Show(false);
        }
        if (Ctl2D::CCtlEventSink* const close = g_pMrvUIMgr->FindControl("btn_ec_close")) {
            close->m_onCommand.Add(NewDelegate(this, &CMonsterBookPanel::OnCloseClick));
        }
    }

    // Always at the first page, and again from the server: the book may have grown.
    virtual void Open() {
        if (m_window != nullptr) {
            m_window->Show(true);
            m_window->Enable(false);
        }
        if (m_owner != nullptr) {
            m_owner->SetInfoWindowEnabled(false);
            HideOwner();
        }
        m_firstShown = 0;
        m_open       = true;
        CMonsterHuntMgr::RequestMonsterBook();
    }

    virtual void Close() {
        if (m_window != nullptr) {
            m_window->Show(false);
        }
        m_open = false;
        if (m_owner != nullptr) {
            m_owner->SetInfoWindowEnabled(true);
            ShowOwner();
        }
    }

    // Every message the panel sees; the book's reply refreshes the open page.
    virtual void OnMsg(CMsg* msg) {
        ++m_messagesSeen;
        if (msg != nullptr && msg->GetID() == MSG_MONSTER_BOOK && m_open) {
            Refresh(m_firstShown);
        }
    }

    virtual void Refresh(int32_t /*firstShown*/) {
        if (m_window != nullptr) {
            m_window->Enable(true);
        }
    }

    // Each frame of its dialog; the stand-in has nothing to step.
    virtual void Update() {}

    virtual void HideOwner() {
        if (m_owner != nullptr) {
            m_owner->OnBookHidesOwner();
        }
    }
    virtual void ShowOwner() {
        if (m_owner != nullptr) {
            m_owner->OnBookShowsOwner();
        }
    }

    // Forgets the controls: the layout goes with the panel's dialog.
    void Release() { m_window = nullptr; }

    bool    IsOpen() const { return m_open; }
    int32_t GetFirstShown() const { return m_firstShown; }
    int32_t GetMessagesSeen() const { return m_messagesSeen; }

private:
    void OnCloseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) { Close(); }

    IMonsterBookOwner*    m_owner        = nullptr;
    Ctl2D::CCtlEventSink* m_window       = nullptr;
    int32_t               m_firstShown   = 0;
    int32_t               m_messagesSeen = 0;
    bool                  m_open         = false;
};
