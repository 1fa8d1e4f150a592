// The play screen's chat sender (see StateGameplay_Chat.h). Lines rejected by the flood check
// change nothing; a whisper to oneself sends nothing and empties the line; a family line without
// a family sends nothing and keeps the line.

#include "state/gameplay/StateGameplay_Chat.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlTextList.h"
#include "dialog/ChatListView.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ChatViews.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Rules.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "dialog/ExpressionPicker.h"

namespace {

// Turns a line typed in the chat edit into network messages and ties the play screen's chat
// controls to the shared chat manager. Enter reaches the state, then CPlayChat, which has the
// manager parse and accept the line before choosing room, whisper, family or friends.
// CPlayChatLine owns the control wrappers, while the sender and the manager hold them by raw
// pointer. Bind therefore has to run before anything can be sent, and Unbind detaches the manager
// before it frees the wrappers.
constexpr uint8_t kWhisper = 0, kFriend = 1;

void SetEdit(IChatEdit* edit, const std::string& text) {
    if (edit != nullptr) {
        edit->SetText(text);
    }
}

// A callback that was not set counts as "not shown", because calling an empty std::function would
// throw.
bool Shown(const std::function<bool()>& fn) {
    return fn && fn();
}

}  // namespace

// The test is on the raw text, so a line holding just a prefix such as "[abc] " still goes to
// SendLine. True means the chat stays open, not that something was sent: a missing edit and a
// rejected line return true too.
bool CPlayChat::OnEnter(CChatSysMgr& chat) {
    if (m_link.edit == nullptr) {
        return true;
    }
    if (m_link.edit->GetText().empty()) {
        return false;
    }
    SendLine(chat);
    return true;
}

// The order of the fields is the message format: target, text, then the mode, 0 for a plain
// whisper and 1 for friend mode.
void CPlayChat::SendWhisper(const std::string& target, const std::string& text, uint8_t mode) const {
    CMsg msg(MSG_WHISPER);
    msg << target << text;
    PlayWrite(msg, mode);
    PlayCall(m_link.send, msg, 0);
}

void CPlayChat::SendLine(CChatSysMgr& chat) {
    if (m_link.edit == nullptr) {
        return;
    }
    const std::string raw = m_link.edit->GetText();
    std::string       text;
    std::string       target;
    if (!chat.BeginLine(raw, text, target)) {
        // targetKind is copied on the rejected path as well, so it matches the manager's send mode
        // whatever becomes of the line.
        targetKind = chat.GetSendMode();
        return;
    }
    targetKind = chat.GetSendMode();
    if (!chat.AcceptLine(raw, text)) {
        return;
    }

    // Cleared once the line is accepted, so friendMode describes the last accepted line; a
    // rejected one leaves the earlier value.
    friendMode = false;
    // A visible family list overrides every mode but the whisper. With send mode 0 and the list
    // up, the line goes to the family and the parsed target is replaced by the player's own family
    // name, which may be empty.
    if (targetKind != 1 && Shown(m_link.familyListShown)) {
        targetKind = 2;
        target     = m_link.familyName;
    }
    switch (targetKind) {
        case 0:
            if (Shown(m_link.friendListShown)) {
                friendMode = true;
                // This break is the one way to the friend walk below the switch; the other paths
                // return from inside it.
                break;
            }
            {
                CMsg msg(MSG_CHAT_ROOM);
                msg << text;
                PlayCall(m_link.send, msg, 0);
            }
            SetEdit(m_link.edit, "");
            return;
        case 1:
            if (target != m_link.nickname) {
                SendWhisper(target, text, kWhisper);
                // The prefix is put back so the next line goes to the same player: after a whisper
                // to abc the edit holds "[abc] ".
                SetEdit(m_link.edit, "[" + target + "] ");
            } else {
                SetEdit(m_link.edit, "");
            }
            return;
        // Takes mode 2 and any value other than 0 and 1.
        default:
            if (!target.empty()) {
                CMsg msg(MSG_FAMILY_CHAT);
                msg << target << text;
                PlayCall(m_link.send, msg, 0);
                SetEdit(m_link.edit, Gbk("/家族 "));
            } else {
                const std::string none = Gbk("你没有家族");
                chat.AppendLine(m_link.familyList, none, CHAT_GREEN, nullptr, false);
                chat.AppendLine(m_link.mainList, none, CHAT_GREEN, nullptr, false);
            }
            return;
    }
    // Friend mode: the line to the player's own name, then to each friend online. The walk is
    // over the names held, whatever count the server last gave.
    SendWhisper(m_link.nickname, text, kFriend);
    for (const std::string& name : m_friends) {
        // Without an online callback no friend counts as online, and the copy to the player's own
        // name is all that goes out.
        if (m_link.online && m_link.online(name)) {
            SendWhisper(name, text, kFriend);
        }
    }
}

// --- the chat line ----------------------------------------------------------------------------

namespace {

bool ListShown(const Ctl2D::CCtlEventSink* list) {
    return list != nullptr && list->IsShownFlag();
}

}  // namespace

// The header just forward-declares the wrapper classes. unique_ptr needs the full types to delete
// them, so constructor and destructor are defined here.
CPlayChatLine::CPlayChatLine()  = default;
CPlayChatLine::~CPlayChatLine() = default;

// Builds the wrappers first, then the link that points at them, then the sender, and attaches to
// the manager last. A second call does nothing until Unbind has run.
void CPlayChatLine::Bind(CPlayScreen& screen, const std::string& ownName,
                         std::function<void(CMsg&, int32_t)> send) {
    if (m_bound) {
        return;
    }
    // A control that is missing or of another type gives a null wrapper, and binding goes on
    // without it.
    const auto list = [&screen](const char* name) -> std::unique_ptr<CChatTextList> {
        auto* const text = dynamic_cast<Ctl2D::CCtlTextList*>(screen.Control(name));
        return text != nullptr ? std::make_unique<CChatTextList>(*text) : nullptr;
    };
    m_main    = list("ChatList");
    m_friends = list("FriendChatList");
    m_family  = list("FamilyChatList");
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(screen.Control("ChatEdit"))) {
        m_edit = std::make_unique<CChatEditView>(*edit);
    }
    PlayChatLink link;
    link.edit            = m_edit.get();
    link.mainList        = m_main.get();
    link.familyList      = m_family.get();
    // The control is looked up at each call, so the answer follows the screen as it is then. The
    // lambda keeps a reference to the screen.
    link.friendListShown = [&screen] { return ListShown(screen.Control("FriendChatList")); };
    link.familyListShown = [&screen] { return ListShown(screen.Control("FamilyChatList")); };
    // The names are copied here, so a later change of the record shows up after the next Bind.
    // Without a record the family name stays empty, which SendLine takes as having no family.
    if (const CPlayerInfo* const local = LocalPlayerRecord()) {
        link.nickname   = local->nickname;
        link.familyName = local->hasFamily != 0 ? std::string(local->familyName) : std::string();
    } else {
        link.nickname = ownName;
    }
    link.online = [](const std::string& name) {
        const CPlayerInfo* const player =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
        return player != nullptr && player->isOnline != 0;
    };
    link.send = std::move(send);
    // The sender has to exist before RefillFriends, which does nothing while m_chat is null.
    m_chat    = std::make_unique<CPlayChat>(std::move(link));
    RefillFriends();
    if (g_pChatSysMgr != nullptr) {
        ChatBinding binding;
        binding.edit       = m_edit.get();
        binding.mainList   = m_main.get();
        binding.friendList = m_friends.get();
        binding.familyList = m_family.get();
        // The button beside the edit sends the line by loudspeaker; Enter says it here.
        if (Ctl2D::CCtlEventSink* const send = screen.Control("ChatSendButton")) {
            m_loudspeaker = std::make_unique<CChatButtonView>(*send);
            m_live        = std::make_shared<bool>(true);
            // Unbind does not remove this handler from the button. m_live is the one strong
            // reference, so resetting it silences the handler, and after a new Bind just the
            // newest handler answers a click.
            send->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [live = std::weak_ptr<bool>(m_live)](int32_t code, Ctl2D::CCtlEventSink*,
                                                     uint32_t) {
                    if (code == Ctl2D::CTL_CODE_CLICK && !live.expired() &&
                        g_pChatSysMgr != nullptr) {
                        g_pChatSysMgr->OnLoudspeakerButton();
                    }
                }));
        }
        binding.loudspeaker = m_loudspeaker.get();
        g_pChatSysMgr->Attach(binding);
        BindChatExpressionButton({"expression1", "expression"});
        BindChatModeButtons({"chatmode", "friendchatmode", "Familychatmode"});
    }
    m_bound = true;
}

// The manager lets go first because its binding holds raw pointers to the wrappers; the sender
// goes before the edit and lists for the same reason. The m_bound test keeps a line that was not
// bound from detaching another one's binding.
void CPlayChatLine::Unbind() {
    if (m_bound && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Detach();
    }
    m_bound = false;
    m_live.reset();
    m_loudspeaker.reset();
    m_chat.reset();
    m_edit.reset();
    m_main.reset();
    m_friends.reset();
    m_family.reset();
}

void CPlayChatLine::RefillFriends() {
    if (m_chat) {
        m_chat->SetFriends(g_pFriendNameList != nullptr ? g_pFriendNameList->GetNames()
                                                        : std::vector<std::string>{});
    }
}

// --- the play state's chat ------------------------------------------------------------------

void CStateGameplay::BindChat() {
    // The IsBound test also keeps the Enter handler from being added twice.
    if (m_chatLine.IsBound() || !m_screen || g_pChatSysMgr == nullptr) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ChatEdit"))) {
        edit->m_onEnter.Add(NewDelegate(this, &CStateGameplay::OnChatEditEnter));
    }
    // An own seat past the table gives an empty name instead of a read beyond the array.
    m_chatLine.Bind(*m_screen, m_room.ownSeat < PLAY_SEATS ? m_room.names[m_room.ownSeat] : "",
                    [this](CMsg& msg, int32_t flag) { Send(msg, flag); });
}

void CStateGameplay::UnbindChat() {
    if (m_screen) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ChatEdit"))) {
            // Has to name the same object and method as BindChat did, or the handler stays on the
            // edit.
            edit->m_onEnter.Remove(NewDelegate(this, &CStateGameplay::OnChatEditEnter));
        }
    }
    m_chatLine.Unbind();
}

void CStateGameplay::RefillFriends() {
    m_chatLine.RefillFriends();
}

void CStateGameplay::OnChatEditEnter(Ctl2D::CCtlEventSink*) {
    OnChatEnter();
}

void CStateGameplay::OnChatEnter() {
    CPlayChat* const chat = m_chatLine.Chat();
    if (chat == nullptr || g_pChatSysMgr == nullptr) {
        return;
    }
    // False means the edit was empty, so the chat closes and the keyboard focus goes back to the
    // screen.
    if (!chat->OnEnter(*g_pChatSysMgr)) {
        if (m_screen) {
            m_screen->chatActive = false;
        }
        FocusScreen();
        return;
    }
    // Up and Down on the screen bring back what the chat manager kept.
    if (m_screen) {
        m_screen->chatHistory = g_pChatSysMgr->GetHistory();
        if (g_pChatSysMgr->TakeHistoryFresh()) {
            m_screen->historyRestart = true;
        }
    }
}

void CStateGameplay::SendChatLine() {
    // Skips the empty-line test of OnEnter and leaves focus and history alone.
    if (CPlayChat* const chat = m_chatLine.Chat(); chat != nullptr && g_pChatSysMgr != nullptr) {
        chat->SendLine(*g_pChatSysMgr);
    }
}
