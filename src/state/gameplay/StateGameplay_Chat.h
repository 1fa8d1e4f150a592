#pragma once

// The play screen's chat line: what Enter in ChatEdit sends to the room, to one player, to the
// friends or to the family. The line takes the chat manager's steps (prefix, hidden word, flood,
// filter, history); the rest is the play screen's own: friend mode sends one whisper to the
// player's own name and one to each friend online.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CChatButtonView;
class CChatEditView;
class CChatSysMgr;
class CChatTextList;
class CMsg;
class CPlayScreen;
class IChatEdit;
class IChatList;

// What the sender reads of the screen and the local player; the state fills it, tests fake it.
struct PlayChatLink {
    IChatEdit* edit       = nullptr;  // ChatEdit
    IChatList* mainList   = nullptr;  // ChatList
    IChatList* familyList = nullptr;  // FamilyChatList
    std::function<bool()> friendListShown;
    std::function<bool()> familyListShown;
    std::string           nickname;    // GBK
    std::string           familyName;  // GBK, empty without a family
    // A known player of that name is online.
    std::function<bool(const std::string& name)> online;
    std::function<void(CMsg&, int32_t flag)>     send;
};

class CPlayChat {
public:
    explicit CPlayChat(PlayChatLink link) : m_link(std::move(link)) {}

    // Enter in ChatEdit: an empty line ends the chat, any other is sent. False when the chat ended.
    bool OnEnter(CChatSysMgr& chat);
    void SendLine(CChatSysMgr& chat);
    // The friend names the friend mode walks, refilled from the friend list.
    void SetFriends(std::vector<std::string> names) { m_friends = std::move(names); }
    const std::vector<std::string>& GetFriends() const { return m_friends; }

    uint8_t targetKind = 0;  // of the last line: 0 room, 1 whisper, 2 family
    bool    friendMode = false;

private:
    void SendWhisper(const std::string& target, const std::string& text, uint8_t mode) const;

    PlayChatLink             m_link;
    std::vector<std::string> m_friends;
};

// A play screen's chat line while it stands: the sender on the screen's ChatEdit and lists, and
// the lists attached to the chat manager (which takes the incoming lines and the reply
// shortcut). The dance play and the match each keep one; Enter on the edit is theirs to bind.
class CPlayChatLine {
public:
    CPlayChatLine();
    ~CPlayChatLine();
    CPlayChatLine(const CPlayChatLine&)            = delete;
    CPlayChatLine& operator=(const CPlayChatLine&) = delete;

    // `ownName` stands for the local player's name when it has no record; the screen must
    // outlive the binding.
    void Bind(CPlayScreen& screen, const std::string& ownName,
              std::function<void(CMsg&, int32_t flag)> send);
    void Unbind();
    bool IsBound() const { return m_bound; }
    // The friend names as the server last gave them: each once, removed friends gone.
    void       RefillFriends();
    CPlayChat* Chat() const { return m_chat.get(); }

private:
    std::unique_ptr<CPlayChat>     m_chat;
    std::unique_ptr<CChatEditView> m_edit;
    std::unique_ptr<CChatTextList> m_main, m_friends, m_family;
    std::unique_ptr<CChatButtonView> m_loudspeaker;  // "ChatSendButton"
    std::shared_ptr<bool>          m_live;  // the button's click answers while this stands
    bool                           m_bound = false;
};
