#pragma once

// What the chat manager needs of the controls a screen binds to it: the chat edit, the text
// lists, the mode and loudspeaker buttons, the room avatars and the loudspeaker and banner
// dialog. A screen hands adapters over its own controls; tests hand small fakes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CMsg;

class IChatEdit {
public:
    virtual ~IChatEdit() = default;
    virtual std::string GetText() const              = 0;
    virtual void        SetText(std::string_view text) = 0;  // cut to the edit's limit
    virtual void        Focus()                        = 0;  // focused control and focused edit
    virtual bool        HasFocus() const               = 0;
};

// A text list: a line wraps into one or more rows and its expression keywords become icons.
class IChatList {
public:
    virtual ~IChatList() = default;
    virtual size_t GetRowCount() const                              = 0;
    virtual void   AddLine(std::string_view text)                   = 0;
    virtual void   SetRowStyle(size_t row, uint32_t argb, bool bold) = 0;
    virtual void   SetRowSender(size_t row, std::string_view sender) = 0;  // the row's data
    virtual void   DeleteFirstRow()                                 = 0;  // and the scroll range
    virtual void   Show(bool shown)                                 = 0;  // shown and enabled
};

class IChatButton {
public:
    virtual ~IChatButton() = default;
    virtual void Show(bool shown)                   = 0;
    virtual bool IsShown() const                    = 0;
    virtual void SetTooltip(std::string_view text)  = 0;
};

// The figure of a seat in a room or the house.
class IChatSeatAvatar {
public:
    virtual ~IChatSeatAvatar() = default;
    virtual uint32_t GetLastInteractionTime() const      = 0;  // normal timer, ms
    virtual void     SetLastInteractionTime(uint32_t ms) = 0;
    virtual bool     IsOneShotBusy() const               = 0;
    virtual void     ShowChatBubble(std::string_view text)    = 0;
    virtual void     PlayChatWordMotion(std::string_view text) = 0;
    virtual void     OnPetCommandWord(std::string_view text)   = 0;
};

// The loudspeaker and banner dialog while it borrows the chat edit. The UI manager owns it.
class ILoudspeakerDialog {
public:
    virtual ~ILoudspeakerDialog() = default;
    virtual void Update()                            = 0;
    virtual void OnMsg(CMsg& msg)                    = 0;
    virtual void SetContentText(std::string_view text) = 0;
    virtual void InsertExpression(int index)         = 0;
    // An echo of the local player's loudspeaker lowers its counters; true with the current
    // counter and its index (0 to 4) when it keeps one.
    virtual bool LowerCounters(bool big, int& index, int32_t& current) = 0;
    virtual void Close() = 0;  // through the UI manager, which then forgets it here
};
