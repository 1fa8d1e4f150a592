#pragma once

// Speech bubbles stacked above an avatar. CCtlChatBubble owns up to ten bubbles, one per line
// said, picks for every line the smallest of eleven bubble shapes that holds it (the largest
// when none does), lets the newest float slowly upward with the older ones trailing above it,
// drops the oldest after ten quiet seconds, and, for the local player, offers an edit box with
// a shape preview in which the next line is typed. A bubble unloads its picture folder when it
// goes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "avatar/AvatarMarks.h"

namespace Ctl2D {

class CCtlEdit;

constexpr int32_t BUBBLE_STYLE_COUNT = 11;

class CCtlBubble : public CCtlButton {
public:
    static constexpr uint32_t MOVE_MS  = 50;
    static constexpr uint32_t FLOAT_MS = 800;
    static constexpr float    STEP_Y   = -10.0f;

    int32_t GetType() const override { return CTL_BUTTON; }
    bool    OnInput(const InputEvent&) override { return false; }  // only through its stack
    void    Tick() override;

    bool Create(int32_t style, const std::string& folder, const DevRect* rect, CCtlWindow* parent);
    // A drag offered by the chat bubble; true when the bubble took the event.
    bool DragInput(const InputEvent& event);
    void SetText(const std::string& text);
    void SetTextColour(uint32_t colour);

    int32_t    GetStyle() const { return m_style; }
    CCtlLabel* GetLabel() const { return m_label; }
    Vec2       GetAnchor() const { return m_anchor; }
    void       SetAnchor(Vec2 anchor) { m_anchor = anchor; }
    bool       IsArrived() const { return m_arrived; }
    bool       IsStepRunning() const { return m_stepRunning; }
    float      GetOffset() const;  // how far a follower trails above its leader

private:
    friend class CCtlChatBubble;

    void Move();

    CCtlBubble* m_older  = nullptr;
    CCtlBubble* m_leader = nullptr;
    uint8_t     m_index  = 0;
    Vec2        m_dragOffset;
    Vec2        m_anchor;
    float       m_stepY       = 0;
    uint32_t    m_moveTimer   = 0;
    CCtlLabel*  m_label       = nullptr;  // a child of the bubble
    int32_t     m_style       = 0;
    uint32_t    m_floatTimer  = 0;
    bool        m_arrived     = false;
    bool        m_stepRunning = false;
};

using SayListeners = CDelegateList<CCtlEventSink*, const std::string&>;

class CCtlChatBubble : public CCtlLabel, public IAvatarBubble {
public:
    static constexpr int32_t  MAX_BUBBLES = 10;
    static constexpr uint32_t LIFETIME_MS = 10000;

    CCtlChatBubble();
    ~CCtlChatBubble() override;

    bool OnInput(const InputEvent& event) override;
    void Tick() override;

    bool    Setup(const DevRect* rect, CCtlWindow* parent, bool typing);
    void    SetMode(bool on) override { m_inputMode = on; }
    void    SetPictureFolder(const std::string& folder) { m_folder = folder; }
    void    SetShowOwnLine(bool on) { m_showOwnLine = on; }
    // The colour of the lines said from now on.
    void SetTextColour(uint32_t colour) { m_bubbleColour = colour; }
    // The same, also given to the typing edit and its text.
    void     SetTextColor(uint32_t colour);
    uint32_t GetTextColour() const { return m_bubbleColour; }
    // How many lines stand at once (1..MAX_BUBBLES); the oldest goes for a new one.
    void    SetMaximum(int32_t count);
    int32_t GetMaximum() const { return m_maximum; }
    bool    Say(const std::string& text) override;
    bool    AddBubble(int32_t style);
    void    Clear();
    int32_t ChooseStyle(const std::string& text) const;
    void    OnKeyDown(uint32_t key);
    void    OnTextChanged(CCtlEventSink* edit);

    int32_t     GetBubbleCount() const { return m_count; }
    CCtlBubble* GetBubble(int32_t index) const {
        return index >= 0 && index < MAX_BUBBLES ? m_bubbles[static_cast<size_t>(index)] : nullptr;
    }
    CCtlEdit* GetEdit() const { return m_edit; }
    bool      IsTypingOpen() const { return m_typingOpen; }
    int32_t   GetCurrentStyle() const { return m_currentStyle; }

    SayListeners m_onSay;  // chat bubble, the line

    // --- IAvatarBubble: the figure that speaks through it ---------------------------------
    IAvatarMark& BubbleMark() override { return *this; }
    const void*  ListenSay(std::function<void(const std::string& line)> listener) override;
    void         StopListening(const void* listening) override;

private:
    void RemoveOldest();
    void Relink();
    void ShowPreview(int32_t style);
    void RefreshPreview();
    void OpenTyping();
    void CloseTyping();

    std::array<CCtlBubble*, MAX_BUBBLES>       m_bubbles{};  // newest first; children
    CCtlBubble*                                m_newest = nullptr;
    std::unique_ptr<CCtlEdit>                  m_ownEdit;  // until Setup gives it a parent
    CCtlEdit*                                  m_edit = nullptr;
    std::array<CCtlLabel*, BUBBLE_STYLE_COUNT> m_previews{};
    CCtlLabel*                                 m_addPicture = nullptr;
    DevRect                                    m_bubbleRect;
    int32_t                                    m_count        = 0;
    int32_t                                    m_currentStyle = 0;
    int32_t                                    m_maximum      = MAX_BUBBLES;
    std::string                                m_folder;
    bool                                       m_inputMode    = false;
    bool                                       m_typing       = false;
    bool                                       m_showOwnLine  = false;
    uint32_t                                   m_bubbleColour = 0xFFFFFFFFu;
    uint32_t                                   m_activity     = 0;
    bool                                       m_typingOpen   = false;
};

}  // namespace Ctl2D
