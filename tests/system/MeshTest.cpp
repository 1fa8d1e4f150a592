/*
 * Builds mesh files in memory, loads them as CMeshResource and checks what they draw on a
 * recording device. The Mesh fixture packs the files and poses a three-bone arm; a draw takes that
 * hierarchy and places each part by the bones in its palette. Draws are made between BeginFrame()
 * and EndScene(), and the captured list is what the tests inspect. Further tests cover textures,
 * long notes, picking, octree culling and the cache's reference counts. The MeshReader tests at
 * the end pass bytes straight to ReadMeshFile(), one well-formed file and many with a single
 * fault.
 */
#include "system/MeshResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

#include "Gfx2dFixture.h"
#include "ModelWriter.h"
#include "system/HierarchyResource.h"
#include "system/HwBufferMgrD3D.h"

namespace {

// Offsets are relative to the parent and add up: Arm stands at y = 10 and Hand at y = 20. The
// bones get the indices 0, 1 and 2 in this order, which the tests use as palette entries.
constexpr const char* SKELETON =
    "bone Root - 0 0 0\n"
    "bone Arm Root 0 10 0\n"
    "bone Hand Arm 0 10 0\n";

SkeletonSource Skeleton() {
    SkeletonSource skeleton;
    std::string    error;
    EXPECT_TRUE(ParseSkeletonSource(SKELETON, &skeleton, &error)) << error;
    return skeleton;
}

// Appends the three floats of each point as 12 raw bytes, so the result serves as vertex data for
// a position-only format with stride 12.
std::string Positions(std::initializer_list<Vec3> points) {
    std::string bytes;
    for (const Vec3& p : points) {
        bytes.append(reinterpret_cast<const char*>(&p), 12);
    }
    return bytes;
}

MshMaterialRecord PlainMaterial(uint32_t flags = 0, const std::string& texture = "") {
    MshMaterialRecord material;
    material.material.diffuse = {1, 1, 1, 1};
    material.texture          = texture;
    material.flags            = flags;
    return material;
}

// A rigid square of two triangles in the z = 0 plane, facing -z, on the given bone.
MshSubsetRecord RigidSquare(uint32_t bone, float half, MeshKind kind = MeshKind::Rigid) {
    MshSubsetRecord s;
    s.kind = kind;
    s.vertices =
        Positions({{-half, -half, 0}, {-half, half, 0}, {half, -half, 0}, {half, half, 0}});
    // The corners run bottom left, top left, bottom right, top right. Both triangles share the
    // diagonal 1-2 and wind clockwise seen from -z, so they face the same way.
    s.indices   = {0, 1, 2, 2, 1, 3};
    s.materials = {PlainMaterial()};
    MshPartRecord part;
    part.triangleCount = 2;
    part.vertexCount   = 4;
    part.palette       = {bone};
    part.reference     = {0, 0, 1};
    s.parts            = {part};
    return s;
}

// The arm's figure: a red capsule and a see-through hand, two parts of one skinned subset.
std::string FigureBytes() {
    std::map<std::string, std::string> files;
    std::string                        error;
    EXPECT_TRUE(
        BuildFigureFiles("mesh arm.msh\n"
                         "material FFFF0000\ncapsule Arm Hand 2 2\n"
                         "material 80FFFFFF _none 0x20\nellipsoid Hand 1 1 1\n",
                         Skeleton(), &files, &error))
        << error;
    // If the build failed, this lookup makes an empty string, and the failure is already reported
    // by the check above.
    return files["arm.msh"];
}

// Fixture that puts every file the tests name into one pack and poses the arm. A test that needs
// another pose calls UpdateWorld() on m_arm again.
class Mesh : public Gfx2dTest {
protected:
    void SetUp() override {
        CPackBuilder builder;
        ASSERT_TRUE(builder.AddFile("Datas\\Avatar\\skin.png", MakePlaceholderPng(4, 4, 0xFF808080),
                                    EntryStore::Plain));
        for (const char* frame : {"water1.png", "water2.png"}) {
            ASSERT_TRUE(builder.AddFile(std::string("Datas\\Avatar\\") + frame,
                                        MakePlaceholderPng(4, 4, 0xFF0000FF), EntryStore::Plain));
        }
        // The animation is a text file naming its frame pictures, one per line; two lines give the
        // two frames the texture test counts.
        ASSERT_TRUE(builder.AddFile("Datas\\Avatar\\water.an", "water1.png\r\nwater2.png\r\n",
                                    EntryStore::Plain));
        ASSERT_TRUE(
            builder.AddFile("Datas\\Avatar\\arm.msh", FigureBytes(), EntryStore::Scrambled));
        ASSERT_TRUE(builder.AddFile("Datas\\Avatar\\note.msh", EncodeMsh({NoteSubset()}),
                                    EntryStore::Scrambled));
        BuildAndStart(builder);
        SetCurrentPack("Datas\\Avatar.bin");
        std::string       error;
        const std::string hrc = EncodeHrc(BuildHrcBones(Skeleton()));
        ASSERT_TRUE(m_arm.LoadFromMemory(reinterpret_cast<const uint8_t*>(hrc.data()), hrc.size(),
                                         false, 0, &error));
        // Moves the whole arm by 5 along x. Every bone inherits it, which is where the 5.0 in the
        // drawn matrices comes from.
        m_arm.UpdateWorld(MatrixTranslation(5, 0, 0));
    }

    // Loads in two steps: LoadFromMemory() reads the bytes, and OnLoaded() runs only if that
    // worked. A refused file gives null, and its reason goes to `error` when the caller passes
    // one.
    static std::unique_ptr<CMeshResource> Load(const std::string& bytes,
                                               std::string*       error = nullptr) {
        auto        mesh = std::make_unique<CMeshResource>();
        std::string ignored;
        if (!mesh->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  false, 0, error ? error : &ignored)) {
            return nullptr;
        }
        mesh->OnLoaded();
        return mesh;
    }

    // A note mesh: 7 vertices of position and uv, 3 triangles.
    static MshSubsetRecord NoteSubset() {
        MshSubsetRecord s;
        // Three floats of position and two of uv make the stride of 20.
        s.fvf    = DevFvf::Xyz | DevFvf::Tex1;
        s.stride = 20;
        for (int v = 0; v < 7; ++v) {
            // x holds the vertex's own number, so a copied vertex can later be traced to its
            // source.
            const float vertex[5] = {static_cast<float>(v), 0, 0, 0, 0};
            s.vertices.append(reinterpret_cast<const char*>(vertex), 20);
        }
        s.indices   = {0, 1, 2, 2, 3, 4, 4, 5, 6};
        s.materials = {PlainMaterial()};
        MshPartRecord part;
        part.triangleCount = 3;
        part.vertexCount   = 7;
        part.palette       = {0};
        s.parts            = {part};
        return s;
    }

    // Empties the captured draws so that a test's draw numbers count from 0. A failed ASSERT in
    // here leaves only this helper, not the calling test.
    void BeginFrame() {
        ASSERT_EQ(m_device->BeginScene(), DevResult::Ok);
        m_device->draws.clear();
    }

    CHierarchyResource m_arm;
};

TEST_F(Mesh, EachKindLoadsAndDrawsOnTheRecordingDevice) {
    MshSubsetRecord octree = RigidSquare(0, 1, MeshKind::Octree);
    octree.triangleRefs    = {0, 1};
    // The tree is a single leaf: its box encloses the square and its entries cover both triangle
    // references.
    octree.nodes.push_back({{-1, -1, -1}, {1, 1, 1}, {}, 0, 2});
    const std::unique_ptr<CMeshResource> rigid = Load(EncodeMsh({RigidSquare(2, 1), octree}));
    ASSERT_NE(rigid, nullptr);
    const std::unique_ptr<CMeshResource> skinned = Load(FigureBytes());
    ASSERT_NE(skinned, nullptr);
    ASSERT_EQ(skinned->GetSubset(0)->GetKind(), MeshKind::Skinned);

    BeginFrame();
    rigid->DrawOpaque(&m_arm);
    ASSERT_EQ(m_device->draws.size(), 2u);
    EXPECT_EQ(m_device->draws[0].VertexCount(), 6u) << "two triangles, indices followed";
    EXPECT_EQ(m_device->draws[0].world.m[3][1], 20.0f) << "placed on the hand bone";
    EXPECT_EQ(m_device->draws[1].world.m[3][0], 5.0f) << "the octree part on the root";

    skinned->DrawOpaque(&m_arm);
    ASSERT_EQ(m_device->draws.size(), 3u) << "the see-through hand waits for its own pass";
    EXPECT_EQ(m_device->draws[2].fvf, FIGURE_FVF);
    // Each palette slot holds offset × bone world: the arm's bind position moves by the model.
    const std::vector<uint32_t>& palette = skinned->GetSubset(0)->GetParts()[0].palette;
    // The capsule runs from Arm to Hand, so its palette holds these two bones.
    ASSERT_EQ(palette.size(), 2u);
    for (uint32_t slot = 0; slot < 2; ++slot) {
        const Matrix& m = m_device->GetWorldMatrix(slot);
        // The bones stand at y = 10 and 20, but the vertices are stored in the bind pose. The
        // offsets take away exactly these heights, so only the model's move of 5 along x is left
        // in both slots.
        EXPECT_EQ(m.m[3][0], 5.0f) << slot;
        EXPECT_EQ(m.m[3][1], 0.0f) << slot;
    }
    // Render states stay set on the device, so blending left on would also apply to whatever is
    // drawn next.
    EXPECT_EQ(m_device->GetRenderState(RenderState::VertexBlend), 0u) << "blending is switched off";
    EXPECT_EQ(m_device->GetRenderState(RenderState::IndexedVertexBlendEnable), 0u);

    ASSERT_EQ(skinned->GetTransparentPartCount(), 1u);
    // The pair is subset 0, part 1: the ellipsoid follows the capsule in the same subset.
    EXPECT_EQ(skinned->GetTransparentPart(0), (std::pair<uint32_t, uint32_t>{0, 1}));
    EXPECT_EQ(skinned->GetTransparentMaterial(0)->flags, 0x20u);
    skinned->DrawTransparentPart(0, &m_arm);
    EXPECT_EQ(m_device->draws.size(), 4u);
    Vec3 point;
    EXPECT_FALSE(skinned->GetTransparentPartPoint(0, &m_arm, &point)) << "skinned parts have none";
    EXPECT_EQ(rigid->GetMaterialCount(), 2u);

    // A hierarchy too short for the palette draws nothing of the skinned parts.
    CHierarchyResource root;
    // With only the root present, index 0 is the sole valid bone, while the figure's palettes name
    // Arm and Hand. The draw count therefore stays at 4.
    const std::string  one = EncodeHrc({HrcBoneRecord{"Root"}});
    std::string        error;
    ASSERT_TRUE(root.LoadFromMemory(reinterpret_cast<const uint8_t*>(one.data()), one.size(), false,
                                    0, &error));
    skinned->DrawOpaque(&root);
    EXPECT_EQ(m_device->draws.size(), 4u);
    m_device->EndScene();
}

TEST_F(Mesh, MeshesLoadedOnALoadingThreadDrawAfterTheNextUpload) {
    std::unique_ptr<CMeshResource> mesh;
    // The join makes the load finish before the test goes on, so nothing races; what matters is
    // only that the buffer was made on a thread other than the drawing one.
    std::thread([&] { mesh = Load(EncodeMsh({RigidSquare(0, 1)})); }).join();
    ASSERT_NE(mesh, nullptr);
    const BufferId vertices = mesh->GetSubset(0)->GetVertexBuffer()->GetDeviceBuffer();
    EXPECT_TRUE(m_device->IsBufferPending(vertices));
    BeginFrame();  // uploads what other threads made
    EXPECT_FALSE(m_device->IsBufferPending(vertices));
    // Without a hierarchy a rigid part is still drawn.
    mesh->DrawOpaque(nullptr);
    EXPECT_EQ(m_device->draws.size(), 1u);
    m_device->EndScene();
}

TEST_F(Mesh, TextureNamesLoadPicturesAnimationsOrNothing) {
    // In _TexAnimEx(water)200_1.dds the brackets name water.an, 200 is the frame time in
    // milliseconds and the digit after the underscore turns looping on or off. The prefix matches
    // in either case. Without that digit, or with another name that starts with an underscore, the
    // material gets no texture, yet the mesh still loads.
    const struct {
        const char* name;
        bool        texture;
        size_t      frames;
        uint32_t    frameTime;
        bool        loop;
    } cases[] = {
        {"skin.png", true, 0, 0, false},
        {"_TexAnimEx(water)200_1.dds", true, 2, 200, true},
        {"_texanimex(water)50_0.dds", true, 2, 50, false},
        {"_TexAnimEx(water)200", false, 0, 0, false},
        {"_TexAnimEx(water)200.dds", false, 0, 0, false},
        {"_hidden.png", false, 0, 0, false},
        {"", false, 0, 0, false},
    };
    SetResourceFolder("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MshSubsetRecord subset = RigidSquare(0, 1);
        subset.materials[0]    = PlainMaterial(0, c.name);
        const auto mesh        = Load(EncodeMsh({subset}));
        ASSERT_NE(mesh, nullptr);
        const MeshMaterial& material = *mesh->GetMaterial(0);
        EXPECT_EQ(material.texture != 0, c.texture);
        EXPECT_STREQ(material.textureName, c.name);
        ASSERT_EQ(material.animations.size(), c.frames != 0 ? 1u : 0u);
        if (c.frames != 0) {
            EXPECT_EQ(material.animations[0].frames.size(), c.frames);
            EXPECT_EQ(material.animations[0].frameTimeMs, c.frameTime);
            EXPECT_EQ(material.animations[0].loop, c.loop);
            // The material shows the first frame and holds its own reference to it besides the
            // animation's, hence the count of 2.
            EXPECT_EQ(material.texture, material.animations[0].frames[0]);
            EXPECT_EQ(m_textures->GetRefCount(material.texture), 2) << "one more reference";
        }
    }
    // Each mesh dies at the end of its loop pass, so any reference it failed to release would show
    // here.
    EXPECT_EQ(m_textures->GetLoadedCount(), 0u) << "every mesh gave its textures back";
}

TEST_F(Mesh, LongNotesStretchTheLastPart) {
    // Every full 5 of stretch adds 2 vertices, 6 indices and 2 triangles. 4.9 adds nothing; 100
    // gives 20 steps, so 7 + 40 = 47 vertices, 9 + 120 = 129 indices and 3 + 40 = 43 triangles.
    const struct {
        float    stretch;
        uint32_t vertices, indices, triangles;
    } cases[] = {{0, 7, 9, 3}, {4.9f, 7, 9, 3}, {12, 11, 21, 7}, {100, 47, 129, 43}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stretch);
        CMeshResource mesh;
        ASSERT_TRUE(mesh.LoadLongNote("note.msh", c.stretch));
        const MeshSubsetImage& image = mesh.GetSubset(0)->GetImage();
        EXPECT_EQ(image.VertexCount(), c.vertices);
        EXPECT_EQ(image.IndexCount(), c.indices);
        EXPECT_EQ(image.parts.back().triangleCount, c.triangles);
        EXPECT_EQ(image.parts.back().vertexCount, c.vertices);
    }
    // Stretch 12: n = 2, indices 6 5 7 7 8 6 and 8 7 9 9 10 8 from index 9; new vertices copy 5
    // and 6 in turn; from vertex 5 on, z = ((v + 1) / 2) × 5 - 10 and v = 1 - z × 0.03205128.
    CMeshResource mesh;
    ASSERT_TRUE(mesh.LoadLongNote("note.msh", 12));
    const MeshSubsetImage& image   = mesh.GetSubset(0)->GetImage();
    const uint32_t         added[] = {6, 5, 7, 7, 8, 6, 8, 7, 9, 9, 10, 8};
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(image.Index(9 + i), added[i]) << i;
    }
    // Starts at 5 because the last two original vertices are moved as well. The integer division
    // pairs the vertices: 5 and 6 get z = 5, 7 and 8 get z = 10, 9 and 10 get z = 15.
    for (uint32_t v = 5; v <= 10; ++v) {
        float vertex[5];
        std::memcpy(vertex, image.vertices.data() + v * 20, 20);
        const float z = static_cast<float>((v + 1) / 2) * 5 - 10;
        EXPECT_EQ(vertex[0], v % 2 == 1 ? 5.0f : 6.0f) << v;
        EXPECT_EQ(vertex[2], z) << v;
        EXPECT_FLOAT_EQ(vertex[4], 1 - z * 0.03205128f) << v;
    }
    // Refused: a negative stretch, one past vertex 65535, a subset that is no note.
    EXPECT_FALSE(mesh.LoadLongNote("note.msh", -5));
    // 200000 / 5 = 40000 steps would need 7 + 80000 = 80007 vertices, more than 16-bit indices can
    // name.
    EXPECT_FALSE(mesh.LoadLongNote("note.msh", 200000));
    EXPECT_FALSE(mesh.LoadLongNote("arm.msh", 12));
    // The log says what shape a note must have, which the figure in arm.msh does not.
    EXPECT_TRUE(m_log.Holds("7 vertices and 9 16-bit indices"));
}

TEST_F(Mesh, PickingFollowsTheBoneAndMissesBesideTheMesh) {
    const auto mesh = Load(EncodeMsh({RigidSquare(1, 2)}));
    ASSERT_NE(mesh, nullptr);
    const Matrix view = MatrixLookAtLH({0, 10, -20}, {0, 10, 0}, {0, 1, 0});
    // At distance 20 the 60 degree view is about 11.5 units high on either side of the centre, so
    // one unit is about 26 pixels and the square reaches 52 pixels out. 440 is 40 pixels from the
    // centre and hits; 500 and 200 are 100 pixels away and miss.
    const Matrix proj = MatrixPerspectiveFovLH(ToRadian(60), 800.0f / 600.0f, 1, 100);
    // Also takes back the shift of 5 along x from SetUp(), which would put the square beside the
    // middle ray.
    m_arm.UpdateWorld(MatrixIdentity());  // the arm bone stands at (0, 10, 0)
    const struct {
        const char* what;
        float       x, y;
        bool        hit;
    } cases[] = {
        {"the centre of the screen", 400, 300, true},
        {"just inside the square", 440, 300, true},
        {"beside it", 500, 300, false},
        {"above it", 400, 200, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mesh->HitTestWith(c.x, c.y, 800, 600, view, proj, &m_arm, nullptr), c.hit)
            << c.what;
    }
    // The square now covers 2 to 6 units above the view's centre. The ray through y = 200 passes
    // about 3.9 units up and hits, while the central ray goes below it.
    m_arm.UpdateWorld(MatrixTranslation(0, 4, 0));  // the square moves up, under the top ray
    EXPECT_TRUE(mesh->HitTestWith(400, 200, 800, 600, view, proj, &m_arm, nullptr));
    EXPECT_FALSE(mesh->HitTestWith(400, 300, 800, 600, view, proj, &m_arm, nullptr));
}

TEST_F(Mesh, OctreeCullingKeepsTheLeavesTheViewReaches) {
    std::map<std::string, std::string> files;
    std::string                        error;
    ASSERT_TRUE(
        BuildFigureFiles("floor floor.msh 40 8 FF202020 FFE0E0E0\n", Skeleton(), &files, &error))
        << error;
    const auto floor = Load(files["floor.msh"]);
    ASSERT_NE(floor, nullptr);
    // Culls the floor for one camera and adds up the triangles left in its parts. The up vector is
    // z because these cameras look along y, and an up vector parallel to the view gives no usable
    // matrix.
    const auto visible = [&](Vec3 eye, Vec3 at) {
        const Matrix view = MatrixLookAtLH(eye, at, {0, 0, 1});
        const Matrix proj = MatrixPerspectiveFovLH(ToRadian(20), 1, 1, 200);
        floor->UpdateVisibility(FrustumFromMatrix(view * proj));
        uint32_t triangles = 0;
        for (const MeshPart& part : floor->GetSubset(0)->GetParts()) {
            triangles += part.triangleCount;
        }
        return triangles;
    };
    // From a height of 150 the 20 degree view reaches about 26 units each way, so it touches all
    // four quadrants. From a height of 30 above (20, 20) it reaches about 5 and stays within one.
    const uint32_t all = visible({0, 150, 0}, {0, 0, 0});
    // UpdateVisibility() changes the triangle counts of the parts, while the image keeps the full
    // index list to compare with.
    EXPECT_EQ(all, floor->GetSubset(0)->GetImage().IndexCount() / 3) << "the whole floor";
    EXPECT_EQ(visible({20, 30, 20}, {20, 0, 20}), all / 4) << "one quadrant";
    EXPECT_EQ(visible({0, 30, 0}, {0, 60, 0}), 0u) << "looking up";

    BeginFrame();
    floor->DrawOpaque(nullptr);
    EXPECT_TRUE(m_device->draws.empty()) << "nothing visible, nothing drawn";
    // Called for its effect only: the visibility it sets stays with the mesh and decides what the
    // next draw contains.
    visible({20, 30, 20}, {20, 0, 20});
    floor->DrawOpaque(nullptr);
    uint32_t drawn = 0;
    for (const CapturedDraw& draw : m_device->draws) {
        drawn += static_cast<uint32_t>(draw.VertexCount() / 3);
    }
    EXPECT_EQ(drawn, all / 4) << "the index buffer holds the visible triangles";
    m_device->EndScene();
}

TEST_F(Mesh, TheCacheSharesMeshesAndMakesLongNotesAfresh) {
    CResourceMgr         cache;
    CMeshResource* const first = cache.GetMesh("arm.msh");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.GetMesh("arm.msh"), first);
    // Each GetMesh() call hands out one reference, so `first` needs two releases at the end.
    EXPECT_EQ(first->GetRefCount(), 2);
    CMeshResource* const a = cache.LoadLongNoteMesh("note.msh", 12);
    CMeshResource* const b = cache.LoadLongNoteMesh("note.msh", 12);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The two entries are arm.msh and the slot for note.msh, which now holds `b`.
    EXPECT_EQ(cache.GetCachedCount(), 2u) << "the second replaced the first in its slot";
    a->Release();  // the cache forgot it: the release deletes it
    // Releasing the replaced mesh must leave the slot alone, since it belongs to `b` by now.
    EXPECT_EQ(cache.GetCachedCount(), 2u);
    b->Release();
    first->Release();
    first->Release();
    EXPECT_EQ(cache.GetCachedCount(), 0u);
}

// --- the reader -------------------------------------------------------------------------------

void AppendU32(std::string& bytes, uint32_t v) {
    bytes.append(reinterpret_cast<const char*>(&v), 4);
}

// One rigid subset written from the format's table by hand: a triangle, a material, one part.
std::string HandMadeMsh() {
    // These 12 leading bytes are filler; the comparison with the writer's output skips them.
    std::string bytes(12, 's');
    AppendU32(bytes, 1);            // subsets
    AppendU32(bytes, DevFvf::Xyz);  // vertex format
    AppendU32(bytes, 6);            // index bytes
    AppendU32(bytes, 101);          // 16-bit
    for (const uint16_t i : {0, 1, 2}) {
        bytes.append(reinterpret_cast<const char*>(&i), 2);
    }
    AppendU32(bytes, 36);  // vertex bytes
    AppendU32(bytes, 12);  // stride
    bytes += Positions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    bytes += Positions({{0, 0, 0}, {1, 1, 0}});  // box
    AppendU32(bytes, 1);                         // materials
    // Sixteen floats of colour, four for each of four colours, then the power of 8.
    for (int f = 0; f < 17; ++f) {
        const float v = f == 16 ? 8.0f : 0.5f;
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
    std::string name = "tex.png";
    // The name field has a fixed size of 336 bytes and is padded with zeros.
    name.resize(336, '\0');
    bytes += name;
    AppendU32(bytes, 0x1000);  // flags
    AppendU32(bytes, 1);       // kind: rigid
    AppendU32(bytes, 0);       // blend weights
    AppendU32(bytes, 28);      // part table: one header and one palette entry
    AppendU32(bytes, 1);       // parts
    // Material 0, one triangle from triangle 0, three vertices from vertex 0, and a last zero.
    // With the palette entry that follows, this makes the 24 + 4 = 28 bytes announced above.
    for (const uint32_t v : {0u, 0u, 1u, 0u, 3u, 0u}) {
        AppendU32(bytes, v);
    }
    AppendU32(bytes, 4);  // palette: bone 4
    bytes += Positions({{0.25f, 0.25f, 0}});
    AppendU32(bytes, 0);  // N
    return bytes;
}

TEST(MeshReader, ReadsTheFormatAsTabled) {
    const std::string            bytes = HandMadeMsh();
    std::vector<MeshSubsetImage> subsets;
    std::string                  error;
    ASSERT_TRUE(ReadMeshFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), {},
                             &subsets, &error))
        << error;
    ASSERT_EQ(subsets.size(), 1u);
    const MeshSubsetImage& s = subsets[0];
    EXPECT_EQ(s.kind, MeshKind::Rigid);
    EXPECT_EQ(s.VertexCount(), 3u);
    EXPECT_EQ(s.Index(2), 2u);
    ASSERT_EQ(s.materials.size(), 1u);
    EXPECT_EQ(s.materials[0].texture, "tex.png");
    EXPECT_EQ(s.materials[0].flags, 0x1000u);
    EXPECT_EQ(s.materials[0].material.power, 8.0f);
    ASSERT_EQ(s.parts.size(), 1u);
    EXPECT_EQ(s.paletteLength, 1u);
    EXPECT_EQ(s.parts[0].palette[0], 4u);
    EXPECT_EQ(s.parts[0].vertexCount, 3u);
    EXPECT_EQ(s.references[0].x, 0.25f);

    // Describes the same triangle as a record, so that the encoder's output can be compared byte
    // for byte with the hand-written file.
    MshSubsetRecord record;
    record.vertices              = Positions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    record.indices               = {0, 1, 2};
    record.boxMax                = {1, 1, 0};
    record.materials             = {PlainMaterial(0x1000, "tex.png")};
    record.materials[0].material = {{0.5f, 0.5f, 0.5f, 0.5f},
                                    {0.5f, 0.5f, 0.5f, 0.5f},
                                    {0.5f, 0.5f, 0.5f, 0.5f},
                                    {0.5f, 0.5f, 0.5f, 0.5f},
                                    8};
    MshPartRecord part;
    part.triangleCount = 1;
    part.vertexCount   = 3;
    part.palette       = {4};
    part.reference     = {0.25f, 0.25f, 0};
    record.parts       = {part};
    EXPECT_EQ(EncodeMsh({record}).substr(12), bytes.substr(12)) << "the writer agrees";
}

TEST(MeshReader, RefusesWhatCannotBeDrawnSafely) {
    const std::string good = HandMadeMsh();
    // Takes the bytes by value, so each case damages its own copy and `good` stays intact.
    const auto        put  = [](std::string bytes, size_t offset, uint32_t value) {
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    // Offsets in the hand-made file.
    constexpr size_t INDICES = 28, STRIDE = 38, MATERIALS = 102, KIND = 106 + 408;
    // Four 4-byte values lie between: kind, blend weights, table size and part count. The 408 in
    // KIND is one material: 68 bytes of floats, 336 of name and 4 of flags.
    constexpr size_t PARTS    = KIND + 16;
    std::string      longName = good;
    std::memset(longName.data() + MATERIALS + 4 + 68, 'n', 90);

    MshSubsetRecord octree = RigidSquare(0, 1, MeshKind::Octree);
    octree.triangleRefs    = {0, 1};
    // Three nodes form a chain 0, 1, 2, and each copy below breaks one thing: node 2 points back
    // to 1, names child 9 of 3, or claims 3 entries where only 2 references exist. badRef instead
    // names triangle 2 of a mesh that has only 0 and 1.
    octree.nodes.resize(3);
    octree.nodes[0].children[0]    = 1;
    octree.nodes[1].children[0]    = 2;
    MshSubsetRecord loop           = octree;
    loop.nodes[2].children[0]      = 1;
    MshSubsetRecord badChild       = octree;
    badChild.nodes[2].children[3]  = 9;
    MshSubsetRecord badRef         = octree;
    badRef.triangleRefs[1]         = 2;
    MshSubsetRecord badEntries     = octree;
    badEntries.nodes[2].entryCount = 3;
    std::map<std::string, std::string> figure;
    std::string                        ignored;
    ASSERT_TRUE(BuildFigureFiles("mesh a.msh\nmaterial FFFFFFFF\ncapsule Root Arm 1 1\n",
                                 Skeleton(), &figure, &ignored));
    const std::string skinned     = figure["a.msh"];
    // Overwriting the first entry with 7 leaves a bone that the palette uses missing from the
    // table.
    const size_t      tableOffset = skinned.size() - 3 * 4;  // the bone table, 3 entries

    // `why` must occur in the error text, so a file refused for some other reason does not pass
    // its case. For the palette case the table size is 24 + 4 × 300, which makes one part with 300
    // entries.
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"no subsets", put(good, 12, 0), "without subsets"},
        {"more subsets than bytes", put(good, 12, 1000000), "subset 1"},
        {"cut short", good.substr(0, good.size() - 6), "needs"},
        {"more index bytes than the file", put(good, INDICES - 8, 0x7FFFFFFE), "the indices needs"},
        {"more vertex bytes than the file", put(good, STRIDE - 4, 0x7FFFFFF0),
         "the vertices needs"},
        {"index past the vertices", put(good, INDICES, 7), "names vertex 7"},
        {"stride below the format", put(good, STRIDE, 8), "stride of 8"},
        {"huge material count", put(good, MATERIALS, 0x10000000), "materials"},
        {"texture name too long", longName, "longer than 83"},
        {"unknown kind", put(good, KIND, 3), "kind 3"},
        {"no parts", put(good, KIND + 12, 0), "no parts"},
        {"part table of odd size", put(good, KIND + 8, 27), "part table of 27"},
        {"palette above the limit", put(put(good, KIND + 8, 24 + 4 * 300), KIND + 12, 1),
         "palettes of 300"},
        {"part's material", put(good, PARTS, 1), "names material 1"},
        {"part's triangles", put(good, PARTS + 8, 2), "triangles 0+2 of 1"},
        {"part's vertices", put(good, PARTS + 16, 4), "vertices 0+4 of 3"},
        {"octree loop", EncodeMsh({loop}), "reached twice"},
        {"octree child out of range", EncodeMsh({badChild}), "octree child 9"},
        {"triangle reference out of range", EncodeMsh({badRef}), "reference to 2"},
        {"leaf entries past the references", EncodeMsh({badEntries}), "entries run past"},
        {"palette bone without an offset", put(skinned, tableOffset, 7), "has no offset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MeshSubsetImage> subsets;
        std::string                  error;
        EXPECT_FALSE(ReadMeshFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                  {}, &subsets, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // A refused file must hand back nothing, not even the subsets read before the fault.
        EXPECT_TRUE(subsets.empty());
    }
    std::vector<MeshSubsetImage> subsets;
    std::string                  error;
    MeshReadOptions              small;
    // The file's palette has one entry, so a limit of 1 shows that the bound is inclusive.
    small.maxPalette = 1;
    EXPECT_TRUE(ReadMeshFile(reinterpret_cast<const uint8_t*>(good.data()), good.size(), small,
                             &subsets, &error))
        << "a palette at the limit is fine";
}

}  // namespace
