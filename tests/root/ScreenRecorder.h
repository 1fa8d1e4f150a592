#pragma once

// What the walks drawn by the OpenGL device share: the screens they capture, each checked against
// its reviewed reference in screens/ as it is captured (MARIVO_UPDATE_SCREENS=1 writes the
// captured frames over the references instead, to be looked at before they are committed), the
// song's clock driven so that a capture falls on the same moment in every run, and the
// environment those walks draw in (SDL's offscreen driver on Mesa's software rasterizer).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScreenChecks.h"
#include "TestPaths.h"
#include "WalkSupport.h"
#include "platform/RenderContextGL.h"
#include "system/RenderSysD3D.h"

// Mesa's rasterizer rounds a little differently from one version or processor to the next: a
// channel may be off by a few steps, and an edge's pixels by more.
constexpr FrameTolerance SCREEN_TOLERANCE{8, 800 * 600 / 500};

struct ScreenShot {
    const char*          name;   // the reference is screens/<name>.png
    std::vector<DevRect> masks;  // what may change from run to run
};

// Masks covering the whole screen but the rectangles given: the cells of the grid their edges
// draw that lie in none of them.
inline std::vector<DevRect> MaskAllBut(const std::vector<DevRect>& keep) {
    std::vector<int32_t> xs = {0, 800}, ys = {0, 600};
    for (const DevRect& r : keep) {
        xs.insert(xs.end(), {r.left, r.right});
        ys.insert(ys.end(), {r.top, r.bottom});
    }
    std::ranges::sort(xs);
    std::ranges::sort(ys);
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<DevRect> masks;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const DevRect cell{xs[i], ys[j], xs[i + 1], ys[j + 1]};
            const bool    kept = std::ranges::any_of(keep, [&](const DevRect& r) {
                return cell.left >= r.left && cell.right <= r.right && cell.top >= r.top &&
                       cell.bottom <= r.bottom;
            });
            if (!kept) {
                masks.push_back(cell);
            }
        }
    }
    return masks;
}

// As above, with the moving parts inside the kept rectangles masked too.
inline std::vector<DevRect> MaskAllBut(const std::vector<DevRect>& keep,
                                       const std::vector<DevRect>& moving) {
    std::vector<DevRect> masks = MaskAllBut(keep);
    masks.insert(masks.end(), moving.begin(), moving.end());
    return masks;
}

inline std::filesystem::path ReferencePath(const ScreenShot& shot) {
    return TestSourcePath("tests/root/screens") / (std::string(shot.name) + ".png");
}

// The frames of the walk, each checked as it is captured.
class CScreenRecorder {
public:
    // An earlier run's frames in the build folder would be taken for this run's.
    // A failed screen's frame goes to the build's tests/root/`output` folder.
    CScreenRecorder(bool update, const char* output)
        : m_update(update), m_output(TestBuildPath("tests/root") / output) {
        std::error_code ec;
        std::filesystem::remove_all(m_output, ec);
    }

    // The frame just presented, checked; false once a screen has failed.
    bool Capture(const ScreenShot& shot) {
        DecodedImage frame;
        if (g_pRenderSys->GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &frame.bgra, &frame.width,
                                                  &frame.height) != DevResult::Ok) {
            return Fail(shot, "the frame cannot be read back\n");
        }
        std::string                       error;
        const std::optional<DecodedImage> reference =
            m_update ? std::nullopt : ReadPng(ReferencePath(shot), &error);
        if (!m_update && !reference) {
            error += " (MARIVO_UPDATE_SCREENS=1 writes it)\n";
        }
        // The log only grows: what it names beyond its text at the screen before is new.
        const std::string missing = MissingFilesInTheLog();
        FrameDifference   difference;
        const std::string problems =
            error +
            ScreenProblems(frame, missing.substr(std::min(m_missing.size(), missing.size())),
                           reference ? &*reference : nullptr, shot.masks, SCREEN_TOLERANCE, &difference);
        m_missing = missing;
        const std::string compared =
            reference ? std::to_string(difference.differing) + " pixels off" : "not compared";
        std::printf(
            "screen %s captured at %.1f s, %s\n", shot.name,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(),
            compared.c_str());
        m_frames.push_back({&shot, std::move(frame), std::move(difference.picture)});
        if (problems.empty()) {
            return true;
        }
        return Fail(shot, problems);
    }

    // After the run: the references in update mode, but for a failed screen, whose frame goes
    // to the build folder with its difference picture.
    void WriteFiles() {
        std::string error;
        for (const Captured& captured : m_frames) {
            if (m_failed == captured.shot) {
                const std::filesystem::path frame = OutputPath(*captured.shot, ".png");
                const std::filesystem::path diff  = OutputPath(*captured.shot, ".diff.png");
                EXPECT_TRUE(WritePng(frame, captured.frame, &error)) << error;
                m_failure += "captured: " + frame.string() + "\n";
                if (!captured.difference.bgra.empty()) {
                    EXPECT_TRUE(WritePng(diff, captured.difference, &error)) << error;
                    m_failure += "difference: " + diff.string() + "\n";
                }
            } else if (m_update) {
                EXPECT_TRUE(WritePng(ReferencePath(*captured.shot), captured.frame, &error))
                    << error;
                std::printf("wrote %s\n", ReferencePath(*captured.shot).c_str());
            }
        }
    }

    const std::string& GetFailure() const { return m_failure; }
    size_t             GetCount() const { return m_frames.size(); }

private:
    struct Captured {
        const ScreenShot* shot;
        DecodedImage      frame;
        DecodedImage difference;
    };

    bool Fail(const ScreenShot& shot, const std::string& problems) {
        m_failure = std::string("screen ") + shot.name + ":\n" + problems;
        m_failed  = &shot;
        return false;
    }

    std::filesystem::path OutputPath(const ScreenShot& shot, const char* suffix) const {
        return m_output / (std::string(shot.name) + suffix);
    }

    bool                                        m_update;
    std::filesystem::path                       m_output;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::vector<Captured>                       m_frames;
    std::string                                 m_missing;  // as the log named at the last screen
    std::string                                 m_failure;
    const ScreenShot*                           m_failed = nullptr;
};

// Whether the run writes its captures over the references.
inline bool UpdatingScreens() {
    const char* const update = std::getenv("MARIVO_UPDATE_SCREENS");
    return update != nullptr && std::string(update) == "1";
}

// A walk the OpenGL device may draw: on a machine that gives an OpenGL 3.3 context off screen it
// draws through SDL's offscreen driver, with the rasterizer the references were drawn by, GPU or
// not.
class CScreenshotFixture : public CWalkFixture {
protected:
    // Whether the walk can draw here; the reason in *error when it cannot.
    bool PrepareDrawing(std::string* error) {
        m_software.emplace("LIBGL_ALWAYS_SOFTWARE", std::string("1"));
        if (CreateHeadlessGLContext(error) == nullptr) {
            return false;
        }
        m_offscreen.emplace("SDL_VIDEODRIVER", std::string("offscreen"));
        return true;
    }

private:
    std::optional<CScopedEnv> m_software;
    std::optional<CScopedEnv> m_offscreen;
};
