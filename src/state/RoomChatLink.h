#pragma once

// The chat row of a waiting room (the normal room and the match rooms) or of the hall's lobby
// page bound to the chat manager: the screen's line list, the friend and family lists, the chat
// edit, the send button, the three list tabs and the seats' figures. Enter in the edit and the
// send button send the typed line; each tab shows its own list, and the chosen tab is the chat
// mode: a line typed under the friends' tab goes to every friend, under the family's tab to the
// family. A tab also opens the chat-mode menu, whose fourth item answers the last whisper.
//
// The one rule: the controls' delegates hold only a weak handle of the link, so a press that
// comes after the room let go of its chat does nothing, and the manager is detached before the
// views it holds go.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gamedata/chat/ChatSysMgr.h"

class CRoomChatLink {
public:
    // Which screen the room is and where its line list sits in the manager's binding: the
    // waiting room's list is the manager's main list, the match rooms' is their room list.
    enum class ListRole { Main, Room };
    struct Layout {
        ChatScreen  screen      = ChatScreen::Room;
        const char* lineList    = "AllChatList";
        ListRole    role        = ListRole::Main;
        const char* banner      = nullptr;  // opens the loudspeaker and banner dialog; null none
        const char* recordList  = nullptr;  // a list that keeps the channel's lines too; null none
    };
    static constexpr size_t TABS = 3;  // "chatmode", "friendchatmode", "Familychatmode"

    CRoomChatLink();
    ~CRoomChatLink();
    CRoomChatLink(const CRoomChatLink&)            = delete;
    CRoomChatLink& operator=(const CRoomChatLink&) = delete;

    // Finds the controls on the current screen, binds them and attaches the manager (nothing
    // without a manager or a line list). The figures are the play seats' (null empty).
    void Bind(const Layout& layout, const std::array<IChatSeatAvatar*, CHAT_SEATS>& figures);
    void Unbind();  // detaches and lets go of the views
    void Update();  // every frame while bound
    // A seat's figure came (or went: null) while the room stays bound.
    void SetSeatAvatar(size_t seat, IChatSeatAvatar* figure);
    void ShowTab(size_t tab);  // 0 the room's lines, 1 friends', 2 the family's
    // A line of the room's own in the line list (GBK).
    void AddLine(const std::string& gbk, uint32_t colour, bool bold);

    bool       IsAttached() const { return m_attached; }
    IChatList* GetLineList() const { return m_lines.get(); }

private:
    std::unique_ptr<IChatList>            m_lines;
    std::unique_ptr<IChatList>            m_record;
    std::unique_ptr<IChatList>            m_friends;
    std::unique_ptr<IChatList>            m_family;
    std::unique_ptr<IChatEdit>            m_edit;
    std::unique_ptr<IChatButton>          m_loudspeaker;
    std::array<std::unique_ptr<IChatButton>, TABS> m_modes;  // the tabs as the chat's modes
    bool                                  m_attached = false;
    std::shared_ptr<CRoomChatLink* const> m_alive;
};
