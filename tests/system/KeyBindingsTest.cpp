/*
 * Drives CKeyBindings along three paths: editing the binding list, translating input events under
 * a source filter, and counting presses. Events go in through Translate() and are read back from
 * GetTranslated(), with the physical code replaced by the logical one. The press count is a second
 * result of the same call and depends on the room source's in-play answer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/InputKeys.h"
#include "system/KeyBindings.h"

namespace {

// Room source whose in-play answer is a public field, so a test can flip it between two
// Translate() calls.
class CBindingsRoom : public IInputRoomSource {
public:
    uint8_t GetPlayMode() const override { return 0; }
    bool    IsInPlay() const override { return inPlay; }
    bool    inPlay = false;
};

using Bindings = std::vector<CKeyBindings::Binding>;

// The code of a mat button that carries `key`.
constexpr int32_t Mat(uint8_t key) {
    return static_cast<int32_t>(MAT_KEY_BASE | key);
}

TEST(KeyBindingsTest, SetBindingReplacesRemovesOrAppends) {
    CKeyBindings bindings;
    EXPECT_EQ(g_pKeyBindings, &bindings);
    bindings.InstallMatDefaults();
    const Bindings defaults = {{Mat(KC_1), KC_S},     {Mat(KC_4), KC_D}, {Mat(KC_7), KC_F},
                               {Mat(KC_9), KC_SPACE}, {Mat(KC_6), KC_J}, {Mat(KC_3), KC_K}};
    EXPECT_EQ(bindings.GetBindings(), defaults);

    struct Step {
        int32_t  physical;
        int32_t  logical;
        Bindings after;
    };
    // The steps build on one another. A bound key is changed in place, logical code 0 removes its
    // entry and keeps the order of the rest, removing an unbound key changes nothing, and a new
    // key goes to the end. KC_S finally has two physical keys, so logical codes need not be
    // unique.
    const Step steps[] = {
        {Mat(KC_4),
         KC_L,
         {{Mat(KC_1), KC_S},
          {Mat(KC_4), KC_L},
          {Mat(KC_7), KC_F},
          {Mat(KC_9), KC_SPACE},
          {Mat(KC_6), KC_J},
          {Mat(KC_3), KC_K}}},
        {Mat(KC_7),
         0,
         {{Mat(KC_1), KC_S},
          {Mat(KC_4), KC_L},
          {Mat(KC_9), KC_SPACE},
          {Mat(KC_6), KC_J},
          {Mat(KC_3), KC_K}}},
        {KC_A,
         0,
         {{Mat(KC_1), KC_S},
          {Mat(KC_4), KC_L},
          {Mat(KC_9), KC_SPACE},
          {Mat(KC_6), KC_J},
          {Mat(KC_3), KC_K}}},
        {KC_A,
         KC_S,
         {{Mat(KC_1), KC_S},
          {Mat(KC_4), KC_L},
          {Mat(KC_9), KC_SPACE},
          {Mat(KC_6), KC_J},
          {Mat(KC_3), KC_K},
          {KC_A, KC_S}}},
    };
    for (const Step& s : steps) {
        bindings.SetBinding(s.physical, s.logical);
        EXPECT_EQ(bindings.GetBindings(), s.after) << s.physical << " -> " << s.logical;
    }
    bindings.ClearBindings();
    EXPECT_TRUE(bindings.GetBindings().empty());
}

TEST(KeyBindingsTest, TranslateKeepsTheEventsOfTheChosenSource) {
    CKeyBindings bindings;
    bindings.InstallMatDefaults();
    // KC_S can now come from the keyboard as well as from the mat, so only the source filter
    // decides which of the two events gets through.
    bindings.SetBinding(KC_Z, KC_S);
    bindings.SetBinding(Mat(KC_NONE), KC_F);

    const InputEvent              keyZ      = {INPUT_KEY_DOWN, KC_Z, 32, 777};
    const InputEvent              keyQ      = {INPUT_KEY_DOWN, KC_Q, 0, 778};
    const InputEvent              matLeft   = {INPUT_KEY_UP, Mat(KC_1), 0, 779};
    const InputEvent              matNone   = {INPUT_KEY_DOWN, Mat(KC_NONE), 0, 780};
    const InputEvent              leftDown  = {INPUT_LBUTTON_DOWN, 1, InputPackPoint(5, 6), 0};
    const InputEvent              rightDown = {INPUT_RBUTTON_DOWN, 2, InputPackPoint(5, 6), 0};
    const InputEvent              rightUp   = {INPUT_RBUTTON_UP, 0, InputPackPoint(5, 6), 0};
    const InputEvent              move      = {INPUT_MOUSE_MOVE, 0, InputPackPoint(5, 6), 0};
    const InputEvent              dblClick  = {INPUT_LBUTTON_DBLCLK, 0, InputPackPoint(5, 6), 0};
    const std::vector<InputEvent> frame     = {keyZ,      keyQ,    matLeft, matNone, leftDown,
                                               rightDown, rightUp, move,    dblClick};

    struct Case {
        int32_t                 filter;
        std::vector<InputEvent> translated;
    };
    const Case cases[] = {
        {0, {{INPUT_KEY_DOWN, KC_S, 0, 777}, leftDown, rightUp, dblClick}},
        {0x8000, {{INPUT_KEY_UP, KC_S, 0, 779}, {INPUT_KEY_DOWN, KC_F, 0, 780}}},
    };
    for (const Case& c : cases) {
        bindings.SetSourceFilter(c.filter);
        // Translated events pile up across calls, so the list is emptied before the next filter is
        // tried.
        bindings.ClearTranslated();
        for (const InputEvent& e : frame) {
            bindings.Translate(e);
        }
        EXPECT_EQ(bindings.GetTranslated(), c.translated) << c.filter;
    }
}

TEST(KeyBindingsTest, CountsBoundKeyDownsOnlyWhileInPlay) {
    CBindingsRoom room;
    CKeyBindings bindings;
    bindings.InstallMatDefaults();
    bindings.SetBinding(KC_J, KC_J);
    // The room is declared before the bindings and so destroyed after them, which keeps this
    // pointer valid for their whole life.
    bindings.SetRoomSource(&room);

    const auto press = [&](uint32_t kind, uint32_t code) {
        bindings.Translate({kind, code, 0, 0});
    };
    press(INPUT_KEY_DOWN, KC_J);  // not in play
    EXPECT_EQ(bindings.GetPressCount(), 0);

    room.inPlay = true;
    press(INPUT_KEY_DOWN, KC_J);
    press(INPUT_KEY_UP, KC_J);
    press(INPUT_KEY_DOWN, KC_Q);  // unbound
    press(INPUT_KEY_DOWN, KC_J);
    // The two downs of KC_J count; its key-up and the unbound KC_Q do not.
    EXPECT_EQ(bindings.GetPressCount(), 2);

    bindings.SetPressCount(0xFFFF);
    press(INPUT_KEY_DOWN, KC_J);
    EXPECT_EQ(bindings.GetPressCount(), 0);  // 16 bits, wrapping

    bindings.SetPressCount(9);
    // Installing the defaults also resets the press count, here from 9 to 0.
    bindings.InstallMatDefaults();
    EXPECT_EQ(bindings.GetPressCount(), 0);
}

}  // namespace
