// The mall's large preview on the software rasterizer: the default man of the sample data
// placed as the mall places its previews, turned as it faces the player, stands centred in the
// preview's rectangle at a good size; a coat tried on by its dress mesh shows on him. A cell's
// view shows the pets' head wear inside its rectangle.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "SampleInstallation.h"
#include "TestPaths.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/ItemEffectTables.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "state/shop/StateShop.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"

namespace {

// This size makes the off-screen render target and also bounds Draw's pixel vector and Drawn's
// scan, so the three agree on 800 x 600, or 480000 pixels.
constexpr uint32_t kShopScreenW = 800, kShopScreenH = 600;
// Its alpha has to be FF: Draw forces FF into each pixel it converts and Drawn compares whole
// values, so any other alpha here would count untouched pixels as drawn.
constexpr uint32_t kShopBackground = 0xFF203040;

// Holds one renderer and one view per test. A test calls StartRenderer, loads its tables, builds
// m_view, then passes Draw's pixels to Drawn to learn where the view painted.
class ShopPreviewImage : public ::testing::Test {
protected:
    // Releases users before what they were built on: the view first, then the tables, the
    // resources, the textures and the device. m_context is not reset here; as a member declared
    // before them it is destroyed after this body, so it outlives the device.
    ~ShopPreviewImage() override {
        m_view.reset();
        SetItemEffectTables(nullptr);
        ClearDressTables();
        m_resources.reset();
        m_textures.reset();
        m_sys.reset();
        ResetCurrentPack();
    }

    // One frame's pixels, 0xAARRGGBB.
    std::vector<uint32_t> Draw() {
        CRenderDevice& device = *m_sys->GetDevice();
        EXPECT_EQ(device.BeginScene(), DevResult::Ok);
        device.Clear(DevClear::Target | DevClear::ZBuffer, kShopBackground, 1.0f, 0);
        m_view->Tick();
        m_view->Render(nullptr);
        device.EndScene();
        std::vector<uint8_t> bgra;
        uint32_t             w = 0, h = 0;
        EXPECT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &bgra, &w, &h), DevResult::Ok);
        std::vector<uint32_t> pixels(static_cast<size_t>(kShopScreenW) * kShopScreenH);
        // The second bound covers a failed or short read. Pixels it does not reach stay 0, which
        // differs from the background, so Drawn counts them as drawn and the test's checks notice.
        for (size_t i = 0; i < pixels.size() && i * 4 + 3 < bgra.size(); ++i) {
            // Bytes arrive as blue, green, red, alpha. The background's 40 30 20 becomes
            // 0xFF203040 whatever alpha was read back.
            pixels[i] = 0xFF000000u | bgra[i * 4 + 2] << 16 | bgra[i * 4 + 1] << 8 | bgra[i * 4];
        }
        return pixels;
    }

    // The software renderer's device, the textures and the skeletons; skips without OpenGL.
    void StartRenderer() {
        std::string error;
        m_context = CreateHeadlessGLContext(&error);
        if (!m_context) {
            // The skip, like the ASSERT below, returns from this helper alone. The calling test
            // has to check IsSkipped and HasFatalFailure itself before it uses m_sys.
            GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
        }
        std::unique_ptr<CRenderDeviceGL> gl =
            CRenderDeviceGL::Create(*m_context, kShopScreenW, kShopScreenH, &error);
        ASSERT_NE(gl, nullptr) << error;
        m_sys = std::make_unique<CRenderSysD3D>();
        m_sys->InitializeWithDevice(std::move(gl));
        m_textures  = std::make_unique<CTextureMgr>(m_sys.get());
        m_resources = std::make_unique<CResourceMgr>();
        m_resources->PreloadSkeletons();
    }

    // Where a frame drew inside `rect` (maxX -1 for nowhere), and how many pixels it drew
    // outside it.
    struct DrawnArea {
        // The minima start past the far edge and the maxima at -1, so the first drawn pixel sets
        // all four. Callers test maxX before trusting the others.
        int32_t minX = kShopScreenW, maxX = -1, minY = kShopScreenH, maxY = -1;
        size_t  outside = 0;
    };
    static DrawnArea Drawn(const std::vector<uint32_t>& pixels, const DevRect& rect) {
        DrawnArea area;
        for (int32_t y = 0; y < static_cast<int32_t>(kShopScreenH); ++y) {
            for (int32_t x = 0; x < static_cast<int32_t>(kShopScreenW); ++x) {
                if (pixels[static_cast<size_t>(y) * kShopScreenW + x] == kShopBackground) {
                    continue;
                }
                // The rectangle's right and bottom are exclusive: for left 15 and width 200, the
                // columns 15 to 214 are inside and 215 is outside. Outside pixels are counted but
                // do not widen the extent.
                if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) {
                    ++area.outside;
                    continue;
                }
                area.minX = std::min(area.minX, x), area.maxX = std::max(area.maxX, x);
                area.minY = std::min(area.minY, y), area.maxY = std::max(area.maxY, y);
            }
        }
        return area;
    }

    CSampleInstallation                 m_installation{TestGameDir()};
    CLogCapture                         m_log;
    std::unique_ptr<IGLContext>         m_context;
    std::unique_ptr<CRenderSysD3D>      m_sys;
    std::unique_ptr<CTextureMgr>        m_textures;
    std::unique_ptr<CResourceMgr>       m_resources;
    std::unique_ptr<Ctl2D::CCtlAvtShow> m_view;
};

TEST_F(ShopPreviewImage, TheFigureStandsCentredAndATriedCoatShowsOnIt) {
    StartRenderer();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(LoadDressTable());
    ASSERT_TRUE(LoadItemEffectTables());

    // The sample layout's own preview: 200 x 178.
    constexpr int32_t left = 15, top = 143, width = 200, height = 178;
    m_view = std::make_unique<Ctl2D::CCtlAvtShow>();
    const DevRect rect{left, top, left + width, top + height};
    ASSERT_TRUE(m_view->Create("", &rect, nullptr));
    CPlayerInfo body;
    body.Reset();
    body.gender = 1;
    // The first six worn entries get the codes 900001 to 900006 and the rest are marked empty, so
    // he wears a full default set and nothing else.
    for (size_t i = 0; i < CStateShop::WORN_ENTRIES; ++i) {
        body.worn[i] = i < 6 ? static_cast<int32_t>(900001 + i) : ITEM_CODE_EMPTY;
    }
    // Made current before the avatar is created, and left so for the coat's mesh later in the
    // test; the fixture's destructor resets it.
    SetCurrentPack("Datas\\Avatar.bin");
    m_view->SetModel(CreatePlayerAvatar(body, false, true, true), 1);
    ASSERT_NE(m_view->mainModel, nullptr);
    m_view->SetMotion(CStateShop::PREVIEW_MOTION, 1);
    // The placement comes from the mall's own function, so a change there is measured here. The
    // yaw and pitch are set by hand after it.
    CStateShop::PlaceAvatarPreview(m_view.get());
    m_view->yaw   = -30;
    m_view->pitch = -10;

    const std::vector<uint32_t> own              = Draw();
    const auto [minX, maxX, minY, maxY, outside] = Drawn(own, rect);
    ASSERT_GE(maxX, 0) << "the figure shows";
    EXPECT_EQ(outside, 0u);
    // Whole, with room around it, and the middle of the rectangle.
    EXPECT_GT(minY, top) << "the head is not cut";
    EXPECT_LT(maxY, top + height - 1) << "nor the feet";
    // 178 * 7 / 10 is 124 in whole numbers, so the span from top to bottom row has to be at least
    // 125.
    EXPECT_GT(maxY - minY, height * 7 / 10) << "a figure of a good size";
    // The middle may stray 20 pixels from column 115 and, in the next check, 17.8 from row 232.
    EXPECT_NEAR((minX + maxX) / 2.0, left + width / 2.0, width / 10.0) << "centred across";
    EXPECT_NEAR((minY + maxY) / 2.0, top + height / 2.0, height / 10.0) << "and down";

    // A coat tried on: the dress table's mesh of the coat, as the try-on hands it over.
    const std::string coat = FindDressInfo(1247).meshName;
    ASSERT_FALSE(coat.empty());
    m_view->SetPart(2, coat.c_str(), 0, 1247);
    ASSERT_NE(m_view->mainModel->GetPart(2), nullptr) << coat;
    const std::vector<uint32_t> tried   = Draw();
    size_t                      changed = 0;
    for (size_t i = 0; i < own.size(); ++i) {
        changed += own[i] != tried[i] ? 1 : 0;
    }
    // 200 * 178 / 60 is 593; more pixels than that have to differ between the two frames.
    EXPECT_GT(changed, static_cast<size_t>(width * height / 60)) << "the coat shows on him";
}

TEST_F(ShopPreviewImage, ACellShowsThePetsHeadWear) {
    StartRenderer();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(LoadPetDressTable());

    // The sample layout's cell view: 120 x 80.
    constexpr int32_t left = 235, top = 227, width = 120, height = 80;
    // Each code gets a new view in the same rectangle, so the head wear of one round cannot stay
    // in the next one's picture.
    for (const int32_t code : {1030002, 1030003, 1030004}) {
        SCOPED_TRACE(code);
        m_view = std::make_unique<Ctl2D::CCtlAvtShow>();
        const DevRect rect{left, top, left + width, top + height};
        ASSERT_TRUE(m_view->Create("", &rect, nullptr));
        SetCurrentPack("Datas\\Avatar.bin");
        m_view->ShowItem(code, 1);
        // Here the pack is current just while ShowItem runs; the drawing below has to do without
        // it.
        ResetCurrentPack();
        const auto [minX, maxX, minY, maxY, outside] = Drawn(Draw(), rect);
        ASSERT_GE(maxX, 0) << "the head wear shows";
        EXPECT_EQ(outside, 0u);
        EXPECT_GT(minY, top) << "not cut above";
        EXPECT_LT(maxY, top + height - 1) << "nor below";
        // 80 / 3 is 26, so the head wear has to span at least 27 rows from its top row to its
        // bottom one.
        EXPECT_GT(maxY - minY, height / 3) << "at a size to see";
    }
}

}  // namespace
