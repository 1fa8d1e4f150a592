/*
 * Translation runs in two steps: an event must come from the chosen source, then its key is looked
 * up in a list of physical and logical pairs. Results pile up in the translated list until
 * `ClearTranslated`, while the bindings and the press count outlast it.
 */
#include "system/KeyBindings.h"

#include <algorithm>

#include "platform/InputKeys.h"
#include "platform/LogMgr.h"

CKeyBindings* g_pKeyBindings = nullptr;

CKeyBindings::CKeyBindings() {
    m_translated.reserve(32);
    g_pKeyBindings = this;
}

// The newest instance owns the global pointer, so destroying an older one must leave it alone.
CKeyBindings::~CKeyBindings() {
    if (g_pKeyBindings == this) {
        g_pKeyBindings = nullptr;
    }
}

// Only these six mat codes are replaced; other bindings, such as keyboard ones, stay.
void CKeyBindings::InstallMatDefaults() {
    SetBinding(MAT_KEY_BASE | KC_1, KC_S);
    SetBinding(MAT_KEY_BASE | KC_4, KC_D);
    SetBinding(MAT_KEY_BASE | KC_7, KC_F);
    SetBinding(MAT_KEY_BASE | KC_9, KC_SPACE);
    SetBinding(MAT_KEY_BASE | KC_6, KC_J);
    SetBinding(MAT_KEY_BASE | KC_3, KC_K);
    m_pressCount = 0;
}

// Keeps at most one binding per physical code, though several codes may share a lane. Removing an
// unknown code does nothing.
void CKeyBindings::SetBinding(int32_t physical, int32_t logical) {
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(),
                                 [physical](const Binding& b) { return b.physical == physical; });
    if (it != m_bindings.end()) {
        if (logical != 0) {
            it->logical = logical;
        } else {
            m_bindings.erase(it);
        }
    } else if (logical != 0) {
        m_bindings.push_back({physical, logical});
    }
}

void CKeyBindings::ClearBindings() {
    m_bindings.clear();
}

void CKeyBindings::ClearTranslated() {
    m_translated.clear();
}

// A key pressed in play that reaches no lane is said, so that a player's lost key can be found
// in the log; the lowest level, as a player may press keys the layout leaves free.
void CKeyBindings::LogDropped(const InputEvent& event, const char* why) const {
    if (event.kind == INPUT_KEY_DOWN && m_room != nullptr && m_room->IsInPlay()) {
        MRV_LOG_INFO("key 0x%04x pressed in play is dropped: %s", event.word1 & 0xFFFF, why);
    }
}

void CKeyBindings::Translate(const InputEvent& event) {
    // Runs before the kind is examined, so mouse events must pass it too. With the filter at
    // 0x8000, a code 0x8000 | key passes and a plain key code does not.
    if (static_cast<int32_t>(event.word1 & 0xFF00) != m_sourceFilter) {
        LogDropped(event, m_sourceFilter == 0 ? "the player plays on the keyboard"
                                              : "the player plays on the dance mat");
        return;
    }
    switch (event.kind) {
        case INPUT_LBUTTON_DOWN:
        case INPUT_LBUTTON_UP:
        case INPUT_RBUTTON_UP:
        case INPUT_LBUTTON_DBLCLK:
            m_translated.push_back(event);
            return;
        case INPUT_KEY_DOWN:
        case INPUT_KEY_UP: {
            const auto physical = static_cast<int32_t>(event.word1);
            const auto it =
                std::find_if(m_bindings.begin(), m_bindings.end(),
                             [physical](const Binding& b) { return b.physical == physical; });
            if (it == m_bindings.end()) {
                LogDropped(event, "no lane is bound to it");
                return;
            }
            // Releases are mapped like presses, so a lane sees both under the same logical code.
            m_translated.push_back(
                {event.kind, static_cast<uint32_t>(it->logical), 0, event.word3});
            // Unbound keys have already returned, so they never count.
            if (event.kind == INPUT_KEY_DOWN && m_room != nullptr && m_room->IsInPlay()) {
                ++m_pressCount;
            }
            return;
        }
        default:
            return;
    }
}
