#pragma once

// The security password that guards spending, deleting items and transferring family rights.
// While the account has one and it is on, a guarded request is held and the password dialog
// opens; the typed password goes out as its MD5 digest (2155) and the held request goes out
// once, with the caller's flag, when the server answers "correct" (2156 with 0).
//
// The one rule: the password text and its digest live only while 2155 is built; they are wiped
// then, never stored, logged or shown. The wire seals every frame, so 2155 travels sealed.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "net/Msg.h"

// What the password needs of the program around it; the root fills them.
struct SecurityPasswordHooks {
    std::function<void()>            openDialog;   // a fresh password dialog
    std::function<std::string()>     accountName;  // the account logged in with, GBK
    // A message box; onAnswer (may be empty) gets the button's answer code.
    std::function<void(int kind, const std::string& text, std::function<void(int)> onAnswer)>
                                                  messageBox;
    std::function<void(const std::string& url)> openPage;  // the shell's browser
    std::string                                 setPasswordPage;  // from the settings
};

class CSecurityPassword {
public:
    static constexpr const char* PAGE_SETTING = "security_password_page";

    static CSecurityPassword& GetInstance();

    void SetHooks(SecurityPasswordHooks hooks) { m_hooks = std::move(hooks); }
    void ResetSession();  // the values of a new login; nothing held

    // The guarded send: held while the password is on (whatever the flag), sent at once
    // otherwise. A chain of requests for one decision is one held unit, sent in order.
    void Send(const CMsg& msg, int flag);
    void SendChain(std::span<const CMsg> chain, int flag);
    // A later request of the unit last released (sent at once, or after the password) that
    // waits on a reply to the first: guarded, and no second password. Refused (logged, false)
    // while a unit is held, after one was dropped or in a new session.
    bool SendFollowUp(const CMsg& msg, int flag);
    bool IsReleased() const { return m_released != 0; }
    void RequestPassword();  // the dialog with nothing held (to switch the password off)
    void SendOnOff() const;  // 2157

    // From the password dialog. The text is wiped here.
    void OnDialogOk(std::string& password);
    void OnDialogCancel();  // the held request is dropped unsent
    bool IsRequestDone() const { return m_requestDone != 0; }  // the dialog closes when set

    void OnVerifyResult(CMsg& msg);  // the router's 2156
    void OnOffReply(CMsg& msg);      // the screens' own 2156 while switching it off

    // Login flow.
    void MaybeAskEnable();
    void AskEnable();
    void OnAskEnableAnswer(int answer);
    void ShowCreateFirst();
    void ShowCreatePassword();

    // Ids that spend or give away and must go through Send; a plain send of one is logged.
    static bool IsGuardedId(uint16_t id);
    static bool IsSendingGuarded();
    // The free form of a guarded request (a normal submission, a free transform, one of the day's
    // free tasks, a free refresh): sent plainly, and the plain-send check knows it is meant.
    static void SendFreeForm(const CMsg& msg, int flag);
    static bool IsSendingFreeForm();

    // One listener told when the held unit is dropped (the password cancelled, or another unit
    // taking its place); forgotten then, on release, and on ClearDropListener(owner).
    void SetDropListener(const void* owner, std::function<void()> onDrop);
    void ClearDropListener(const void* owner);

    uint8_t m_hasPassword = 0;  // from the login acknowledgement
    uint8_t m_enabled     = 1;  // on for this login
    uint8_t m_askPending  = 1;
    uint8_t m_askBoxOpen  = 0;

    bool   HasHeld() const { return !m_held.empty(); }
    size_t CountHeld() const { return m_held.size(); }

private:
    CSecurityPassword() = default;
    void OpenSetPasswordPage(int answer) const;
    void MessageBox(int kind, const char* utf8, std::function<void(int)> onAnswer = {}) const;
    void TellDropped();

    SecurityPasswordHooks m_hooks;
    uint8_t               m_requestDone    = 1;
    uint8_t               m_released       = 0;      // the last unit went out
    bool                  m_awaitingResult = false;  // a digest went out, no answer yet
    std::vector<CMsg>     m_held;
    int                   m_heldFlag = 1;
    const void*           m_dropOwner = nullptr;
    std::function<void()> m_dropListener;
};
