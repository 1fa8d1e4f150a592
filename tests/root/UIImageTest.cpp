// The sample screen drawn by the UI manager on the software rasterizer, compared with a
// reference image composed on the CPU from the same pictures (made by the picture-set tool from
// the sample data's sources) at the places the layout gives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MrvUIMgr.h"
#include "PicSetCompiler.h"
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
const std::filesystem::path CONTENT = MRV_CONTENT_DIR;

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

// Over BGRA pixels: source-over blending, as the UI draws.
void Compose(std::vector<uint8_t>& image, const DecodedImage& picture, uint32_t x0, uint32_t y0) {
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* s = &picture.bgra[(static_cast<size_t>(y) * picture.width + x) * 4];
            uint8_t*       d = &image[(static_cast<size_t>(y0 + y) * W + x0 + x) * 4];
            const unsigned a = s[3];
            for (int c = 0; c < 3; ++c) {
                d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
            }
        }
    }
}

TEST(UIImage, TheSampleScreenMatchesItsReference) {
    std::string error;
    std::unique_ptr<IGLContext> context = CreateHeadlessGLContext(&error);
    if (!context) {
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }

    // The sample data's layouts and pictures as loose files of the UI pack.
    CTempDir                    dir;
    const std::filesystem::path ui = dir.Path() / "Datas" / "UI";
    std::filesystem::create_directories(ui);
    std::filesystem::copy(CONTENT / "pack" / "Datas" / "UI", ui,
                          std::filesystem::copy_options::recursive);
    PicSetSource source;
    ASSERT_TRUE(ParsePicSetSource(
        ReadWholeFile(CONTENT / "picsets" / "Datas" / "UI" / "Sample" / "set.picset"), &source,
        &error))
        << error;
    std::map<std::string, DecodedImage> pictures;
    for (const auto& [name, bytes] : BuildPicSetFiles(source)) {
        const bool        setFile = name == "pid.dat" || name == "ani.dat" || name == "ann.dat";
        std::string       file    = setFile ? "Sample/" + name : name;
        std::replace(file.begin(), file.end(), '\\', '/');
        std::filesystem::create_directories((ui / file).parent_path());
        WriteWholeFile(ui / file, bytes);
        if (!setFile) {
            ASSERT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    &pictures[file.substr(file.find('/') + 1)], &error))
                << error;
        }
    }
    const CCwdScope cwd(dir.Path());

    auto device = CRenderDeviceGL::Create(*context, W, H, &error);
    ASSERT_NE(device, nullptr) << error;
    CRenderSysD3D render;
    render.InitializeWithDevice(std::move(device));
    {
        CTextureMgr textures(&render);
        CUIPicMgr   pics;
        ASSERT_TRUE(pics.LoadPics("Sample\\"));
        CMrvUIMgr ui;
        ui.Initialize();
        SetCurrentPack("Datas\\UI.bin");
        ui.LoadScreen("Sample\\Sample.xml");
        ui.Update();  // the backgrounds show their first frames
        ASSERT_NE(ui.FindControl("Card:Title"), nullptr);

        ASSERT_TRUE(render.BeginScene());
        render.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF000000u, 1.0f, 0);
        ui.RenderMainLayers();
        render.EndScene();
        std::vector<uint8_t> drawn;
        uint32_t             w = 0, h = 0;
        ASSERT_EQ(render.GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &drawn, &w, &h), DevResult::Ok);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);

        // The reference: the layout's places, in drawing order (a parent before its children;
        // the pop menu, later in the file, is drawn before the panel).
        std::vector<uint8_t> expected(static_cast<size_t>(W) * H * 4, 0);
        for (size_t i = 3; i < expected.size(); i += 4) {
            expected[i] = 0xFF;
        }
        const struct {
            const char* picture;
            uint32_t    x, y;
        } places[] = {
            {"menu.png", 520, 100},  {"item.png", 530, 174}, {"item.png", 530, 142},
            {"item.png", 530, 110},  {"panel.png", 100, 80}, {"card.png", 204, 104},
            {"bar.png", 124, 256},   {"icon.png", 124, 104},
        };
        for (const auto& place : places) {
            Compose(expected, pictures.at(place.picture), place.x, place.y);
        }

        size_t differing = 0;
        for (size_t i = 0; i < expected.size(); i += 4) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(drawn[i + c] - expected[i + c]) > 3) {
                    ++differing;
                    break;
                }
            }
        }
        EXPECT_LE(differing, W * H / 1000) << "pixels off the reference";
        if (differing > W * H / 1000 || std::getenv("MARIVO_KEEP_IMAGES") != nullptr) {
            const auto save = [](const std::string& name, const std::vector<uint8_t>& bgra) {
                std::string ppm = "P6\n800 600\n255\n";
                for (size_t i = 0; i < bgra.size(); i += 4) {
                    ppm += static_cast<char>(bgra[i + 2]);
                    ppm += static_cast<char>(bgra[i + 1]);
                    ppm += static_cast<char>(bgra[i]);
                }
                WriteWholeFile(std::filesystem::temp_directory_path() / name, ppm);
            };
            save("marivo_ui_drawn.ppm", drawn);
            save("marivo_ui_expected.ppm", expected);
        }
        ui.Shutdown();
    }
}

}  // namespace
