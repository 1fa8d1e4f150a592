// A dressed figure of the sample data drawn by the avatar preview on the software rasterizer:
// the figure shows inside the control's rectangle and nowhere else, and the same picture shows
// wherever the control stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "ArchiveFixture.h"
#include "TestPaths.h"
#include "avatar/AvatarModel.h"
#include "avatar/AvatarBuilder.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint32_t kW = 800, kH = 600;
constexpr uint32_t kBackground = 0xFF203040;

struct Frame {
    std::vector<uint8_t> bgra;
    uint32_t At(int32_t x, int32_t y) const {
        const uint8_t* p = &bgra[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
        return 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
    }
};

class AvtShowImage : public ::testing::Test {
protected:
    AvtShowImage() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
    }
    ~AvtShowImage() override {
        m_show.reset();
        m_resources.reset();
        m_textures.reset();
        m_sys.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    // The off-screen device and the stores the view draws with; false, with the reason in
    // m_skipped, where the machine has no OpenGL context for it.
    bool StartDevice() {
        std::string error;
        m_context = CreateHeadlessGLContext(&error);
        if (!m_context) {
            m_skipped = "no OpenGL 3.3 context for off-screen rendering: " + error;
            return false;
        }
        std::unique_ptr<CRenderDeviceGL> gl = CRenderDeviceGL::Create(*m_context, kW, kH, &error);
        if (gl == nullptr) {
            ADD_FAILURE() << error;
            return false;
        }
        m_sys = std::make_unique<CRenderSysD3D>();
        m_sys->InitializeWithDevice(std::move(gl));
        m_textures  = std::make_unique<CTextureMgr>(m_sys.get());
        m_resources = std::make_unique<CResourceMgr>();
        return true;
    }

    Frame Draw() {
        CRenderDevice& device = *m_sys->GetDevice();
        EXPECT_EQ(device.BeginScene(), DevResult::Ok);
        device.Clear(DevClear::Target | DevClear::ZBuffer, kBackground, 1.0f, 0);
        m_show->Tick();
        m_show->Render(nullptr);
        device.EndScene();
        Frame    frame;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &frame.bgra, &w, &h), DevResult::Ok);
        EXPECT_EQ(w, kW);
        return frame;
    }

    CScopedCwd                         m_cwd;
    CLogCapture                        m_log;
    std::unique_ptr<IGLContext>        m_context;
    std::unique_ptr<CRenderSysD3D>     m_sys;
    std::unique_ptr<CTextureMgr>       m_textures;
    std::unique_ptr<CResourceMgr>      m_resources;
    std::unique_ptr<Ctl2D::CCtlAvtShow> m_show;
    std::string                         m_skipped;
};

TEST_F(AvtShowImage, TheFigureShowsInsideItsRectangleWhereverItStands) {
    if (!StartDevice()) {
        GTEST_SKIP() << m_skipped;
    }

    m_show = std::make_unique<Ctl2D::CCtlAvtShow>();
    const DevRect rect{100, 100, 300, 400};
    ASSERT_TRUE(m_show->Create("", &rect, nullptr));
    SetCurrentPack("Datas\\Avatar.bin");
    m_show->LoadModel("female.hrc", 0);
    ASSERT_NE(m_show->mainModel, nullptr);
    const struct {
        int32_t     slot;
        const char* mesh;
    } parts[] = {{0, "female_head.msh"},  {1, "female_hair.msh"},  {2, "female_upper.msh"},
                 {3, "female_lower.msh"}, {5, "female_feet.msh"}, {10, "female_hands.msh"}};
    for (const auto& part : parts) {
        m_show->SetPart(part.slot, part.mesh, 0, 0);
        ASSERT_NE(m_show->mainModel->GetPart(part.slot), nullptr) << part.mesh;
    }
    m_show->SetViewMode(2);
    m_show->SetModelOffset(0, 0, 0);
    m_show->rootScale = 4.0f;
    m_show->yaw       = 20;

    const Frame first = Draw();
    const auto  inside = [](int32_t x, int32_t y, int32_t left, int32_t top) {
        return x >= left && x < left + 200 && y >= top && y < top + 300;
    };
    size_t figure = 0, outside = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(kH); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(kW); ++x) {
            if (first.At(x, y) == kBackground) {
                continue;
            }
            (inside(x, y, 100, 100) ? figure : outside) += 1;
        }
    }
    EXPECT_GT(figure, 200 * 300 / 20u) << "the figure fills a good part of its rectangle";
    EXPECT_LT(figure, 200 * 300 / 2u) << "and leaves the background around it";
    EXPECT_EQ(outside, 0u) << "nothing is drawn outside the rectangle";

    // The same control moved: its picture is the reference the first frame drew.
    m_show->m_x = 450;
    m_show->m_y = 200;
    const Frame moved = Draw();
    size_t      differ = 0, movedOutside = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(kH); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(kW); ++x) {
            if (inside(x, y, 450, 200)) {
                differ += moved.At(x, y) != first.At(x - 350, y - 100) ? 1 : 0;
            } else {
                movedOutside += moved.At(x, y) != kBackground ? 1 : 0;
            }
        }
    }
    EXPECT_LT(differ, figure / 100 + 1) << "the same figure, pixel for pixel";
    EXPECT_EQ(movedOutside, 0u);

    // Past the screen's edge the figure is not drawn at all.
    m_show->m_x = 700;
    const Frame cut = Draw();
    size_t      shown = 0;
    for (size_t i = 0; i + 3 < cut.bgra.size(); i += 4) {
        shown += (0xFF000000u | cut.bgra[i + 2] << 16 | cut.bgra[i + 1] << 8 | cut.bgra[i]) !=
                         kBackground
                     ? 1
                     : 0;
    }
    EXPECT_EQ(shown, 0u);

    // The controls drawn after the figures blend as they did before them: the figures' opaque
    // materials turn blending off and take the texture's alpha alone.
    m_show->m_x = 100;
    m_sys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    m_sys->SetDepth(false, false);
    Draw();
    const CRenderDevice& device = *m_sys->GetDevice();
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 0u);
    EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::AlphaOp),
              static_cast<uint32_t>(DevTexOp::Modulate));
}

// A grid cell of the mall: a coat's display mesh (the dress table's name with "_" before the
// dot) on the shop's bare skeleton, framed by its part, and each pet of the mall's pet tab on its
// own skeleton at its first level. The sample data once lacked those meshes and skeletons, and
// a levelled pet in a cell had no level to take its figure by: every such cell stayed empty.
TEST_F(AvtShowImage, AShopCellShowsItsItemOnTheShopSkeleton) {
    if (!StartDevice()) {
        GTEST_SKIP() << m_skipped;
    }
    Ctl2D::CCtlAvtShow::CreateHierarchy();
    ASSERT_TRUE(LoadDressTable());
    ASSERT_TRUE(LoadPetDressTable());

    // The coat, then the angel bear, the panda, the cat girl, the little girl and the rabbit.
    for (const int32_t code : {1247, 1000120, 1000121, 1000122, 1000123, 1000237}) {
        m_show = std::make_unique<Ctl2D::CCtlAvtShow>();
        const DevRect rect{100, 100, 220, 190};
        ASSERT_TRUE(m_show->Create("", &rect, nullptr));
        SetCurrentPack("Datas\\Avatar.bin");
        m_show->ShowItem(code, 1);
        ResetCurrentPack();
        ASSERT_NE(m_show->mainModel, nullptr) << code;
        const Frame frame  = Draw();
        size_t      figure = 0, outside = 0;
        for (int32_t y = 0; y < static_cast<int32_t>(kH); ++y) {
            for (int32_t x = 0; x < static_cast<int32_t>(kW); ++x) {
                const bool in = x >= 100 && x < 220 && y >= 100 && y < 190;
                (in ? figure : outside) += frame.At(x, y) != kBackground ? 1 : 0;
            }
        }
        EXPECT_GT(figure, 120 * 90 / 20u) << code << " fills a good part of the cell";
        EXPECT_EQ(outside, 0u) << code;
    }
    m_show.reset();
    Ctl2D::CCtlAvtShow::ReleaseHierarchy();
    ClearDressTables();
}

// The photo booth's camera: a figure of the default framing at a quarter of the usual distance
// shows four times as tall, still whole inside the booth's 408 x 280 frame, and the lift raises
// the point looked at, so the figure moves down.
TEST_F(AvtShowImage, TheViewCameraMagnifiesAndLiftsTheFigure) {
    if (!StartDevice()) {
        GTEST_SKIP() << m_skipped;
    }

    m_show = std::make_unique<Ctl2D::CCtlAvtShow>();
    const DevRect rect{100, 100, 508, 380};
    ASSERT_TRUE(m_show->Create("", &rect, nullptr));
    SetCurrentPack("Datas\\Avatar.bin");
    m_show->LoadModel("female.hrc", 0);
    ASSERT_NE(m_show->mainModel, nullptr);
    for (const auto& [slot, mesh] : {std::pair{0, "female_head.msh"},
                                     {2, "female_upper.msh"},
                                     {3, "female_lower.msh"},
                                     {5, "female_feet.msh"}}) {
        m_show->SetPart(slot, mesh, 0, 0);
    }
    m_show->SetViewMode(10);
    m_show->SetModelOffset(0, -5, 0);

    struct Extent {
        int32_t top = static_cast<int32_t>(kH), bottom = -1;
        size_t  outside = 0;
    };
    const auto measure = [this] {
        const Frame frame = Draw();
        Extent      e;
        for (int32_t y = 0; y < static_cast<int32_t>(kH); ++y) {
            for (int32_t x = 0; x < static_cast<int32_t>(kW); ++x) {
                if (frame.At(x, y) == kBackground) {
                    continue;
                }
                e.top    = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
                e.outside += x < 100 || x >= 508 || y < 100 || y >= 380 ? 1 : 0;
            }
        }
        return e;
    };
    const Extent usual = measure();
    ASSERT_GT(usual.bottom, usual.top) << "the figure shows at the usual distance";

    m_show->SetViewCamera(4.0f, 0.0f, 1.0f);
    const Extent near = measure();
    const float  ratio =
        static_cast<float>(near.bottom - near.top) / static_cast<float>(usual.bottom - usual.top);
    EXPECT_GT(ratio, 3.5f);
    EXPECT_LT(ratio, 4.5f);
    EXPECT_GT(near.top, 100) << "the head stays inside the frame";
    EXPECT_LT(near.bottom, 379) << "and the feet";
    EXPECT_EQ(near.outside, 0u);

    m_show->SetViewCamera(4.0f, 10.0f, 1.0f);
    const Extent lifted = measure();
    EXPECT_NEAR(lifted.top - near.top, 32, 4) << "ten units at 3.2 pixels a unit";
    ResetCurrentPack();
}

// A result row's head: the player's figure in a 46 x 46 view, framed by the head close-up at
// the figure's scale of 0.9. The face sits in the middle of the view for either gender, the
// hair's top inside it; at the figure's full size the head was cut at the row's top.
TEST_F(AvtShowImage, AResultRowsHeadShowsTheFaceInTheMiddle) {
    if (!StartDevice()) {
        GTEST_SKIP() << m_skipped;
    }
    m_resources->PreloadSkeletons();
    ASSERT_TRUE(LoadDressTable());
    for (const uint8_t gender : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(testing::Message() << "gender " << int{gender});
        CPlayerInfo player;
        player.gender = gender;
        for (int32_t& code : player.worn) {
            code = ITEM_CODE_EMPTY;
        }
        const int32_t base = gender == 1 ? PLAYER_MALE_BASE_PART : PLAYER_FEMALE_BASE_PART;
        for (const int32_t slot : {WORN_FACE, WORN_HAIR, WORN_COAT}) {
            player.worn[slot] = base + slot;
        }
        SetCurrentPack("Datas\\Avatar.bin");
        CAvatarModel* const model = CreatePlayerAvatar(player, false, false, false);
        ResetCurrentPack();
        ASSERT_NE(model, nullptr);
        model->SetScale(0.9f, 0.9f, 0.9f);
        m_show = std::make_unique<Ctl2D::CCtlAvtShow>();
        const DevRect rect{100, 100, 146, 146};
        ASSERT_TRUE(m_show->Create("", &rect, nullptr));
        m_show->SetViewMode(0);
        m_show->SetModel(model, gender);

        const Frame frame = Draw();
        int32_t     top = 600;
        int64_t     skinX = 0, skinY = 0, skin = 0;
        for (int32_t y = 100; y < 146; ++y) {
            for (int32_t x = 100; x < 146; ++x) {
                const uint32_t c = frame.At(x, y);
                if (c == kBackground) {
                    continue;
                }
                top      = std::min(top, y);
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                if (r > 0x40 && r > g && g > b && r - b > 0x18) {
                    skinX += x;
                    skinY += y;
                    ++skin;
                }
            }
        }
        EXPECT_GT(top, 100) << "the top of the hair is inside the view";
        EXPECT_LT(top, 112) << "and the head fills it";
        ASSERT_GT(skin, 46 * 46 / 5) << "the face shows";
        EXPECT_NEAR(skinX / skin, 123, 4) << "in the middle, the neck below the face";
        EXPECT_NEAR(skinY / skin, 128, 8);
    }
    m_show.reset();
    ClearDressTables();
}

}  // namespace
