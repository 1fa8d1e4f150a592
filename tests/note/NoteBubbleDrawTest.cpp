// The bubble field on the recording device: resting places by direction and the score banner
// of a landed shot.

#include "NoteDrawFixture.h"

namespace {

using NoteBubbleDraw = NoteDrawTest;

TEST_F(NoteBubbleDraw, BubblesRestInRowsByDirection) {
    const struct {
        uint8_t direction;
        float   rows[3];
    } cases[] = {{0, {516, 459, 402}}, {2, {30, 87, 144}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.direction));
        SNoteRoomInputs room;
        room.teamMode      = 8;
        room.noteDirection = c.direction;
        m_note.SetRoomInputs(room);
        m_note.ResetPlayState();
        m_note.ClearBubbles();
        m_note.SetBubbleImages(std::vector<uint32_t>(202, m_texture), m_texture);
        for (int i = 0; i < 3; ++i) {
            m_note.DropBubble(0, 1);
        }
        m_time->SetStep(2000);  // one long frame: every bubble reaches its place
        m_device->draws.clear();
        m_note.DrawFallingBubbles();
        m_time->SetStep(0);
        ASSERT_EQ(m_device->draws.size(), 6u);  // back and bubble each
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(Corner(m_device->draws[2 * i + 1], 0).y, c.rows[i], 1e-3) << i;
            EXPECT_NEAR(Corner(m_device->draws[2 * i + 1], 0).x, 22, 1e-3);
        }
    }
}

TEST(NoteBubbleBanner, ValueByClearedBubblesAndNotes) {
    const struct {
        int32_t cleared, notes, value;
    } cases[] = {
        {1, 800, 0},        // a single bubble scores no banner
        {2, 800, 100},      // (2 - 1) x 20 x 5
        {4, 800, 700},      // (8 - 1) x 20 x 5
        {6, 3999, 31 * 99 * 5},
        {6, 400000, 99999},  // the banner has five digits
        {40, 3999, 99999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cleared << " of " << c.notes);
        EXPECT_EQ(CNewNote::BubbleBannerValue(c.cleared, c.notes), c.value);
    }
}

}  // namespace
