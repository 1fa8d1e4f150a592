#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>

#include "system/InputMgrDInput.h"

namespace {

// SDL with the dummy video driver and the input manager, once for the whole run.
CInputMgrDInput& Input() {
    static CInputMgrDInput* const input = [] {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        auto* created = new CInputMgrDInput();
        created->Initialize();
        return created;
    }();
    return *input;
}

// The key events of the frame the manager has just updated.
size_t KeyEvents(const CInputMgrDInput& input) {
    return static_cast<size_t>(std::count_if(
        input.GetEvents().begin(), input.GetEvents().end(), [](const InputEvent& event) {
            return event.kind == INPUT_KEY_DOWN || event.kind == INPUT_KEY_UP;
        }));
}

SDL_Event KeyEvent(bool down) {
    SDL_Event event{};
    event.type                = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state           = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.timestamp       = SDL_GetTicks();
    event.key.keysym.scancode = SDL_SCANCODE_J;
    return event;
}

// One SDL key event into the queue: table lookup, stamp, lock, append. A frame's drain every
// 32 events keeps the queue at its steady size, and must hand out all 32; it is timed too, so
// the figure is an upper bound of the per-event cost.
void BM_KeyEventToQueue(benchmark::State& state) {
    CInputMgrDInput& input     = Input();
    const SDL_Event  events[2] = {KeyEvent(true), KeyEvent(false)};
    int              count     = 0;
    input.Update();  // what an earlier run of the loop left queued
    for (auto _ : state) {
        input.HandleSdlEvent(events[count & 1]);
        if (++count == 32) {
            input.Update();
            if (KeyEvents(input) != 32) {
                state.SkipWithError("the frame does not hold the 32 key events queued");
                break;
            }
            count = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyEventToQueue);

// The whole road through SDL's own queue: SDL_PushEvent, then Pump takes it out and queues it.
void BM_KeyEventThroughSdlQueue(benchmark::State& state) {
    CInputMgrDInput& input     = Input();
    SDL_Event        events[2] = {KeyEvent(true), KeyEvent(false)};
    int              count     = 0;
    input.Pump();  // what an earlier run of the loop left queued
    input.Update();
    for (auto _ : state) {
        if (SDL_PushEvent(&events[count & 1]) != 1) {
            state.SkipWithError("SDL's queue refused the event");
            break;
        }
        if (++count == 32) {
            input.Pump();
            input.Update();
            if (KeyEvents(input) != 32) {
                state.SkipWithError("the frame does not hold the 32 key events pushed");
                break;
            }
            count = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyEventThroughSdlQueue);

}  // namespace
