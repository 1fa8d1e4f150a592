/*
 * Turns SDL keyboard, mouse and joystick events into the engine's input events, gathered and sent
 * out once per Update. Pump feeds HandleSdlEvent, which stamps each change and queues it under
 * s_inputLock. Update copies the queues out, applies them to the held state and collects the
 * resulting events, which then pass through the key bindings to the UI. Keys must be drained
 * before the mouse is applied, because DrainKeys rebuilds the modifier word to which ApplyMouse
 * adds the button bits.
 */
#include "system/InputMgrDInput.h"

#include <algorithm>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/InputSdl.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/KeyBindings.h"

CInputMgrDInput* g_pInputMgr = nullptr;

namespace {

// Process-wide, as the queue they serve: the input lock, the copy the main thread drains into,
// the last mouse position before limiting, and the mat found last.
std::mutex                   s_inputLock;
std::vector<InputQueueEntry> s_drainCopy;
int32_t                      s_prevMouseX = 0;
int32_t                      s_prevMouseY = 0;
SDL_JoystickGUID             s_danceMatGuid{};

// A queued code has the key code and mat bit in its low 16 bits and the state byte above them. A
// press of key 0x1C is 0x0080001C, its release 0x0000001C.
constexpr uint32_t KEY_STATE_SHIFT = 16;
constexpr uint32_t KEY_PRESSED     = 0x80;         // the state byte of a press
constexpr uint32_t KEY_PRESSED_BIT = 0x80u << 16;  // bit 23 of a queued code
constexpr uint32_t MAT_BUTTONS     = 10;

// The code of a mat button that carries `key`.
constexpr uint32_t MatCode(uint8_t key) {
    return MAT_KEY_BASE | key;
}

// Mat buttons 0-9 by play mode: the direction buttons carry the keys 1, 3, 4, 6, 7 and 9,
// buttons 8 and 9 Esc and Enter.
constexpr uint32_t MAT_CODES_DANCE[MAT_BUTTONS] = {
    MatCode(KC_1),    MatCode(KC_4),    MatCode(KC_7),    MatCode(KC_9),      MatCode(KC_NONE),
    MatCode(KC_NONE), MatCode(KC_NONE), MatCode(KC_NONE), MatCode(KC_ESCAPE), MatCode(KC_RETURN)};
constexpr uint32_t MAT_CODES_SIX[MAT_BUTTONS] = {
    MatCode(KC_4), MatCode(KC_NONE), MatCode(KC_NONE), MatCode(KC_6),      MatCode(KC_1),
    MatCode(KC_3), MatCode(KC_7),    MatCode(KC_9),    MatCode(KC_ESCAPE), MatCode(KC_RETURN)};

// The index is added to the left-button kinds to reach the right and middle ones, so it must
// follow their order. Other buttons give -1 and are dropped by the caller.
int MouseButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

// Modes 0 and 2 share one table, 5 and 6 the other: button 1 carries KC_4 in mode 0 but KC_NONE in
// mode 5. An unlisted mode or a button past 9 gives the bare mat bit.
uint32_t MatKeyCode(uint8_t playMode, uint32_t button) {
    if (button >= MAT_BUTTONS) {
        return MAT_KEY_BASE;
    }
    switch (playMode) {
        case 0:
        case 2:
            return MAT_CODES_DANCE[button];
        case 5:
        case 6:
            return MAT_CODES_SIX[button];
        default:
            return MAT_KEY_BASE;
    }
}

SDL_JoystickGUID GetDanceMatGuid() {
    return s_danceMatGuid;
}

CInputMgrDInput::CInputMgrDInput() {
    m_queue.reserve(32);
    m_mouseQueue.reserve(32);
    m_mouseDrain.reserve(32);
    m_events.reserve(64);
    s_drainCopy.reserve(32);
    // A new manager has found no mat yet: the one an earlier manager found is not plugged here.
    s_danceMatGuid = SDL_JoystickGUID{};
    g_pInputMgr = this;
}

CInputMgrDInput::~CInputMgrDInput() {
    Shutdown();
    if (g_pInputMgr == this) {
        g_pInputMgr = nullptr;
    }
}

void CInputMgrDInput::Initialize() {
    m_keyBindings = std::make_unique<CKeyBindings>();
    m_keyBindings->InstallMatDefaults();
    // Passes on a room set before Initialize; SetRoomSource handles one set later, so the two
    // calls may come in either order.
    m_keyBindings->SetRoomSource(m_room);

    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        MRV_THROW("%s\n%s", Gbk("不能创建Directx Input对象").c_str(), SDL_GetError());
    }
    // Recorded step by step, so Shutdown quits only the subsystems that were started.
    m_initialized = true;
    // Having no joystick support is logged, not thrown: keyboard and mouse work without a mat.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        MRV_LOG_ERROR("%s\n%s", Gbk("找不到跳舞毯").c_str(), SDL_GetError());
        return;
    }
    m_joystickInit = true;
    SDL_JoystickEventState(SDL_ENABLE);
    InitDanceRug();
}

void CInputMgrDInput::Shutdown() {
    // The mat goes first, while the joystick subsystem that owns its handle is still running. The
    // flags make a repeated call harmless, and the destructor does call again.
    CloseDanceMat();
    if (m_joystickInit) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        m_joystickInit = false;
    }
    if (m_initialized) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        m_initialized = false;
    }
    m_keyBindings.reset();
}

void CInputMgrDInput::SetRoomSource(const IInputRoomSource* room) {
    m_room = room;
    if (m_keyBindings) {
        m_keyBindings->SetRoomSource(room);
    }
}

void CInputMgrDInput::SetScreenSize(int32_t width, int32_t height) {
    // At least 1, so the clamps in ApplyMouse always have an upper bound above their lower one.
    m_screenW = std::max(width, 1);
    m_screenH = std::max(height, 1);
}

// SDL gives up nothing while the window is inactive and releases held keys when focus leaves,
// so there is nothing to acquire again; the request is served by the next frame.
void CInputMgrDInput::RequestReacquire() {
    m_reacquire = true;
}

int CInputMgrDInput::InitDanceRug() {
    if (!m_joystickInit) {
        return 0;
    }
    const int count = SDL_NumJoysticks();
    if (count < 0) {
        MRV_LOG_ERROR("%s\n%s", Gbk("找不到跳舞毯").c_str(), SDL_GetError());
        // A failed count says nothing about a mat that is already open, so that one is kept.
        return HasDanceMat() ? 1 : 0;
    }
    // An open mat that is still attached stays in use. A detached one is closed first, and then
    // the device at index 0 is tried.
    if (m_mat != nullptr) {
        if (SDL_JoystickGetAttached(m_mat) == SDL_TRUE) {
            return 1;
        }
        CloseDanceMat();
    }
    if (count == 0) {
        return 0;
    }
    return OpenDanceMat(0) ? 1 : 0;
}

bool CInputMgrDInput::OpenDanceMat(int deviceIndex) {
    // Stored before the open, so GetDanceMatGuid names the device found even when opening it
    // fails.
    s_danceMatGuid          = SDL_JoystickGetDeviceGUID(deviceIndex);
    SDL_Joystick* const mat = SDL_JoystickOpen(deviceIndex);
    if (mat == nullptr) {
        MRV_LOG_ERROR("%s\n%s", Gbk("不能创建跳舞毯设备").c_str(), SDL_GetError());
        return false;
    }
    m_mat   = mat;
    m_matId = SDL_JoystickInstanceID(mat);
    MRV_LOG_INFO("dance mat %d opened", static_cast<int>(m_matId));
    return true;
}

void CInputMgrDInput::CloseDanceMat() {
    if (m_mat != nullptr) {
        SDL_JoystickClose(m_mat);
        m_mat   = nullptr;
        m_matId = -1;
    }
}

uint32_t CInputMgrDInput::StampOf(uint32_t sdlStamp) const {
    // Both clocks are read side by side to place the SDL stamp on the client clock. The event thus
    // keeps the time of the change, not the time Update gets to it.
    return SdlStampToClockMs(sdlStamp, m_sdlTicks(), ClockNowMs());
}

void CInputMgrDInput::QueueKey(uint32_t code, uint32_t time) {
    const std::lock_guard lock(s_inputLock);
    m_queue.push_back({code, time});
}

// True means the event kind belongs to this manager, even if the event itself is ignored; Pump
// offers only the rest to its other handler.
bool CInputMgrDInput::HandleSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The game reads key changes only; SDL's auto-repeat is not one.
            if (event.key.repeat != 0) {
                return true;
            }
            const uint8_t code = KeyCodeFromSdlScancode(event.key.keysym.scancode);
            if (code != KC_NONE) {
                const uint32_t state = event.key.state == SDL_PRESSED ? KEY_PRESSED : 0;
                QueueKey(code | state << KEY_STATE_SHIFT, StampOf(event.key.timestamp));
            }
            return true;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            // Buttons of any joystick other than the opened mat are swallowed.
            if (m_mat == nullptr || event.jbutton.which != m_matId) {
                return true;
            }
            // Without a room the mat acts as in play mode 0.
            const uint8_t  mode  = m_room != nullptr ? m_room->GetPlayMode() : 0;
            const uint32_t state = event.jbutton.state == SDL_PRESSED ? KEY_PRESSED : 0;
            // A button that has no key in this mode is queued all the same, whereas a keyboard key
            // without a code is dropped above.
            QueueKey(MatKeyCode(mode, event.jbutton.button) | state << KEY_STATE_SHIFT,
                     StampOf(event.jbutton.timestamp));
            return true;
        }
        case SDL_JOYDEVICEADDED:
            if (m_mat == nullptr && m_joystickInit) {
                // For this event SDL's which is a device index, as OpenDanceMat expects. In button
                // and removal events it is the instance id, hence the comparisons with m_matId.
                OpenDanceMat(event.jdevice.which);
            }
            return true;
        case SDL_JOYDEVICEREMOVED:
            if (m_mat != nullptr && event.jdevice.which == m_matId) {
                MRV_LOG_INFO("dance mat %d removed", static_cast<int>(m_matId));
                CloseDanceMat();
                // Another joystick that is still plugged in can take over at once.
                InitDanceRug();
            }
            return true;
        case SDL_MOUSEMOTION: {
            const SdlLogicalPoint p = SdlMousePointToLogical(event.motion.windowID, event.motion.x,
                                                             event.motion.y, m_screenW, m_screenH);
            const std::lock_guard lock(s_inputLock);
            // Queued without limiting, because ApplyMouse needs the raw point to detect movement.
            m_mouseQueue.push_back(
                {MouseChange::Move, 0, p.x, p.y, 0, StampOf(event.motion.timestamp)});
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = MouseButtonIndex(event.button.button);
            if (button < 0) {
                return true;
            }
            const SdlLogicalPoint p = SdlMousePointToLogical(event.button.windowID, event.button.x,
                                                             event.button.y, m_screenW, m_screenH);
            const MouseChange     change =
                event.type == SDL_MOUSEBUTTONDOWN ? MouseChange::ButtonDown : MouseChange::ButtonUp;
            const std::lock_guard lock(s_inputLock);
            // Buttons share one queue with moves so that their order survives; a move between two
            // presses has to cancel the double click.
            m_mouseQueue.push_back({change, static_cast<uint8_t>(button), p.x, p.y, 0,
                                    StampOf(event.button.timestamp)});
            return true;
        }
        case SDL_MOUSEWHEEL: {
            int32_t steps = event.wheel.y;
            // A flipped wheel reports its steps negated. Flipped, -2 becomes 2 steps, queued as a
            // delta of 240.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                steps = -steps;
            }
            // Purely horizontal scrolling arrives with y at 0 and produces nothing.
            if (steps == 0) {
                return true;
            }
            const std::lock_guard lock(s_inputLock);
            m_mouseQueue.push_back({MouseChange::Wheel, 0, 0, 0, steps * INPUT_WHEEL_STEP,
                                    StampOf(event.wheel.timestamp)});
            return true;
        }
        default:
            return false;
    }
}

void CInputMgrDInput::Pump(const std::function<void(const SDL_Event&)>& other) {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        if (!HandleSdlEvent(event) && other) {
            other(event);
        }
    }
}

void CInputMgrDInput::Update() {
    m_reacquire = false;
    ClearEvents();
    DrainKeys();
    ApplyMouse();
    DispatchEvents();
}

void CInputMgrDInput::DrainKeys() {
    {
        // The lock covers only the copying, so it is free again before events are processed or
        // handlers run. Assign and clear also let the vectors keep their capacity.
        const std::lock_guard lock(s_inputLock);
        s_drainCopy.assign(m_queue.begin(), m_queue.end());
        m_queue.clear();
        m_mouseDrain.assign(m_mouseQueue.begin(), m_mouseQueue.end());
        m_mouseQueue.clear();
    }
    // Presses count for one frame, while m_held carries over. A key pressed and released within
    // the same frame ends up in neither, yet both of its events are pushed.
    m_pressed.fill(false);
    for (const InputQueueEntry& entry : s_drainCopy) {
        const bool    down = (entry.code & KEY_PRESSED_BIT) != 0;
        // The low byte leaves out the mat bit, so a mat button sets the same state as the keyboard
        // key it carries. The event below keeps the bit for the key bindings.
        const uint8_t key  = static_cast<uint8_t>(entry.code & 0xFF);
        m_pressed[key]     = down;
        m_held[key]        = down;
        PushEvent(
            {down ? INPUT_KEY_DOWN : INPUT_KEY_UP, entry.code & 0xFFFF, m_modifiers, entry.time});
    }
    // Rebuilt after the drain: key events carry the modifiers of the frame before.
    m_modifiers = 0;
    if (m_held[KC_LCONTROL] || m_held[KC_RCONTROL]) {
        m_modifiers |= INPUT_MOD_CTRL;
    }
    if (m_held[KC_LALT] || m_held[KC_RALT]) {
        m_modifiers |= INPUT_MOD_ALT;
    }
    if (m_held[KC_LSHIFT] || m_held[KC_RSHIFT]) {
        m_modifiers |= INPUT_MOD_SHIFT;
    }
}

void CInputMgrDInput::ApplyMouse() {
    // Starting from the previous raw position means a frame without pointer entries reports no
    // movement.
    int32_t rawX  = s_prevMouseX;
    int32_t rawY  = s_prevMouseY;
    int32_t wheel = 0;
    for (const MouseEntry& entry : m_mouseDrain) {
        // Wheel entries have no position; reading their 0, 0 would throw the pointer into the
        // corner. Their deltas add up instead: two steps one way and one back leave 120.
        if (entry.change == MouseChange::Wheel) {
            wheel += entry.wheel;
            continue;
        }
        rawX            = entry.x;
        rawY            = entry.y;
        const int32_t x = std::clamp(entry.x, 0, m_screenW);
        const int32_t y = std::clamp(entry.y, 0, m_screenH);
        switch (entry.change) {
            case MouseChange::Move:
                // Any move disarms every button, so a double click needs both presses without
                // movement between them.
                m_dblClickArmed.fill(false);
                break;
            case MouseChange::ButtonDown:
                MouseButtonDown(entry.button, x, y, entry.time);
                break;
            case MouseChange::ButtonUp:
                MouseButtonUp(entry.button, x, y);
                break;
            case MouseChange::Wheel:
                break;
        }
    }
    m_mouseX = std::clamp(rawX, 0, m_screenW);
    m_mouseY = std::clamp(rawY, 0, m_screenH);
    // Added after the loop, so events pushed inside it carry keyboard modifiers only, while the
    // move and wheel events below include the held button.
    if (m_buttonHeld[0]) {
        m_modifiers |= INPUT_MOD_LBUTTON;
    } else if (m_buttonHeld[1]) {
        m_modifiers |= INPUT_MOD_RBUTTON;
    }
    // Compared unclamped: with a width of 800, going from 810 to 820 still sends a move, though
    // both points pack as 800. However many moves were queued, this sends at most one.
    if (rawX != s_prevMouseX || rawY != s_prevMouseY) {
        PushEvent({INPUT_MOUSE_MOVE, m_modifiers, InputPackPoint(m_mouseX, m_mouseY), 0});
    }
    s_prevMouseX = rawX;
    s_prevMouseY = rawY;
    if (wheel != 0) {
        // The sign survives in two's complement: -120 travels as 0xFFFFFF88.
        PushEvent({INPUT_WHEEL, m_modifiers, static_cast<uint32_t>(wheel), 0});
    }
}

void CInputMgrDInput::MouseButtonDown(uint8_t button, int32_t x, int32_t y, uint32_t now) {
    // A second down without an up between is ignored, so downs and ups of a button alternate.
    if (m_buttonHeld[button]) {
        return;
    }
    m_buttonHeld[button] = true;
    const uint32_t point = InputPackPoint(x, y);
    PushEvent({INPUT_LBUTTON_DOWN + button, m_modifiers, point, 0});
    // SDL's ticks and the client clock turn their milliseconds at different instants, so a quick
    // second press can map just before the first: that is no gap at all, not a wrap.
    const uint32_t gap =
        ClockIsAfter(m_lastClick[button], now) ? 0 : ClockElapsed(m_lastClick[button], now);
    // With an interval of 500, presses at 1000 and 1400 make a double click and disarm, so a third
    // at 1700 only arms again. A gap of exactly 500 is too long.
    if (m_dblClickArmed[button] && gap < m_dblClickInterval) {
        PushEvent({INPUT_LBUTTON_DBLCLK + button, m_modifiers, point, 0});
        m_dblClickArmed[button] = false;
    } else {
        m_dblClickArmed[button] = true;
    }
    m_lastClick[button] = now;
}

void CInputMgrDInput::MouseButtonUp(uint8_t button, int32_t x, int32_t y) {
    // An up whose down was not seen here produces no event.
    if (!m_buttonHeld[button]) {
        return;
    }
    m_buttonHeld[button] = false;
    const uint32_t point = InputPackPoint(x, y);
    PushEvent({INPUT_LBUTTON_UP + button, m_modifiers, point, 0});
    if (button == 0) {
        PushEvent({INPUT_MOUSE_MOVE, m_modifiers, point, 0});
    }
}

void CInputMgrDInput::PushEvent(const InputEvent& event) {
    m_events.push_back(event);
}

void CInputMgrDInput::DispatchEvents() {
    if (m_keyBindings) {
        m_keyBindings->ClearTranslated();
    }
    // By index: a handler may push further events.
    for (size_t i = 0; i < m_events.size(); ++i) {
        if (m_keyBindings) {
            // Has to see the code before the mask below removes the mat bit, which is what tells a
            // mat button from a keyboard key.
            m_keyBindings->Translate(m_events[i]);
        }
        // Mat code 0x801C becomes plain key 0x1C. Mouse events lose nothing, as the modifier flags
        // fit in the low byte.
        m_events[i].word1 &= 0xFF;
        if (m_ui != nullptr) {
            // Copied because a handler that pushes events may make m_events reallocate, which
            // would leave a reference dangling.
            const InputEvent event = m_events[i];
            if (event.kind == INPUT_LBUTTON_UP) {
                m_ui->SetClickBlock(0);
            }
            m_ui->HandleInput(event);
        }
    }
}

void CInputMgrDInput::GetMousePos(int32_t& x, int32_t& y) const {
    x = m_mouseX;
    y = m_mouseY;
}

bool CInputMgrDInput::IsKeyPressed(uint32_t key) const {
    // Masking lets a mat code be asked about directly: it answers for the key it carries.
    return m_pressed[key & 0xFF];
}

bool CInputMgrDInput::IsKeyDown(uint32_t key) const {
    // Stays true from the frame of the press until a release is drained.
    return m_held[key & 0xFF];
}
