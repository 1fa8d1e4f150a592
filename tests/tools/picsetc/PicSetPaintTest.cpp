// Shapes painted over a placeholder: where an arrow's head and shaft fall for each direction,
// that a clear paint cuts a hole, and which paint statements the source refuses.

#include <gtest/gtest.h>

#include <string>

#include "PicSetCompiler.h"
#include "platform/ImageDecode.h"

namespace {

DecodedImage Build(const std::string& source) {
    PicSetSource parsed;
    std::string  error;
    EXPECT_TRUE(ParsePicSetSource(source, &parsed, &error)) << error;
    const std::string png = BuildPicSetFiles(parsed)["p.png"];
    DecodedImage      image;
    EXPECT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &image, &error))
        << error;
    return image;
}

uint8_t AlphaAt(const DecodedImage& image, uint32_t x, uint32_t y) {
    return image.bgra[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
}

TEST(PicSetPaint, AnArrowPointsItsWayWithAFullHeadAndANarrowShaft) {
    // A 40 x 40 clear picture, the arrow over all of it; points as (along, across) the arrow
    // from its tip, in pixels.
    struct Point {
        int  along, across;
        bool filled;
    };
    const Point POINTS[] = {
        {1, 20, true},    // the tip
        {1, 2, false},    // beside the tip
        {20, 2, true},    // the head's wide end
        {35, 20, true},   // the shaft
        {35, 4, false},   // beside the shaft
        {35, 36, false},
    };
    const struct {
        const char* way;
        // A point's pixel in the picture.
        int (*x)(const Point&);
        int (*y)(const Point&);
    } WAYS[] = {
        {"up", [](const Point& p) { return p.across; }, [](const Point& p) { return p.along; }},
        {"down", [](const Point& p) { return p.across; }, [](const Point& p) { return 39 - p.along; }},
        {"left", [](const Point& p) { return p.along; }, [](const Point& p) { return p.across; }},
        {"right", [](const Point& p) { return 39 - p.along; }, [](const Point& p) { return p.across; }},
    };
    for (const auto& way : WAYS) {
        SCOPED_TRACE(way.way);
        const DecodedImage image = Build(std::string("texture p.png 40 40 00000000\n"
                                                     "paint 0 0 40 40 FF4FA3E0 arrow ") +
                                         way.way + "\n");
        ASSERT_EQ(image.width, 40u);
        for (const Point& p : POINTS) {
            SCOPED_TRACE(std::to_string(p.along) + "," + std::to_string(p.across));
            EXPECT_EQ(AlphaAt(image, way.x(p), way.y(p)) == 0xFF, p.filled);
        }
    }
}

TEST(PicSetPaint, ASectorFillsItsSliceOfTheCircleClockwiseFromTheTop) {
    // Slice 1 of 6 on a 40 x 40 clear picture: from 30 to 90 degrees clockwise from the top.
    const DecodedImage image = Build("texture p.png 40 40 00000000\n"
                                     "paint 0 0 40 40 FF4FA3E0 sector 1 6\n");
    EXPECT_EQ(AlphaAt(image, 30, 14), 0xFF);  // at 60 degrees, the slice's middle
    EXPECT_EQ(AlphaAt(image, 20, 4), 0);      // the top: slice 0
    EXPECT_EQ(AlphaAt(image, 24, 4), 0);      // just right of the top: still slice 0
    EXPECT_EQ(AlphaAt(image, 30, 26), 0);     // at 120 degrees: slice 2
    EXPECT_EQ(AlphaAt(image, 38, 2), 0);      // the corner, outside the circle
    // Slice 0 wraps around the top.
    const DecodedImage top = Build("texture p.png 40 40 00000000\n"
                                   "paint 0 0 40 40 FF4FA3E0 sector 0 6\n");
    EXPECT_EQ(AlphaAt(top, 16, 4), 0xFF);
    EXPECT_EQ(AlphaAt(top, 24, 4), 0xFF);
}

TEST(PicSetPaint, PaintsReplaceWhatTheyCoverInOrderAndKeepToTheirBox) {
    const DecodedImage image = Build("texture p.png 20 20 FF2B3A55\n"
                                     "paint 2 2 18 18 FFF2D541\n"
                                     "paint 6 6 14 14 00000000\n");
    EXPECT_EQ(AlphaAt(image, 0, 0), 0xFF);  // the placeholder
    EXPECT_EQ(AlphaAt(image, 10, 10), 0);   // the hole cut by the clear paint
    const uint8_t* const rim  = &image.bgra[(2 * 20 + 10) * 4];
    const uint8_t* const fill = &image.bgra[(4 * 20 + 10) * 4];
    EXPECT_EQ(fill[2], 0xF2);      // red of the first paint
    EXPECT_EQ(rim[2], 0xF2 / 2);   // its rim at half brightness
}

TEST(PicSetPaint, TheSourceRefusesPaintsItCannotDraw) {
    const char* const BAD[] = {
        "paint 0 0 4 4 FFFFFFFF\n",                                          // no texture
        "texture p.png\npaint 0 0 4 4 FFFFFFFF\n",                           // no placeholder
        "texture p.dds 8 8 FFFFFFFF\npaint 0 0 4 4 FFFFFFFF\n",              // not a PNG
        "texture p.png 8 8 FFFFFFFF\npaint 0 0 4 FFFFFFFF\n",                // a short box
        "texture p.png 8 8 FFFFFFFF\npaint 4 0 4 4 FFFFFFFF\n",              // an empty box
        "texture p.png 8 8 FFFFFFFF\npaint 0 0 4 4 FFFFFFFF arrow north\n",  // no such way
        "texture p.png 8 8 FFFFFFFF\npaint 0 0 4 4 FFFFFFFF round\n",        // no radius
        "texture p.png 8 8 FFFFFFFF\npaint 0 0 4 4 FFFFFFFF sector 6 6\n",   // past the slices
        "texture p.png 8 8 FFFFFFFF\npaint 0 0 4 4 FFFFFFFF sector 1\n",     // no count
    };
    for (const char* source : BAD) {
        SCOPED_TRACE(source);
        PicSetSource parsed;
        std::string  error;
        EXPECT_FALSE(ParsePicSetSource(source, &parsed, &error));
        EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
}

}  // namespace
