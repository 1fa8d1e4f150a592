// The picture-set source: what a texture line with words reads as, the line a mistake is on, and
// that the words land where the client cuts the picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PicSetCompiler.h"

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

using Spread = PicSetSource::Spread;

TEST(PicSetSource, TextureLinesReadTheirWriting) {
    struct Case {
        const char* line;
        Spread      spread;
        uint32_t    argb, pixels;
        bool        bold;
        const char* words;
        uint32_t    radius;
    };
    const Case cases[] = {
        {R"(texture a.png 40 20 FF000000 text FFFFFFFF 14 "GO")", Spread::Centred, 0xFFFFFFFF, 14,
         false, "GO", 0},
        {R"(texture a.png 40 20 FF000000 round 6 text FF2B3A55 12 bold "PERFECT")", Spread::Centred,
         0xFF2B3A55, 12, true, "PERFECT", 6},
        {R"(texture a.png 40 20 00000000 glyphs 80F2D541 16 "0123456789-" round 3)", Spread::Cells,
         0x80F2D541, 16, false, "0123456789-", 3},
        // A '#' inside the quotes is a character, after them a comment.
        {R"(texture a.png 40 20 FF000000 text FFFFFFFF 9 "#1 # x" # note)", Spread::Centred,
         0xFFFFFFFF, 9, false, "#1 # x", 0},
        {R"(texture a.png 40 20 FF000000 text FFFFFFFF 12 "成绩")", Spread::Centred, 0xFFFFFFFF, 12,
         false, "成绩", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PicSetSource source;
        std::string  error;
        ASSERT_TRUE(ParsePicSetSource(c.line, &source, &error)) << error;
        ASSERT_EQ(source.textures.size(), 1u);
        const PicSetSource::Texture& t = source.textures[0];
        EXPECT_EQ(t.radius, c.radius);
        EXPECT_EQ(t.writing.spread, c.spread);
        EXPECT_EQ(t.writing.argb, c.argb);
        EXPECT_EQ(t.writing.pixels, c.pixels);
        EXPECT_EQ(t.writing.bold, c.bold);
        EXPECT_EQ(t.writing.words, c.words);
    }
}

TEST(PicSetSource, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* expected;  // part of the error
    };
    const Case cases[] = {
        {"texture a.png 4 4 FF000000 text FFFFFFFF 12 GO",
         "line 1: text expected bold or the quoted characters, found GO"},
        {"\ntexture a.png 4 4 FF000000 glyphs FFFFFFFF 12 \"\"", "line 2: glyphs needs"},
        {"texture a.png 4 4 FF000000 text FFFFFFFF \"GO\"", "colour in hex and a character height"},
        {"texture a.png 4 4 FF000000 text FFFFFFFF 0 \"GO\"", "not within 1..256"},
        {"texture a.png 4 4 FF000000 text FFFFFFFF 12 italic \"GO\"", "found italic"},
        {"texture a.png 4 4 FF000000 text FFFFFFFF 12 \"GO", "in double quotes"},
        {"texture a.png 4 4 FF000000 text FFFFFFFF 12 \"\xF0\x9F\x8E\xB5\"", "GBK cannot hold"},
        {"texture a.dds 4 4 FF000000 text FFFFFFFF 12 \"GO\"", "PNG placeholders only"},
        {"texture a.png 4 4 FF00000G", "colour (hex)"},
        {"texture a.png 4 4 FF000000 shadow", "not shadow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PicSetSource source;
        std::string  error;
        EXPECT_FALSE(ParsePicSetSource(c.text, &source, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// The ink a picture's writing left: pixels that differ from the same picture without it.
struct Ink {
    int   left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    long  count = 0;
    bool  Any() const { return count > 0; }
    float CentreX() const { return (left + right + 1) / 2.0f; }
    float CentreY() const { return (top + bottom + 1) / 2.0f; }
};

Ink InkWithin(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& written,
              uint32_t width, int x0, int x1, int height) {
    Ink ink;
    for (int y = 0; y < height; ++y) {
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            if (plain[i] != written[i] || plain[i + 1] != written[i + 1] ||
                plain[i + 2] != written[i + 2] || plain[i + 3] != written[i + 3]) {
                ink.left   = std::min(ink.left, x);
                ink.right  = std::max(ink.right, x);
                ink.top    = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
        }
    }
    return ink;
}

PicSetSource::Texture Parsed(const char* line) {
    PicSetSource source;
    std::string  error;
    EXPECT_TRUE(ParsePicSetSource(line, &source, &error)) << error;
    return source.textures.empty() ? PicSetSource::Texture{} : source.textures[0];
}

// A digit strip cut into 14-pixel frames, as the play screen's score digits are: every frame
// holds its own character, centred across, and nothing spills into its neighbours' frames; the
// digits stand centred on one line, with the minus and the point where a number has them.
TEST(PicSetSource, GlyphsSitCentredInTheirOwnCells) {
    PicSetSource::Texture texture =
        Parsed(R"(texture s.png 168 22 00000000 glyphs FFF2D541 18 bold "0123456789-.")");
    std::vector<uint8_t> written, plain;
    std::string          error;
    ASSERT_TRUE(PlaceholderPixels(texture, &written, &error)) << error;
    texture.writing.words.clear();
    ASSERT_TRUE(PlaceholderPixels(texture, &plain, &error));
    const int cell      = 14;
    long      inkOf[12] = {};
    Ink       digit;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const Ink ink = InkWithin(plain, written, 168, i * cell, (i + 1) * cell, 22);
        ASSERT_TRUE(ink.Any());
        EXPECT_GT(ink.left, i * cell);  // a clear column each side: the glyph fits its cell
        EXPECT_LT(ink.right, (i + 1) * cell - 1);
        EXPECT_NEAR(ink.CentreX(), i * cell + cell / 2.0f, 1.0f);
        if (i < 10) {
            EXPECT_NEAR(ink.CentreY(), 11.0f, 1.5f);  // digits share one line, centred
            digit = ink;
        } else if (i == 10) {
            EXPECT_NEAR(ink.CentreY(), 11.0f, 2.0f);  // the minus halfway up
        } else {
            EXPECT_NEAR(ink.bottom, digit.bottom, 1);  // the point on the line
            EXPECT_GT(ink.top, 11);
        }
        inkOf[i] = ink.count;
    }
    EXPECT_LT(inkOf[1], inkOf[8]);   // a one is thinner than an eight
    EXPECT_LT(inkOf[10], inkOf[1]);  // and the minus thinner still
    // The ink is the writing's colour where it is solid.
    bool solid = false;
    for (size_t i = 0; i < written.size(); i += 4) {
        if (written[i + 3] == 0xFF) {
            solid = true;
            EXPECT_EQ(written[i], 0xF2);
            EXPECT_EQ(written[i + 1], 0xD5);
            EXPECT_EQ(written[i + 2], 0x41);
        }
    }
    EXPECT_TRUE(solid);
}

// A word centred on its bar, over the bar's colour, the rounded edge untouched.
TEST(PicSetSource, TextIsCentredOnItsPicture) {
    const PicSetSource::Texture texture =
        Parsed(R"(texture g.png 180 44 FFF2A541 round 12 text FFFFFFFF 24 bold "Perfect")");
    std::vector<uint8_t> written, plain;
    std::string          error;
    ASSERT_TRUE(PlaceholderPixels(texture, &written, &error)) << error;
    plain                      = written;
    PicSetSource::Texture bare = texture;
    bare.writing.words.clear();
    ASSERT_TRUE(PlaceholderPixels(bare, &plain, &error));
    const Ink ink = InkWithin(plain, written, 180, 0, 180, 44);
    ASSERT_TRUE(ink.Any());
    EXPECT_NEAR(ink.CentreX(), 90.0f, 1.0f);
    EXPECT_NEAR(ink.CentreY(), 22.0f, 1.0f);
    EXPECT_GT(ink.right - ink.left, 60);  // seven letters, not one
    EXPECT_GT(ink.left, 12);
    EXPECT_LT(ink.right, 168);
    // Over an opaque bar the picture stays opaque.
    for (size_t i = 3; i < written.size(); i += 4) {
        ASSERT_EQ(written[i], plain[i]);
    }
}

// The built set carries the written picture; the plain one differs.
TEST(PicSetSource, BuiltPicturesCarryTheirWords) {
    PicSetSource source;
    std::string  error;
    ASSERT_TRUE(
        ParsePicSetSource("texture w.png 60 30 FF4FA3E0 text FFFFFFFF 16 \"GO\"\n"
                          "texture p.png 60 30 FF4FA3E0\n",
                          &source, &error))
        << error;
    const auto files = BuildPicSetFiles(source, &error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(files.count("w.png"), 1u);
    EXPECT_NE(files.at("w.png"), files.at("p.png"));
    EXPECT_EQ(files.at("p.png"), MakePlaceholderPng(60, 30, 0xFF4FA3E0));
}

}  // namespace
