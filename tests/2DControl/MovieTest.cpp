// The movie control playing a video made here with the replay's video writer: its frames come
// up on the control in their order and go round again; a missing or badly named movie, or
// movies switched off, leave the background picture and start no worker.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "2DControl/CtlMovie.h"
#include "CaptureDevice.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "UITestSupport.h"
#include "platform/GamePath.h"
#include "platform/VideoWriter.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

struct SColour {
    uint8_t b, g, r;
};
constexpr SColour RED{30, 30, 220}, BLUE{220, 60, 30};

class MovieControl : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRoot = GetGameRoot();
        SetGameRoot(m_dir.Path());
        std::filesystem::create_directories(m_dir / "Movie");
        m_render.InitializeWithDevice(std::make_unique<CCaptureDevice>());
        m_textures = std::make_unique<CTextureMgr>(&m_render);
        // Half a second of red, then half a second of blue, at 10 frames a second.
        CVideoWriter writer;
        ASSERT_TRUE(writer.Open(m_dir / "clip.tmp", 10));
        std::vector<uint8_t> pixels(VIDEO_FRAME_BYTES);
        for (int frame = 0; frame < 10; ++frame) {
            const SColour c = frame < 5 ? RED : BLUE;
            for (size_t i = 0; i < pixels.size(); i += 4) {
                pixels[i] = c.b, pixels[i + 1] = c.g, pixels[i + 2] = c.r, pixels[i + 3] = 255;
            }
            ASSERT_TRUE(writer.AddFrame(pixels));
        }
        ASSERT_TRUE(writer.Finish(m_dir / "Movie" / "clip.avi", {}));
    }
    void TearDown() override {
        Ctl2D::CCtlMovie::SetMoviesEnabled(false);
        SetGameRoot(m_savedRoot);
    }
    std::unique_ptr<Ctl2D::CCtlMovie> Make(const char* name) {
        auto          movie = std::make_unique<Ctl2D::CCtlMovie>();
        const DevRect rect{0, 0, 80, 60};
        EXPECT_TRUE(movie->Create(nullptr, name, &rect, nullptr));
        return movie;
    }
    // Frames of the control until `done`, at most a few seconds of the worker's real time.
    static bool TickUntil(Ctl2D::CCtlMovie& movie, const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            movie.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // The middle pixel of the control's picture.
    SColour Middle(const Ctl2D::CCtlMovie& movie) {
        CRenderDevice* const device = m_render.GetDevice();
        const TextureId      id     = m_textures->GetD3DTexture(movie.GetMovieTexture());
        const LockedRect     locked = device->LockTexture(id, 0, DevLock::ReadOnly);
        EXPECT_NE(locked.bits, nullptr);
        if (locked.bits == nullptr) {
            return {};
        }
        const uint8_t* const p =
            static_cast<const uint8_t*>(locked.bits) + size_t(30) * locked.pitch + 40 * 4;
        const SColour c{p[0], p[1], p[2]};
        device->UnlockTexture(id, 0);
        return c;
    }
    static bool Near(SColour a, SColour b) {
        return std::abs(a.b - b.b) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.r - b.r) < 40;
    }

    CTempDir                     m_dir;
    std::filesystem::path        m_savedRoot;
    CRenderSysD3D                m_render;
    std::unique_ptr<CTextureMgr> m_textures;
};

TEST_F(MovieControl, TheMoviesFramesComeUpInTheirOrderAndGoRound) {
    Ctl2D::CCtlMovie::SetMoviesEnabled(true);
    auto movie = Make("clip");
    ASSERT_TRUE(movie->IsPlaying());
    ASSERT_TRUE(TickUntil(*movie, [&] { return movie->GetShownFrames() > 0; }));
    EXPECT_TRUE(Near(Middle(*movie), RED)) << "the first frames";
    ASSERT_TRUE(TickUntil(*movie, [&] { return Near(Middle(*movie), BLUE); }))
        << "the second half";
    ASSERT_TRUE(TickUntil(*movie, [&] { return Near(Middle(*movie), RED); }))
        << "and round again";
    movie.reset();  // stops the worker at once, mid-movie
}

// The sample installation's movie, the controls screen's "intro", plays from its own folder.
TEST_F(MovieControl, TheSampleInstallationsMoviePlays) {
    SetGameRoot(TestGameDir());
    Ctl2D::CCtlMovie::SetMoviesEnabled(true);
    auto movie = Make("intro");
    ASSERT_TRUE(movie->IsPlaying());
    EXPECT_TRUE(TickUntil(*movie, [&] { return movie->GetShownFrames() > 2; }));
}

TEST_F(MovieControl, WithoutAPlayableMovieTheBackgroundStays) {
    const struct {
        const char* name;
        bool        enabled;
    } cases[] = {
        {"clip", false},        // movies off
        {"missing", true},      // no such file
        {"..\\clip", true},     // not a plain name
        {"Movie/clip", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ctl2D::CCtlMovie::SetMoviesEnabled(c.enabled);
        auto movie = Make(c.name);
        EXPECT_FALSE(movie->IsPlaying());
        EXPECT_EQ(movie->GetMovieTexture(), 0u);
        movie->Tick();
        EXPECT_EQ(movie->GetShownFrames(), 0u);
    }
}

TEST_F(MovieControl, AFileThatIsNoVideoEndsTheWorkerAndShowsNothing) {
    std::FILE* const f = std::fopen((m_dir / "Movie" / "junk.avi").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a video at all", f);
    std::fclose(f);
    Ctl2D::CCtlMovie::SetMoviesEnabled(true);
    auto movie = Make("junk");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    movie->Tick();
    EXPECT_EQ(movie->GetShownFrames(), 0u);
}

}  // namespace
