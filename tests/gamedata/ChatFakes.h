#pragma once

// Small stand-ins for the controls a screen binds to the chat manager.

#include <string>
#include <vector>

#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ChatViews.h"

// Wraps a line into rows of `width` bytes (one row for a short line).
class FakeChatList : public IChatList {
public:
    struct Row {
        std::string text;
        uint32_t    colour = 0;
        bool        bold   = false;
        std::string sender;
    };
    size_t GetRowCount() const override { return rows.size(); }
    void   AddLine(std::string_view text) override {
        for (size_t pos = 0; pos == 0 || pos < text.size(); pos += width) {
            rows.push_back({std::string(text.substr(pos, width)), 0, false, {}});
        }
    }
    void SetRowStyle(size_t row, uint32_t argb, bool bold) override {
        rows.at(row).colour = argb;
        rows.at(row).bold   = bold;
    }
    void SetRowSender(size_t row, std::string_view sender) override {
        rows.at(row).sender = std::string(sender);
    }
    void DeleteFirstRow() override { rows.erase(rows.begin()); }
    void Show(bool s) override { shown = s; }

    std::vector<Row> rows;
    size_t           width = 1000;
    bool             shown = true;
};

class FakeChatEdit : public IChatEdit {
public:
    std::string GetText() const override { return text; }
    void        SetText(std::string_view t) override { text = std::string(t); }
    void        Focus() override { focused = true; }
    bool        HasFocus() const override { return focused; }

    std::string text;
    bool        focused = false;
};

class FakeChatButton : public IChatButton {
public:
    void Show(bool s) override { shown = s; }
    bool IsShown() const override { return shown; }
    void SetTooltip(std::string_view t) override { tooltip = std::string(t); }

    bool        shown = false;
    std::string tooltip;
};

class FakeSeatAvatar : public IChatSeatAvatar {
public:
    uint32_t GetLastInteractionTime() const override { return last; }
    void     SetLastInteractionTime(uint32_t ms) override { last = ms; }
    bool     IsOneShotBusy() const override { return false; }
    void     ShowChatBubble(std::string_view t) override { bubbles.emplace_back(t); }
    void     PlayChatWordMotion(std::string_view) override {}
    void     OnPetCommandWord(std::string_view) override {}

    uint32_t                 last = 0;
    std::vector<std::string> bubbles;
};

// The controls of a chat screen, bound in one call.
struct FakeChatScreen {
    ChatBinding Binding() {
        ChatBinding b;
        b.edit        = &edit;
        b.mainList    = &mainList;
        b.friendList  = &friendList;
        b.familyList  = &familyList;
        b.modeAll     = &modeAll;
        b.modeFriend  = &modeFriend;
        b.modeFamily  = &modeFamily;
        b.loudspeaker = &speaker;
        b.avatars[0]  = &avatar;
        return b;
    }

    FakeChatEdit   edit;
    FakeChatList   mainList, friendList, familyList;
    FakeChatButton modeAll, modeFriend, modeFamily, speaker;
    FakeSeatAvatar avatar;
};
