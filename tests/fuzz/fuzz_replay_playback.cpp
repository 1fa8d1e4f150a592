// Arbitrary event records played by the replay state's view on a stage of six dancers: the
// first byte picks the game kind, the rest are 44-byte events. Every field must stay inside
// its tables whatever it holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "avatar/Dancer.h"
#include "gamedata/ReplayRecorder.h"
#include "state/ReplayView.h"

namespace {

class CFuzzStage final : public PlayReplayStage {
public:
    CFuzzStage() {
        for (auto& d : m_dancers)
            d = std::make_unique<CDancer>(0, nullptr);
    }
    CDancer* ReplayDancer(uint8_t seat) override {
        return seat < m_dancers.size() ? m_dancers[seat].get() : nullptr;
    }
    uint32_t GroupCount() const override { return 4; }
    float    StartGroup(uint8_t, uint32_t, float) override { return 100.0f; }

private:
    std::array<std::unique_ptr<CDancer>, REPLAY_SEATS> m_dancers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    CReplayRecorder recorder;
    uint32_t        clock = 0;
    recorder.SetClock([&clock] { return clock; });
    recorder.Reset();
    recorder.StartRecording();
    for (size_t at = 1; at + REPLAY_EVENT_BYTES <= size; at += REPLAY_EVENT_BYTES) {
        const ReplayEvent e = DecodeReplayEvent(data + at);
        recorder.RecordEvent(e.time % 20000, e.seat, e.kind, e.p1, e.p2, e.p3, e.p4);
        recorder.RecordSeatEvent(e.time % 20000, e.seat, e.kind, e.b2, e.b3);
    }
    recorder.SetFromFile(true);
    CFuzzStage      stage;
    CPlayReplayView view(recorder, stage, data[0] % 10, ReplayEventTable::Whole);
    view.Start(clock, false);
    for (int frame = 0; frame < 600; ++frame, clock += 50) {
        view.Frame(clock);
    }
    return 0;
}
