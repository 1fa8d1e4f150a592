// The text sources of the model writer: what they build, and the line a mistake is on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "ModelWriter.h"
#include "system/HierarchyResource.h"
#include "system/MeshReader.h"

namespace {

// Bones are numbered in source order: Root 0, A 1, B 2, C 3. Each position is relative to the
// parent, and the comment and the blank line add no bone.
constexpr const char* SKELETON =
    "bone Root - 0 1 0\n"
    "bone A Root 0 2 0   # a comment\n"
    "\n"
    "bone B Root 1 0 0\n"
    "bone C A 0 3 0\n";

TEST(ModelSource, SkeletonsLinkChildrenAndSiblingsInSourceOrder) {
    SkeletonSource skeleton;
    std::string    error;
    ASSERT_TRUE(ParseSkeletonSource(SKELETON, &skeleton, &error)) << error;
    const std::vector<HrcBoneRecord> bones = BuildHrcBones(skeleton);
    ASSERT_EQ(bones.size(), 4u);
    // Links are bone indices. The root is nobody's child, so 0 is free to mean no link, as in the
    // childless B below.
    EXPECT_EQ(bones[0].firstChild, 1u);
    EXPECT_EQ(bones[1].nextSibling, 2u);
    EXPECT_EQ(bones[1].firstChild, 3u);
    EXPECT_EQ(bones[2].firstChild, 0u);
    // Bone C adds up the offsets of its chain: 1 for Root, 2 for A and 3 for C give 6.
    EXPECT_EQ(skeleton.RestPosition(3).y, 6.0f);

    CHierarchyResource hierarchy;
    // Encodes the records and loads them with the engine's own reader, so the writer and the
    // reader are checked against each other.
    const std::string  bytes = EncodeHrc(bones);
    ASSERT_TRUE(hierarchy.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), false, 0, &error));
    hierarchy.UpdateWorld(MatrixIdentity());
    // Row 3 of the world matrix holds the translation, so this is the same height of 6 as the rest
    // position, now worked out by the hierarchy. UpdateWorld has to run first to fill it.
    EXPECT_EQ(hierarchy.GetBone(3).world.m[3][1], 6.0f);
}

TEST(ModelSource, MistakesNameTheirLine) {
    SkeletonSource skeleton;
    std::string    error;
    // The motion and figure cases below name bones of this skeleton, so it must parse before they
    // mean anything.
    ASSERT_TRUE(ParseSkeletonSource(SKELETON, &skeleton, &error));
    // Each text breaks one rule, and the expected string is only a part of the message. Several
    // sit just past a limit: the long name has 28 characters where 27 fit, the floor asks for 1
    // tile where 2 is the least, and the uv reaches 2 where the picture ends at 1.
    const struct {
        const char* what;
        char        kind;  // s skeleton, m motion, f figure
        const char* text;
        const char* why;
    } cases[] = {
        {"unknown parent", 's', "bone Root - 0 0 0\nbone A Nobody 0 0 0\n", "line 2: parent"},
        {"two roots", 's', "bone Root - 0 0 0\nbone A - 0 0 0\n", "only the first"},
        {"name too long", 's', "bone ABCDEFGHIJKLMNOPQRSTUVWXYZ01 - 0 0 0\n", "longer than 27"},
        {"not a number", 's', "bone Root - 0 x 0\n", "'x' is not a number"},
        {"empty", 's', "# nothing\n", "needs a bone"},
        {"motion bone", 'm', "length 5\nrot Nobody 0 0 0 0\n", "line 2: rot names no bone"},
        {"motion statement", 'm', "spin A 0 0 0 0\n", "unknown statement"},
        {"short matrix", 'm', "matrix A 0 1 0 0\n", "needs 17 numbers"},
        {"figure bone", 'f', "mesh a.msh\nmaterial FFFFFFFF\ncapsule A Nobody 1 1\n",
         "line 3: capsule"},
        {"shape before material", 'f', "mesh a.msh\nellipsoid A 1 1 1\n", "line 2"},
        {"colour", 'f', "mesh a.msh\nmaterial red\n", "8 hex digits"},
        {"floor tiles", 'f', "floor f.msh 10 1 FF000000 FFFFFFFF\n", "TILES (2..64)"},
        {"flat column", 'f', "mesh a.msh\nmaterial FFFFFFFF\ncolumn Root 5 0 0 0 0\n",
         "line 3: column needs"},
        {"uv outside the picture", 'f', "mesh a.msh\nmaterial FFFFFFFF\nuv 0 0 2 1\n",
         "line 3: uv needs"},
        {"join of nothing", 'f', "mesh a.msh\nmaterial FFFFFFFF\njoin b.x a.msh c.msh\n",
         "join b.x names c.msh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that a case cannot pass on the message left by the one before.
        error.clear();
        bool ok = true;
        // The kind picks the parser. Skeleton cases fill an object of their own, which keeps the
        // shared skeleton intact for the later motion and figure cases.
        if (c.kind == 's') {
            SkeletonSource other;
            ok = ParseSkeletonSource(c.text, &other, &error);
        } else if (c.kind == 'm') {
            MotionSource motion;
            ok = ParseMotionSource(c.text, skeleton, &motion, &error);
        } else {
            std::map<std::string, std::string> files;
            ok = BuildFigureFiles(c.text, skeleton, &files, &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(ModelSource, FiguresMakeOnePartPerMaterialWithItsOwnPalette) {
    SkeletonSource skeleton;
    std::string    error;
    ASSERT_TRUE(ParseSkeletonSource(SKELETON, &skeleton, &error));
    std::map<std::string, std::string> files;
    ASSERT_TRUE(
        BuildFigureFiles("mesh body.msh\n"
                         "material FFFF0000\ncapsule Root A 1 1\ncapsule A C 1 1\n"
                         "material FF00FF00 _none 0x20\nellipsoid B 1 2 1\n",
                         skeleton, &files, &error))
        << error;
    ASSERT_EQ(files.size(), 1u);
    const std::string&           bytes = files["body.msh"];
    std::vector<MeshSubsetImage> subsets;
    ASSERT_TRUE(ReadMeshFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), {},
                             &subsets, &error))
        << error;
    const MeshSubsetImage& s = subsets[0];
    EXPECT_EQ(s.kind, MeshKind::Skinned);
    EXPECT_EQ(s.fvf, FIGURE_FVF);
    ASSERT_EQ(s.parts.size(), 2u);
    // The two capsules run from Root to A and from A to C. They share A, which is listed once,
    // giving 0, 1, 3.
    EXPECT_EQ(s.parts[0].palette, (std::vector<uint32_t>{0, 1, 3}));
    // The ellipsoid uses only bone 2, and the other two entries are filler that brings the palette
    // to the length of the first part's.
    EXPECT_EQ(s.parts[1].palette, (std::vector<uint32_t>{2, MSH_NO_BONE, MSH_NO_BONE}))
        << "shorter palettes are padded";
    // The flags come from the last word of the second material line.
    EXPECT_EQ(s.materials[1].flags, 0x20u);
    // Both parts draw from one vertex buffer, the second beginning right where the first ends.
    EXPECT_EQ(s.parts[1].lowestVertex, s.parts[0].vertexCount);
    // Every vertex's two palette slots stay inside its part's palette, and the weights of a
    // capsule's far end go half to the next bone.
    float lowestWeight = 1;
    for (const MeshPart& part : s.parts) {
        for (uint32_t v = part.lowestVertex; v < part.lowestVertex + part.vertexCount; ++v) {
            // Vertices are read as raw bytes: the weight is a float at byte 12, and the two
            // palette slots are the single bytes 16 and 17.
            const uint8_t* vertex = s.vertices.data() + v * FIGURE_STRIDE;
            float          weight = 0;
            std::memcpy(&weight, vertex + 12, 4);
            lowestWeight      = std::min(lowestWeight, weight);
            // Filler entries do not count as usable. The first part has 3 usable slots, while the
            // second has 3 - 2 = 1, so both slot bytes of its vertices must be 0.
            const size_t used = part.palette.size() -
                                std::count(part.palette.begin(), part.palette.end(), MSH_NO_BONE);
            EXPECT_LT(vertex[16], used);
            EXPECT_LT(vertex[17], used);
        }
    }
    // The minimum over both parts. A value of 1 would mean that no vertex is shared between bones,
    // and one below 0.5 that the second bone outweighs the first.
    EXPECT_FLOAT_EQ(lowestWeight, 0.5f);
}

// A `uv` maps the shapes after it onto a part of the material's picture, so one material can
// carry two colours (a face's skin and its eyes); a new material starts on the whole picture.
TEST(ModelSource, ShapesWearThePartOfThePictureTheirUvNames) {
    SkeletonSource skeleton;
    std::string    error;
    ASSERT_TRUE(ParseSkeletonSource(SKELETON, &skeleton, &error));
    std::map<std::string, std::string> files;
    // Two ellipsoids under one material get different areas of the picture. The third follows a
    // new material line without a uv of its own, which shows that the earlier area does not carry
    // over.
    ASSERT_TRUE(BuildFigureFiles("mesh head.msh\nmaterial FFFFFFFF face.dds\n"
                                 "uv 0.05 0.1 0.45 0.9\nellipsoid B 2 2 2\n"
                                 "uv 0.55 0 0.95 1\nellipsoid B 1 1 1 0 0 -2\n"
                                 "material FF000000\nellipsoid B 1 1 1\n",
                                 skeleton, &files, &error))
        << error;
    const std::string&           bytes = files["head.msh"];
    std::vector<MeshSubsetImage> subsets;
    ASSERT_TRUE(ReadMeshFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), {},
                             &subsets, &error))
        << error;
    const MeshSubsetImage& s = subsets[0];
    ASSERT_EQ(s.parts.size(), 2u);
    // The second part holds a single ellipsoid, so its vertex count is that of one shape. In the
    // first part the shapes therefore start at 0 and at perShape.
    const uint32_t perShape = s.parts[1].vertexCount;  // every ellipsoid has as many vertices
    const struct {
        uint32_t first;
        float    u0, v0, u1, v1;
    } shapes[] = {{0, 0.05f, 0.1f, 0.45f, 0.9f},
                  {perShape, 0.55f, 0, 0.95f, 1},
                  {s.parts[1].lowestVertex, 0, 0, 1, 1}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.first);
        // The bounds start crossed over, so the first vertex inside the picture sets both the low
        // and the high ones.
        float lowU = 1, highU = 0, lowV = 1, highV = 0;
        for (uint32_t v = shape.first; v < shape.first + perShape; ++v) {
            float uv[2] = {};
            // The texture coordinates are two floats, 8 bytes in all, at byte 32 of the vertex.
            std::memcpy(uv, s.vertices.data() + v * FIGURE_STRIDE + 32, 8);
            lowU  = std::min(lowU, uv[0]);
            highU = std::max(highU, uv[0]);
            lowV  = std::min(lowV, uv[1]);
            highV = std::max(highV, uv[1]);
        }
        EXPECT_NEAR(lowU, shape.u0, 1e-5f);
        EXPECT_LE(highU, shape.u1);
        // The highest u may stop short of the right edge, so it only has to pass 80 percent of the
        // width. For the first shape that is 0.05 + 0.4 * 0.8 = 0.37, with 0.45 as the limit. The
        // v range must reach both edges.
        EXPECT_GT(highU, shape.u0 + (shape.u1 - shape.u0) * 0.8f);
        EXPECT_NEAR(lowV, shape.v0, 1e-5f);
        EXPECT_NEAR(highV, shape.v1, 1e-5f);
    }
}

// The dress table names one file per part slot where the figure has a mesh per body piece: a
// join carries the pieces' parts, in order, into the slot's file, and the pieces stay as they are.
TEST(ModelSource, AJoinHoldsThePartsOfItsMeshesInOrder) {
    SkeletonSource skeleton;
    std::string    error;
    ASSERT_TRUE(ParseSkeletonSource(SKELETON, &skeleton, &error));
    std::map<std::string, std::string> files;
    // The head has one part and the face two, so the join should hold three. It comes after both
    // meshes, whose names it refers to.
    ASSERT_TRUE(BuildFigureFiles("mesh head.msh\nmaterial FFFF0000\nellipsoid B 1 2 1\n"
                                 "mesh face.msh\nmaterial FF00FF00\nellipsoid C 1 1 1\n"
                                 "material FF0000FF\ncapsule A C 1 1\n"
                                 "join face01.x head.msh face.msh\n",
                                 skeleton, &files, &error))
        << error;
    // Two pieces and the joined file: joining adds a file and does not use up its pieces.
    ASSERT_EQ(files.size(), 3u);
    const auto read = [&](const std::string& name) {
        std::vector<MeshSubsetImage> subsets;
        const std::string&           bytes = files[name];
        // A check that does not abort is needed here, because gtest's ASSERT macros cannot be used
        // in a function that returns a value. A failed read is reported and gives an empty image.
        EXPECT_TRUE(ReadMeshFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), {},
                                 &subsets, &error))
            << name << ": " << error;
        return subsets.empty() ? MeshSubsetImage{} : subsets[0];
    };
    const MeshSubsetImage head = read("head.msh"), face = read("face.msh"),
                          joined = read("face01.x");
    ASSERT_EQ(joined.parts.size(), 3u);
    ASSERT_EQ(joined.materials.size(), 3u);
    // Each source material is pure red, green or blue, so the one full channel tells which piece a
    // joined material came from and that the order was kept.
    EXPECT_EQ(joined.materials[0].material.diffuse.r, 1.0f);
    EXPECT_EQ(joined.materials[1].material.diffuse.g, 1.0f);
    EXPECT_EQ(joined.materials[2].material.diffuse.b, 1.0f);
    EXPECT_EQ(joined.parts[0].vertexCount, head.parts[0].vertexCount);
    // The head's single part comes first, so part 2 of the join is part 1 of the face.
    EXPECT_EQ(joined.parts[2].triangleCount, face.parts[1].triangleCount);
    // The vertex data is simply put end to end, with nothing merged or dropped.
    EXPECT_EQ(joined.vertices.size(), head.vertices.size() + face.vertices.size());
}

}  // namespace
