// A small scene (a floor, two boxes under scene nodes, a camera-facing billboard and a
// directional light) drawn through the scene manager from a camera-track frame on the software
// rasterizer, compared with a reference image ray-cast on the CPU from the same description.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CameraWriter.h"
#include "ModelWriter.h"
#include "SceneClock.h"
#include "TestSupport.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/SceneMgr.h"

namespace {

// Draws one frame through the scene manager, then works out the same frame ray by ray and compares
// the two. Faces builds geometry, Model passes it through the file encoders and loaders, and the
// test hangs the resulting nodes in a scene. On the reference side each ray keeps its nearest
// surface in a Hit, coloured by the same ambient-plus-diffuse sum. Colours, box size and light
// direction are shared constants, but positions, rotations and the camera are written out on both
// sides and must be changed together.
constexpr uint32_t W = 320, H = 240;
constexpr uint32_t CLEAR_COLOUR    = 0xFF101828;
// Must match the 0x40 passed to SetAmbient in the test, about 0.251.
constexpr float    AMBIENT         = 0x40 / 255.0f;
const Vec3         LIGHT_DIRECTION = Vec3Normalize({0.4f, -1.0f, 0.6f});

// A box of half size `half` standing on y = 0, or a floor square at y = 0: one face per normal,
// wound clockwise as seen from outside.
MshSubsetRecord Faces(const std::vector<Vec3>& normals, Vec3 centre, Vec3 half, uint32_t argb) {
    MshSubsetRecord s;
    s.fvf           = DevFvf::Xyz | DevFvf::Normal;
    // Six floats of four bytes: position, then normal.
    s.stride        = 24;
    const auto axis = [](int i) {
        return Vec3{i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
    };
    for (const Vec3 n : normals) {
        // Expects unit normals along an axis; the first non-zero component picks the axis, and the
        // other two span the face.
        const int normalAxis = n.x != 0 ? 0 : n.y != 0 ? 1 : 2;
        Vec3      u = axis((normalAxis + 1) % 3), v = axis((normalAxis + 2) % 3);
        // After this u cross v is always -n. For +x, y cross z equals n, so they swap; for -x they
        // stay. The index order below relies on it to make both triangles clockwise from outside.
        if (Vec3Cross(u, v) == n) {
            std::swap(u, v);
        }
        const Vec3     c     = centre + Vec3Modulate(n, half);
        // Faces share no vertices, since each has its own normal, so a face's indices start at the
        // count so far. A box ends with 24 vertices, 36 indices and 12 triangles.
        const uint32_t first = static_cast<uint32_t>(s.vertices.size() / 24);
        for (const Vec2 k : {Vec2{-1, -1}, Vec2{-1, 1}, Vec2{1, -1}, Vec2{1, 1}}) {
            // The offset along the normal is already in c, and u and v add the other two. The
            // floor's half height of 0 keeps it at y = 0, with corners at plus and minus 100.
            const Vec3  p         = c + Vec3Modulate(u * k.x + v * k.y, half);
            const float vertex[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
            s.vertices.append(reinterpret_cast<const char*>(vertex), sizeof(vertex));
        }
        for (const uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) {
            s.indices.push_back(first + i);
        }
    }
    MshMaterialRecord material;
    // The same colour in diffuse and ambient lets Hit::Lit use a single factor, ambient plus n dot
    // l.
    material.material.diffuse = ColorFromArgb(argb);
    material.material.ambient = ColorFromArgb(argb);
    s.materials               = {material};
    MshPartRecord part;
    part.triangleCount = static_cast<uint32_t>(s.indices.size() / 3);
    part.vertexCount   = static_cast<uint32_t>(s.vertices.size() / 24);
    // Entry 0 refers to the only bone, the "Root" that Model creates.
    part.palette       = {0};
    s.parts            = {part};
    return s;
}

const std::vector<Vec3> BOX_NORMALS = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                       {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};

CModelNode* Model(const MshSubsetRecord& subset) {
    auto*             mesh  = new CMeshResource;
    const std::string bytes = EncodeMsh({subset});
    std::string       error;
    EXPECT_TRUE(mesh->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                     false, 0, &error))
        << error;
    mesh->OnLoaded();
    auto*             hierarchy = new CHierarchyResource;
    const std::string hrc       = EncodeHrc({HrcBoneRecord{"Root"}});
    EXPECT_TRUE(hierarchy->LoadFromMemory(reinterpret_cast<const uint8_t*>(hrc.data()), hrc.size(),
                                          false, 0, &error));
    return new CModelNode(mesh, hierarchy);
}

// What the reference sees along one ray.
struct Hit {
    // The defaults describe a miss: any surface is nearer, the colour is the background, and -1
    // keeps the pixel out of the per-object counts.
    float t      = std::numeric_limits<float>::max();
    Vec3  colour = ColourOf(CLEAR_COLOUR);
    int   object = -1;

    static Vec3 ColourOf(uint32_t argb) {
        const ColorValue c = ColorFromArgb(argb);
        return {c.r, c.g, c.b};
    }
    static Vec3 Lit(uint32_t argb, Vec3 normal) {
        const Vec3  c   = ColourOf(argb);
        // The direction points away from the light, hence the minus. For the floor n dot l is 1 /
        // 1.233 = 0.811; with ambient the factor is 1.062, which turns its green of 140 into 149.
        const float ndl = std::max(Vec3Dot(normal, -LIGHT_DIRECTION), 0.0f);
        return {std::min(c.x * (AMBIENT + ndl), 1.0f), std::min(c.y * (AMBIENT + ndl), 1.0f),
                std::min(c.z * (AMBIENT + ndl), 1.0f)};
    }
};

// A box of the given half size standing on y = 0 in its own frame, placed by `world`.
void HitBox(Vec3 origin, Vec3 direction, const Matrix& world, Vec3 half, uint32_t argb, int object,
            Hit* hit) {
    const Matrix inverse = *MatrixInverse(world);
    const Vec3   o       = Vec3TransformCoord(origin, inverse);
    // Left unnormalised on purpose: t then means the same in the box's frame as in the world, so
    // hits on different objects can be compared directly.
    const Vec3   d       = Vec3TransformNormal(direction, inverse);
    const float  lo[3] = {-half.x, 0, -half.z}, hi[3] = {half.x, 2 * half.y, half.z};
    const float  os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    // Clips the ray against three pairs of parallel planes: tNear is the latest entry, tFar the
    // earliest exit, and the ray hits only if it enters all three before leaving any.
    float        tNear = -std::numeric_limits<float>::max(), tFar = -tNear;
    int          nearAxis = 0;
    float        nearSign = 0;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair never crosses it, so it misses unless it already runs
        // between the planes; this also avoids dividing by nearly zero.
        if (std::fabs(ds[a]) < 1e-9f) {
            if (os[a] < lo[a] || os[a] > hi[a]) {
                return;
            }
            continue;
        }
        float t0 = (lo[a] - os[a]) / ds[a], t1 = (hi[a] - os[a]) / ds[a];
        // Outward sign of the face entered. From -30 heading up, the planes at -10 and 10 give t
        // 20 and 40, entering the low face with sign -1. From 30 heading down they come as 40 and
        // 20, so they swap and the sign becomes +1.
        float sign = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1;
        }
        if (t0 > tNear) {
            tNear = t0, nearAxis = a, nearSign = sign;
        }
        tFar = std::min(tFar, t1);
    }
    // Also turns down a box behind the start or around it, and one farther away than what this ray
    // has already met.
    if (tNear > tFar || tNear <= 0 || tNear >= hit->t) {
        return;
    }
    Vec3 normal{};
    (nearAxis == 0 ? normal.x : nearAxis == 1 ? normal.y : normal.z) = nearSign;
    hit->t                                                           = tNear;
    // Using the world matrix itself for the normal is right only while boxes are rotated and
    // moved, not scaled unevenly.
    hit->colour = Hit::Lit(argb, Vec3Normalize(Vec3TransformNormal(normal, world)));
    hit->object = object;
}

TEST(SceneImage, ASmallSceneMatchesItsRayCastReference) {
    std::string                 error;
    std::unique_ptr<IGLContext> context = CreateHeadlessGLContext(&error);
    if (!context) {
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }
    std::unique_ptr<CRenderDeviceGL> gl = CRenderDeviceGL::Create(*context, W, H, &error);
    ASSERT_NE(gl, nullptr) << error;
    CRenderDevice& device = *gl;
    CRenderSysD3D  render;
    render.InitializeWithDevice(std::move(gl));
    CTestSceneClock clock(0);

    {
        // The inner block destroys the scene and cameras before the clock, render system and GL
        // context declared outside it.
        CSceneMgr  scene;
        CCameraMgr cameras;
        scene.ReserveBuckets();

        // The scene: a floor, a box turned under a moved group node, a second box, a billboard.
        const uint32_t FLOOR = 0xFF3C8C50, RED = 0xFFC04030, BLUE = 0xFF3050C0, BOARD = 0xFFFFD040;
        const Vec3     boxHalf = {10, 10, 10};
        scene.GetRoot()->AddChild(Model(Faces({{0, 1, 0}}, {}, {100, 0, 100}, FLOOR)));
        auto* group = new CSceneNode;
        group->SetPositionXYZ(0, 0, 20);
        scene.GetRoot()->AddChild(group);
        CModelNode* const turned = Model(Faces(BOX_NORMALS, {0, 10, 0}, boxHalf, RED));
        turned->SetPositionXYZ(-35, 0, 0);
        turned->SetRotationPYR(0, 0.5f, 0);
        group->AddChild(turned);
        CModelNode* const plain = Model(Faces(BOX_NORMALS, {0, 10, 0}, boxHalf, BLUE));
        plain->SetPositionXYZ(30, 0, -10);
        scene.GetRoot()->AddChild(plain);
        CBillboardSet* const board = CBillboardSet::New();
        board->SetPositionXYZ(0, 45, 0);
        board->CreateBillboard({}, {24, 12})->colour = BOARD;
        scene.GetRoot()->AddChild(board);
        auto* light = new CLightNode;
        light->SetDirection(LIGHT_DIRECTION);
        light->m_diffuse = {1, 1, 1, 1};
        scene.GetRoot()->AddChild(light);

        // Frame 6 of a ten-frame track sweeping the eye from left to right.
        CameraTrackRecord record;
        // 1000 over ten frames is 100 each, so time 600 falls on frame 6, where the eye's x is -90
        // + 20 * 6 = 30. The eye constant below repeats this for the reference.
        record.duration    = 1000;
        record.frameCount  = 10;
        record.fixedTarget = true;
        for (int i = 0; i < 10; ++i) {
            record.eyes.push_back({-90.0f + 20.0f * static_cast<float>(i), 90, -170});
        }
        record.ups              = {{0, 1, 0}};
        record.targets          = {{0, 15, 0}};
        const std::string bytes = EncodeCameraTrack(record);
        CameraTrackData   track;
        ASSERT_TRUE(ParseCameraTrack({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                                     &track, &error))
            << error;
        CCamera camera;
        camera.SetTrack(std::move(track), false);
        // Done while the clock still reads 0, so the track starts there and the jump to 600 is the
        // time played.
        cameras.ChangeCamera(&camera);
        clock.Set(600);
        cameras.Update();
        ASSERT_EQ(camera.GetFrame(), 6u);
        const Vec3 eye = {30, 90, -170};

        ASSERT_TRUE(render.BeginScene());
        render.Clear(DevClear::Target | DevClear::ZBuffer, CLEAR_COLOUR, 1.0f, 0);
        render.SetViewTransform(cameras.GetView());
        render.SetProjectionTransform(&cameras.GetProjection());
        render.SetAmbient(0x40, 0x40, 0x40);
        device.SetRenderState(RenderState::DiffuseMaterialSource, DevMaterialSource::Material);
        device.SetRenderState(RenderState::AmbientMaterialSource, DevMaterialSource::Material);
        scene.Update();
        scene.Render();
        render.EndScene();
        std::vector<uint8_t> drawn;
        uint32_t             w = 0, h = 0;
        ASSERT_EQ(device.ReadPixels(SURFACE_BACKBUFFER, &drawn, &w, &h), DevResult::Ok);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);

        // The reference, ray-cast through each pixel centre from the same eye and target.
        const Matrix         view       = MatrixLookAtLH(eye, {0, 15, 0}, {0, 1, 0});
        // Has to equal the projection that the camera manager supplies for the drawn frame; 4 / 3
        // is also 320 / 240.
        const Matrix         projection = MatrixPerspectiveFovLH(MRV_PI / 4, 4.0f / 3.0f, 5, 75000);
        const Matrix         inverseVP  = *MatrixInverse(view * projection);
        // The node nesting written out: the box turns about its own origin, then moves by its own
        // x of -35 plus the group's z of 20.
        const Matrix         turnedWorld = MatrixRotationY(0.5f) * MatrixTranslation(-35, 0, 20);
        const Matrix         plainWorld  = MatrixTranslation(30, 0, -10);
        // Its rows are the camera's axes in world space, which are also the axes of a billboard
        // that faces the camera.
        const Matrix         facing      = InverseViewRotation(view);
        const Vec3           right       = {facing(0, 0), facing(0, 1), facing(0, 2)};
        const Vec3           up          = {facing(1, 0), facing(1, 1), facing(1, 2)};
        const Vec3           forward     = {facing(2, 0), facing(2, 1), facing(2, 2)};
        std::vector<uint8_t> expected(drawn.size());
        size_t               seen[4] = {}, differing = 0;
        for (uint32_t py = 0; py < H; ++py) {
            for (uint32_t px = 0; px < W; ++px) {
                // Whole coordinates count as pixel centres, with no half added: column 160 gives 0
                // and column 0 gives -1. The row formula is flipped because rows run downwards.
                const float nx = static_cast<float>(px) / W * 2 - 1;
                const float ny = 1 - static_cast<float>(py) / H * 2;
                // The ray starts on the near plane and d reaches to the far plane, so t goes from
                // 0 to 1 across the visible depth.
                const Vec3  o  = Vec3TransformCoord({nx, ny, 0}, inverseVP);
                const Vec3  d  = Vec3TransformCoord({nx, ny, 1}, inverseVP) - o;
                Hit         hit;
                // The start lies above the floor, so only a descending ray can reach it. Being
                // tested first, the floor needs no comparison with an earlier hit.
                if (d.y < 0) {  // the floor
                    const float t = -o.y / d.y;
                    const Vec3  p = o + d * t;
                    if (std::fabs(p.x) <= 100 && std::fabs(p.z) <= 100) {
                        hit = {t, Hit::Lit(FLOOR, {0, 1, 0}), 0};
                    }
                }
                HitBox(o, d, turnedWorld, boxHalf, RED, 1, &hit);
                HitBox(o, d, plainWorld, boxHalf, BLUE, 2, &hit);
                const float facingD = Vec3Dot(d, forward);
                if (std::fabs(facingD) > 1e-9f) {  // the billboard's plane
                    const Vec3  centre = {0, 45, 0};
                    const float t      = Vec3Dot(centre - o, forward) / facingD;
                    const Vec3  q      = o + d * t - centre;
                    // 12 and 6 are half of the billboard's 24 by 12. Its colour is taken unlit,
                    // unlike that of the floor and boxes.
                    if (t > 0 && t < hit.t && std::fabs(Vec3Dot(q, right)) <= 12 &&
                        std::fabs(Vec3Dot(q, up)) <= 6) {
                        hit = {t, Hit::ColourOf(BOARD), 3};
                    }
                }
                if (hit.object >= 0) {
                    ++seen[hit.object];
                }
                const size_t  i = (static_cast<size_t>(py) * W + px) * 4;
                const uint8_t b = static_cast<uint8_t>(std::lround(hit.colour.z * 255));
                const uint8_t g = static_cast<uint8_t>(std::lround(hit.colour.y * 255));
                const uint8_t r = static_cast<uint8_t>(std::lround(hit.colour.x * 255));
                expected[i]     = b;
                expected[i + 1] = g;
                expected[i + 2] = r;
                expected[i + 3] = 0xFF;
                // The channel that is furthest off decides, with up to 6 of 255 allowed for
                // rounding; alpha is not compared.
                const int worst = std::max({std::abs(drawn[i] - b), std::abs(drawn[i + 1] - g),
                                            std::abs(drawn[i + 2] - r)});
                differing += worst > 6 ? 1 : 0;
            }
        }
        for (int object = 0; object < 4; ++object) {
            // Without this, an object absent from the reference and the drawing alike would go
            // unnoticed.
            EXPECT_GT(seen[object], 300u) << "object " << object << " fills part of the frame";
        }
        // Edge pixels may fall either way.
        EXPECT_LE(differing, W * H / 1000) << "pixels off the reference";
        if (differing > W * H / 1000 || std::getenv("MARIVO_KEEP_IMAGES") != nullptr) {
            const auto save = [](const std::string& name, const std::vector<uint8_t>& bgra) {
                // Binary PPM holds red, green, blue without alpha, so the loop reorders each pixel
                // and drops its fourth byte.
                std::string ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
                for (size_t i = 0; i < bgra.size(); i += 4) {
                    ppm += static_cast<char>(bgra[i + 2]);
                    ppm += static_cast<char>(bgra[i + 1]);
                    ppm += static_cast<char>(bgra[i]);
                }
                WriteWholeFile(std::filesystem::temp_directory_path() / name, ppm);
            };
            save("marivo_scene_drawn.ppm", drawn);
            save("marivo_scene_expected.ppm", expected);
        }
    }
}

}  // namespace
