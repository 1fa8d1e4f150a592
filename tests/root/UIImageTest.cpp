// The sample screen drawn by the UI manager on the software rasterizer, compared with a
// reference image composed on the CPU from the same pictures (made by the picture-set tool from
// the sample data's sources) at the places the layout gives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "MrvUIMgr.h"
#include "StagedPicSets.h"
#include "TestSupport.h"
#include "platform/ImageDecode.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t W = 800, H = 600;
const std::filesystem::path CONTENT = TestSourcePath("content");

class CCwdScope {
public:
    explicit CCwdScope(const std::filesystem::path& path) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~CCwdScope() {
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    CCwdScope(const CCwdScope&)            = delete;
    CCwdScope& operator=(const CCwdScope&) = delete;

private:
    std::filesystem::path m_old;
};

// Over BGRA pixels: source-over blending, as the UI draws; `part` cuts the picture.
void Compose(std::vector<uint8_t>& image, const DecodedImage& picture, uint32_t x0, uint32_t y0,
             const DevRect* part = nullptr) {
    const DevRect r = part != nullptr ? *part
                                      : DevRect{0, 0, static_cast<int32_t>(picture.width),
                                                static_cast<int32_t>(picture.height)};
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint8_t* s = &picture.bgra[(static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 4];
            uint8_t*       d = &image[(static_cast<size_t>(y0 + static_cast<uint32_t>(y - r.top)) * W + x0 +
                                 static_cast<uint32_t>(x - r.left)) * 4];
            const unsigned a = s[3];
            for (int ch = 0; ch < 3; ++ch) {
                d[ch] = static_cast<uint8_t>((s[ch] * a + d[ch] * (255 - a) + 127) / 255);
            }
        }
    }
}

// The sample data's layouts, and the pictures of one set made by the picture-set tool, as
// loose files of the UI pack below `ui`; the pictures also decoded, by file name.
void PrepareSet(const std::filesystem::path& ui, const char* set,
                std::map<std::string, DecodedImage>* pictures) {
    std::string                        error;
    std::map<std::string, std::string> files;
    ASSERT_TRUE(ReadStagedPicSet(std::string("Datas/UI/") + set, &files, &error)) << error;
    for (const auto& [name, bytes] : files) {
        const bool  setFile = name == "pid.dat" || name == "ani.dat" || name == "ann.dat";
        std::string file    = setFile ? std::string(set) + "/" + name : name;
        std::replace(file.begin(), file.end(), '\\', '/');
        std::filesystem::create_directories((ui / file).parent_path());
        WriteWholeFile(ui / file, bytes);
        if (!setFile) {
            ASSERT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    &(*pictures)[file.substr(file.find('/') + 1)], &error))
                << error;
        }
    }
}

struct PicturePlace {
    const char* picture;
    uint32_t    x, y;
};

void ComposePlaces(std::vector<uint8_t>& image, const std::map<std::string, DecodedImage>& pictures,
                   std::initializer_list<PicturePlace> places) {
    for (const PicturePlace& place : places) {
        Compose(image, pictures.at(place.picture), place.x, place.y);
    }
}

std::vector<uint8_t> BlackImage() {
    std::vector<uint8_t> image(static_cast<size_t>(W) * H * 4, 0);
    for (size_t i = 3; i < image.size(); i += 4) {
        image[i] = 0xFF;
    }
    return image;
}

// At most one pixel in a thousand may differ by more than 3 in a channel; both images are
// kept in the temporary folder when they differ (or when MARIVO_KEEP_IMAGES is set).
void ExpectNearReference(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& expected,
                         const std::string& name) {
    const size_t differing = CountPixelsOff(drawn, expected, 3);
    EXPECT_LE(differing, W * H / 1000) << "pixels off the reference";
    if (differing > W * H / 1000 || std::getenv("MARIVO_KEEP_IMAGES") != nullptr) {
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        WritePpm(folder / ("marivo_" + name + "_drawn.ppm"), drawn, W, H);
        WritePpm(folder / ("marivo_" + name + "_expected.ppm"), expected, W, H);
    }
}

// Draws a sample screen with the UI manager on the software rasterizer.
class UIImage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_context = CreateHeadlessGLContext(&error);
        if (!m_context) {
            GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
        }
        m_ui = m_dir.Path() / "Datas" / "UI";
        std::filesystem::create_directories(m_ui);
        std::filesystem::copy(CONTENT / "pack" / "Datas" / "UI", m_ui,
                              std::filesystem::copy_options::recursive);
    }

    // The screen's layout drawn after `updates` frames; false when it could not be drawn.
    void Draw(const char* folder, const char* layout, int updates,
              const std::function<void(CMrvUIMgr&)>& check, std::vector<uint8_t>* drawn) {
        const CCwdScope cwd(m_dir.Path());
        std::string     error;
        auto            device = CRenderDeviceGL::Create(*m_context, W, H, &error);
        ASSERT_NE(device, nullptr) << error;
        CRenderSysD3D render;
        render.InitializeWithDevice(std::move(device));
        CTextureMgr textures(&render);
        CUIPicMgr   pics;
        ASSERT_TRUE(pics.LoadPics(folder));
        CMrvUIMgr ui;
        ui.Initialize();
        SetCurrentPack("Datas\\UI.bin");
        ui.LoadScreen(layout);
        for (int i = 0; i < updates; ++i) {
            ui.Update();  // the backgrounds show their first frames
        }
        check(ui);
        ASSERT_TRUE(render.BeginScene());
        render.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF000000u, 1.0f, 0);
        ui.RenderMainLayers();
        render.EndScene();
        uint32_t w = 0, h = 0;
        ASSERT_EQ(render.GetDevice()->ReadPixels(SURFACE_BACKBUFFER, drawn, &w, &h), DevResult::Ok);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
        ui.Shutdown();
    }

    std::unique_ptr<IGLContext>         m_context;
    CTempDir                            m_dir;
    std::filesystem::path               m_ui;
    std::map<std::string, DecodedImage> m_pictures;
};

TEST_F(UIImage, TheSampleScreenMatchesItsReference) {
    PrepareSet(m_ui, "Sample", &m_pictures);
    std::vector<uint8_t> drawn;
    Draw("Sample\\", "Sample\\Sample.xml", 1,
         [](CMrvUIMgr& ui) { ASSERT_NE(ui.FindControl("Card:Title"), nullptr); }, &drawn);
    ASSERT_FALSE(drawn.empty());

    // The reference: the layout's places, in drawing order (a parent before its children;
    // the pop menu, later in the file, is drawn before the panel).
    std::vector<uint8_t> expected = BlackImage();
    ComposePlaces(expected, m_pictures, {
        {"menu.png", 520, 100},  {"item.png", 530, 174}, {"item.png", 530, 142},
        {"item.png", 530, 110},  {"panel.png", 100, 80}, {"card.png", 204, 104},
        {"bar.png", 124, 256},   {"icon.png", 124, 104},
    });
    ExpectNearReference(drawn, expected, "ui");
}

TEST_F(UIImage, OneOfEachControlMatchesItsReference) {
    PrepareSet(m_ui, "Controls", &m_pictures);
    std::vector<uint8_t> drawn;
    // Two frames: the tab binds its pages on the first, its checked box shows pushed after.
    Draw("Controls\\", "Controls\\Controls.xml", 2,
         [](CMrvUIMgr& ui) {
             for (const char* name : {"Ok", "Menu_1", "Score", "VBar", "Volume", "Load", "Friends",
                                      "Chat", "Server", "Pages", "Intro", "Note"}) {
                 ASSERT_NE(ui.FindControl(name), nullptr) << name;
             }
         },
         &drawn);
    ASSERT_FALSE(drawn.empty());

    // The panel at (20, 20); every control on it at its layout place plus (20, 20). Children
    // of one control draw newest first, none of them overlap.
    std::vector<uint8_t> expected = BlackImage();
    ComposePlaces(expected, m_pictures, {
        {"panel.png", 20, 20},
        {"btn.png", 40, 40},                            // the button
        {"check.png", 160, 42},                         // the check box
        {"btn.png", 40, 90}, {"btn.png", 40, 122},      // the group's two members
        {"label.png", 220, 40},                         // the label
        {"bar_v.png", 40, 200}, {"arrow.png", 40, 184}, {"arrow.png", 40, 319},
        {"thumb.png", 40, 217},                         // the vertical bar and its parts
        {"bar_h.png", 80, 220}, {"arrow.png", 64, 220}, {"arrow.png", 220, 220},
        {"thumb_h.png", 97, 220},                       // the horizontal bar and its parts
        {"slider.png", 80, 280}, {"knob.png", 80, 280}, // the slider at its minimum
        {"prog_back.png", 80, 320}, {"prog_fore.png", 80, 320},  // a full progress bar
        {"list.png", 320, 200},                         // the report list
        {"textlist.png", 560, 200},                     // the text list
        {"combo.png", 320, 350},                        // the combo box, its list closed
        {"check_on.png", 560, 350}, {"label.png", 600, 350},  // the tab's box and its page
        {"movie.png", 40, 400},                         // the movie area
    });
    // 2026 in four digits, each the digit's frame of the digit set.
    const int digits[] = {2, 0, 2, 6};
    for (uint32_t i = 0; i < 4; ++i) {
        const DevRect frame{10 * digits[i], 0, 10 * digits[i] + 10, 16};
        Compose(expected, m_pictures.at("digits.png"), 360 + 10 * i, 44, &frame);
    }
    ExpectNearReference(drawn, expected, "controls");
}

}  // namespace
