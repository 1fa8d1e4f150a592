// Note pictures on the recording device: where the field's direction puts them, the colours
// of blink, grey and flicker, the visibility bands and the item effects that move them.

#include "NoteDrawFixture.h"

namespace {

using NoteSpriteDraw = NoteDrawTest;

TEST_F(NoteSpriteDraw, DirectionPlacesThePicture) {
    const struct {
        const char* name;
        uint8_t     keyMode, direction;
        float       x, y;
        float       left, top;  // the drawn top-left corner
    } cases[] = {
        {"upward mirrors y by the rectangle's height", 0, 0, 69, 0, 69, 580},
        {"downward keeps y", 0, 2, 69, 100, 69, 100},
        {"tilted keeps y below the fade", 0, 1, 69, 300, 69, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Room(c.keyMode, c.direction);
        const auto& draws = Draw(c.x, c.y, {0, 0, 64, 20});
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_NEAR(Corner(draws[0], 0).x, c.left, 1e-3);
        EXPECT_NEAR(Corner(draws[0], 0).y, c.top, 1e-3);
    }
    // The drum field: (x, y) lands at (y - 20, 500 - x), half-pixel shift included, so the
    // corners of a 64 x 20 picture at (0, 0) go to (-20, 500) and (0, 436).
    Room(4, 2);
    const auto& drum = Draw(0, 0, {0, 0, 64, 20});
    ASSERT_EQ(drum.size(), 1u);
    EXPECT_NEAR(drum[0].Vertex<VtxPosColorTex>(0).x, -20.5f, 1e-3);
    EXPECT_NEAR(drum[0].Vertex<VtxPosColorTex>(0).y, 500.5f, 1e-3);
    EXPECT_NEAR(drum[0].Vertex<VtxPosColorTex>(3).x, -0.5f, 1e-3);
    EXPECT_NEAR(drum[0].Vertex<VtxPosColorTex>(3).y, 436.5f, 1e-3);
}

TEST_F(NoteSpriteDraw, ColoursOfBlinkGreyAndDrum) {
    Room(0, 2);
    m_note.SetNoteBlink(true);
    const struct {
        uint32_t ms;  // local time modulo 1020
        uint32_t colour;
    } blink[] = {{0, 0xFFFF0000u}, {255, 0xFFFF7F00u}, {510, 0xFFFFFF00u}, {765, 0xFFFF8000u},
                 {1019, 0xFFFF0100u}};
    for (const auto& c : blink) {
        SCOPED_TRACE(c.ms);
        m_time->SetTime(10200 + c.ms);  // 10200 is a multiple of 1020
        const auto& draws = Draw(0, 100, {0, 0, 64, 32});
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(Corner(draws[0], 0).color, c.colour);
    }
    m_note.SetNoteBlink(false);

    // A note past hitting is grey, except on the drum field.
    EXPECT_EQ(Corner(Draw(0, 100, {0, 0, 64, 32}, {}, 0, 0xFF123456u)[0], 0).color, 0xFF808080u);
    Room(4, 2);
    EXPECT_EQ(Corner(Draw(0, 100, {0, 0, 64, 32}, {}, 0, 0xFF123456u)[0], 0).color, 0xFF123456u);
}

TEST_F(NoteSpriteDraw, VisibilityBandsShowOnlyTheirRows) {
    // A 320-row picture from the top of the screen in 10-row strips: the strips drawn say
    // which rows of the screen the band lets through.
    m_textures->Release(m_texture);
    m_texture = m_textures->CreateBlank("tall", 64, 512, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
    m_note.SetNoteImages(std::vector<uint32_t>(64, m_texture));
    const struct {
        uint8_t  direction;
        uint32_t band;
        float    y;
        int      strips;
        float    firstTop;
    } cases[] = {
        {2, 0x0001, 0, 32, 0},        // downward 0..350: the whole picture
        {2, 0x0010, 0, 7, 250},       // downward 250..judgement line (484): rows 250..319
        {2, 0x0100, 100, 20, 150},    // downward 150..350
        {0, 0x0010, 280, 30, 0},      // upward 0..300: mirrored to 0..320, rows 0..299
        {1, 0x0001, 300, 13, 300},    // tilted 0..425
        {2, 0x0200, 0, 0, 0},         // an unknown band hides the picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << int(c.direction) << " band " << c.band);
        Room(0, c.direction);
        m_note.SetLaneOption(c.band << 16);
        const auto& draws = Draw(0, c.y, {0, 0, 64, 320});
        ASSERT_EQ(static_cast<int>(draws.size()), c.strips);
        if (c.strips > 0) {
            EXPECT_NEAR(Corner(draws[0], 0).y, c.firstTop, 1e-3);
        }
    }
}

TEST_F(NoteSpriteDraw, TiltedFieldFadesInAtTheFarEnd) {
    Room(0, 1);
    m_textures->Release(m_texture);
    m_texture = m_textures->CreateBlank("tall", 64, 512, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
    m_note.SetNoteImages(std::vector<uint32_t>(64, m_texture));

    EXPECT_TRUE(Draw(0, -30, {0, 0, 64, 20}).empty());  // entirely above the screen

    // -50 .. 250: the upper piece from the screen top fades in from alpha 0, the lower one
    // starts at row 200 at full colour.
    const auto& two = Draw(0, -50, {0, 0, 64, 300});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(Corner(two[0], 0).y, 0, 1e-3);
    EXPECT_EQ(Corner(two[0], 0).color >> 24, 0u);
    EXPECT_EQ(Corner(two[0], 2).color >> 24, 255u);
    EXPECT_NEAR(Corner(two[0], 2).y, 200, 1e-3);
    EXPECT_NEAR(Corner(two[1], 0).y, 200, 1e-3);
    EXPECT_NEAR(Corner(two[1], 2).y, 250, 1e-3);
    EXPECT_EQ(Corner(two[1], 0).color, 0xFFFFFFFFu);

    // 100 .. 150: one piece, the corners' alpha by their rows.
    const auto& one = Draw(0, 100, {0, 0, 64, 50});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Corner(one[0], 0).color >> 24, 127u);
    EXPECT_EQ(Corner(one[0], 2).color >> 24, 191u);
}

TEST_F(NoteSpriteDraw, ItemEffectsMoveScaleAndSkip) {
    const CNewNote::SPieceFlags tap{}, body{true, false, false};
    const struct {
        const char*           name;
        int32_t               kind;
        uint32_t              elapsed;
        uint8_t               direction;
        uint32_t              band;
        CNewNote::SPieceFlags flags;
        float                 x, y;
        float                 left, top;  // the drawn top-left corner
    } cases[] = {
        // Zoom scales about (x + 32, 300): at 0.75 the left edge moves 8 right.
        {"zoom at 500 ms scales by 0.75", 105, 500, 2, 0, tap, 100, 300, 108, 300},
        {"zoom at 2500 ms scales by 0.75", 105, 2500, 2, 0, tap, 100, 300, 108, 300},
        {"zoom at 10 s is back to 1", 105, 10000, 2, 0, tap, 100, 300, 100, 300},
        {"spin never turns a long-note piece", 2, 125, 2, 0, body, 69, 100, 69, 100},
        {"squash never squashes a long-note piece", 106, 500, 2, 0, body, 69, 100, 69, 100},
        // Upward y is mirrored first: given 600 - 32 - 20 = 548 it is drawn at 20.
        {"squeeze upward at y 20 does not move", 11, 0, 0, 0, tap, 138, 548, 138, 20},
        {"squeeze upward at y 97 in column 2 moves 20 left", 11, 0, 0, 0, tap, 138, 471, 118,
         97},
        // Sway at 0 ms: 20 sin(-pi/6) = -10, plus 10 with the field on the left.
        {"sway with the field on the left", 101, 0, 0, 0, tap, 69, 568, 69, 0},
        {"a band wins over the sway downward", 101, 250, 2, 0x0001, tap, 69, 0, 69, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Room(0, c.direction);
        m_note.SetLaneOption(c.band << 16);
        m_note.StartItemEffect(c.kind);
        m_time->SetTime(m_time->GetTime() + c.elapsed);
        const auto& draws = Draw(c.x, c.y, {0, 0, 64, 32}, c.flags);
        ASSERT_FALSE(draws.empty());
        // A scaled quad scales the half-pixel shift too: a quarter pixel of slack.
        EXPECT_NEAR(Corner(draws[0], 0).x, c.left, 0.25);
        EXPECT_NEAR(Corner(draws[0], 0).y, c.top, 0.25);
        m_note.StopItemEffect(c.kind);
    }
}

TEST_F(NoteSpriteDraw, FlickerCyclesEvery200Ms) {
    Room(0, 2);
    m_note.StartFlicker();
    const uint32_t expected[] = {0xFFFFFFFFu, 0x82FFFFFFu, 0x00FFFFFFu, 0xFFFFFFFFu, 0x82FFFFFFu};
    for (const uint32_t colour : expected) {
        m_device->draws.clear();
        DevRect rect{0, 0, 64, 32};
        m_time->SetTime(m_time->GetTime() + 200);
        m_note.DrawFlickerNote(0, 0, 100, &rect);
        ASSERT_EQ(m_device->draws.size(), 1u);
        EXPECT_EQ(Corner(m_device->draws[0], 0).color, colour);
    }
    EXPECT_EQ(m_note.GetFlickerStepCount(), 5);
}

TEST(NotePieceFlags, RangesByKeyMode) {
    const struct {
        uint8_t keyMode;
        int32_t index;
        bool    body, head, tail;
    } cases[] = {
        {0, 15, false, false, false}, {0, 16, true, false, false}, {0, 32, false, true, false},
        {0, 63, false, false, true},  {0, 64, false, false, false}, {5, 23, false, false, false},
        {5, 24, true, false, false},  {6, 95, false, false, true},  {4, 11, false, false, false},
        {4, 12, true, false, false},  {4, 20, false, true, false},  {4, 35, false, false, true},
        {4, 36, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key mode " << int(c.keyMode) << " index " << c.index);
        const auto f = CNewNote::PieceFlagsOfImage(c.index, c.keyMode);
        EXPECT_EQ(f.body, c.body);
        EXPECT_EQ(f.head, c.head);
        EXPECT_EQ(f.tail, c.tail);
    }
}

TEST_F(NoteSpriteDraw, ImageIndexOutsideTheListDrawsNothing) {
    Room(0, 2);
    m_note.SetNoteImages({m_texture});
    DevRect rect{0, 0, 64, 32};
    m_device->draws.clear();
    m_note.DrawNoteImage(5, 0, 100, &rect, 1, 0xFFFFFFFFu, NO_REF);
    m_note.DrawNoteImage(-1, 0, 100, &rect, 1, 0xFFFFFFFFu, NO_REF);
    EXPECT_TRUE(m_device->draws.empty());
    m_note.DrawNoteImage(0, 0, 100, &rect, 1, 0xFFFFFFFFu, NO_REF);
    EXPECT_EQ(m_device->draws.size(), 1u);
}

}  // namespace
