#include <gtest/gtest.h>
// A real JPEG for the decoder, written by stb's own writer.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "PicSetCompiler.h"
#include "platform/DdsReader.h"
#include "platform/FontFace.h"
#include "platform/Gbk.h"
#include "platform/ImageDecode.h"

namespace {

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(DdsReader, ReadsBlockAndPixelFormats) {
    const struct {
        TexFormat format;
        size_t    level0;
    } cases[] = {{TexFormat::Dxt1, 8 * 4 * 2},
                 {TexFormat::Dxt3, 16 * 4 * 2},
                 {TexFormat::Dxt5, 16 * 4 * 2},
                 {TexFormat::A8R8G8B8, 16 * 8 * 4}};
    for (const auto& c : cases) {
        const std::string file = MakePlaceholderDds(16, 8, 0xFF102030, c.format, 12, 5, 3);
        DdsImage          image;
        std::string       error;
        ASSERT_TRUE(ReadDds(Bytes(file), file.size(), 0, &image, &error)) << error;
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 16u);
        EXPECT_EQ(image.reserved0, 12u);
        EXPECT_EQ(image.reserved1, 5u);
        ASSERT_EQ(image.levels.size(), 3u);
        EXPECT_EQ(image.levels[0].size(), c.level0);
        ASSERT_TRUE(ReadDds(Bytes(file), file.size(), 1, &image, &error));
        EXPECT_EQ(image.levels.size(), 1u);
    }
}

TEST(DdsReader, RefusesTruncatedAndLyingFiles) {
    const std::string good = MakePlaceholderDds(16, 16, 0xFFFFFFFF, TexFormat::Dxt5, 0, 0, 2);
    const auto        edit = [&](size_t offset, uint32_t value) {
        std::string bad = good;
        for (int i = 0; i < 4; ++i) {
            bad[offset + i] = static_cast<char>(value >> (8 * i));
        }
        return bad;
    };
    const struct {
        std::string bytes;
        const char* why;
    } cases[] = {
        {good.substr(0, 100), "DDS header cut short"},
        {good.substr(0, 128 + 10), "DDS pixel data cut short"},
        {edit(16, 100000), "DDS size out of range"},  // width beyond any texture
        {edit(12, 0), "DDS size out of range"},       // no height
        {edit(4, 12), "DDS header of a wrong size"},
        {edit(84, 0x31545844u + 0x01000000u), "DDS block format not supported"},
        {"DDX ", "not a DDS file"},
    };
    for (const auto& c : cases) {
        DdsImage    image;
        std::string error;
        EXPECT_FALSE(ReadDds(Bytes(c.bytes), c.bytes.size(), 0, &image, &error)) << c.why;
        EXPECT_EQ(error, c.why);
    }
    // A claimed mip chain longer than the file keeps the whole levels.
    std::string chain = edit(28, 9);
    DdsImage    image;
    std::string error;
    ASSERT_TRUE(ReadDds(Bytes(chain), chain.size(), 0, &image, &error));
    EXPECT_EQ(image.levels.size(), 2u);
}

TEST(ImageDecode, DecodesToDeviceOrderAndPads) {
    const std::string png = MakePlaceholderPng(3, 2, 0x80112233);
    DecodedImage      image;
    std::string       error;
    ASSERT_TRUE(DecodeImage(Bytes(png), png.size(), &image, &error)) << error;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // The border pixel is half as bright: B, G, R, A in memory.
    EXPECT_EQ(image.bgra[0], 0x33 / 2);
    EXPECT_EQ(image.bgra[2], 0x11 / 2);
    EXPECT_EQ(image.bgra[3], 0x80);
    // Padded onto a surface whose rows are wider than its pixels: the rest is zero, and the
    // bytes past each row's pixels are left alone.
    CDecodedPicture picture;
    ASSERT_TRUE(picture.Decode(Bytes(png), png.size(), &error)) << error;
    std::vector<uint8_t> surface(4 * 20, 0xEE);  // 4 rows of 4 pixels, 20 bytes a row
    picture.CopyPadded(surface.data(), 4, 4, 20);
    EXPECT_TRUE(std::equal(surface.begin(), surface.begin() + 12, image.bgra.begin()));
    EXPECT_EQ(surface[12], 0);     // beyond the picture's columns
    EXPECT_EQ(surface[16], 0xEE);  // past the row's pixels
    EXPECT_TRUE(std::equal(surface.begin() + 20, surface.begin() + 32, image.bgra.begin() + 12));
    EXPECT_EQ(std::count(surface.begin() + 40, surface.end(), 0), 32);  // rows 2 and 3
    EXPECT_EQ(PowerOfTwoAtLeast(3), 4u);
    EXPECT_EQ(PowerOfTwoAtLeast(64), 64u);
    EXPECT_FALSE(DecodeImage(Bytes(png), png.size() / 2, &image, &error));
    EXPECT_FALSE(DecodeImage(nullptr, 0, &image, &error));
}

// A PNG of `width` x `height` pixels, each with bytes of its own (R, G, B, A in the file).
std::string PatternPng(uint32_t width, uint32_t height, uint8_t seed) {
    std::vector<uint8_t> rgba(size_t{width} * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<uint8_t>(i * 7 + i / 4 * 13 + seed);
    }
    std::string png;
    const auto  sink = [](void* context, void* bytes, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(bytes),
                                                    static_cast<size_t>(size));
    };
    EXPECT_NE(stbi_write_png_to_func(sink, &png, static_cast<int>(width), static_cast<int>(height),
                                     4, rgba.data(), static_cast<int>(width * 4)),
              0);
    return png;
}

// The pattern's pixel at (x, y) in device order: B, G, R, A.
std::array<uint8_t, 4> PatternBgra(uint32_t width, uint32_t x, uint32_t y, uint8_t seed) {
    const size_t first = (size_t{y} * width + x) * 4;
    const auto   byte  = [&](size_t i) { return static_cast<uint8_t>(i * 7 + i / 4 * 13 + seed); };
    return {byte(first + 2), byte(first + 1), byte(first), byte(first + 3)};
}

// Pixels go over four at a time with the rest one by one: every width must come out whole, in
// device order, and the area around the picture cleared or left alone as asked.
TEST(ImageDecode, EveryWidthIsCopiedInDeviceOrder) {
    for (const uint32_t width : {1u, 3u, 4u, 5u, 8u, 9u, 17u, 64u}) {
        for (const PadArea pad : {PadArea::Clear, PadArea::ZeroAlready}) {
            SCOPED_TRACE("width " + std::to_string(width) +
                         (pad == PadArea::Clear ? ", padding cleared" : ", padding left"));
            const uint32_t    height = 3;
            const std::string png    = PatternPng(width, height, 5);
            CDecodedPicture   picture;
            std::string       error;
            ASSERT_TRUE(picture.Decode(Bytes(png), png.size(), &error)) << error;
            const uint32_t       areaWidth = PowerOfTwoAtLeast(width + 1);
            const size_t         pitch     = size_t{areaWidth} * 4 + 8;
            std::vector<uint8_t> area(pitch * 4, 0xEE);
            picture.CopyPadded(area.data(), areaWidth, 4, pitch, pad);
            const uint8_t around = pad == PadArea::Clear ? 0 : 0xEE;
            for (uint32_t y = 0; y < 4; ++y) {
                for (uint32_t x = 0; x < areaWidth; ++x) {
                    const uint8_t* const at = area.data() + y * pitch + x * 4;
                    if (x < width && y < height) {
                        const auto expected = PatternBgra(width, x, y, 5);
                        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), at))
                            << "pixel " << x << "," << y;
                    } else {
                        ASSERT_EQ(std::count(at, at + 4, around), 4) << "pixel " << x << "," << y;
                    }
                }
                EXPECT_EQ(std::count(area.data() + y * pitch + areaWidth * 4,
                                     area.data() + (y + 1) * pitch, 0xEE),
                          8)
                    << "past row " << y << "'s pixels";
            }
        }
    }
}

// The cache hands back what decoding gives, decodes again when the bytes under a name change
// (same size, other pixels), and beyond its limit lets the least recently used picture go.
TEST(PictureCache, HitsChangedBytesAndTheLimit) {
    const std::string a1 = PatternPng(8, 8, 1), a2 = PatternPng(8, 8, 2), b = PatternPng(8, 8, 3);
    ASSERT_EQ(a1.size(), a2.size());
    CPictureCache cache(2 * 8 * 8 * 4);  // two of them
    const auto    decode = [&](const std::string& name, const std::string& bytes, uint8_t seed) {
        CDecodedPicture picture;
        std::string     error;
        EXPECT_TRUE(cache.Decode(name, Bytes(bytes), bytes.size(), &picture, &error)) << error;
        std::vector<uint8_t> bgra(8 * 8 * 4);
        picture.CopyPadded(bgra.data(), 8, 8, 8 * 4);
        EXPECT_TRUE(std::equal(bgra.begin(), bgra.begin() + 4, PatternBgra(8, 0, 0, seed).begin()));
        EXPECT_TRUE(std::equal(bgra.end() - 4, bgra.end(), PatternBgra(8, 7, 7, seed).begin()));
        return cache.Decodes();
    };
    const struct {
        const char*        what;
        const char*        name;
        const std::string& bytes;
        uint8_t            seed;
        uint64_t           decodes;
    } steps[] = {
        {"first load", "ui\\a.png", a1, 1, 1},
        {"loaded again", "ui\\a.png", a1, 1, 1},
        {"the file changed", "ui\\a.png", a2, 2, 2},
        {"the old bytes are still kept", "ui\\a.png", a1, 1, 2},
        {"a third picture drops the least recent", "ui\\b.png", b, 3, 3},
        {"the more recent stays", "ui\\a.png", a1, 1, 3},
        {"the least recent went", "ui\\a.png", a2, 2, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(decode(step.name, step.bytes, step.seed), step.decodes);
        EXPECT_EQ(cache.Count(), std::min<size_t>(step.decodes, 2));
        EXPECT_LE(cache.Bytes(), 2u * 8 * 8 * 4);
    }

    // Damaged pictures are not kept, nor one beyond the whole limit.
    CDecodedPicture picture;
    std::string     error;
    EXPECT_FALSE(cache.Decode("ui\\cut.png", Bytes(b), b.size() / 2, &picture, &error));
    EXPECT_FALSE(error.empty());
    const std::string big = PatternPng(32, 32, 4);
    EXPECT_TRUE(cache.Decode("ui\\big.png", Bytes(big), big.size(), &picture, &error));
    EXPECT_EQ(picture.Width(), 32u);
    EXPECT_EQ(cache.Count(), 2u);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

// A picture's header may promise far more pixels than its bytes hold (stb_image fills what is
// missing): the caps refuse such a picture before a byte of it is decoded.
TEST(ImageDecode, PicturesBeyondTheCapsAreRefusedBeforeDecoding) {
    // An uncompressed 32-bit TGA header: id length, no palette, type 2, palette layout, origin,
    // width, height, 32 bits a pixel, top-left origin with 8 alpha bits.
    const auto tga = [](uint16_t width, uint16_t height, size_t pixelBytes) {
        std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        bytes += static_cast<char>(width & 0xFF);
        bytes += static_cast<char>(width >> 8);
        bytes += static_cast<char>(height & 0xFF);
        bytes += static_cast<char>(height >> 8);
        bytes += static_cast<char>(32);
        bytes += static_cast<char>(0x28);
        return bytes + std::string(pixelBytes, '\x7F');
    };
    const struct {
        const char* why;
        std::string bytes;
        bool        decodes;
    } cases[] = {
        {"42 bytes promising 4096 x 4096", tga(4096, 4096, 24), false},
        {"more pixels than any picture may have", tga(5000, 5000, 4000), false},
        {"a side beyond the cap", tga(9000, 1, 36000), false},
        {"a small picture cut short is read as before", tga(64, 64, 24), true},
        {"a whole picture", tga(16, 8, 16 * 8 * 4), true},
    };
    for (const auto& c : cases) {
        DecodedImage image;
        std::string  error;
        EXPECT_EQ(DecodeImage(Bytes(c.bytes), c.bytes.size(), &image, &error), c.decodes) << c.why;
        if (!c.decodes) {
            EXPECT_NE(error.find("is refused"), std::string::npos) << c.why << ": " << error;
            EXPECT_TRUE(image.bgra.empty());
        }
    }
    // A large picture that is really there decodes.
    const std::string png = MakePlaceholderPng(1024, 1024, 0xFF2E6BD6);
    DecodedImage      image;
    std::string       error;
    EXPECT_TRUE(DecodeImage(Bytes(png), png.size(), &image, &error)) << error;
}

// A JPEG Huffman table that counts more than 256 symbols would make the decoder write past its
// size list: such a file is refused before decoding, and a real JPEG still decodes.
TEST(ImageDecode, JpegHuffmanTablesThatCountTooManySymbolsAreRefused) {
    const auto sink = [](void* context, void* bytes, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(bytes),
                                                   static_cast<size_t>(size));
    };
    std::string    jpeg;
    const uint32_t pixels[4 * 4] = {0xFF2E6BD6, 0xFF2E6BD6, 0xFFFFFFFF, 0xFF000000};
    ASSERT_NE(stbi_write_jpg_to_func(sink, &jpeg, 4, 4, 4, pixels, 90), 0);
    DecodedImage image;
    std::string  error;
    EXPECT_TRUE(DecodeImage(Bytes(jpeg), jpeg.size(), &image, &error)) << error;

    // Start of image, then a DHT segment whose counts add up to far more than 256.
    const std::string greedy(
        "\xFF\xD8\xFF\xC4\xC4\xC4\x01\x00\x61\x20\x00\x01\x73\x65"
        "\xC4\xC4\xC4\xC4\xC4\xC4\x64\xD8",
        22);
    // The same behind fill bytes, and a table cut short by the end of the file.
    const std::string filled = "\xFF\xFF" + greedy.substr(1);
    const std::string cut("\xFF\xFF\xD8\xFF\xC4\x00\xFF\x01\xE7\x6A\xC4\xC4\xD8", 13);
    for (const std::string* bytes : {&greedy, &filled, &cut}) {
        EXPECT_FALSE(DecodeImage(Bytes(*bytes), bytes->size(), &image, &error));
        EXPECT_NE(error.find("Huffman"), std::string::npos) << error;
    }
}

TEST(FontFace, ChineseFamiliesResolveToAnInstalledCjkFont) {
    for (const char* family : {"SimSun", "simsun", "SimHei", "NoSuchFamilyAnywhere"}) {
        FontFileMatch match;
        ASSERT_TRUE(FindFontFile(family, 400, false, &match)) << family;
        EXPECT_FALSE(match.path.empty());
        std::string error;
        auto        face = CFontFace::Open(family, 12, 400, false, &error);
        ASSERT_NE(face, nullptr) << error;
        EXPECT_GT(face->GetAdvance(0x4E2D), 6) << family << " -> " << match.family;
    }
    EXPECT_EQ(CFontFace::Open("SimSun", 0, 400, false, nullptr), nullptr);
}

TEST(FontFace, GbkCodesMapToUnicode) {
    const std::string& zhong = Gbk("中");
    const auto         code =
        static_cast<uint16_t>(static_cast<uint8_t>(zhong[0]) | static_cast<uint8_t>(zhong[1]) << 8);
    EXPECT_EQ(GbkCodeToUnicode(code), 0x4E2Du);
    EXPECT_EQ(GbkCodeToUnicode('A'), 0x41u);
    EXPECT_EQ(GbkCodeToUnicode(0x7F81), 0xFFFDu);  // trail 0x7F is never GBK
}

}  // namespace
