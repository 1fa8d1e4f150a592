// Receptors on the recording device: layout by key mode and direction, the idle blink that
// flips mid-frame, and the press animation played once or looped on the key-music board.

#include "NoteDrawFixture.h"

namespace {

// Sets up a room, moves the local time by hand and checks the captured receptor draws or the
// pressed flag. Reset() applies the room before clearing the play state, so table cases do not
// inherit a press or blink from the one before. DrawAll() is also what moves the animations on, so
// a test has to draw after changing the time before it looks at the result.
class NoteReceptors : public NoteDrawTest {
protected:
    void SetUp() override {
        NoteDrawTest::SetUp();
        m_other = m_textures->CreateBlank("other", 64, 32, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
        std::vector<uint32_t> idle;
        // The idle list holds two entries per lane, at 2 * i and 2 * i + 1. Different textures for
        // the two toggles make the blink visible in the captures.
        for (int i = 0; i < NOTE_LANES; ++i) {
            idle.push_back(m_texture);  // toggle 0
            idle.push_back(m_other);    // toggle 1
        }
        m_note.SetReceptorImages(idle, std::vector<uint32_t>(5 * NOTE_LANES, m_other));
    }
    void Reset(SNoteRoomInputs room) {
        m_note.SetRoomInputs(room);
        m_note.ResetPlayState();
    }
    // Returns a reference to the device's own list, so the next DrawAll() overwrites what an
    // earlier result showed.
    const std::vector<CapturedDraw>& DrawAll() {
        m_device->draws.clear();
        m_note.DrawReceptors();
        return m_device->draws;
    }
    uint32_t m_other = 0;
};

TEST_F(NoteReceptors, LayoutByKeyModeAndDirection) {
    const struct {
        const char*     name;
        SNoteRoomInputs room;
        size_t          count;
        // The two x values fix both the field's offset and its lane spacing: 311 - 242 and 68 -
        // (-1) are both 69, while six keys stand 46 apart and the key-music board's 30.
        float           x0, x1, y;
    } cases[] = {
        {"four lanes upward, centred", {.keyMode = 0, .noteDirection = 0, .padPosition = 1}, 4, 242,
         311, 119 - 32},
        {"four lanes downward at the judgement line", {.keyMode = 0, .noteDirection = 2}, 4, -1, 68,
         484},
        {"key mode 2 stays up even downward", {.keyMode = 2, .noteDirection = 2}, 4, -1, 68,
         119 - 32},
        {"six keys downward", {.keyMode = 5, .noteDirection = 2, .padPosition = 1}, 6, 230, 276,
         502},
        {"key-music board", {.keyMode = 6, .subKind = 2}, 7, 6, 36, 497},
        {"key mode 1 has none", {.keyMode = 1}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.room);
        const auto& draws = DrawAll();
        ASSERT_EQ(draws.size(), c.count);
        if (c.count > 1) {
            EXPECT_NEAR(Corner(draws[0], 0).x, c.x0, 1e-3);
            EXPECT_NEAR(Corner(draws[1], 0).x, c.x1, 1e-3);
            EXPECT_NEAR(Corner(draws[0], 0).y, c.y, 1e-3);
        }
    }
}

TEST_F(NoteReceptors, IdleBlinkFlipsAfterTheFirstReceptor) {
    Reset({.keyMode = 0, .noteDirection = 2});
    m_time->SetTime(m_time->GetTime() + 300);
    const auto& draws = DrawAll();
    ASSERT_EQ(draws.size(), 4u);
    // The toggle changes while the frame is being drawn, so the first receptor still shows toggle
    // 0 and the other three already show toggle 1.
    EXPECT_EQ(draws[0].texture, m_textures->GetD3DTexture(m_texture));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(draws[i].texture, m_textures->GetD3DTexture(m_other)) << i;
    }
}

TEST_F(NoteReceptors, PressPlaysOnceOrLoopsWhileHeldOnTheKeyMusicBoard) {
    const struct {
        const char*     name;
        SNoteRoomInputs room;
        bool            pressedAfterSixSteps;  // key still held
    } cases[] = {
        {"standard board plays five frames once", {.keyMode = 0, .noteDirection = 2}, false},
        {"key-music board loops while held", {.keyMode = 6, .subKind = 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.room);
        m_note.SetKeyDown(0, 1);
        m_note.StartReceptorPress(0);
        // Six steps of 50 ms outlast the five press frames by one. The key is held in both cases,
        // so only the room decides whether the press has ended or started over.
        for (int step = 0; step < 6; ++step) {
            m_time->SetTime(m_time->GetTime() + 50);
            DrawAll();
        }
        EXPECT_EQ(m_note.IsReceptorPressed(0), c.pressedAfterSixSteps);
        m_note.SetKeyDown(0, 0);
        m_time->SetTime(m_time->GetTime() + 50);
        DrawAll();
        EXPECT_FALSE(m_note.IsReceptorPressed(0));
    }
}

}  // namespace
