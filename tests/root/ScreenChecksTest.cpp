// The screen walk's checks on made-up logs and frames: a missing picture or layout named in a
// log fails a screen with the file named, a one-coloured frame fails it, and a frame is compared
// with its reference under the tolerance, outside the masks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenChecks.h"
#include "TestSupport.h"
#include "WalkSupport.h"

namespace {

// How the client's log holds one entry.
std::string LogEvent(const std::string& message) {
    // The id and the other fields are the same in every entry, and only the message varies. Each
    // entry ends in a newline, so entries joined with + make up a log of several.
    return "<LogEvent id = \" 3 \">\n<Type>Warning</Type>\n<File>system/TextureMgr.cpp</File>\n"
           "<Line>70</Line>\n<Function>LoadFromFile</Function>\n<Message>" +
           message + "</Message>\n<Time>23:40:1</Time>\n</LogEvent>\n";
}

// The expected text is the messages themselves in the order logged, each ended by a newline and
// stripped of the tags around it. In the first case the entry about the login screen taking input
// has to drop out, though it stands between two that are kept.
TEST(ScreenChecks, TheFilesALogNamesMissingAreListed) {
    const struct {
        const char* name;
        std::string log;
        std::string missing;
    } CASES[] = {
        {"a picture, a layout and a file that cannot be read, in the order logged",
         LogEvent("picture DATAS\\UI\\login\\panel.png is missing") +
             LogEvent("the login screen takes input") +
             LogEvent("layout DATAS\\UI\\login\\MrvLogin.xml is missing") +
             LogEvent("cannot read Cursor\\cs.an"),
         "picture DATAS\\UI\\login\\panel.png is missing\n"
         "layout DATAS\\UI\\login\\MrvLogin.xml is missing\ncannot read Cursor\\cs.an\n"},
        {"motions, a pet's and the library's",
         LogEvent("motion DATAS\\PETMOTION\\1000146_move.mot is missing") +
             LogEvent("motion library: 3 of 1207 motions are missing from their packs"),
         "motion DATAS\\PETMOTION\\1000146_move.mot is missing\n"
         "motion library: 3 of 1207 motions are missing from their packs\n"},
        {"a model built without its mesh", LogEvent("a model node needs a mesh"),
         "a model node needs a mesh\n"},
        {"a sound, which the sample data holds all of",
         LogEvent("sound file SE\\click.wav is missing"), "sound file SE\\click.wav is missing\n"},
        {"no log", "", ""},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MissingFilesIn(c.log), c.missing);
    }
}

// Pixels are four bytes, blue, green, red, alpha, with rows packed at width * 4. Every byte is set
// to the grey first, then each fourth one to 0xFF, so the frame is opaque. Widening width to
// size_t keeps the size from being multiplied in 32 bits.
DecodedImage Filled(uint32_t width, uint32_t height, uint8_t grey) {
    DecodedImage frame{width, height, std::vector<uint8_t>(size_t{width} * height * 4, grey)};
    for (size_t i = 3; i < frame.bgra.size(); i += 4) {
        frame.bgra[i] = 0xFF;
    }
    return frame;
}

// Right and bottom are exclusive: {0, 0, 10, 1} paints ten pixels, and an empty rectangle paints
// none. Alpha is left as it was. Nothing is clipped, so the rectangle must lie inside the frame.
void Paint(DecodedImage& frame, const DevRect& r, uint8_t grey) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            uint8_t* const p = &frame.bgra[(size_t(y) * frame.width + size_t(x)) * 4];
            p[0] = p[1] = p[2] = grey;
        }
    }
}

// The frame has 100 * 100 = 10000 pixels, a thousandth of which is 10: ten odd pixels still leave
// it one colour, eleven do not. The last case paints all of it, so the one colour need not be
// black.
TEST(ScreenChecks, AFrameOfOneColourIsToldFromADrawnOne) {
    const struct {
        const char* name;
        DevRect     drawn;  // painted over black
        bool        oneColour;
    } CASES[] = {
        {"black", {}, true},
        {"black but for ten pixels in a thousandth", {0, 0, 10, 1}, true},
        {"black but for eleven", {0, 0, 11, 1}, false},
        {"a picture over black", {10, 10, 60, 40}, false},
        {"all the other colour", {0, 0, 100, 100}, true},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        DecodedImage frame = Filled(100, 100, 0);
        Paint(frame, c.drawn, 0x80);
        EXPECT_EQ(IsOneColour(frame), c.oneColour);
    }
}

TEST(ScreenChecks, AFrameIsComparedUnderTheToleranceOutsideTheMasks) {
    const DecodedImage reference = Filled(40, 30, 0x40);
    const struct {
        const char*          name;
        DevRect              changed;
        uint8_t              grey;
        std::vector<DevRect> masks;
        // Pixels expected to count as differing. With a tolerance of 4, 0x44 against 0x40 passes
        // and 0x45 does not, over 10 * 5 = 50 pixels. In the last case the masks leave columns 10
        // to 14 and rows 7 to 9 of the change, 5 * 3 = 15.
        size_t               differing;
    } CASES[] = {
        {"the same", {}, 0x40, {}, 0},
        {"off by the tolerance", {0, 0, 40, 30}, 0x44, {}, 0},
        {"off by more", {5, 5, 15, 10}, 0x45, {}, 50},
        {"off inside a mask", {5, 5, 15, 10}, 0xFF, {{0, 0, 20, 10}}, 0},
        {"partly masked", {5, 5, 15, 10}, 0xFF, {{0, 0, 10, 30}, {0, 0, 40, 7}}, 15},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        DecodedImage captured = reference;
        Paint(captured, c.changed, c.grey);
        const FrameDifference difference = CompareFrames(captured, reference, c.masks, 4);
        EXPECT_EQ(difference.differing, c.differing);
        ASSERT_EQ(difference.picture.bgra.size(), captured.bgra.size());
        size_t red = 0;
        for (size_t i = 0; i < difference.picture.bgra.size(); i += 4) {
            // Blue is tested along with red, as a white pixel has 0xFF in its red byte too.
            red +=
                difference.picture.bgra[i + 2] == 0xFF && difference.picture.bgra[i] == 0 ? 1 : 0;
        }
        EXPECT_EQ(red, c.differing) << "the difference picture shows the differing pixels red";
    }
    // Both frames are the same grey, so only the size can make them differ. The count is that of
    // the captured frame, 40 * 20 = 800, not the reference's 1200.
    EXPECT_EQ(CompareFrames(Filled(40, 20, 0x40), reference, {}, 4).differing, 800u)
        << "frames of different sizes differ in every pixel";
}

TEST(ScreenChecks, AScreenFailsNamingWhatIsWrong) {
    DecodedImage drawn = Filled(100, 100, 0x20);
    // Painted before the table below copies the frame. The rectangle covers 80 * 40 = 3200 of the
    // 10000 pixels, so the frame does not pass for one colour.
    Paint(drawn, {10, 10, 90, 50}, 0xC0);
    const std::string missing =
        MissingFilesIn(LogEvent("picture DATAS\\UI\\login\\panel.png is missing"));
    // A channel may be off by 4, and up to 10 pixels may be off by more; both numbers show in the
    // expected message.
    const FrameTolerance tolerance{4, 10};
    const struct {
        const char*         name;
        DecodedImage        captured;
        std::string         missing;
        // Null when the screen is not compared, which leaves the one-colour check in force.
        const DecodedImage* reference;
        std::string         problems;
    } CASES[] = {
        {"as its reference", drawn, {}, &drawn, ""},
        {"a picture missing", drawn, missing, &drawn,
         "picture DATAS\\UI\\login\\panel.png is missing\n"},
        {"black",
         Filled(100, 100, 0),
         {},
         &drawn,
         "the frame is one colour\n"
         "10000 pixels are off the reference by more than 4 in a channel (10 may be)\n"},
        {"black, not compared", Filled(100, 100, 0), {}, nullptr, "the frame is one colour\n"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        FrameDifference difference;
        EXPECT_EQ(ScreenProblems(c.captured, c.missing, c.reference, {}, tolerance, &difference),
                  c.problems);
    }
}

TEST(ScreenChecks, AFrameGoesToAPngFileAndBack) {
    // Width and height differ, so a mix-up of the two would show.
    DecodedImage frame = Filled(7, 5, 0x10);
    Paint(frame, {1, 1, 4, 3}, 0xE0);
    frame.bgra[0] = 0x01;  // blue, green, red kept apart
    frame.bgra[1] = 0x02;
    frame.bgra[2] = 0x03;
    frame.bgra[7] = 0x00;  // alpha is not kept
    const CTempDir folder;
    std::string    error;
    // The test does not make the sub folder itself, so the write depends on WritePng doing it.
    ASSERT_TRUE(WritePng(folder / "sub" / "frame.png", frame, &error)) << error;
    const std::optional<DecodedImage> read = ReadPng(folder / "sub" / "frame.png", &error);
    ASSERT_TRUE(read) << error;
    // The second pixel was written with alpha 0 and is expected back opaque, so the frame is
    // brought in line before the bytes are compared.
    frame.bgra[7] = 0xFF;
    EXPECT_EQ(read->width, 7u);
    EXPECT_EQ(read->height, 5u);
    EXPECT_EQ(read->bgra, frame.bgra);
    // This file was never written: the read must give nothing and name the file in the error.
    EXPECT_FALSE(ReadPng(folder / "none.png", &error));
    EXPECT_NE(error.find("none.png"), std::string::npos);
}

}  // namespace
