/*
 * Holds guarded requests back until the player's security password is confirmed, then sends them
 * in order. SendChain sends at once or stores the messages and opens the dialog; OnDialogOk sends
 * the password's digest, and OnVerifyResult releases the stored messages or allows another try.
 * m_requestDone and m_awaitingResult decide whether a result is expected, and m_released whether
 * follow-ups may go. The boxes, dialog and web page are reached through hooks, and an unset one is
 * skipped.
 */
#include "SecurityPassword.h"

#include <algorithm>

#include "gamedata/GameLinks.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int kAnswerYes = 3;
constexpr int kAnswerNo  = 4;

// Requests that spend M money (banners and calls among them), delete items or give rights away.
constexpr uint16_t kGuardedIds[] = {
    5002,  5008,  5016,  5020,  59000, 59006, 7008,  7520,  7561,  15000, 15002, 15006, 15014,
    15016, 63011, 63023, 63031, 63033, 63068, 63088, 63092, 63308, 63411, 63413, 63415, 57024,
    3065,  3067,  63019, 2054,  2124,  2133,  7019,  5018,  13039, 13043, 13052, 7010,  13008,
    13116, 7569,  7595,  11002, 11020, 11024, 11026, 63205, 63209, 63217,
    16002,  // the love tree's paid refresh
    12002,  // a partner team's creation
    63304, 63306, 63310, 63312, 7023,  7025,  62005, 62011, 62019,
};

// Set only while GameSend runs, so that code reached from it can ask which way the message came.
// Being per thread, they do not mark a send made by another thread at the same time.
thread_local bool t_sendingGuarded  = false;
thread_local bool t_sendingFreeForm = false;

void SendGuarded(const CMsg& msg, int flag) {
    t_sendingGuarded = true;
    GameSend(msg, flag);
    t_sendingGuarded = false;
}

}  // namespace

CSecurityPassword& CSecurityPassword::GetInstance() {
    static CSecurityPassword instance;
    return instance;
}

// Forgets the held requests and the listener without calling it, unlike OnDialogCancel.
void CSecurityPassword::ResetSession() {
    m_hasPassword    = 0;
    m_enabled        = 1;
    m_askPending     = 1;
    m_askBoxOpen     = 0;
    m_requestDone    = 1;
    m_awaitingResult = false;
    m_released       = 0;
    m_held.clear();
    m_heldFlag     = 1;
    m_dropOwner    = nullptr;
    m_dropListener = nullptr;
}

// Only answers the question: SendChain does not consult it and holds whatever it is given,
// whatever the id.
bool CSecurityPassword::IsGuardedId(uint16_t id) {
    return std::find(std::begin(kGuardedIds), std::end(kGuardedIds), id) != std::end(kGuardedIds);
}

bool CSecurityPassword::IsSendingGuarded() {
    return t_sendingGuarded;
}

bool CSecurityPassword::IsSendingFreeForm() {
    return t_sendingFreeForm;
}

void CSecurityPassword::SendFreeForm(const CMsg& msg, int flag) {
    t_sendingFreeForm = true;
    GameSend(msg, flag);
    t_sendingFreeForm = false;
}

// There is room for one listener; a new one replaces the last without telling it.
void CSecurityPassword::SetDropListener(const void* owner, std::function<void()> onDrop) {
    m_dropOwner    = owner;
    m_dropListener = std::move(onDrop);
}

void CSecurityPassword::ClearDropListener(const void* owner) {
    // A former owner that clears late must not remove the listener of its successor.
    if (m_dropOwner == owner) {
        m_dropOwner    = nullptr;
        m_dropListener = nullptr;
    }
}

void CSecurityPassword::TellDropped() {
    std::function<void()> listener;
    // Taken out before the call, so it runs at most once and may register a new listener from
    // inside.
    listener.swap(m_dropListener);
    m_dropOwner = nullptr;
    if (listener) {
        listener();
    }
}

void CSecurityPassword::MessageBox(int kind, const char* utf8,
                                   std::function<void(int)> onAnswer) const {
    if (m_hooks.messageBox) {
        m_hooks.messageBox(kind, Gbk(utf8), std::move(onAnswer));
    }
}

void CSecurityPassword::Send(const CMsg& msg, int flag) {
    SendChain(std::span<const CMsg>(&msg, 1), flag);
}

void CSecurityPassword::SendChain(std::span<const CMsg> chain, int flag) {
    if (m_hasPassword != 0 && m_enabled != 0) {
        if (!m_held.empty()) {
            TellDropped();  // the earlier unit will never go
        }
        // The span only views the caller's messages, while the password result comes later, so the
        // chain is copied.
        m_held.assign(chain.begin(), chain.end());  // replaces what an earlier request held
        m_heldFlag    = flag;
        m_requestDone = 0;
        m_released    = 0;
        if (m_hooks.openDialog) {
            m_hooks.openDialog();
        }
        return;
    }
    // Nothing to confirm, so the unit counts as released and its follow-ups may go as well.
    m_released = 1;
    for (const CMsg& msg : chain) {
        SendGuarded(msg, flag);
    }
}

// One release serves any number of follow-ups; it ends with the next held request, a cancel,
// RequestPassword or ResetSession.
bool CSecurityPassword::SendFollowUp(const CMsg& msg, int flag) {
    if (m_released == 0) {
        MRV_LOG_WARNING("follow-up %u with no released request before it; not sent", msg.GetID());
        return false;
    }
    SendGuarded(msg, flag);
    return true;
}

// Opens the dialog with nothing held, so a correct password sends no stored request but still sets
// m_released.
void CSecurityPassword::RequestPassword() {
    m_held.clear();
    m_released    = 0;
    m_requestDone = 0;
    if (m_hooks.openDialog) {
        m_hooks.openDialog();
    }
}

void CSecurityPassword::SendOnOff() const {
    CMsg msg(MSG_SECURITY_PASSWORD_ON_OFF);
    MsgWriteByte(msg, m_enabled);
    GameSend(msg, 0);
}

void CSecurityPassword::OnDialogOk(std::string& password) {
    std::string digest = Md5Hex(password.data(), password.size());
    WipeString(password);
    {
        CMsg msg(MSG_SECURITY_PASSWORD);
        msg << (m_hooks.accountName ? m_hooks.accountName() : std::string()) << digest;
        GameSend(msg, 1);
        // The frame's copy of the digest goes too.
        WipeBytes(const_cast<uint8_t*>(msg.GetBuff()), msg.GetSize());
    }
    WipeString(digest);
    // From here on a result is accepted; one that arrives before is ignored.
    m_awaitingResult = true;
}

void CSecurityPassword::OnDialogCancel() {
    m_requestDone    = 1;
    m_awaitingResult = false;
    m_released       = 0;
    m_held.clear();
    TellDropped();
}

void CSecurityPassword::OnVerifyResult(CMsg& msg) {
    // Starts as neither 0 nor 1. A result other than these two changes nothing, and the request
    // goes on waiting.
    uint8_t result = 0xFF;
    MsgReadByte(msg, result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("security password result is short; ignored");
        return;
    }
    // An answer with no request waiting (a duplicate, or one after Cancel) changes nothing.
    if (m_requestDone != 0 || !m_awaitingResult) {
        if (result == 0 || result == 1) {
            MRV_LOG_WARNING("security password result %u with no request waiting; ignored", result);
        }
        return;
    }
    if (result == 0) {
        m_requestDone    = 1;
        m_awaitingResult = false;
        MessageBox(1, "密码正确,操作成功");
        m_released = 1;
        std::vector<CMsg> held;
        held.swap(m_held);  // sent once, then gone
        // The requests are going out, so the listener is forgotten without being told of a drop.
        m_dropOwner    = nullptr;
        m_dropListener = nullptr;
        for (const CMsg& request : held) {
            SendGuarded(request, m_heldFlag);
        }
    } else if (result == 1) {
        // m_requestDone stays 0 and the held requests stay in place, so the next correct password
        // still releases them. The dialog reopens once the box is answered, unless the request has
        // ended by then.
        m_awaitingResult = false;
        MessageBox(1, "密码错误，请重新输入", [this](int) {
            if (m_requestDone == 0 && m_hooks.openDialog) {
                m_hooks.openDialog();
            }
        });
    }
}

void CSecurityPassword::OnOffReply(CMsg& msg) {
    uint8_t result = 0xFF;
    MsgReadByte(msg, result);
    // A short reply or another result leaves the protection as it was.
    if (!msg.IsBad() && result == 0) {
        m_enabled = 0;
        MessageBox(1, "安全密码已关闭，你本次登录进行的各项操作不再需要输入安全密码。下次登录安全密码还会保障你的帐号安全。");
    }
}

void CSecurityPassword::MaybeAskEnable() {
    if (m_askPending == 0) {
        return;
    }
    if (m_hasPassword != 0) {
        AskEnable();
    } else {
        // m_askPending stays set, so a later call asks after all once there is a password.
        m_enabled = 0;
    }
}

void CSecurityPassword::AskEnable() {
    // Requests are already held while the question is open.
    m_enabled = 1;
    MessageBox(4,
               "亲爱的玩家，您已经设置了安全密码，是否需要开启？开启后，进行MB相关操作及删除服饰道具都需要输入该密码。你也可以在游戏的选项设置中开启或关闭安全密码。",
               [this](int answer) { OnAskEnableAnswer(answer); });
    m_askBoxOpen = 1;
}

void CSecurityPassword::OnAskEnableAnswer(int answer) {
    m_askPending = 0;
    m_askBoxOpen = 0;
    if (answer == kAnswerYes) {
        m_enabled = 1;
    } else if (answer == kAnswerNo) {
        // This answer does not clear m_enabled itself: it asks for the password first, and a 0 in
        // OnOffReply switches the protection off.
        RequestPassword();
    }
}

void CSecurityPassword::ShowCreateFirst() {
    MessageBox(5, "请先创建相关密码才可删除服饰或道具",
               [this](int answer) { OpenSetPasswordPage(answer); });
}

void CSecurityPassword::ShowCreatePassword() {
    MessageBox(5,
               "创建\"安全密码\"能够保障商城M币消费、家族转让权限以及可以删除多余YY和道具，请到官方主页进行创建",
               [this](int answer) { OpenSetPasswordPage(answer); });
}

void CSecurityPassword::OpenSetPasswordPage(int answer) const {
    if (answer != kAnswerYes || m_hooks.setPasswordPage.empty() || !m_hooks.openPage) {
        return;
    }
    m_hooks.openPage(m_hooks.setPasswordPage);
}
