// Drawing a busy note field on the recording device through the draw dispatch: seven lanes
// with some 60 notes in view, long notes, the board with lane flashes, receptors, and the effect
// layer's sparks, holds, grade word and combo, under the sway item effect. Target: under 0.3 ms
// of CPU a frame.

#include <benchmark/benchmark.h>

#include "2DControl/CtlSprite.h"
#include "2DControl/UISpriteBatch.h"
#include "ChartCompiler.h"
#include "note/NewNote.h"
#include "platform/LocalTime.h"
#include "platform/RenderDeviceRecording.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// Seven lanes, a note every second sixteenth in most lanes, long notes now and then.
std::vector<uint8_t> BusyChart() {
    STextChart c;
    c.tempo                = 150.0f;
    STextChartLevel& level = c.levels[0];
    level.measures         = 40;
    for (int32_t m = 0; m <= level.measures; ++m) {
        for (int lane = 0; lane < 7; ++lane) {
            std::vector<uint32_t> events(16, 0);
            if ((m + lane) % 5 == 0) {
                events[1]  = MakeNoteEvent(1, NOTE_KIND_LONG_START);
                events[13] = MakeNoteEvent(1, NOTE_KIND_LONG_END);
            } else {
                for (int j = lane % 2; j < 16; j += 2) {
                    events[static_cast<size_t>(j)] = MakeNoteEvent(static_cast<uint32_t>(lane + 1));
                }
            }
            level.packages.push_back({m, static_cast<uint16_t>(lane + 2), events});
        }
    }
    return BuildChartPayload(c);
}

void BM_NoteFieldFrame(benchmark::State& state) {
    CRenderSysD3D sys;
    auto          device = std::make_unique<CRecordingDevice>();
    CRecordingDevice* const recorder = device.get();
    sys.InitializeWithDevice(std::move(device));
    CTextureMgr    textures(&sys);
    CUISpriteBatch batch(&sys);
    batch.SetDeferred(false);
    SetSpriteBatch(&batch);
    CHudSprite sprite;

    const std::unique_ptr<ILocalTime> time = CreateLocalTime();
    time->SetStep(0);
    time->SetTime(1000);
    CNewNote        note;
    SNoteRoomInputs room;
    room.keyMode       = 6;
    room.keySoundByte  = 1;
    room.noteDirection = 2;
    note.SetRoomInputs(room);
    note.SetLocalTime(time.get());
    if (!note.LoadChartPayload(BusyChart(), CNewNote::LoadRules::Tutorial)) {
        state.SkipWithError("the chart does not load");
        SetSpriteBatch(nullptr);
        return;
    }
    const uint32_t picture = textures.CreateBlank("note", 64, 32, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
    note.SetNoteImages(std::vector<uint32_t>(400, picture));
    note.SetFieldSprite(&sprite);
    note.ResetPlayState();
    for (int i = 0; i < BOARD_TEXTURE_COUNT; ++i) {
        note.SetBoardTexture(static_cast<NoteBoardTexture>(i), picture);
    }
    note.SetReceptorImages(std::vector<uint32_t>(14, picture), std::vector<uint32_t>(35, picture));
    CNoteEffectLayer& layer = note.GetEffectLayer();
    for (const int32_t list : {2, 6, 11, 12}) {
        layer.SetAnimationList(list, std::vector<uint32_t>(28, picture));
    }
    note.StartPlay(4 * 192);
    note.StartItemEffect(3);
    for (int32_t lane = 0; lane < 7; ++lane) {
        layer.AddHitEffect(static_cast<float>(40 + 46 * lane), 480, 1000, 2, lane);
    }
    layer.StartHoldEffect(100, 480, 1000, 2, 2);
    layer.ShowGrade(6, 1000);
    layer.ShowCombo(1000, 1234);

    const size_t before = recorder->GetCalls().size();
    note.Draw(1);
    const size_t drawn = recorder->GetCalls().size() - before;
    if (drawn < 50) {
        state.SkipWithError("the field drew too little to measure");
        SetSpriteBatch(nullptr);
        return;
    }
    for (auto _ : state) {
        time->SetTime(time->GetTime() + 16);
        note.SetFlashStamp(static_cast<int32_t>(time->GetTime() % 4), time->GetTime());
        note.Draw(1);
        // Every frame as busy as the first: a field that ran out of notes draws cheaply.
        if (recorder->GetCalls().size() < drawn / 2) {
            state.SkipWithError("a frame drew less than half the first one's calls");
            break;
        }
        recorder->ClearCalls();
    }
    state.counters["calls/frame"] = static_cast<double>(drawn);
    SetSpriteBatch(nullptr);
}
BENCHMARK(BM_NoteFieldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
