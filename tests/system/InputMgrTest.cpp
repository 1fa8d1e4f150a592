/*
 * Feeds made-up SDL events to an input manager and checks what comes out: the events the UI
 * receives, the key and mouse state, and the codes the key bindings translate. Events enter either
 * directly through HandleSdlEvent or through SDL's own queue and Pump, and wait until Update,
 * which stands for one frame, delivers them. Time is under the tests' control through two separate
 * counters, SDL's ticks and the client clock, and the manager converts stamps from the first to
 * the second. The dance mat tests plug in a virtual SDL joystick and so go through Pump.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "InputTestSdl.h"
#include "platform/Clock.h"
#include "platform/InputKeys.h"
#include "system/InputMgrDInput.h"
#include "system/KeyBindings.h"

// The static member needs its one definition in a source file; the fixture sets it back to this
// value for each test.
uint32_t CSdlTestScope::s_ticks = 5000;

namespace {

// Far from the 5000 of the SDL ticks, so a stamp that was not converted to the client clock stands
// out.
constexpr uint32_t CLOCK_START = 100000;

// Keeps click-block calls and events in one list, so a test can check the order between the two
// kinds of call.
class CRecordingUI : public IInputUISink {
public:
    void SetClickBlock(int32_t block) override {
        calls.push_back({0, static_cast<uint32_t>(block), 0, 0});
    }
    bool HandleInput(const InputEvent& event) override {
        calls.push_back(event);
        return true;
    }
    std::vector<InputEvent> calls;  // a click-block call is recorded as kind 0
};

// Plain fields let a test change the play mode between two presses without building a real room.
class CTestRoom : public IInputRoomSource {
public:
    uint8_t GetPlayMode() const override { return mode; }
    bool    IsInPlay() const override { return inPlay; }
    uint8_t mode   = 0;
    bool    inPlay = false;
};

// The timestamp is in SDL ticks, not client clock time. A nonzero repeat marks a press that SDL
// generated because the key is held.
SDL_Event KeyEvent(SDL_Scancode scancode, bool down, uint32_t timestamp, uint8_t repeat = 0) {
    SDL_Event event{};
    event.type                = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp       = timestamp;
    event.key.state           = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat          = repeat;
    event.key.keysym.scancode = scancode;
    return event;
}

// SDL gives no window the identifier 0, and the tests that leave it so expect their positions back
// unscaled.
SDL_Event MouseButtonEvent(uint8_t button, bool down, int x, int y, uint32_t windowId = 0) {
    SDL_Event event{};
    event.type             = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = CSdlTestScope::s_ticks;
    event.button.windowID  = windowId;
    event.button.button    = button;
    event.button.state     = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x         = x;
    event.button.y         = y;
    return event;
}

SDL_Event MouseMoveEvent(int x, int y, uint32_t windowId = 0) {
    SDL_Event event{};
    event.type             = SDL_MOUSEMOTION;
    event.motion.timestamp = CSdlTestScope::s_ticks;
    event.motion.windowID  = windowId;
    event.motion.x         = x;
    event.motion.y         = y;
    return event;
}

std::vector<uint32_t> Kinds(const std::vector<InputEvent>& events) {
    std::vector<uint32_t> kinds;
    for (const InputEvent& e : events) {
        kinds.push_back(e.kind);
    }
    return kinds;
}

// The shared setup for keyboard, mouse and mat tests. The UI and the room are attached before
// Initialize, and each test then sends events and calls Frame.
class InputMgrTest : public ::testing::Test {
protected:
    InputMgrTest() {
        // The counter is static and one test moves it on, so it is put back before the manager
        // first reads it.
        CSdlTestScope::s_ticks = 5000;
        m_input.SetSdlTicksSource(CSdlTestScope::Ticks);
        m_input.SetUISink(&m_ui);
        m_input.SetRoomSource(&m_room);
        m_input.Initialize();
    }

    // One frame; returns the frame's events as the UI saw them.
    std::vector<InputEvent> Frame() {
        // Emptied first, so that the result holds this frame's calls and none from earlier ones.
        // Click-block calls, kind 0, are filtered out below; a test that needs them calls Update
        // itself and reads m_ui.calls.
        m_ui.calls.clear();
        m_input.Update();
        std::vector<InputEvent> seen;
        for (const InputEvent& e : m_ui.calls) {
            if (e.kind != 0) {
                seen.push_back(e);
            }
        }
        return seen;
    }

    // The order matters: m_input comes last, so it is destroyed first, while the clock, the SDL
    // scope, the UI and the room it uses still exist.
    CManualClockScope m_clock{CLOCK_START};
    CSdlTestScope     m_sdl;
    CRecordingUI      m_ui;
    CTestRoom         m_room;
    CInputMgrDInput   m_input;
};

TEST_F(InputMgrTest, KeyChangesComeOutInOrderWithTheirStamps) {
    EXPECT_EQ(g_pInputMgr, &m_input);
    // SDL received these 10, 5 and 0 ms before the frame reads its clock.
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_S, true, 4990));
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_D, true, 4995));
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_D, true, 4997, 1));  // SDL's repeat
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_S, false, 5000));

    // A stamp is converted by its age: 4990 is 10 ms before tick 5000, so it becomes 100000 - 10 =
    // 99990. The repeat of D at 4997 gives no event.
    const std::vector<InputEvent> expected = {
        {INPUT_KEY_DOWN, KC_S, 0, CLOCK_START - 10},
        {INPUT_KEY_DOWN, KC_D, 0, CLOCK_START - 5},
        {INPUT_KEY_UP, KC_S, 0, CLOCK_START},
    };
    EXPECT_EQ(Frame(), expected);
    EXPECT_EQ(m_input.GetEvents(), expected);
    // Pressed and released within the frame: the release wins.
    EXPECT_FALSE(m_input.IsKeyPressed(KC_S));
    EXPECT_FALSE(m_input.IsKeyDown(KC_S));
    EXPECT_TRUE(m_input.IsKeyPressed(KC_D));
    EXPECT_TRUE(m_input.IsKeyDown(KC_D));

    // Held through the next frames: no repeats, no longer pressed this frame.
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_D, true, 5000, 1));
    // The repeat is dropped, so the frame is empty. Pressed lasts for the one frame of the change,
    // while down lasts until the release.
    EXPECT_TRUE(Frame().empty());
    EXPECT_FALSE(m_input.IsKeyPressed(KC_D));
    EXPECT_TRUE(m_input.IsKeyDown(KC_D));
}

TEST_F(InputMgrTest, PumpedSdlEventsReachTheQueue) {
    m_input.SetSdlTicksSource(nullptr);  // SDL's own ticks, as SDL_PushEvent stamps with them
    const SDL_Scancode keys[] = {SDL_SCANCODE_F5, SDL_SCANCODE_KP_8, SDL_SCANCODE_UP};
    for (const SDL_Scancode key : keys) {
        SDL_Event down = KeyEvent(key, true, 0);
        SDL_Event up   = KeyEvent(key, false, 0);
        ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
        ASSERT_EQ(SDL_PushEvent(&up), 1) << SDL_GetError();
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    std::vector<uint32_t> others;
    // Pump empties SDL's queue and passes the events that are not input on to the callback. It has
    // to run before Frame, which calls Update alone and would find nothing to deliver.
    m_input.Pump([&](const SDL_Event& e) { others.push_back(e.type); });
    // Searched for rather than compared with the whole list, since SDL may have queued events of
    // its own.
    EXPECT_NE(std::find(others.begin(), others.end(), SDL_QUIT), others.end());

    const std::vector<InputEvent> events = Frame();
    ASSERT_EQ(events.size(), 6u);
    const uint32_t codes[] = {KC_F5, KC_NUMPAD8, KC_UP};
    for (size_t i = 0; i < 6; ++i) {
        // Each key gave a down and an up, so even indices are presses and i / 2 picks the key:
        // events 2 and 3 belong to KC_NUMPAD8.
        EXPECT_EQ(events[i].kind, i % 2 == 0 ? INPUT_KEY_DOWN : INPUT_KEY_UP);
        EXPECT_EQ(events[i].word1, codes[i / 2]);
        // Stamped when SDL took the event: no later than now, and not long before.
        EXPECT_LE(ClockElapsed(events[i].word3, CLOCK_START), 1000u);
    }
}

TEST_F(InputMgrTest, ModifiersReachKeyEventsOneFrameLater) {
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, true, 5000));
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_C, true, 5000));
    std::vector<InputEvent> events = Frame();
    ASSERT_EQ(events.size(), 2u);
    // Ctrl went down before C in the same frame, yet the event of C carries the flags from before
    // the frame, which were empty. The flags change once the frame is done.
    EXPECT_EQ(events[1].word2, 0u);
    EXPECT_EQ(m_input.GetModifierFlags(), INPUT_MOD_CTRL);

    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_RSHIFT, true, 5000));
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_C, false, 5000));
    events = Frame();
    ASSERT_EQ(events.size(), 2u);
    // The same delay again: Shift is already down in the queue, but the event still has Ctrl
    // alone.
    EXPECT_EQ(events[1].word2, INPUT_MOD_CTRL);
    EXPECT_EQ(m_input.GetModifierFlags(), INPUT_MOD_CTRL | INPUT_MOD_SHIFT);

    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, false, 5000));
    m_input.HandleSdlEvent(KeyEvent(SDL_SCANCODE_RSHIFT, false, 5000));
    Frame();
    EXPECT_EQ(m_input.GetModifierFlags(), 0u);
}

TEST_F(InputMgrTest, SecondClickWithinTheIntervalIsADoubleClick) {
    struct Case {
        uint32_t              gapMs;
        bool                  moveBetween;
        std::vector<uint32_t> kinds;
    };
    // In these lists 1 is the left press, 4 the release, 7 the move that follows a release and 8
    // the double click, which comes in addition to its press. The limit is exclusive: 499 ms pairs
    // and 500 ms does not. The one-pixel move in the last case adds no event of its own but still
    // cancels the pair.
    const Case cases[] = {
        {400, false, {1, 4, 7, 1, 8}}, {499, false, {1, 4, 7, 1, 8}}, {500, false, {1, 4, 7, 1}},
        {600, false, {1, 4, 7, 1}},    {400, true, {1, 4, 7, 1}},  // movement disarms
    };
    for (const Case& c : cases) {
        // Park the mouse, release every button, and let the interval of earlier clicks pass.
        m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_LEFT, false, 100, 100));
        m_input.HandleSdlEvent(MouseMoveEvent(100, 100));
        Frame();
        m_clock.Advance(10000);

        // Gathers the events of two frames, the first click in one and the second press in the
        // other, with the gap between them on the client clock.
        std::vector<InputEvent> events;
        m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_LEFT, true, 100, 100));
        m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_LEFT, false, 100, 100));
        for (const InputEvent& e : Frame()) {
            events.push_back(e);
        }
        m_clock.Advance(c.gapMs);
        if (c.moveBetween) {
            m_input.HandleSdlEvent(MouseMoveEvent(101, 100));
        }
        m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_LEFT, true, 100, 100));
        for (const InputEvent& e : Frame()) {
            events.push_back(e);
        }
        EXPECT_EQ(Kinds(events), c.kinds) << c.gapMs << (c.moveBetween ? " with move" : "");
        EXPECT_EQ(events[0].word2, InputPackPoint(100, 100));
    }
}

// SDL's ticks and the client clock step their milliseconds at different instants, so the second
// press of a quick pair can map a millisecond before the first: still a double click.
TEST_F(InputMgrTest, ASecondPressStampedAMillisecondEarlierIsStillADoubleClick) {
    m_input.HandleSdlEvent(MouseMoveEvent(100, 100));
    Frame();
    m_clock.Advance(10000);
    const SDL_Event         down = MouseButtonEvent(SDL_BUTTON_LEFT, true, 100, 100);
    const SDL_Event         up   = MouseButtonEvent(SDL_BUTTON_LEFT, false, 100, 100);
    std::vector<InputEvent> events;
    m_input.HandleSdlEvent(down);
    m_input.HandleSdlEvent(up);
    // Both presses carry SDL stamp 5000, but the second is handed over at tick 5001 and so counts
    // as 1 ms old: it maps to 109999, against 110000 for the first. Taken as an unsigned number,
    // that difference of -1 would be 4294967295, far over the interval, and the double click would
    // be lost.
    ++CSdlTestScope::s_ticks;  // SDL's millisecond turns over, the client clock's not yet
    m_input.HandleSdlEvent(down);
    m_input.HandleSdlEvent(up);
    for (const InputEvent& e : Frame()) {
        events.push_back(e);
    }
    EXPECT_EQ(Kinds(events), (std::vector<uint32_t>{1, 4, 7, 1, 8, 4, 7}));
}

// A double click uses up its pair: the third quick click is a plain click and the fourth makes
// the next double click, so a triple click never gives two double clicks.
TEST_F(InputMgrTest, QuickClicksPairIntoDoubleClicks) {
    m_input.HandleSdlEvent(MouseMoveEvent(100, 100));
    Frame();
    m_clock.Advance(10000);
    // The clicks are 200 ms apart, so each is close enough to the one before to pair. Just the
    // second and the fourth do, each giving a press followed by a double click.
    std::vector<uint32_t> downs;  // the down and double-click kinds, in order
    for (int click = 0; click < 4; ++click) {
        m_clock.Advance(200);
        m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_LEFT, true, 100, 100));
        m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_LEFT, false, 100, 100));
        for (const InputEvent& e : Frame()) {
            if (e.kind == INPUT_LBUTTON_DOWN || e.kind == INPUT_LBUTTON_DBLCLK) {
                downs.push_back(e.kind);
            }
        }
    }
    const std::vector<uint32_t> expected = {INPUT_LBUTTON_DOWN,   INPUT_LBUTTON_DOWN,
                                            INPUT_LBUTTON_DBLCLK, INPUT_LBUTTON_DOWN,
                                            INPUT_LBUTTON_DOWN,   INPUT_LBUTTON_DBLCLK};
    EXPECT_EQ(downs, expected);
}

TEST_F(InputMgrTest, LeftUpClearsTheClickBlockBeforeTheUISeesIt) {
    m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_LEFT, true, 10, 20));
    // Update is called directly because Frame would leave out the click-block call this test is
    // about.
    m_input.Update();
    // Drops what the press caused, so the three calls counted below come from the release.
    m_ui.calls.clear();
    m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_LEFT, false, 10, 20));
    m_input.Update();
    ASSERT_EQ(m_ui.calls.size(), 3u);
    EXPECT_EQ(m_ui.calls[0], (InputEvent{0, 0, 0, 0}));  // SetClickBlock(0)
    EXPECT_EQ(m_ui.calls[1].kind, INPUT_LBUTTON_UP);
    EXPECT_EQ(m_ui.calls[2].kind, INPUT_MOUSE_MOVE);
}

TEST_F(InputMgrTest, MouseEventsCarryHeldButtonsPositionAndWheel) {
    m_input.HandleSdlEvent(MouseButtonEvent(SDL_BUTTON_RIGHT, true, 300, 200));
    m_input.HandleSdlEvent(MouseMoveEvent(310, 205));
    SDL_Event wheel{};
    wheel.type            = SDL_MOUSEWHEEL;
    wheel.wheel.timestamp = CSdlTestScope::s_ticks;
    wheel.wheel.y         = -2;
    m_input.HandleSdlEvent(wheel);

    // The second field holds the buttons held before the event, so the right press itself has 0
    // and the later move and wheel have the right button. The wheel has its signed distance in
    // place of a point, stored as unsigned: -2 steps wrap around.
    const std::vector<InputEvent> expected = {
        {INPUT_RBUTTON_DOWN, 0, InputPackPoint(300, 200), 0},
        {INPUT_MOUSE_MOVE, INPUT_MOD_RBUTTON, InputPackPoint(310, 205), 0},
        {INPUT_WHEEL, INPUT_MOD_RBUTTON, static_cast<uint32_t>(-2 * INPUT_WHEEL_STEP), 0},
    };
    EXPECT_EQ(Frame(), expected);
    int32_t x = 0;
    int32_t y = 0;
    m_input.GetMousePos(x, y);
    EXPECT_EQ(x, 310);
    EXPECT_EQ(y, 205);

    // Off the screen: the position is limited to it.
    m_input.HandleSdlEvent(MouseMoveEvent(900, -40));
    Frame();
    m_input.GetMousePos(x, y);
    // The limit itself is allowed: 900 becomes 800, not 799, and -40 becomes 0.
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 0);
}

TEST(InputMgrScaleTest, MousePositionsAreInTheLogicalScreen) {
    // The window is twice the logical screen in both directions, so 1000 becomes 500 and 300
    // becomes 150.
    CSdlTestScope   sdl(1600, 1200);
    CInputMgrDInput input;
    input.Initialize();
    // The real window's identifier is passed here, unlike in the tests above, so that its size is
    // used for the scaling.
    input.HandleSdlEvent(MouseMoveEvent(1000, 300, sdl.WindowId()));
    input.Update();
    int32_t x = 0;
    int32_t y = 0;
    input.GetMousePos(x, y);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 150);
}

// Goes through the mapping from play mode and mat button to key code directly, without a manager
// or a joystick.
TEST(InputMatCodeTest, MatButtonsTakeTheirKeysFromThePlayMode) {
    // A button that carries a key, and one that carries none.
    const auto     mat  = [](uint8_t key) { return MAT_KEY_BASE | key; };
    const uint32_t none = MAT_KEY_BASE;
    struct Case {
        uint8_t  mode;
        uint32_t codes[11];  // buttons 0-10
    };
    // Modes 0 and 2 share one layout and modes 5 and 6 another. Both have Escape on button 8 and
    // Enter on button 9, and differ in buttons 0 to 7. Modes 1 and 7 stand for those without a
    // layout, where even these two buttons carry no key.
    const Case cases[] = {
        {0,
         {mat(KC_1), mat(KC_4), mat(KC_7), mat(KC_9), none, none, none, none, mat(KC_ESCAPE),
          mat(KC_RETURN), none}},
        {2,
         {mat(KC_1), mat(KC_4), mat(KC_7), mat(KC_9), none, none, none, none, mat(KC_ESCAPE),
          mat(KC_RETURN), none}},
        {5,
         {mat(KC_4), none, none, mat(KC_6), mat(KC_1), mat(KC_3), mat(KC_7), mat(KC_9),
          mat(KC_ESCAPE), mat(KC_RETURN), none}},
        {6,
         {mat(KC_4), none, none, mat(KC_6), mat(KC_1), mat(KC_3), mat(KC_7), mat(KC_9),
          mat(KC_ESCAPE), mat(KC_RETURN), none}},
        {1, {none, none, none, none, none, none, none, none, none, none, none}},
        {7, {none, none, none, none, none, none, none, none, none, none, none}},
    };
    for (const Case& c : cases) {
        for (uint32_t button = 0; button < 11; ++button) {
            EXPECT_EQ(MatKeyCode(c.mode, button), c.codes[button]) << int{c.mode} << " " << button;
        }
    }
    // A button number far outside the layout gives the bare base, the same as a button without a
    // key.
    EXPECT_EQ(MatKeyCode(0, 255), MAT_KEY_BASE);
}

// Adds a virtual dance mat to the input fixture. A test calls PlugInMat first, then SetButton for
// each change and Frame to deliver it.
class DanceMatTest : public InputMgrTest {
protected:
    // The hidden test window never has the keyboard focus, without which SDL holds back
    // joystick events.
    // SDL stamps the joystick events with its own ticks.
    DanceMatTest() {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        m_input.SetSdlTicksSource(nullptr);
    }

    // Runs before the base fixture's members are destroyed, so SDL is still up for the detach. A
    // mat left attached could be found by a later test; -1 means there is none to detach.
    ~DanceMatTest() override {
        if (m_device >= 0) {
            SDL_JoystickDetachVirtual(m_device);
        }
    }

    void PlugInMat() {
        // A pad with no axes, 12 buttons and no hats. Attaching it just queues SDL's device event;
        // the manager takes the mat up when Pump hands that event over.
        m_device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_DANCE_PAD, 0, 12, 0);
        ASSERT_GE(m_device, 0) << SDL_GetError();
        m_input.Pump();
        ASSERT_TRUE(m_input.HasDanceMat());
    }

    void SetButton(int button, bool down) {
        // SDL finds a joystick by instance identifier only while it is open, so this relies on the
        // manager having opened the mat.
        SDL_Joystick* const mat = SDL_JoystickFromInstanceID(m_input.GetDanceMatId());
        ASSERT_NE(mat, nullptr);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(mat, button, down ? 1 : 0), 0) << SDL_GetError();
        // A virtual button's new value becomes an event when SDL next updates its joysticks, which
        // happens in the pump.
        m_input.Pump();
    }

    int m_device = -1;
};

TEST_F(DanceMatTest, NoMatLeavesTheIdentifierNull) {
    EXPECT_FALSE(m_input.HasDanceMat());
    EXPECT_EQ(m_input.InitDanceRug(), 0);
    const SDL_JoystickGUID guid = GetDanceMatGuid();
    const SDL_JoystickGUID none{};
    EXPECT_EQ(std::memcmp(&guid, &none, sizeof guid), 0);
}

// The identifier is the process's, its manager's to reset: a manager made after one that found
// a mat has found none.
TEST_F(DanceMatTest, ANewManagerForgetsTheMatAnEarlierOneFound) {
    PlugInMat();
    const SDL_JoystickGUID none{};
    SDL_JoystickGUID       guid = GetDanceMatGuid();
    ASSERT_NE(std::memcmp(&guid, &none, sizeof guid), 0);
    // Constructed but not initialized: the constructor alone has to reset the identifier, even
    // with the first manager still holding its mat.
    const CInputMgrDInput next;
    guid = GetDanceMatGuid();
    EXPECT_EQ(std::memcmp(&guid, &none, sizeof guid), 0);
}

TEST_F(DanceMatTest, EnterButtonIsEnterForTheUIAndMatCodeForTheBindings) {
    PlugInMat();
    // The bindings see the code with the mat base in it, so the binding is set for that code. The
    // filter then makes them translate mat codes, while the UI gets the plain key.
    m_input.GetKeyBindings()->SetBinding(MAT_KEY_BASE | KC_RETURN, KC_RETURN);
    m_input.GetKeyBindings()->SetSourceFilter(MAT_KEY_BASE);

    SetButton(9, true);
    std::vector<InputEvent> events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, INPUT_KEY_DOWN);
    EXPECT_EQ(events[0].word1, KC_RETURN);  // the UI sees Enter
    EXPECT_LE(ClockElapsed(events[0].word3, CLOCK_START), 1000u);
    // The translated event keeps the stamp of the original.
    const std::vector<InputEvent> translated = {{INPUT_KEY_DOWN, KC_RETURN, 0, events[0].word3}};
    EXPECT_EQ(m_input.GetKeyBindings()->GetTranslated(), translated);
    EXPECT_TRUE(m_input.IsKeyDown(KC_RETURN));

    Frame();
    EXPECT_TRUE(m_input.IsKeyDown(KC_RETURN));  // held

    SetButton(9, false);
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, INPUT_KEY_UP);
    EXPECT_FALSE(m_input.IsKeyDown(KC_RETURN));
}

TEST_F(DanceMatTest, DirectionButtonsReachTheLanesByPlayMode) {
    PlugInMat();
    CKeyBindings& bindings = *m_input.GetKeyBindings();
    bindings.SetSourceFilter(MAT_KEY_BASE);
    struct Case {
        uint8_t  mode;
        int      button;
        uint32_t lane;  // 0: no lane
    };
    // The lane follows from two steps. In mode 0 button 0 carries KC_1, which is bound to KC_S by
    // default; in mode 5 it is button 4 that carries KC_1, so that one reaches the same lane.
    // Button 4 in mode 0 and the whole of mode 3 carry no key and reach no lane.
    const Case cases[] = {
        {0, 0, KC_S}, {0, 1, KC_D}, {0, 2, KC_F}, {0, 3, KC_SPACE}, {0, 4, 0},        {5, 0, KC_D},
        {5, 3, KC_J}, {5, 4, KC_S}, {5, 5, KC_K}, {5, 6, KC_F},     {5, 7, KC_SPACE}, {3, 0, 0},
    };
    for (const Case& c : cases) {
        // Set before the press, because the mode decides which key the button carries.
        m_room.mode = c.mode;
        SetButton(c.button, true);
        Frame();
        const std::vector<InputEvent>& translated = bindings.GetTranslated();
        if (c.lane == 0) {
            EXPECT_TRUE(translated.empty()) << int{c.mode} << " " << c.button;
        } else {
            ASSERT_EQ(translated.size(), 1u) << int{c.mode} << " " << c.button;
            EXPECT_EQ(translated[0].word1, c.lane) << int{c.mode} << " " << c.button;
        }
        // Released while the mode is still the same, so the press and its release stand for the
        // same key and the next case starts with nothing held.
        SetButton(c.button, false);
        Frame();
    }
}

TEST_F(DanceMatTest, PluggingAndPullingTheMatIsFollowed) {
    PlugInMat();
    const SDL_JoystickGUID guid = GetDanceMatGuid();
    const SDL_JoystickGUID none{};
    EXPECT_NE(std::memcmp(&guid, &none, sizeof guid), 0);

    // No frame runs before the pull, so the press is still waiting when the mat goes away.
    SetButton(9, true);  // held as it is pulled out
    ASSERT_EQ(SDL_JoystickDetachVirtual(m_device), 0) << SDL_GetError();
    // Keeps the destructor from detaching a device that is already gone.
    m_device = -1;
    // The removal arrives as an SDL event too, so the manager learns of it here.
    m_input.Pump();
    Frame();
    EXPECT_FALSE(m_input.HasDanceMat());
    EXPECT_FALSE(m_input.IsKeyDown(KC_RETURN));  // a pulled mat leaves no key stuck
    EXPECT_EQ(m_input.InitDanceRug(), 0);

    // A second mat after the first was pulled shows that the manager is ready to take one up
    // again.
    PlugInMat();
    EXPECT_EQ(m_input.InitDanceRug(), 1);
}

}  // namespace
