// One frame of the beat-battle rules and their display, with the sample installation's
// pictures on the recording device: the rules' Update in the middle of a song (the clock, the
// judge's phase, the bar dispatch and the drawing of the move boards), and the display drawing
// three rows of eleven keys with the indicators and the beat bar. Target: under 100 µs of CPU
// each, and nothing allocated in a frame whose move list does not change.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "2DControl/UISpriteBatch.h"
#include "BenchAllocations.h"
#include "SampleInstallation.h"
#include "TestPaths.h"
#include "gamedata/room/DomTable.h"
#include "gamedata/room/SongListMgr.h"
#include "note/KXMode.h"
#include "note/NoteBoard.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "script/JudgeScript.h"
#include "script/ScriptRegistry.h"
#include "system/RenderSysD3D.h"

namespace {

constexpr uint32_t FRAME_MS = 16;

class CBenchSong final : public IKXSongOutput {
public:
    bool     LoadSong(const std::string&) override { return true; }
    void     ResumeSong() override { start = ClockNowMs(); }
    uint32_t GetPositionMs() const override { return ClockElapsed(start, ClockNowMs()); }
    void     SetPositionMs(uint32_t ms) override { start = ClockNowMs() - ms; }
    uint32_t GetLengthMs() const override { return 100000000; }
    void     PlaySE(int32_t, int32_t, int32_t) override {}

    uint32_t start = 0;
};

// The sample installation as the client runs from it, a render system on the recording
// device, the sprite batch, and the Normal rules on a long song at 120 BPM.
class CKXBench {
public:
    CKXBench() {
        if (!m_installation.Ok()) {
            return;
        }
        m_recording = m_installation.m_recording;
        m_batch     = std::make_unique<CUISpriteBatch>(m_installation.m_render.get());
        m_batch->SetDeferred(false);
        SetSpriteBatch(m_batch.get());
        m_time->SetStep(0);
        m_time->SetTime(100000);
        m_row.Set<int32_t>(MusicField::NUMBER, 1);
        m_row.Set<int32_t>(MusicField::FIRST_BAR, 2);
        m_row.Set<float>(MusicField::BPM, 120.0f);
        m_row.Set<int32_t>(MusicField::LAST_BAR, 1000000);

        std::ifstream     file(TestGameDir() / "script" / "judge.lua", std::ios::binary);
        const std::string judge{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        SKXModeInputs     in;
        in.findSong  = [this](int32_t n) -> const KxRow* { return n == 1 ? &m_row : nullptr; };
        in.judge     = std::make_unique<CJudgeScript>(judge, &m_registry);
        in.song      = &m_song;
        in.localTime = m_time.get();
        m_mode       = CreateKXMode(0, std::move(in));
        m_mode->Init(0, 7);
        m_ok = m_mode->StartMusic(1) && m_installation.m_render->BeginScene();
    }
    ~CKXBench() {
        m_mode.reset();
        SetSpriteBatch(nullptr);
    }
    CKXBench(const CKXBench&)            = delete;
    CKXBench& operator=(const CKXBench&) = delete;

    void Frame() {
        m_clock.Advance(FRAME_MS);
        m_time->SetTime(m_time->GetTime() + FRAME_MS);
    }

    CSampleInstallation             m_installation;  // first made, last gone
    bool                            m_ok = false;
    CManualClockScope               m_clock{5000};
    std::unique_ptr<ILocalTime>     m_time = CreateLocalTime();
    CScriptHost                     m_host;
    CScriptRegistry                 m_registry{m_host};
    CBenchSong                      m_song;
    KxRow                           m_row;
    CRecordingDevice*               m_recording = nullptr;
    std::unique_ptr<CUISpriteBatch> m_batch;
    std::unique_ptr<CKXMode>        m_mode;
};

CDanceMove ElevenKeys(int32_t first, int32_t queuedAt) {
    static constexpr int32_t DIGITS[] = {8, 2, 4, 6, 7, 9, 1, 3};
    CDanceMove               move;
    move.keyCount = 11;
    for (int32_t i = 0; i < 11; ++i) {
        move.keys[i] = DIGITS[(first + i) % 8];
    }
    move.times[0] = queuedAt;
    return move;
}

void BM_KXRulesFrame(benchmark::State& state) {
    CKXBench bench;
    if (!bench.m_ok) {
        state.SkipWithError("the sample installation or the song did not open");
        return;
    }
    for (int i = 0; i < 1000; ++i) {  // into bar 9 of the song, in play
        bench.Frame();
        bench.m_mode->Update();
    }
    const uint32_t drawsBefore = bench.m_recording->GetDrawCount();
    bench.m_recording->ClearCalls();
    const size_t snapshots = bench.m_mode->GetMoveSnapshots().size();
    g_benchAllocations     = 0;
    for (auto _ : state) {
        bench.Frame();
        bench.m_mode->Update();
        bench.m_recording->ClearCalls();
    }
    if (bench.m_mode->GetMoveSnapshots().size() == snapshots && g_benchAllocations != 0) {
        state.SkipWithError("a frame without a move-list change allocated");
    }
    if (bench.m_recording->GetDrawCount() == drawsBefore || bench.m_mode->GetBar() < 9) {
        state.SkipWithError("the rules drew nothing or the song did not move");
    }
}
BENCHMARK(BM_KXRulesFrame)->Unit(benchmark::kMicrosecond);

void BM_KXDisplayThreeRowsOfElevenKeys(benchmark::State& state) {
    CKXBench bench;
    if (!bench.m_ok) {
        state.SkipWithError("the sample installation did not open");
        return;
    }
    CKXBeatDisplay* const         display = bench.m_mode->GetBeatDisplay();
    const std::vector<CDanceMove> moves   = {ElevenKeys(0, 90000), ElevenKeys(3, 90000),
                                             ElevenKeys(5, 90000)};
    CDanceMove                    typed   = ElevenKeys(3, 0);
    typed.keyCount                        = 5;
    std::vector<CDanceMove> shown         = moves;
    shown[1].headMatched                  = 1;
    float      phase                      = 0;
    const auto frame                      = [&] {
        bench.Frame();
        phase = phase + 0.008f < 1.0f ? phase + 0.008f : 0;
        SetScreenOrthoProjection();
        display->SetMoves(shown, typed);
        display->DrawBoards(phase, 3, false);
        display->DrawKeyCountIcon(0);
        display->DrawChance(2);
        display->DrawLevelIndicator(false, 5, 0.5f, false, 1.0f);
        display->DrawBeatBar(phase);
        RestoreSpriteRenderState();
        bench.m_recording->ClearCalls();
    };
    frame();  // warm: the list's and the recorder's room
    const uint32_t drawsBefore = bench.m_recording->GetDrawCount();
    g_benchAllocations         = 0;
    for (auto _ : state) {
        frame();
    }
    if (g_benchAllocations != 0) {
        state.SkipWithError("the frame allocated");
    }
    // Three rows of two halves and two glows, 33 keys, and the bar, icons and level.
    if (bench.m_recording->GetDrawCount() - drawsBefore < 12 + 33 + 3) {
        state.SkipWithError("the display drew less than its three rows");
    }
}
BENCHMARK(BM_KXDisplayThreeRowsOfElevenKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
