// The worm mini-game's note grid comes from the server through its dialog: whatever its lane
// and slot counts and bytes, the note show refuses what it cannot hold and plays the rest
// without reading outside the grid.
#include <cstddef>
#include <cstdint>

#include "2DControl/CtlBeatupNote.h"
#include "platform/Clock.h"
#include "platform/InputKeys.h"

namespace fuzz_beatup_grid {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const CManualClockScope clock(1000);
    Ctl2D::CCtlBeatupNote   show;
    const DevRect           rect{0, 0, 400, 120};
    show.SetOffsetL(static_cast<float>(data[2] % 200));
    if (!show.Create(nullptr, &rect, nullptr)) {
        return 0;
    }
    show.SetNoteWidth(40);
    show.SetNoteHeight(20);
    show.SetSpeed(300.0f);
    int32_t lanes = static_cast<int8_t>(data[0]);
    int32_t slots = static_cast<int8_t>(data[1]);
    if (!show.LoadGrid(data + 3, size - 3, lanes, slots)) {
        return 0;
    }
    for (size_t i = 3; i < size && i < 40; ++i) {
        show.GetField()->OnKey({INPUT_KEY_DOWN, KC_NUMPAD7 + data[i] % 11u, 0, 0});
        ClockAdvanceManual(data[i]);
        show.GetField()->Update();
    }
    return 0;
}

}  // namespace fuzz_beatup_grid
