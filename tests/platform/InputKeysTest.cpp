#include <gtest/gtest.h>

#include <set>

#include "platform/InputKeys.h"
#include "platform/InputSdl.h"

namespace {

struct KeyCase {
    SDL_Scancode scancode;
    uint8_t      code;
};

// A sample of every block of a standard keyboard.
constexpr KeyCase KEY_CASES[] = {
    // Letters and digits.
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    // Main block.
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    // Modifiers.
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    // Function keys.
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_PAUSE, 0xC5},
    // Navigation block and arrows.
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    // Keypad: the digits share scan codes with the navigation keys' unprefixed forms.
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    // Keys the game has no code for.
    {SDL_SCANCODE_UNKNOWN, 0x00},
    {SDL_SCANCODE_F24, 0x00},
    {SDL_SCANCODE_APP1, 0x00},
};

TEST(InputKeysTest, SdlScancodesBecomeKeyboardCodes) {
    for (const KeyCase& c : KEY_CASES) {
        EXPECT_EQ(KeyCodeFromSdlScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
    }
    EXPECT_EQ(KeyCodeFromSdlScancode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5)), KC_NONE);
}

// Every key of a full-size keyboard has a code, and no two keys share one: a lane bound to one
// key must never fire from another.
TEST(InputKeysTest, StandardKeyboardKeysAreDistinct) {
    std::set<uint8_t> seen;
    const auto        take = [&](SDL_Scancode s) {
        const uint8_t code = KeyCodeFromSdlScancode(s);
        EXPECT_NE(code, KC_NONE) << SDL_GetScancodeName(s);
        EXPECT_TRUE(seen.insert(code).second) << SDL_GetScancodeName(s);
    };
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_BACKSLASH; ++s) {
        take(static_cast<SDL_Scancode>(s));
    }
    for (int s = SDL_SCANCODE_SEMICOLON; s <= SDL_SCANCODE_KP_PERIOD; ++s) {
        take(static_cast<SDL_Scancode>(s));
    }
    take(SDL_SCANCODE_NONUSBACKSLASH);
    take(SDL_SCANCODE_APPLICATION);
    for (int s = SDL_SCANCODE_LCTRL; s <= SDL_SCANCODE_RGUI; ++s) {
        take(static_cast<SDL_Scancode>(s));
    }
    EXPECT_EQ(seen.size(), 105u);
}

TEST(InputSdlTest, StampsTakeTheEventAgeOffTheClock) {
    struct Case {
        uint32_t sdlStamp, sdlNow, clockNow, expected;
    };
    const Case cases[] = {
        {1000, 1000, 50000, 50000},           // received now
        {990, 1000, 50000, 49990},            // 10 ms old
        {1010, 1000, 50000, 50000},           // stamped after the reading: now
        {0xFFFFFFF0u, 0x10, 50000, 49968},    // SDL ticks wrapped
        {500, 1500, 200, 0xFFFFFFFFu - 799},  // client clock wraps back
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SdlStampToClockMs(c.sdlStamp, c.sdlNow, c.clockNow), c.expected)
            << c.sdlStamp << " " << c.sdlNow;
    }
}

TEST(InputSdlTest, WindowPointsMapOntoTheLogicalScreen) {
    struct Case {
        int32_t x, y, winW, winH, outX, outY;
    };
    const Case cases[] = {
        {123, 456, 800, 600, 123, 456},    // window at the logical size
        {800, 600, 1600, 1200, 400, 300},  // doubled
        {960, 540, 1920, 1080, 400, 300},  // wide screen: bars at the sides
        {240, 0, 1920, 1080, 0, 0},        // the picture's top left corner
        {100, 540, 1920, 1080, -78, 300},  // on the left bar
        {400, 300, 800, 1000, 400, 100},   // tall: bars at top and bottom
    };
    for (const Case& c : cases) {
        const SdlLogicalPoint p = WindowPointToLogical(c.x, c.y, c.winW, c.winH, 800, 600);
        EXPECT_EQ(p.x, c.outX) << c.x << "," << c.y << " in " << c.winW << "x" << c.winH;
        EXPECT_EQ(p.y, c.outY) << c.x << "," << c.y << " in " << c.winW << "x" << c.winH;
    }
}

}  // namespace
