// The picture tool's backdrop options read back through the client's own decoder: a gradient
// runs from the top colour to the bottom one, stripes lie across the diagonal, a flat picture
// has no border and a split one its second colour on the right half, and a source
// that misspells an option is refused with the line it is on.

#include <gtest/gtest.h>

#include <string>

#include "PicSetCompiler.h"
#include "platform/ImageDecode.h"

namespace {

// The pixel at (x, y) of the texture's PNG as ARGB.
uint32_t PixelAt(const PicSetSource::Texture& texture, uint32_t x, uint32_t y) {
    const std::string png = MakePlaceholderPng(texture);
    DecodedImage      image;
    std::string       error;
    EXPECT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &image,
                            &error))
        << error;
    const uint8_t* const p = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

PicSetSource::Texture Parse(const std::string& line) {
    PicSetSource source;
    std::string  error;
    EXPECT_TRUE(ParsePicSetSource(line, &source, &error)) << error;
    return source.textures.empty() ? PicSetSource::Texture{} : source.textures.front();
}

TEST(PicSetCompiler, BackdropOptionsColourThePixelsTheySay) {
    struct Case {
        const char* source;
        uint32_t    x, y;
        uint32_t    argb;
    };
    const Case cases[] = {
        // The fill without options, away from the border.
        {"texture a.png 20 11 FF204060", 5, 5, 0xFF204060},
        // A gradient's first and last inner rows are nearly its two colours, its middle between.
        {"texture a.png 20 11 FF000000 gradient FFC86420", 5, 5, 0xFF643210},
        {"texture a.png 20 11 FF000000 gradient 00C86420 round 2", 5, 5, 0x80643210},
        // Stripes 4 wide: x + y in 0..3 striped, 4..7 not; half-clear stripes mix half way.
        {"texture a.png 20 11 FF000000 stripes FFFFFFFF 4", 1, 2, 0xFFFFFFFF},
        {"texture a.png 20 11 FF000000 stripes FFFFFFFF 4", 3, 2, 0xFF000000},
        {"texture a.png 20 11 FF000000 stripes 80C86400 4", 9, 1, 0xFF643200},
        // A flat picture has no border; a split one its right half in the second colour.
        {"texture a.png 20 11 FF204060", 0, 5, 0xFF102030},
        {"texture a.png 20 11 FF204060 flat", 0, 5, 0xFF204060},
        {"texture a.png 20 11 FF204060 flat right FF1E1A2A", 9, 0, 0xFF204060},
        {"texture a.png 20 11 FF204060 flat right FF1E1A2A", 10, 10, 0xFF1E1A2A},
        // Options in either order, with the rounding between them.
        {"texture a.png 20 11 FF000000 stripes FFFFFFFF 4 round 3 gradient FF000000", 3, 2,
         0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(PixelAt(Parse(c.source), c.x, c.y), c.argb);
    }
}

TEST(PicSetCompiler, MisspelledOrIncompleteOptionsAreRefusedWithTheirLine) {
    const char* const sources[] = {
        "texture a.png 8 8 FF000000 gradiant FF000000",
        "texture a.png 8 8 FF000000 gradient",
        "texture a.png 8 8 FF000000 stripes FFFFFFFF",
        "texture a.png 8 8 FF000000 stripes FFFFFFFF 0",
        "texture a.png 8 8 FF000000 round",
        "texture a.png 8 8 FF000000 right",
        "texture a.png 8 8 FF000000 right eyes",
    };
    for (const char* const source : sources) {
        SCOPED_TRACE(source);
        PicSetSource parsed;
        std::string  error;
        EXPECT_FALSE(ParsePicSetSource(std::string("# a set\n") + source, &parsed, &error));
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}

}  // namespace
