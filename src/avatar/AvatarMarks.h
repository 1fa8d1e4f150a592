#pragma once

// What a figure carries over itself on the screen: the chat bubble, the seat label, the
// companions' name tags, the hunt marks over a monster. They are controls, and the controls lie
// above the figures: a figure keeps what they say, where they stand and whether they show, and
// reaches them only through these. Every control is a mark (Ctl2D::CCtlWindow), the chat bubble
// is a bubble (Ctl2D::CCtlChatBubble), and the control layer makes the name tags and the mark
// panels (2DControl/CtlAvatarMarks.h).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/RenderDevice.h"

// A control a figure moves, shows and scales.
class IAvatarMark {
public:
    virtual void PlaceMark(float x, float y) = 0;  // its origin on the screen
    virtual void Show(bool show)             = 0;
    virtual bool IsShown() const             = 0;
    virtual void ScaleMark(float scale)      = 0;  // both axes

protected:
    ~IAvatarMark() = default;
};

// The chat bubble a figure speaks through; the figure borrows it.
class IAvatarBubble {
public:
    virtual IAvatarMark& BubbleMark()                 = 0;  // follows the head
    virtual void         SetMode(bool typing)         = 0;  // typing only for the local player
    virtual bool         Say(const std::string& text) = 0;
    // The lines typed into the bubble go to `listener` until StopListening with what this
    // returned.
    virtual const void* ListenSay(std::function<void(const std::string& line)> listener) = 0;
    virtual void        StopListening(const void* listening)                             = 0;

protected:
    ~IAvatarBubble() = default;
};

// A companion's name tag as a control draws it.
class IAvatarNameTag : public IAvatarMark {
public:
    virtual ~IAvatarNameTag()                   = default;
    virtual void SetName(std::string_view name) = 0;  // GBK
};

// A panel of marks on an interface layer (the hunt marks over a monster); the figure owns it.
class IAvatarMarkPanel {
public:
    virtual ~IAvatarMarkPanel()  = default;
    virtual IAvatarMark& Panel() = 0;
    // A hidden mark of that picture on the panel, which owns it; null when it cannot be made.
    virtual IAvatarMark* AddMark(const char* picture, const DevRect& rect) = 0;
};

// Makes a shown panel of that picture and rectangle; null when it cannot be made.
using AvatarMarkPanelMaker =
    std::function<std::unique_ptr<IAvatarMarkPanel>(const char* picture, const DevRect& rect)>;
