#pragma once

// The controls the player clicks: the push button, the check box and the button group (a
// column of push buttons that reports which member was used). A button is a label with four
// state pictures over its normal picture, a hover and a click sound, an optional hit mask, an
// optional default-button behaviour for Enter and an optional auto-repeat.
//
// A click needs the press and the release on the same button; a check box toggles on the press.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"

namespace Ctl2D {

class CEftAnimation;

using MemberListeners = CDelegateList<CCtlEventSink*, int32_t, int32_t>;  // group, value, index

class CCtlButton : public CCtlLabel {
public:
    enum State : int32_t {
        STATE_HOVER = 0,
        STATE_PUSHED,
        STATE_DISABLED,
        STATE_FOCUS,
        STATE_COUNT
    };
    static constexpr uint32_t REPEAT_MS        = 100;
    static constexpr uint32_t ENTER_RELEASE_MS = 200;

    CCtlButton();
    ~CCtlButton() override;

    int32_t      GetType() const override { return CTL_BUTTON; }
    bool         OnInput(const InputEvent& event) override;
    void         Tick() override;
    void         OnChildNotify(int32_t code, CCtlEventSink* sender, uint32_t data) override;
    virtual void OnHover(CCtlEventSink* sender, int32_t leaving);

    // Pictures of the current picture folder; an empty rectangle takes the normal picture's size.
    bool Create(const char* normal, const char* hover, const char* pushed, const char* disabled,
                const char* focus, const DevRect* rect, const char* mask, CCtlWindow* parent,
                int32_t repeat = -1);
    void SetStateAnimation(const char* picture, int32_t state);
    void SetStateFrame(const TexFrame& frame, int32_t state);
    void SetStateFrames(const std::vector<TexFrame>& frames, int32_t state);
    bool SetHitMask(const char* file);  // false (the old mask kept) when it cannot be read
    // The mask's words as the file holds them, checked against its sizes; for the mask tool.
    bool LoadHitMask(const std::string& bytes, const char* label);
    void StopStateAnimations();

    void SetDefaultButton(bool on) { m_defaultButton = on; }
    void SetAutoRepeat(bool on) { m_autoRepeat = on; }
    void SetFocus(bool on) { m_focus = on ? 1 : 0; }
    void SetClickSound(int32_t index) { m_clickSound = index; }
    void SetHoverSound(int32_t index) { m_hoverSound = index; }
    void SetHoverSoundOn(bool on) { m_hoverSoundOn = on; }
    void SetStopSoundsOnLeave(bool on) { m_stopSounds = on; }
    void SetClickSoundOn(bool on) { m_clickSoundOn = on; }

    bool IsPressed() const { return m_pressed; }
    // Holds the pushed picture from outside, as a marker; the next release clears it.
    void SetPressed(bool pressed) { m_pressed = pressed; }
    bool IsHovered() const { return m_hover; }
    // The picture shown this frame: a state, or -1 for the normal picture.
    int32_t        GetShownState() const { return m_shownState; }
    CEftAnimation* GetStateAnimation(int32_t state) const {
        return state >= 0 && state < STATE_COUNT ? m_states[static_cast<size_t>(state)] : nullptr;
    }
    bool HitsMask(int32_t x, int32_t y) const;  // screen point

    ValueListeners m_onDoubleClick;  // sender, point word
    ValueListeners m_onRightDown;    // sender, 1
    ValueListeners m_onHover;        // sender, 0 entering, 1 leaving
    ValueListeners m_onLeftDown;     // sender, 0
    ValueListeners m_onLeftUp;       // sender, 0: released over the control

protected:
    bool HitTestButton(int32_t x, int32_t y) const;
    void LeaveHover();
    void ShowStatePicture();

    int32_t                                 m_clickSound    = 0;
    int32_t                                 m_hoverSound    = 228;
    int32_t                                 m_enterPress    = -1;
    bool                                    m_defaultButton = false;
    std::array<CEftAnimation*, STATE_COUNT> m_states{};
    bool                                    m_pressed   = false;
    bool                                    m_hover     = false;
    bool                                    m_wholeRect = true;
    std::vector<uint32_t>                   m_mask;
    bool                                    m_autoRepeat   = false;
    uint32_t                                m_pressTime    = 0;
    int32_t                                 m_focus        = 0;
    bool                                    m_hoverSoundOn = false;
    bool                                    m_stopSounds   = false;
    bool                                    m_clickSoundOn = true;
    int32_t                                 m_shownState   = -1;
};

class CCtl3StateButton : public CCtlButton {
public:
    static constexpr int32_t SOUND_TABLE_SIZE = 353;

    int32_t GetType() const override { return CTL_CHECKBOX; }
    bool    OnInput(const InputEvent& event) override;
    void    OnChildNotify(int32_t code, CCtlEventSink* sender, uint32_t data) override;

    bool IsChecked() const { return m_checked; }
    // Sets the checked and the pressed flag, as the tab control marks its tabs.
    void SetChecked(bool checked) {
        m_checked = checked;
        m_pressed = checked;
    }

private:
    bool m_checked = false;
};

class CCtlComboButton : public CCtlButton {
public:
    int32_t GetType() const override { return CTL_COMBOBUTTON; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;
    void    OnChildNotify(int32_t code, CCtlEventSink* sender, uint32_t data) override;
    void    OnHover(CCtlEventSink*, int32_t) override {}

    bool Create(const char* normal, const char* hover, const char* pushed, const char* disabled,
                const char* focus, const DevRect* rect, const char* mask, CCtlWindow* parent);
    void SetItemCount(uint32_t count) { m_count = count; }
    void SetSpacing(int32_t pixels) { m_spacing = pixels; }
    void ShowItems(uint32_t count);
    void SetItemsFontHeight(int32_t height);

    void OnItemDoubleClick(CCtlEventSink* sender, int32_t data);
    void OnItemRightDown(CCtlEventSink* sender, int32_t data);
    void OnItemHover(CCtlEventSink* sender, int32_t value);

    uint32_t                        GetItemCount() const { return m_count; }
    const std::vector<CCtlButton*>& GetItems() const { return m_items; }

    ValueListeners  m_onMemberClick;        // group, index
    ValueListeners  m_onMemberDoubleClick;  // group, index
    ValueListeners  m_onMemberRightDown;    // group, index
    MemberListeners m_onMemberHover;        // group, 0 or 1, index

private:
    int32_t IndexOf(const CCtlEventSink* sender) const;

    uint32_t                 m_count   = 0;
    int32_t                  m_spacing = 0;
    std::vector<CCtlButton*> m_items;  // children of the group
};

}  // namespace Ctl2D
