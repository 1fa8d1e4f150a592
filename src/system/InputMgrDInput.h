#pragma once

// The input manager: keyboard, mouse and the dance mat, turned into one ordered list of input
// events per frame. SDL delivers the events on the main thread, which pumps it; every key and
// mat change is stamped with the moment SDL received it and queued under the input lock, as
// are the mouse changes, so that the frame's drain stays safe should events ever be fed from
// another thread. Once per frame `Update` drains the queues, keeps the key tables, adds the
// mouse events and hands every event first to the key bindings and then to the UI.
//
// Mat buttons become 0x8000 | a keyboard code by the room's play mode. The mat is the first
// SDL joystick; plugging it in or pulling it out while running is followed.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "system/InputEvent.h"

class CKeyBindings;

// A key or mat change as queued: code = key code | state << 16 (bit 23 set = pressed),
// time = the client clock when SDL received it.
struct InputQueueEntry {
    uint32_t code;
    uint32_t time;
};

class CInputMgrDInput {
public:
    static constexpr uint32_t DOUBLE_CLICK_MS = 500;

    CInputMgrDInput();
    virtual ~CInputMgrDInput();
    CInputMgrDInput(const CInputMgrDInput&)            = delete;
    CInputMgrDInput& operator=(const CInputMgrDInput&) = delete;

    virtual void Initialize();  // throws CMrvException when SDL's events cannot start
    virtual void Shutdown();
    virtual void RequestReacquire();  // on every activation change of the window
    virtual void Update();            // once per frame, main thread
    virtual void PushEvent(const InputEvent& event);
    virtual void DispatchEvents();
    virtual void GetMousePos(int32_t& x, int32_t& y) const;
    virtual bool IsKeyPressed(uint32_t key) const;  // changed to pressed this frame (low byte)
    virtual bool IsKeyDown(uint32_t key) const;     // held (low byte)
    virtual bool HasDanceMat() const { return m_mat != nullptr; }
    virtual int  InitDanceRug();  // 1 when a mat is open afterwards; may run again at any time
    virtual void ClearEvents() { m_events.clear(); }

    // Takes one SDL event; true when it was an input event of the manager. Keys and mat
    // buttons go to the queue; mouse events wait for the next `Update`.
    bool HandleSdlEvent(const SDL_Event& event);
    // Pumps SDL and takes every waiting event; the others go to `other` when given.
    void Pump(const std::function<void(const SDL_Event&)>& other = {});

    // Borrowed.
    void SetUISink(IInputUISink* sink) { m_ui = sink; }
    void SetRoomSource(const IInputRoomSource* room);

    void SetScreenSize(int32_t width, int32_t height);  // the logical screen; 800×600
    // SDL's millisecond ticks, which its event stamps count; tests drive them by hand.
    void SetSdlTicksSource(uint32_t (*ticks)()) {
        m_sdlTicks = ticks != nullptr ? ticks : SDL_GetTicks;
    }

    CKeyBindings*                  GetKeyBindings() const { return m_keyBindings.get(); }
    const std::vector<InputEvent>& GetEvents() const { return m_events; }
    uint32_t                       GetModifierFlags() const { return m_modifiers; }
    SDL_JoystickID                 GetDanceMatId() const { return m_matId; }

private:
    enum class MouseChange : uint8_t { Move, ButtonDown, ButtonUp, Wheel };
    struct MouseEntry {
        MouseChange change;
        uint8_t     button;  // 0 left, 1 right, 2 middle
        int32_t     x;
        int32_t     y;
        int32_t     wheel;
        uint32_t    time;
    };

    void     QueueKey(uint32_t code, uint32_t time);
    uint32_t StampOf(uint32_t sdlStamp) const;
    bool     OpenDanceMat(int deviceIndex);
    void     CloseDanceMat();
    void     DrainKeys();
    void     ApplyMouse();
    void     MouseButtonDown(uint8_t button, int32_t x, int32_t y, uint32_t now);
    void     MouseButtonUp(uint8_t button, int32_t x, int32_t y);

    bool                          m_initialized      = false;
    bool                          m_joystickInit     = false;
    SDL_Joystick*                 m_mat              = nullptr;
    SDL_JoystickID                m_matId            = -1;
    bool                          m_reacquire        = false;
    uint32_t                      m_dblClickInterval = DOUBLE_CLICK_MS;
    int32_t                       m_mouseX           = 0;
    int32_t                       m_mouseY           = 0;
    std::array<bool, 3>           m_buttonHeld{};
    std::array<bool, 3>           m_dblClickArmed{};
    std::array<uint32_t, 3>       m_lastClick{};
    uint32_t                      m_modifiers = 0;
    std::array<bool, 256>         m_pressed{};
    std::array<bool, 256>         m_held{};
    std::vector<InputEvent>       m_events;
    std::vector<InputQueueEntry>  m_queue;       // under the input lock
    std::vector<MouseEntry>       m_mouseQueue;  // under the input lock
    std::vector<MouseEntry>       m_mouseDrain;
    std::unique_ptr<CKeyBindings> m_keyBindings;
    IInputUISink*                 m_ui      = nullptr;
    const IInputRoomSource*       m_room    = nullptr;
    int32_t                       m_screenW = 800;
    int32_t                       m_screenH = 600;
    uint32_t (*m_sdlTicks)()                = SDL_GetTicks;
};

extern CInputMgrDInput* g_pInputMgr;

// The mat's key code for joystick button `button` under the room's play mode.
uint32_t MatKeyCode(uint8_t playMode, uint32_t button);

// The GUID of the mat found last; all zero while none has been found.
SDL_JoystickGUID GetDanceMatGuid();
