#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "platform/RenderDeviceRecording.h"
#include "system/RenderSysD3D.h"
#include "system/VertexFormat.h"

namespace {

constexpr uint32_t QUADS = 2000;

std::vector<VtxPosColorTex> MakeQuads() {
    std::vector<VtxPosColorTex> vertices;
    vertices.reserve(QUADS * 4);
    for (uint32_t i = 0; i < QUADS; ++i) {
        const float x = static_cast<float>((i * 37) % 784);
        const float y = static_cast<float>((i * 53) % 584);
        vertices.push_back({x, y, 0, 0xFFFFFFFF, 0, 0});
        vertices.push_back({x + 16, y, 0, 0xFFFFFFFF, 1, 0});
        vertices.push_back({x, y + 16, 0, 0xFFFFFFFF, 0, 1});
        vertices.push_back({x + 16, y + 16, 0, 0xFFFFFFFF, 1, 1});
    }
    return vertices;
}

struct CBenchRender {
    std::unique_ptr<IGLContext>    context;
    std::unique_ptr<CRenderSysD3D> sys;
    CRenderDeviceGL*               gl       = nullptr;
    CRecordingDevice*              recorder = nullptr;
    uint32_t                       texture  = 0;

    bool Start(bool useGL, std::string* error) {
        std::unique_ptr<CRenderDevice> device;
        if (useGL) {
            context = CreateHeadlessGLContext(error);
            if (!context) {
                return false;
            }
            auto glDevice = CRenderDeviceGL::Create(*context, 800, 600, error);
            if (!glDevice) {
                return false;
            }
            gl     = glDevice.get();
            device = std::move(glDevice);
        } else {
            auto recording = std::make_unique<CRecordingDevice>();
            recorder       = recording.get();
            device         = std::move(recording);
        }
        sys = std::make_unique<CRenderSysD3D>();
        sys->InitializeWithDevice(std::move(device));
        CRenderDevice* d        = sys->GetDevice();
        texture                 = d->CreateTexture({16, 16, 1, TexFormat::A8R8G8B8, 0});
        const LockedRect locked = d->LockTexture(texture, 0, 0);
        std::fill_n(static_cast<uint32_t*>(locked.bits), 256, 0x80FF8040u);
        d->UnlockTexture(texture, 0);
        return true;
    }
};

// Whether the frame just ended shows the quads: on GL the first quad's middle has the
// texture's orange over the back buffer; on the recording device a draw call was made (its
// record starts empty each frame, so it does not grow over the run).
bool QuadsDrawn(CBenchRender& render) {
    if (render.recorder != nullptr) {
        for (const DevCallRecord& record : render.recorder->GetCalls()) {
            if (record.call == DevCall::DrawPrimitive || record.call == DevCall::DrawPrimitiveUp ||
                record.call == DevCall::DrawIndexedPrimitive) {
                return true;
            }
        }
        return false;
    }
    std::vector<uint8_t> bgra;
    uint32_t             w = 0, h = 0;
    if (render.sys->GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &bgra, &w, &h) != DevResult::Ok ||
        w < 16 || h < 16) {
        return false;
    }
    const uint8_t* const middle = &bgra[(size_t{8} * w + 8) * 4];
    return middle[2] > middle[0] + 32;  // red well above blue
}

// One frame: the render system's own calls are timed up to EndScene; waiting for the
// rasterizer (glFinish) is left out of the counter and shows in the real time only. Every
// frame must begin, and the quads must be drawn: each frame on the recording device, the last
// one on GL (reading it back is slow).
void RunFrames(benchmark::State& state, bool useGL, uint32_t quads) {
    CBenchRender render;
    std::string  error;
    if (!render.Start(useGL, &error)) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    const std::vector<VtxPosColorTex> vertices   = MakeQuads();
    double                            ownSeconds = 0;
    for (auto _ : state) {
        if (render.recorder != nullptr) {
            render.recorder->ClearCalls();
        }
        const auto start = std::chrono::steady_clock::now();
        render.sys->SwapBuffers();
        if (!render.sys->BeginScene()) {
            state.SkipWithError("a frame did not begin");
            break;
        }
        if (quads > 0) {
            render.sys->Begin2D();
            render.sys->SetTexture(0, render.texture);
            render.sys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
            render.sys->SetDepth(false, false);
            render.sys->DrawQuads(VtxFmtPosColorTex, vertices.data(), quads);
            render.sys->End2D();
        }
        render.sys->EndScene();
        ownSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (render.gl) {
            render.gl->Finish();
        }
        if (quads > 0 && render.recorder != nullptr && !QuadsDrawn(render)) {
            state.SkipWithError("a frame drew no quads");
            break;
        }
    }
    if (quads > 0 && render.gl != nullptr && state.iterations() > 0 && !QuadsDrawn(render)) {
        state.SkipWithError("the last frame does not show the quads");
        return;
    }
    state.counters["render_sys_ms"] =
        benchmark::Counter(ownSeconds * 1000.0 / static_cast<double>(state.iterations()));
}

void BM_EmptyFrameGL(benchmark::State& state) {
    RunFrames(state, true, 0);
}
void BM_TexturedQuadsGL(benchmark::State& state) {
    RunFrames(state, true, QUADS);
}
void BM_EmptyFrameRecording(benchmark::State& state) {
    RunFrames(state, false, 0);
}
void BM_TexturedQuadsRecording(benchmark::State& state) {
    RunFrames(state, false, QUADS);
}

BENCHMARK(BM_EmptyFrameGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedQuadsGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrameRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturedQuadsRecording)->Unit(benchmark::kMicrosecond);

}  // namespace
