// The .eft reader against bytes laid out by hand from the format's table, its refusals, the
// list parsers, and the sample effect sources through eftc.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestPaths.h"
#include "EftCompiler.h"
#include "world/EftFile.h"

namespace {

// A version-3 file with one name: template 0 additive with life 7 and a spawn count of 2,
// template 1 with frame count 1 and texture 4; one root (template 1, delay 5), one link 1 -> 0.
std::string HandMadeEft() {
    // The fixed part of 105376 bytes, one name of 260 and nine floats of transform, 105672 bytes
    // in all. What is not put below stays zero.
    std::string bytes(105376 + 260 + 36, '\0');
    // Copies as many bytes as the value's type has, so the type written at each call sets the
    // field's width.
    const auto  put = [&](size_t offset, auto value) {
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
    };
    put(0, uint32_t{3});
    // Templates start at 32772 and take 2248 bytes each; 32 of them end at 104708, where the tree
    // begins.
    const size_t t0 = 32772, t1 = 32772 + 2248;
    put(t0 + 8, int32_t{0});
    put(t0 + 48, int32_t{2});
    put(t0 + 56, int32_t{7});
    put(t1 + 4, uint32_t{0x10001});
    put(t1 + 276, int32_t{1});
    put(t1 + 284, int32_t{4});
    put(t1 + 684, uint32_t{8});  // track 0: eight points, the most a track holds
    put(t1 + 2172, int32_t{256});
    // The tree is a root count, 32 root templates from +4 and 32 delays from +132, then a link
    // count at +260, 32 parents from +264 and the children from +392.
    put(104708, uint32_t{1});
    put(104708 + 4, uint32_t{1});
    put(104708 + 132, uint32_t{5});
    put(104708 + 260, uint32_t{1});
    put(104708 + 264, uint32_t{1});
    put(104708 + 392, uint32_t{0});
    // The name count is the last field of the fixed part; the names follow directly, padded with
    // the buffer's zeros.
    put(105372, uint32_t{1});
    std::memcpy(bytes.data() + 105376, "core", 4);
    const float transform[9] = {1, 2, 3, 0, 90, 0, 2, 2, 2};
    std::memcpy(bytes.data() + 105376 + 260, transform, sizeof(transform));
    return bytes;
}

// A view only: the string must outlive it and keep its size while the reader runs.
std::span<const uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(EftFile, TheFormatsOffsetsAreRead) {
    const std::string bytes = HandMadeEft();
    auto              def   = std::make_unique<EffectDefinition>();
    EftTransform      transform;
    std::string       error;
    ASSERT_TRUE(ReadEftImage(Span(bytes), def.get(), &transform, &error)) << error;
    EXPECT_EQ(def->templates[0].spawnCount, 2);
    EXPECT_EQ(def->templates[0].life, 7);
    EXPECT_EQ(def->templates[1].flags, 0x10001u);
    EXPECT_EQ(def->templates[1].frameTexture[0], 4);
    EXPECT_EQ(def->tree.rootCount, 1u);
    EXPECT_EQ(def->tree.rootTemplate[0], 1u);
    EXPECT_EQ(def->tree.rootDelay[0], 5u);
    EXPECT_EQ(def->tree.linkParent[0], 1u);
    EXPECT_EQ(transform.position.y, 2.0f);
    EXPECT_EQ(transform.rotation.y, 90.0f);
    EXPECT_EQ(transform.scale.z, 2.0f);

    // Version 2 carries no transform: the file may end after its names.
    std::string old = bytes.substr(0, 105376 + 260);
    // Changes the low byte of the version, 3 to 2; the other three bytes are zero already.
    old[0]          = 2;
    ASSERT_TRUE(ReadEftImage(Span(old), def.get(), &transform, &error)) << error;
    // The transform still held 2 from the read above, so this shows that the reader sets the
    // defaults itself and does not leave old values standing.
    EXPECT_EQ(transform.position.y, 0.0f);
    EXPECT_EQ(transform.scale.x, 1.0f);
}

TEST(EftFile, ABadFileIsRefusedWholeAndTheDefinitionStays) {
    // The counts and indexes stand one past their limits. The hand-made file already holds 8 track
    // points and 256 ring segments and is accepted, so 9 and 257 test the other side of the same
    // edge. The name count is so large that 260 times it does not fit in 32 bits.
    const struct {
        const char* what;
        size_t      offset;  // SIZE_MAX: cut the file to `value` bytes
        uint32_t    value;
    } cases[] = {
        {"short of the fixed part", SIZE_MAX, 105000},
        {"short of the transform", SIZE_MAX, 105376 + 260 + 35},
        {"names past the end", 105372, 0x7FFFFFFF},
        {"33 roots", 104708, 33},
        {"a root naming template 32", 104708 + 4, 32},
        {"33 links", 104708 + 260, 33},
        {"a link to template 40", 104708 + 392, 40},
        {"17 frames", 32772 + 2248 + 276, 17},
        {"a frame texture past the table", 32772 + 2248 + 284, 331},
        {"9 track points", 32772 + 2248 + 684, 9},
        {"ring segments past the cap", 32772 + 2248 + 2172, 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = HandMadeEft();
        if (c.offset == SIZE_MAX) {
            bytes.resize(c.value);
        } else {
            std::memcpy(bytes.data() + c.offset, &c.value, 4);
        }
        auto def               = std::make_unique<EffectDefinition>();
        // Neither 42 here nor 9 below is in the file, which has life 7 and x 1, so a partial write
        // would show.
        def->templates[0].life = 42;
        EftTransform transform;
        transform.position.x = 9;
        std::string error;
        EXPECT_FALSE(ReadEftImage(Span(bytes), def.get(), &transform, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(def->templates[0].life, 42) << "nothing half-filled";
        EXPECT_EQ(transform.position.x, 9.0f);
    }
}

TEST(EftFile, AMeshIndexIsCheckedOnlyForMeshParticles) {
    std::string   bytes = HandMadeEft();
    const int32_t mesh  = 500;
    // Offset 24 of template 0 is the mesh index; 500 lies past the 200 names the mesh list keeps.
    // It passes while the flags at offset 4 are zero, and the same bytes are refused once the Mesh
    // flag is set.
    std::memcpy(bytes.data() + 32772 + 24, &mesh, 4);
    auto         def = std::make_unique<EffectDefinition>();
    EftTransform transform;
    std::string  error;
    EXPECT_TRUE(ReadEftImage(Span(bytes), def.get(), &transform, &error)) << error;
    const uint32_t meshFlag = EftFlag::Mesh;
    std::memcpy(bytes.data() + 32772 + 4, &meshFlag, 4);
    EXPECT_FALSE(ReadEftImage(Span(bytes), def.get(), &transform, &error));
}

TEST(EffectLists, LinesTakeIndexesAndTheSecondWordIsTheName) {
    const auto names = ParseEffectMeshList(
        "0 star\r\n\n   \n1\n2 glow extra\n3 ..\\..\\secret\n"
        "4 /etc/passwd\n5 C:x\n6 a\\..b\n");
    // Blank lines take no slot and a lone index gives an empty name. Names that climb with "..",
    // start at the root or name a drive are emptied but keep their slot; "a\..b" stays because its
    // dots are only part of a longer name.
    const std::vector<std::string> expected = {"star", "", "glow", "", "", "", "a\\..b"};
    EXPECT_EQ(names, expected);
}

TEST(EffectLists, LinesPastTheTableAreDropped) {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += std::to_string(i) + " t" + std::to_string(i) + "\n";
    }
    // Of the indexes 0 to 399 the mesh list keeps 0 to 199 and the texture list 0 to 330.
    EXPECT_EQ(ParseEffectMeshList(text).size(), 200u);
    const auto textures = ParseEffectTextureList(text);
    ASSERT_EQ(textures.size(), 331u);
    EXPECT_EQ(textures.back(), "t330");
    // The long name is emptied, not cut short, and its line still fills slot 0.
    EXPECT_EQ(ParseEffectTextureList("0 " + std::string(260, 'a')).front(), "")
        << "a name longer than the table's field";
}

TEST(Eftc, EverySampleEffectCompilesAndReadsBack) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestSourcePath("content/effects"))) {
        if (entry.path().string().ends_with(".eft.txt")) {
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream      in(entry.path());
            std::ostringstream text;
            text << in.rdbuf();
            std::string eft, error;
            ASSERT_TRUE(CompileEffect(text.str(), &eft, &error)) << error;
            auto         def = std::make_unique<EffectDefinition>();
            EftTransform transform;
            // The compiler's output goes through the same checks as a file from the archive, so a
            // limit the two disagree on shows here.
            EXPECT_TRUE(ReadEftImage(Span(eft), def.get(), &transform, &error)) << error;
            EXPECT_GT(def->tree.rootCount, 0u);
            ++count;
        }
    }
    // Without a lower bound, a folder with no sources would pass.
    EXPECT_GE(count, 9);
}

TEST(Eftc, SourceErrorsNameTheirLine) {
    // The second text need only occur somewhere in the message. The first row checks the line
    // number, as "life x" stands on the second line; the others check the wording.
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"template a\n life x\nend\nroot a\n", "line 2"},
        {"template a\n colour 1\nend\nroot a\n", "unknown field colour"},
        {"template a\nend\nroot b\n", "root names no template"},
        {"template a\n", "no end"},
        {"template a\nend\n", "no root"},
        {"template a\n track alpha 0 1 0:1 x\nend\nroot a\n", "T:V"},
        {"template a\n ringSegments 300\nend\nroot a\n", "ring segments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string eft, error;
        EXPECT_FALSE(CompileEffect(c.source, &eft, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string cpp, error;
    EXPECT_FALSE(CompileEffectTable("1 a.eft\n1 b.eft\n", &cpp, &error)) << "a number twice";
    EXPECT_FALSE(CompileEffectTable("712 a.eft\n", &cpp, &error));
    // A quote in a file name would end a string literal early in generated C++ text.
    EXPECT_FALSE(CompileEffectTable("3 a\"b.eft\n", &cpp, &error));
}

}  // namespace
