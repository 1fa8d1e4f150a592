/*
 * Keeps the device's statistics enabled while the overlay is shown or a log line is pending, and
 * turns the numbers into text. OnKeys sets that state before the frame; Draw counts down the
 * pending log line, then paints a background panel and the rows of text over it. All texts are
 * formatted in the shared m_line, so each must be logged or drawn before the next one overwrites
 * it.
 */
#include "system/FrameStatsView.h"

#include <cstdio>

#include "platform/LogMgr.h"
#include "system/FontD3DWin.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/VertexFormat.h"

namespace {

// The GL's results of a frame come this many frames after it.
constexpr uint32_t LOG_DELAY = 4;

constexpr int32_t  LEFT       = 8;
constexpr int32_t  TOP        = 8;
constexpr int32_t  LINE       = 14;
constexpr int32_t  WIDTH      = 520;
constexpr uint32_t TEXT       = 0xFFFFFF80u;
constexpr uint32_t BACKGROUND = 0xB0000000u;

}  // namespace

// The log request wins when both keys arrive together: the toggle is then ignored. A second
// request during the countdown starts it again.
void CFrameStatsView::OnKeys(bool toggle, bool logLine, CRenderDevice* device) {
    if (device == nullptr) {
        return;
    }
    if (logLine) {
        m_logAfter = LOG_DELAY;
    } else if (toggle) {
        m_shown = !m_shown;
    }
    // Measuring must go on through the countdown even with the overlay hidden, or the delayed
    // results would have no frames behind them.
    device->SetFrameStatsEnabled(m_shown || m_logAfter > 0);
}

void CFrameStatsView::Draw(CRenderDevice* device) {
    if (device == nullptr || !device->FrameStatsEnabled()) {
        return;
    }
    const CFramePassScope pass(device, FramePass::Other);
    const FrameStats&     stats = device->GetFrameStats();
    // Set to 4, the counter reaches 0 on the fourth Draw, which writes the line. Testing for zero
    // first keeps the unsigned counter from wrapping.
    if (m_logAfter > 0 && --m_logAfter == 0) {
        MRV_LOG_INFO("%s", FormatFrameStats(stats, m_line, sizeof(m_line)));
        // The request is done, so only the overlay can still keep the statistics on.
        device->SetFrameStatsEnabled(m_shown);
    }
    if (!m_shown || g_pRenderSys == nullptr) {
        return;
    }
    // A line for the frame, one for each pass that drew or took time.
    const FramePassStats& t = stats.total;
    int32_t               y = TOP;
    // Captures y by reference, so each call moves the next row down by LINE. Font handle 0 selects
    // the default font.
    const auto            line = [&](const char* text) {
        DevRect rect{LEFT, y, LEFT + WIDTH, y + LINE};
        if (g_pFontMgr != nullptr) {
            g_pFontMgr->DrawText(0, text, -1, &rect, TEXT_SINGLELINE, TEXT, 0xFF000000u,
                                 TEXT_OUTLINE_SHADOW);
        }
        y += LINE;
    };
    // Starts at 2 for the frame row and the triangle row. The test for a pass must stay the same
    // as in the loop that prints them, or the panel would not fit the text. Times below 0.005 ms
    // would print as 0.00.
    uint32_t rows = 2;
    for (const FramePassStats& p : stats.passes) {
        rows += p.draws > 0 || p.cpuMs >= 0.005 ? 1 : 0;
    }
    // With three passes reported there are 5 rows, so the bottom is 8 + 14 * 5 + 4 = 82, a margin
    // of 4 below the last row.
    const float          bottom  = static_cast<float>(TOP + LINE * static_cast<int32_t>(rows) + 4);
    const float          left    = LEFT - 4;
    const float          right   = LEFT + WIDTH;
    const VtxScreenColorTex quad[4] = {
        {left, TOP - 4, 0, 1, BACKGROUND, 0, 0},
        {right, TOP - 4, 0, 1, BACKGROUND, 0, 0},
        {left, bottom, 0, 1, BACKGROUND, 0, 0},
        {right, bottom, 0, 1, BACKGROUND, 0, 0},
    };
    g_pRenderSys->Begin2D();
    g_pRenderSys->SetTexture(0, 0);
    g_pRenderSys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    g_pRenderSys->SetDepth(false, false);
    // Drawn before the text so that the rows land on top of the panel.
    g_pRenderSys->DrawQuads(VtxFmtScreenColorTex, quad, 1);
    std::snprintf(m_line, sizeof(m_line),
                  "frame %llu  cpu %.2f ms  gpu %.2f ms%s  draws %u  states %u  textures %u",
                  static_cast<unsigned long long>(stats.frame), t.cpuMs, t.gpuMs,
                  stats.gpuFrame != 0 ? "" : " (none)", t.draws, t.stateChanges, t.textureChanges);
    line(m_line);
    std::snprintf(m_line, sizeof(m_line), "triangles %llu  pixels %llu",
                  static_cast<unsigned long long>(t.triangles),
                  static_cast<unsigned long long>(t.pixels));
    line(m_line);
    for (size_t i = 0; i < FRAME_PASS_COUNT; ++i) {
        const FramePassStats& p = stats.passes[i];
        if (p.draws == 0 && p.cpuMs < 0.005) {
            continue;
        }
        std::snprintf(m_line, sizeof(m_line),
                      "%-8s cpu %6.2f  gpu %6.2f  draws %4u  states %5u  tex %4u  tri %6llu  px %8llu",
                      FramePassName(static_cast<FramePass>(i)), p.cpuMs, p.gpuMs, p.draws,
                      p.stateChanges, p.textureChanges,
                      static_cast<unsigned long long>(p.triangles),
                      static_cast<unsigned long long>(p.pixels));
        line(m_line);
    }
    g_pRenderSys->End2D();
}
