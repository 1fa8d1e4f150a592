// Two dressed dancers of the sample data on the software rasterizer: a woman with wings and a
// hand prop, and a man playing the women's dance retargeted to his skeleton, both in one fixed
// frame of the dance. Each part's flat colour must show where its bone projects, and the whole
// picture must match its reviewed reference under a tolerance.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceImage.h"
#include "SampleInstallation.h"
#include "SceneClock.h"
#include "TestPaths.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;

struct Rgb {
    int r, g, b;
};

// Flat colours under light: the same hue within a tolerance of the lit and shaded sides.
bool LooksLike(Rgb pixel, uint32_t argb) {
    const Rgb   want{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                   static_cast<int>(argb & 0xFF)};
    const float wantSum   = static_cast<float>(want.r + want.g + want.b) + 1.0f;
    const float sum       = static_cast<float>(pixel.r + pixel.g + pixel.b) + 1.0f;
    const float tolerance = 0.09f;
    return sum > 30 && std::abs(pixel.r / sum - want.r / wantSum) < tolerance &&
           std::abs(pixel.g / sum - want.g / wantSum) < tolerance &&
           std::abs(pixel.b / sum - want.b / wantSum) < tolerance;
}

class AvatarImage : public ::testing::Test {
protected:
    ~AvatarImage() override {
        m_models.clear();
        SetItemEffectTables(nullptr);
        ClearDressTables();
        m_resources.reset();
        m_textures.reset();
        m_sys.reset();
    }

    // A player of the sample data: the figure's seven meshes as parts, a hand prop and wings.
    CAvatarModel* Dancer(const std::string& gender, bool wings) {
        CPlayerInfo player;
        player.gender = gender == "male" ? 1 : 0;
        for (int32_t& code : player.worn) {
            code = ITEM_CODE_EMPTY;
        }
        player.worn[WORN_HAND_PROP] = 20239;
        if (wings) {
            player.worn[WORN_WINGS] = 21023;
            player.wingMode         = 1;
        }
        player.bodyClass = 1;
        SetCurrentPack("Datas\\Avatar.bin");
        CAvatarModel* model = CreatePlayerAvatar(player, true, true, false);
        EXPECT_NE(model, nullptr);
        const struct {
            int32_t     slot;
            const char* part;
        } parts[] = {{0, "head"},  {1, "hair"},   {6, "face"}, {2, "upper"},
                     {3, "lower"}, {10, "hands"}, {5, "feet"}};
        for (const auto& p : parts) {
            CMeshResource* mesh = m_resources->GetMesh(gender + "_" + p.part + ".msh");
            EXPECT_NE(mesh, nullptr) << p.part;
            model->SetPetPart(p.slot, mesh, false);
            mesh->Release();
        }
        m_models.emplace_back(model);
        return model;
    }

    Vec3 Bone(CAvatarModel* model, const char* name) const {
        const Matrix& m = model->GetHierarchy()->FindBone(name)->world;
        return {m.m[3][0], m.m[3][1], m.m[3][2]};
    }

    // The off-screen device, the sample pack's skeletons and its dress and effect tables; false
    // without an OpenGL 3.3 context (why in m_noContext) or when one of them fails.
    bool StartRendering() {
        m_context = CreateHeadlessGLContext(&m_noContext);
        if (!m_context) {
            return false;
        }
        std::string                      error;
        std::unique_ptr<CRenderDeviceGL> gl =
            CRenderDeviceGL::Create(*m_context, kWidth, kHeight, &error);
        if (gl == nullptr) {
            ADD_FAILURE() << error;
            return false;
        }
        m_sys = std::make_unique<CRenderSysD3D>();
        m_sys->InitializeWithDevice(std::move(gl));
        m_textures  = std::make_unique<CTextureMgr>(m_sys.get());
        m_resources = std::make_unique<CResourceMgr>();
        m_resources->PreloadSkeletons();
        const bool tables = LoadDressTable() && LoadItemEffectTables();
        EXPECT_TRUE(tables) << "the sample tables load from the pack";
        return tables;
    }

    // The colour at a world point, and whether any pixel near it has the wanted colour.
    bool ShowsNear(Vec3 world, uint32_t argb, int radius) const {
        const Vec3 ndc = Vec3TransformCoord(world, m_view * m_projection);
        const int  cx  = static_cast<int>((ndc.x + 1) * 0.5f * kWidth);
        const int  cy  = static_cast<int>((1 - ndc.y) * 0.5f * kHeight);
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if (x < 0 || y < 0 || x >= static_cast<int>(kWidth) ||
                    y >= static_cast<int>(kHeight)) {
                    continue;
                }
                const uint8_t* p = &m_pixels[(y * kWidth + x) * 4];
                if (LooksLike({p[2], p[1], p[0]}, argb)) {
                    return true;
                }
            }
        }
        return false;
    }
    size_t Count(uint32_t argb) const {
        size_t n = 0;
        for (size_t i = 0; i + 3 < m_pixels.size(); i += 4) {
            n += LooksLike({m_pixels[i + 2], m_pixels[i + 1], m_pixels[i]}, argb) ? 1 : 0;
        }
        return n;
    }

    CSampleInstallation                        m_installation{TestGameDir()};
    CLogCapture                                m_log;
    CTestSceneClock                            m_clock{1000, 0};
    std::unique_ptr<IGLContext>                m_context;
    std::unique_ptr<CRenderSysD3D>             m_sys;
    std::unique_ptr<CTextureMgr>               m_textures;
    std::unique_ptr<CResourceMgr>              m_resources;
    std::vector<std::unique_ptr<CAvatarModel>> m_models;
    Matrix                                     m_view, m_projection;
    std::vector<uint8_t>                       m_pixels;
    std::string                                m_noContext;
};

TEST_F(AvatarImage, DressedDancersShowEachPartWhereItsBoneProjects) {
    if (!StartRendering()) {
        if (HasFatalFailure() || HasNonfatalFailure()) {
            return;
        }
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << m_noContext;
    }
    CRenderDevice& device = *m_sys->GetDevice();

    CAvatarModel* woman = Dancer("female", true);
    CAvatarModel* man   = Dancer("male", false);
    ASSERT_NE(woman->attachedModelA, nullptr) << "the wings are a model of their own";
    EXPECT_NE(woman->GetPart(4), nullptr);
    EXPECT_EQ(woman->itemEffectCode[4], 20239);
    // The blink and the skin tones find their pictures in the avatar pack.
    ASSERT_EQ(woman->blinkTextures.size(), 4u);
    for (const uint32_t handle : woman->blinkTextures) {
        EXPECT_TRUE(m_textures->IsValid(handle));
    }
    man->SetSkinTone(3, true);
    ASSERT_EQ(man->skinTextures.size(), 3u);
    for (const uint32_t handle : man->skinTextures) {
        EXPECT_TRUE(m_textures->IsValid(handle));
    }
    man->SetSkinTone(0, true);
    SetCurrentPack("Datas\\Avatar.bin");
    CMotionResource* dance = m_resources->GetMotion("female_dance.mot");
    ASSERT_NE(dance, nullptr);
    woman->PlayMotion(dance, 0, 0, 15, 15, -1, -1);
    man->PlayMotion(dance, 0, 0, 15, 15, 1, 0);
    woman->SetPositionXYZ(-16, 0, 0);
    man->SetPositionXYZ(16, 0, 0);
    for (CAvatarModel* model : {woman, man}) {
        model->UpdateWorldTransform(true);
    }

    m_view = MatrixLookAtLH({0, 36, -120}, {0, 36, 0}, {0, 1, 0});
    m_projection =
        MatrixPerspectiveFovLH(ToRadian(45), static_cast<float>(kWidth) / kHeight, 1, 500);
    ASSERT_EQ(device.BeginScene(), DevResult::Ok);
    device.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF000000, 1.0f, 0);
    device.SetTransform(TransformType::View, m_view);
    device.SetTransform(TransformType::Projection, m_projection);
    Light light;
    light.diffuse   = {1, 1, 1, 1};
    light.direction = {0.3f, -0.4f, 1.0f};
    device.SetLight(0, light);
    device.LightEnable(0, true);
    device.SetRenderState(RenderState::Ambient, 0xFF606060);
    device.SetRenderState(RenderState::DiffuseMaterialSource, DevMaterialSource::Material);
    for (CAvatarModel* model : {woman, woman->attachedModelA, man}) {
        model->DrawParts();
    }
    device.EndScene();
    uint32_t w = 0, h = 0;
    ASSERT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &m_pixels, &w, &h), DevResult::Ok);
    ASSERT_EQ(w, kWidth);

    const struct {
        const char*   what;
        CAvatarModel* model;
        const char*   bone;
        uint32_t      colour;
    } probes[] = {
        {"her top", woman, "Bip01_Spine2", 0xFFE8497A},
        {"her skirt", woman, "Bip01_Pelvis", 0xFF3C4FB8},
        {"her hair", woman, "Bip01_Head", 0xFF3A2A5C},
        {"his shirt", man, "Bip01_Spine2", 0xFF2E9C9A},
        {"his trousers", man, "Bip01_L_Thigh", 0xFF2B2F45},
        {"her wand", woman, "Bip01_R_Finger11", 0xFFF5D547},
        {"his wand", man, "Bip01_R_Finger11", 0xFFF5D547},
    };
    for (const auto& probe : probes) {
        EXPECT_TRUE(ShowsNear(Bone(probe.model, probe.bone), probe.colour, 4)) << probe.what;
    }
    EXPECT_GT(Count(0xFF8FD3F4), 20u) << "the wings show beside her";
    // The retargeted man stands on his own, taller skeleton: his head is above hers.
    EXPECT_GT(Bone(man, "Bip01_Head").y, Bone(woman, "Bip01_Head").y + 1.0f);
    dance->Release();

    const std::filesystem::path reference =
        TestSourcePath("tests/avatar") / "reference" / "dressed_pair.png";
    if (WritesNewReference(*m_sys, reference)) {
        GTEST_SKIP() << "wrote " << reference << "; review it before keeping it";
    }
    EXPECT_TRUE(MatchesReference(*m_sys, reference));
}

// The face part's skin is the same picture as the rest of the skin, in every tone: the blink
// swaps the face's picture over the mesh's colour, so a face whose mesh carried the tone itself
// turned darker than the arms a few seconds after the figure was built. Lit by ambient light
// alone, each part shows its flat colour, so the face must match the forearm exactly, while
// the eyes, on the same picture, close and open again.
TEST_F(AvatarImage, TheFaceKeepsTheSkinsToneBeforeDuringAndAfterTheBlink) {
    if (!StartRendering()) {
        if (HasFatalFailure() || HasNonfatalFailure()) {
            return;
        }
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << m_noContext;
    }
    CRenderDevice& device = *m_sys->GetDevice();

    const struct {
        uint8_t gender;
        int32_t tone;
    } cases[] = {{0, 0}, {0, 3}, {1, 0}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gender " << int{c.gender} << " tone " << c.tone);
        CPlayerInfo player;
        player.gender = c.gender;
        for (int32_t& code : player.worn) {
            code = ITEM_CODE_EMPTY;
        }
        // The face slot carries the head; the coat carries the neck and the arms.
        const int32_t base       = c.gender == 1 ? PLAYER_MALE_BASE_PART : PLAYER_FEMALE_BASE_PART;
        player.worn[WORN_FACE]   = base;
        player.worn[WORN_COAT]   = base + 2;
        player.skinTone          = c.tone;
        m_clock.Set(1000);
        SetCurrentPack("Datas\\Avatar.bin");
        CAvatarModel* const model = CreatePlayerAvatar(player, false, false, false);
        ASSERT_NE(model, nullptr);
        m_models.emplace_back(model);
        ASSERT_NE(model->GetPart(WORN_FACE), nullptr);
        model->UpdateWorldTransform(true);

        const Vec3 head = Bone(model, "Bip01_Head");
        m_view          = MatrixLookAtLH({head.x, head.y - 8, -60}, {head.x, head.y - 8, 0}, {0, 1, 0});
        m_projection =
            MatrixPerspectiveFovLH(ToRadian(45), static_cast<float>(kWidth) / kHeight, 1, 500);
        const auto colourAt = [&](Vec3 world) {
            const Vec3 ndc = Vec3TransformCoord(world, m_view * m_projection);
            const int  x   = static_cast<int>((ndc.x + 1) * 0.5f * kWidth);
            const int  y   = static_cast<int>((1 - ndc.y) * 0.5f * kHeight);
            const uint8_t* p = &m_pixels[(y * kWidth + x) * 4];
            return Rgb{p[2], p[1], p[0]};
        };
        // Between the eyes and above the nose, the left eye, and halfway down the left forearm.
        const Vec3 face    = head + Vec3{0, 4.2f, -6};
        const Vec3 eye     = head + Vec3{c.gender == 1 ? 1.8f : 1.6f, c.gender == 1 ? 4.6f : 4.4f, -6};
        const Vec3 forearm = (Bone(model, "Bip01_L_Forearm") + Bone(model, "Bip01_L_Hand")) * 0.5f -
                             Vec3{0, 0, 2};
        // Built at 1 s: the basic face again 4 s later, half closed after 5 s, closed after 5.1 s,
        // open after 5.15 s; how bright the eye is beside the skin, at least and at most.
        const struct {
            uint32_t at;
            float    low, high;
        } moments[] = {{1000, 0, 0.3f},      {5000, 0, 0.3f},    {6000, 0.4f, 0.7f},
                       {6100, 0.75f, 0.95f}, {6150, 0, 0.3f}};
        for (const auto& [at, low, high] : moments) {
            SCOPED_TRACE(testing::Message() << "at " << at << " ms");
            m_clock.Set(at);
            model->Update();
            model->UpdateWorldTransform(true);
            ASSERT_EQ(device.BeginScene(), DevResult::Ok);
            device.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF000000, 1.0f, 0);
            device.SetTransform(TransformType::View, m_view);
            device.SetTransform(TransformType::Projection, m_projection);
            device.LightEnable(0, false);
            device.SetRenderState(RenderState::Lighting, 1);
            device.SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
            model->DrawParts();
            device.EndScene();
            uint32_t w = 0, h = 0;
            ASSERT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &m_pixels, &w, &h), DevResult::Ok);
            const Rgb skin = colourAt(forearm), cheek = colourAt(face);
            EXPECT_GT(skin.r + skin.g + skin.b, 200) << "the forearm is drawn";
            EXPECT_NEAR(cheek.r, skin.r, 3);
            EXPECT_NEAR(cheek.g, skin.g, 3);
            EXPECT_NEAR(cheek.b, skin.b, 3);
            const Rgb   lid        = colourAt(eye);
            const float brightness = static_cast<float>(lid.r + lid.g + lid.b) /
                                     static_cast<float>(skin.r + skin.g + skin.b);
            EXPECT_GE(brightness, low);
            EXPECT_LE(brightness, high);
        }
    }
}

// The hunters' weapons of the sample data: each is held in the hand of a dancer of its gender.
TEST_F(AvatarImage, TheHuntersWeaponsDressTheHandOfTheirGender) {
    m_resources = std::make_unique<CResourceMgr>();
    m_resources->PreloadSkeletons();
    ASSERT_TRUE(LoadDressTable());
    ASSERT_TRUE(LoadItemEffectTables());
    for (const int32_t code : {16144, 16145, 16146, 16147, 16148, 16149}) {
        SCOPED_TRACE(code);
        CPlayerInfo player;
        player.gender = code >= 16147 ? 1 : 0;
        for (int32_t& worn : player.worn) {
            worn = ITEM_CODE_EMPTY;
        }
        player.worn[WORN_HAND_PROP] = code;
        SetCurrentPack("Datas\\Avatar.bin");
        std::unique_ptr<CAvatarModel> hunter(CreatePlayerAvatar(player, false, false, false));
        ASSERT_NE(hunter, nullptr);
        EXPECT_NE(hunter->GetPart(WORN_HAND_PROP), nullptr);
    }
}

TEST_F(AvatarImage, TheSampleCompanionsBuildFromTheirPacks) {
    m_resources = std::make_unique<CResourceMgr>();
    ASSERT_TRUE(LoadPetDressTable());
    ASSERT_TRUE(LoadBabyDressTable());
    ASSERT_TRUE(LoadAngelDressTable());
    ASSERT_TRUE(LoadPetHeadEarTable());

    SetCurrentPack("Datas\\PetAvatar.bin");
    CAvatarInfo pet;
    pet.kind     = 1000005;
    pet.level    = 0;
    pet.items[0] = 1040001;  // a bow on its head
    std::unique_ptr<CAvatarModel> puppy(CreatePetModel(pet, true, 0));
    ASSERT_NE(puppy, nullptr);
    EXPECT_NE(puppy->GetPart(1), nullptr);
    EXPECT_NE(puppy->GetPart(9), nullptr);
    EXPECT_EQ(puppy->GetPart(0), nullptr) << "the ornament is a model of its own";
    ASSERT_NE(puppy->attachedModelA, nullptr);
    EXPECT_NE(puppy->attachedModelA->GetPart(0), nullptr);
    EXPECT_EQ(puppy->GetLocalScale().x, 1.8f);
    puppy->UpdateWorldTransform(true);
    const Matrix& bow  = puppy->attachedModelA->GetWorld();
    const Matrix& head = puppy->GetHierarchy()->FindBone("Bip01_Head")->world;
    EXPECT_GT(bow.m[3][1], head.m[3][1]) << "the bow sits above the head";

    // The growing sample pets have a skeleton and a body at each level.
    for (const int32_t kind : {1000121, 1000122}) {
        for (const uint8_t level : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
            SCOPED_TRACE(kind * 10 + level);
            CAvatarInfo grower;
            grower.kind  = kind;
            grower.level = level;
            std::unique_ptr<CAvatarModel> model(CreatePetModel(grower, true, 0));
            ASSERT_NE(model, nullptr);
            EXPECT_NE(model->GetPart(1), nullptr);
        }
    }

    // The monster book's sample monsters (the camel, the crab and the pig) build with their
    // bodies from the record the book makes for its previews.
    CMonsterHuntMgr hunt;
    hunt.InitMonsterBook();
    for (const uint16_t id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        const std::unique_ptr<CAvatarInfo> record =
            hunt.GetMonsterBook()->GetMonsterInfo(id)->MakePetRecord();
        std::unique_ptr<CAvatarModel> monster(CreatePetModel(*record, false, 0));
        ASSERT_NE(monster, nullptr);
        EXPECT_NE(monster->GetPart(1), nullptr);
    }

    SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
    CAvatarLook baby;
    baby.kind = 1100000;
    std::unique_ptr<CAvatarModel> boy(CreateBabyModel(baby));
    ASSERT_NE(boy, nullptr);
    for (const int32_t slot : {0, 1, 2, 4, 5, 9}) {
        EXPECT_NE(boy->GetPart(slot), nullptr) << slot;
    }
    baby.kind = 1100001;
    std::unique_ptr<CAvatarModel> girl(CreateBabyModel(baby));
    ASSERT_NE(girl, nullptr);
    for (const int32_t slot : {0, 1, 4, 5, 9}) {
        EXPECT_NE(girl->GetPart(slot), nullptr) << slot;
    }

    SetCurrentPack("Datas\\Baby\\ZodiacAngel\\Avatar.bin");
    std::unique_ptr<CAvatarModel> fairy(CreateFairyModel(12));
    ASSERT_NE(fairy, nullptr);
    EXPECT_NE(fairy->GetPart(1), nullptr);
    EXPECT_EQ(fairy->GetLocalScale().x, 1.5f);
}

// The four dancing pets share the dancers' bone order: the woman's dance plays on each of them
// retargeted from her skeleton, and keeps their heads above their feet.
TEST_F(AvatarImage, TheWomansDancePlaysOnEveryDancingPet) {
    CTestSceneClock clock(0, 33);  // frames of 33 ms
    m_resources = std::make_unique<CResourceMgr>();
    m_resources->PreloadSkeletons();
    SetCurrentPack("Datas\\Avatar.bin");
    CMotionResource* dance = m_resources->GetMotion("female_dance.mot");
    ASSERT_NE(dance, nullptr);
    for (uint32_t index = 2; index < SKELETON_COUNT; ++index) {
        SCOPED_TRACE(CResourceMgr::SKELETON_FILES[index]);
        SetCurrentPack(CResourceMgr::SKELETON_PACKS[index]);
        CHierarchyResource* skeleton =
            m_resources->GetHierarchy(CResourceMgr::SKELETON_FILES[index]);
        ASSERT_NE(skeleton, nullptr);
        std::unique_ptr<CAvatarModel> pet(CreateAvatarModel(skeleton));
        skeleton->Release();
        pet->PlayMotion(dance, 1, 0, 0, 0, static_cast<int32_t>(index), 0);
        ASSERT_EQ(pet->GetHierarchy()->GetMotionPlayer()->GetMotion(), dance) << "not refused";
        for (int frame = 0; frame < 60; ++frame) {
            pet->UpdateWorldTransform(true);
            const float head = Bone(pet.get(), "Bip01_Head").y;
            EXPECT_GT(head, Bone(pet.get(), "Bip01_L_Foot").y + 8.0f);
            EXPECT_LT(head, 30.0f) << "a pet's height, not the woman's";
        }
    }
    dance->Release();
}

}  // namespace
