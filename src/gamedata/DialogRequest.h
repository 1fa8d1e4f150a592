#pragma once

// What a closing dialog leaves for the screen behind it: an action code and up to two choices.
// A dialog's button sets them; the state acts on the code when it next runs and sets it back to
// 0. Each dialog and state that uses a code defines its meaning. Other code reads and writes the
// fields directly through the global pointer.

#include <cstdint>

class CDialogRequest;
inline CDialogRequest* g_pDialogRequest = nullptr;

class CDialogRequest {
public:
    static constexpr uint8_t NOTHING_CHOSEN = 2;

    CDialogRequest() { g_pDialogRequest = this; }
    virtual ~CDialogRequest() {
        if (g_pDialogRequest == this) {
            g_pDialogRequest = nullptr;
        }
    }
    CDialogRequest(const CDialogRequest&)            = delete;
    CDialogRequest& operator=(const CDialogRequest&) = delete;

    uint8_t flag    = 1;
    int32_t action  = 0;               // 0 none
    uint8_t choiceA = NOTHING_CHOSEN;  // 0 or 1 once chosen
    uint8_t choiceB = NOTHING_CHOSEN;
};
