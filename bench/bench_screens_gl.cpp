// The frames of three screens as a player gets them, drawn by the OpenGL device on Mesa's
// software rasterizer through SDL's offscreen driver: the hall's square, the waiting room and the
// song, reached by the whole client against the sandbox as the screenshot walk reaches them.
// Each screen is measured once it stands: frames with the statistics on (draws, state and
// texture changes, triangles, pixels and the passes' times), then frames with them off, each
// timed from the end of one frame's walk step to the start of the next with the GL finished, so
// the walk's clock and the server's answers are left out; then the same frames left off the
// screen, for what the update alone costs (update_ms). Besides the real time (fps, ratio) each
// reports the processor time of a frame, the rasterizer's threads with it (cpu_ms, cpu_ratio),
// which a busy machine shifts less, and the part of it llvmpipe's rasterizer threads took
// (raster_cpu_ms): the rest is the client's own thread, which submits the draws and runs the
// vertices.
//
// The yardstick is the renderer's own limit on the same device: the minimal frame of the same
// screen, one full-screen textured quad for each layer of pixels the screen covers and its
// triangles in one call. Goals: each screen at most 1.5 times its minimal frame, and the song at
// 60 frames a second at 800x600 on two cores (taskset -c 0,1).
//
// Mesa gives llvmpipe one rasterizer thread for each core the process may run on, so the two
// cores taskset leaves it are two threads; LP_NUM_THREADS overrides that.
//
// A benchmark fails when its screen is not reached, a frame draws nothing, the screen reads back
// as one colour or its yardstick draws nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "SongApproach.h"
#include "WalkSupport.h"
#include "note/NewNote.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "state/gameplay/StateGameplay.h"
#include "system/RenderSysD3D.h"
#include "system/VertexFormat.h"

namespace {

// The processor time of the whole process, the rasterizer's threads with it: on a busy machine
// steadier than the frames' real time.
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The processor time of llvmpipe's rasterizer threads (named llvmpipe-N) so far, from the kernel's
// per-thread counts; 0 on another driver.
double RasterizerSeconds() {
    DIR* const tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    const double ticks   = static_cast<double>(sysconf(_SC_CLK_TCK));
    double       seconds = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string       name;
        std::getline(std::ifstream(task + "/comm"), name);
        if (name.rfind("llvmpipe", 0) != 0) {
            continue;
        }
        std::string stat;
        std::getline(std::ifstream(task + "/stat"), stat);
        const size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) {
            continue;
        }
        // After the name: state, then ten fields before the user and system times.
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string        field;
        for (int i = 0; i < 11; ++i) {
            fields >> field;
        }
        unsigned long long user = 0, system = 0;
        if (fields >> user >> system) {
            seconds += static_cast<double>(user + system) / ticks;
        }
    }
    closedir(tasks);
    return seconds;
}

constexpr int WARM_FRAMES      = 10;  // pictures loaded, effects begun
constexpr int STATS_FRAMES     = 40;
constexpr int TIMED_FRAMES     = 60;
constexpr int YARDSTICK_FRAMES = 60;
constexpr uint32_t SCREEN_PIXELS = 800 * 600;
constexpr float    SONG_TICK     = 4 * 48;  // the song is measured from its fourth beat

enum ScreenIndex : size_t { SCREEN_HALL, SCREEN_ROOM, SCREEN_SONG, SCREEN_COUNT };
const char* const SCREEN_NAMES[SCREEN_COUNT] = {"hall", "room", "song"};

struct ScreenFrames {
    std::vector<double> frameSeconds;  // the timed frames
    FrameStats          stats;         // the mean of the statistics frames
    double              yardstickSeconds = 0;  // a minimal frame, mean
    double              undrawnSeconds   = 0;  // a frame left off the screen, mean
    double              cpuSeconds       = 0;  // processor time of a timed frame, mean
    double              rasterCpuSeconds = 0;  // the rasterizer threads' share of it
    double              yardstickCpuSeconds = 0;
    uint32_t            layers           = 0;
    uint64_t            triangles        = 0;
    std::string         failure;
    bool                done = false;
};

struct WalkResults {
    ScreenFrames screens[SCREEN_COUNT];
    std::string  failure;  // of the walk as a whole
};

void AddStats(FrameStats& sum, const FrameStats& frame) {
    for (size_t i = 0; i < FRAME_PASS_COUNT; ++i) {
        sum.passes[i] += frame.passes[i];
    }
    sum.total += frame.total;
    sum.gpuTimed = sum.gpuTimed || frame.gpuTimed;
}

void DivideStats(FrameStats& sum, uint32_t n) {
    const auto divide = [n](FramePassStats& s) {
        s.cpuMs /= n;
        s.gpuMs /= n;
        s.draws /= n;
        s.stateChanges /= n;
        s.textureChanges /= n;
        s.triangles /= n;
        s.pixels /= n;
    };
    for (FramePassStats& pass : sum.passes) {
        divide(pass);
    }
    divide(sum.total);
}

// How many colours the back buffer shows; a screen that drew nothing shows one.
size_t ScreenColours() {
    std::vector<uint8_t> bgra;
    uint32_t             w = 0, h = 0;
    if (g_pRenderSys->GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &bgra, &w, &h) != DevResult::Ok) {
        return 0;
    }
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 4 <= bgra.size() && colours.size() < 64; i += 4 * 97) {
        colours.insert(bgra[i] | bgra[i + 1] << 8 | bgra[i + 2] << 16);
    }
    return colours.size();
}

// The renderer's minimal frame of a screen, drawn between two of the client's frames on its
// device: the layers as full-screen textured quads blended over each other, and the triangles
// in one call (degenerate, so they cost vertices and no pixels). The states it touches are put
// back after.
class CYardstick {
public:
    ~CYardstick() {
        if (m_texture != 0 && g_pRenderSys != nullptr) {
            g_pRenderSys->GetDevice()->ReleaseTexture(m_texture);
        }
    }

    // Mean seconds of a minimal frame; 0 when one drew nothing.
    double Measure(CRenderDeviceGL& gl, uint32_t layers, uint64_t triangles) {
        CRenderSysD3D* const render = g_pRenderSys;
        CRenderDevice* const d      = render->GetDevice();
        if (m_texture == 0) {
            m_texture               = d->CreateTexture({800, 600, 1, TexFormat::A8R8G8B8, 0});
            const LockedRect locked = d->LockTexture(m_texture, 0, 0);
            for (uint32_t y = 0; y < 600; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                        y * locked.pitch);
                for (uint32_t x = 0; x < 800; ++x) {
                    row[x] = 0xC0000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
                }
            }
            d->UnlockTexture(m_texture, 0);
        }
        m_degenerate.assign(static_cast<size_t>(triangles) * 3, VtxPosColor{});
        for (size_t i = 0; i < m_degenerate.size(); ++i) {
            const float x      = static_cast<float>((i / 3) % 800);
            m_degenerate[i]    = {x, static_cast<float>((i / 3) / 800 % 600), 0, 0xFFFFFFFF};
        }
        const DeviceState saved = d->GetState();
        d->SetScreenDiscarded(false);  // the frame before was left off the screen
        const VtxScreenColorTex quad[4] = {
            {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
            {799.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
            {-0.5f, 599.5f, 0, 1, 0xFFFFFFFF, 0, 1},
            {799.5f, 599.5f, 0, 1, 0xFFFFFFFF, 1, 1},
        };
        gl.Finish();
        bool       drew     = true;
        const auto start    = std::chrono::steady_clock::now();
        const double cpu0   = ProcessSeconds();
        for (int frame = 0; frame < YARDSTICK_FRAMES; ++frame) {
            render->SwapBuffers();
            if (!render->BeginScene()) {
                return 0;
            }
            render->Begin2D();
            render->SetDepth(false, false);
            render->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
            render->SetTexture(0, m_texture);
            render->SetSamplerFilter(0, SamplerStateKind::MinFilter, TextureFilter::Point);
            render->SetSamplerFilter(0, SamplerStateKind::MagFilter, TextureFilter::Point);
            // The first layer covers the screen; the others are blended over it.
            for (uint32_t layer = 0; layer < layers; ++layer) {
                d->SetRenderState(RenderState::AlphaBlendEnable, layer > 0 ? 1 : 0);
                render->DrawQuads(VtxFmtScreenColorTex, quad, 1);
            }
            render->SetTexture(0, 0);
            if (triangles > 0) {
                d->SetFvf(DevFvf::Xyz | DevFvf::Diffuse);
                d->DrawPrimitiveUp(PrimitiveType::TriangleList,
                                   static_cast<uint32_t>(triangles), m_degenerate.data(),
                                   sizeof(VtxPosColor));
            }
            render->End2D();
            render->EndScene();
            drew = drew && d->GetFrameStats().total.draws == layers + (triangles > 0 ? 1 : 0);
            gl.Finish();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_cpuSeconds = (ProcessSeconds() - cpu0) / YARDSTICK_FRAMES;
        d->SetTexture(0, saved.textures[0]);
        for (const SamplerState sampler : {SamplerState::MinFilter, SamplerState::MagFilter}) {
            d->SetSamplerState(0, sampler, saved.samplerStates[0][static_cast<size_t>(sampler)]);
        }
        d->SetFvf(saved.fvf);
        for (const RenderState state : {RenderState::ZEnable, RenderState::ZWriteEnable,
                                        RenderState::AlphaBlendEnable, RenderState::SrcBlend,
                                        RenderState::DestBlend, RenderState::Lighting}) {
            d->SetRenderState(state, saved.renderStates[static_cast<size_t>(state)]);
        }
        for (const TransformType type :
             {TransformType::World, TransformType::View, TransformType::Projection}) {
            d->SetTransform(type, saved.transforms[static_cast<size_t>(type)]);
        }
        return drew ? seconds / YARDSTICK_FRAMES : 0;
    }

    double CpuSeconds() const { return m_cpuSeconds; }

private:
    double                   m_cpuSeconds = 0;
    TextureId                m_texture = 0;
    std::vector<VtxPosColor> m_degenerate;
};

// The walk: the client's frames are drawn only while a screen is measured.
class CScreensWalk : public CWalkFixture {
public:
    void TestBody() override {}

    WalkResults Run() {
        WalkResults results;
        CScopedEnv  software("LIBGL_ALWAYS_SOFTWARE", std::string("1"));
        std::string error;
        if (CreateHeadlessGLContext(&error) == nullptr) {
            results.failure = "no OpenGL 3.3 context off screen: " + error;
            return results;
        }
        CScopedEnv  offscreen("SDL_VIDEODRIVER", std::string("offscreen"));
        CTestServer server(TestServerScript::Sandbox(),
                           {.runTimeoutMs = 0,
                            .params       = QuietWalkParams({{"visitor_ms", "0"},
                                                             {"notices", "0"},
                                                             {"mall_news", "0"},
                                                             {"family_invite_ms", "0"},
                                                             {"rank_invite_ms", "0"}}),
                            .testClock    = true});
        if (server.GetPort() == 0) {
            results.failure = "the sandbox did not start: " + server.GetOutput();
            return results;
        }
        m_results = &results;
        m_approach.SetRoomStep([this](int settled) {
            if (m_results->screens[SCREEN_ROOM].done) {
                return true;
            }
            return (m_measuring == SCREEN_ROOM || settled > 2) && Measure(SCREEN_ROOM);
        });
        const int code = RunClient(server);
        if (results.failure.empty() && code != ENTRY_EXIT_CLEAN) {
            results.failure = "the client ended with " + std::to_string(code) + ": " + m_failure;
        }
        for (ScreenFrames& screen : results.screens) {
            if (!screen.done && screen.failure.empty()) {
                screen.failure = results.failure.empty() ? "the screen was not reached: " + m_stalled
                                                         : results.failure;
            }
        }
        server.Stop();
        return results;
    }

private:
    enum class Phase { Warm, Stats, Timed, Undrawn };

    // One frame of the walk; true once the song has been measured.
    bool Step(int settled) {
        // The square as the hall approach leaves it: measured before the approach goes on
        // from there, seeing the square as it was.
        if (!m_results->screens[SCREEN_HALL].done &&
            (m_measuring == SCREEN_HALL || (HallSquareArrived() && settled > 2))) {
            Measure(SCREEN_HALL);
            return false;
        }
        if (!m_inSong) {
            m_inSong = m_approach.Step(settled);
            return false;
        }
        CStateGameplay* const play = Current<CStateGameplay>();
        if (play == nullptr) {
            m_results->screens[SCREEN_SONG].failure = "the song ended before it was measured";
            return true;
        }
        if (m_measuring != SCREEN_SONG &&
            (play->GetPhase() != PLAY_PHASE_PLAYING || !play->IsChartStarted() ||
             play->GetBoard() == nullptr || play->GetBoard()->GetNote()->GetPosition() < SONG_TICK)) {
            return false;
        }
        return Measure(SCREEN_SONG);
    }

    // One frame of a screen's measurement; true once it is done.
    bool Measure(ScreenIndex index) {
        ScreenFrames&  screen = m_results->screens[index];
        CRenderDevice* device = g_pRenderSys->GetDevice();
        if (m_measuring != index) {
            m_measuring = index;
            m_phase     = Phase::Warm;
            m_frames    = 0;
            m_drawing   = true;
            return false;  // the next frame is the first drawn
        }
        const FrameStats& last = device->GetFrameStats();
        if (m_phase != Phase::Undrawn && last.total.draws == 0) {
            screen.failure = "a frame drew nothing";
        }
        ++m_frames;
        if (m_phase == Phase::Warm && m_frames >= WARM_FRAMES) {
            m_phase  = Phase::Stats;
            m_frames = 0;
            device->SetFrameStatsEnabled(true);
        } else if (m_phase == Phase::Stats) {
            // The GL's pixels and times come some frames late; the first frames' counts wait.
            if (m_frames > 4) {
                AddStats(screen.stats, last);
            }
            if (m_frames >= STATS_FRAMES + 4) {
                DivideStats(screen.stats, STATS_FRAMES);
                device->SetFrameStatsEnabled(false);
                m_phase  = Phase::Timed;
                m_frames = 0;
            }
        } else if (m_phase == Phase::Timed) {
            if (m_frames == 1) {
                m_cpuStart    = ProcessSeconds() - m_hookCpu;
                m_rasterStart = RasterizerSeconds();
            } else {
                screen.frameSeconds.push_back(m_lastFrameSeconds);
            }
            if (m_frames > TIMED_FRAMES) {
                screen.cpuSeconds = (ProcessSeconds() - m_hookCpu - m_cpuStart) / TIMED_FRAMES;
                screen.rasterCpuSeconds = (RasterizerSeconds() - m_rasterStart) / TIMED_FRAMES;
                // The same frames left off the screen: what the update alone costs.
                m_phase   = Phase::Undrawn;
                m_frames  = 0;
                m_drawing = false;
            }
        } else if (m_phase == Phase::Undrawn) {
            if (m_frames > 1) {
                screen.undrawnSeconds += m_lastFrameSeconds / TIMED_FRAMES;
            }
            if (m_frames > TIMED_FRAMES) {
                Finish(index);
                return true;
            }
        }
        return false;
    }

    void Finish(ScreenIndex index) {
        ScreenFrames& screen = m_results->screens[index];
        if (ScreenColours() < 16) {
            screen.failure = "the screen shows one colour";
        }
        screen.layers    = std::max<uint32_t>(
            1, static_cast<uint32_t>((screen.stats.total.pixels + SCREEN_PIXELS / 2) / SCREEN_PIXELS));
        screen.triangles = screen.stats.total.triangles;
        if (screen.stats.total.pixels == 0) {
            screen.failure = "the GL counted no pixels";
        }
        auto* const gl = dynamic_cast<CRenderDeviceGL*>(g_pRenderSys->GetDevice());
        screen.yardstickSeconds = gl != nullptr ? m_yardstick.Measure(*gl, screen.layers, screen.triangles) : 0;
        screen.yardstickCpuSeconds = m_yardstick.CpuSeconds();
        if (screen.yardstickSeconds == 0 && screen.failure.empty()) {
            screen.failure = "the minimal frame drew nothing";
        }
        screen.done = true;
        m_measuring = SCREEN_COUNT;
        m_drawing   = false;
    }

    // The whole client, its frames timed without the walk's own step between them.
    int RunClient(const CTestServer& server) {
        std::optional<CWalkClock> clock;
        clock.emplace(server, WALK_STEP_MS);
        const auto   deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        int          settled  = 0;
        bool         done     = false;
        EntryOptions options;
        options.root.drawFrame  = [this] { return m_drawing; };
        options.root.pacing     = FramePacing::None;
        options.reportError     = [this](const std::string& text) { m_failure = text; };
        std::chrono::steady_clock::time_point stepEnd{};
        options.root.afterFrame = [&] {
            if (m_drawing) {
                if (auto* const gl = dynamic_cast<CRenderDeviceGL*>(g_pRenderSys->GetDevice())) {
                    gl->Finish();
                }
            }
            const auto   stepStart = std::chrono::steady_clock::now();
            const double hookStart = ProcessSeconds();
            m_lastFrameSeconds   = std::chrono::duration<double>(stepStart - stepEnd).count();
            g_pSysRoot->SetActive(true);
            clock->BeforeWalkStep();
            settled = ScreenTakesInput() ? settled + 1 : 0;
            done    = done || Step(settled);
            clock->AfterWalkStep();
            const bool late = std::chrono::steady_clock::now() > deadline;
            if (late && m_stalled.empty()) {
                m_stalled = Scene();
            }
            if ((done || late) && g_pWindowWnd != nullptr) {
                EndClient();
            }
            // The walk's own step (its clock, the sound it mixes, the wait for the server) is
            // not the frame's.
            m_hookCpu += ProcessSeconds() - hookStart;
            stepEnd = std::chrono::steady_clock::now();
        };
        return RunEntry({"127.0.0.1", std::to_string(server.GetPort()), "0", "1"}, options);
    }

    WalkResults*  m_results = nullptr;
    CSongApproach m_approach;
    CYardstick    m_yardstick;
    bool          m_inSong           = false;
    bool          m_drawing          = false;
    ScreenIndex   m_measuring        = SCREEN_COUNT;
    Phase         m_phase            = Phase::Warm;
    int           m_frames           = 0;
    double        m_lastFrameSeconds = 0;
    double        m_cpuStart         = 0;
    double        m_rasterStart      = 0;
    double        m_hookCpu          = 0;  // processor time of the walk's steps so far
    std::string   m_failure;
    std::string   m_stalled;
};

// One walk for the three benchmarks, taken by the first that runs.
const WalkResults& Walk() {
    static const WalkResults results = [] {
        CScreensWalk walk;
        return walk.Run();
    }();
    return results;
}

void ScreenFramesGL(benchmark::State& state, ScreenIndex index) {
    const WalkResults&  results = Walk();
    const ScreenFrames& screen  = results.screens[index];
    if (!screen.failure.empty()) {
        state.SkipWithError((std::string(SCREEN_NAMES[index]) + ": " + screen.failure).c_str());
        return;
    }
    size_t frame = 0;
    double total = 0;
    for (auto _ : state) {
        const double seconds = screen.frameSeconds[frame++ % screen.frameSeconds.size()];
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double        mean = total / static_cast<double>(state.iterations());
    const FrameStats&   s    = screen.stats;
    state.counters["fps"]           = 1.0 / mean;
    state.counters["minimal_fps"]   = 1.0 / screen.yardstickSeconds;
    state.counters["ratio"]         = mean / screen.yardstickSeconds;
    state.counters["layers"]        = screen.layers;
    state.counters["cpu_ms"]        = screen.cpuSeconds * 1000;
    state.counters["minimal_cpu_ms"] = screen.yardstickCpuSeconds * 1000;
    state.counters["cpu_ratio"]     = screen.cpuSeconds / screen.yardstickCpuSeconds;
    state.counters["raster_cpu_ms"] = screen.rasterCpuSeconds * 1000;
    state.counters["update_ms"]     = screen.undrawnSeconds * 1000;
    state.counters["draws"]         = s.total.draws;
    state.counters["states"]        = s.total.stateChanges;
    state.counters["textures"]      = s.total.textureChanges;
    state.counters["triangles"]     = static_cast<double>(s.total.triangles);
    state.counters["pixels"]        = static_cast<double>(s.total.pixels);
    for (size_t i = 0; i < FRAME_PASS_COUNT; ++i) {
        const FramePassStats& p    = s.passes[i];
        const std::string     name = FramePassName(static_cast<FramePass>(i));
        state.counters[name + "_cpu_ms"] = p.cpuMs;
        state.counters[name + "_gpu_ms"] = p.gpuMs;
        state.counters[name + "_draws"]  = p.draws;
        state.counters[name + "_pixels"] = static_cast<double>(p.pixels);
    }
}

void BM_HallFramesGL(benchmark::State& state) {
    ScreenFramesGL(state, SCREEN_HALL);
}
void BM_RoomFramesGL(benchmark::State& state) {
    ScreenFramesGL(state, SCREEN_ROOM);
}
void BM_SongFramesGL(benchmark::State& state) {
    ScreenFramesGL(state, SCREEN_SONG);
}
BENCHMARK(BM_HallFramesGL)->UseManualTime()->Iterations(TIMED_FRAMES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomFramesGL)->UseManualTime()->Iterations(TIMED_FRAMES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SongFramesGL)->UseManualTime()->Iterations(TIMED_FRAMES)->Unit(benchmark::kMillisecond);

}  // namespace
