#pragma once

// The input event of the engine and what the input manager needs of the room and of the UI.

#include <cstdint>

// Four 32-bit words. Mouse events: word1 the modifier flags, word2 x | y << 16 (wheel: the
// signed delta). Key events: word1 the key code, word2 the modifier flags, word3 the time
// stamp in ms on the client clock.
struct InputEvent {
    uint32_t kind  = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;

    bool operator==(const InputEvent&) const = default;
};

// Kinds. The button kinds run left, right, middle.
constexpr uint32_t INPUT_LBUTTON_DOWN   = 1;
constexpr uint32_t INPUT_RBUTTON_DOWN   = 2;
constexpr uint32_t INPUT_MBUTTON_DOWN   = 3;
constexpr uint32_t INPUT_LBUTTON_UP     = 4;
constexpr uint32_t INPUT_RBUTTON_UP     = 5;
constexpr uint32_t INPUT_MBUTTON_UP     = 6;
constexpr uint32_t INPUT_MOUSE_MOVE     = 7;  // also sent right after every left button up
constexpr uint32_t INPUT_LBUTTON_DBLCLK = 8;  // sent right after the second down
constexpr uint32_t INPUT_RBUTTON_DBLCLK = 9;
constexpr uint32_t INPUT_MBUTTON_DBLCLK = 10;
constexpr uint32_t INPUT_WHEEL          = 11;
constexpr uint32_t INPUT_KEY_DOWN       = 12;
constexpr uint32_t INPUT_KEY_UP         = 13;

// Modifier flags.
constexpr uint32_t INPUT_MOD_LBUTTON = 1;
constexpr uint32_t INPUT_MOD_RBUTTON = 2;  // only when the left button is not held
constexpr uint32_t INPUT_MOD_CTRL    = 8;
constexpr uint32_t INPUT_MOD_ALT     = 16;
constexpr uint32_t INPUT_MOD_SHIFT   = 32;

// A dance-mat button is this bit | the keyboard code its play mode gives it.
constexpr uint32_t MAT_KEY_BASE = 0x8000;

// One step of the mouse wheel, as the wheel delta counts it.
constexpr int32_t INPUT_WHEEL_STEP = 120;

inline uint32_t InputPackPoint(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) & 0xFFFF) << 16;
}
inline int32_t InputPointX(uint32_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}
inline int32_t InputPointY(uint32_t word) {
    return static_cast<int16_t>(word >> 16);
}

// What input needs of the current room: the play-mode byte that gives the mat buttons their
// keys, and the in-play byte under which key presses are counted.
class IInputRoomSource {
public:
    virtual ~IInputRoomSource() = default;

    virtual uint8_t GetPlayMode() const = 0;
    virtual bool    IsInPlay() const    = 0;
};

// What input needs of the UI manager: every event of the frame is offered to it in order.
class IInputUISink {
public:
    virtual ~IInputUISink() = default;

    virtual void SetClickBlock(int32_t block)         = 0;
    virtual bool HandleInput(const InputEvent& event) = 0;
};
