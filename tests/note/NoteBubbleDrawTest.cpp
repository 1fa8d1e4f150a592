// The bubble field on the recording device: resting places by direction and the score banner
// of a landed shot.

#include "MsgWriter.h"
#include "NoteDrawFixture.h"
#include "net/Msg.h"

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

// The partner's miniature: the board and the received colours scaled to 0.3 at the corner the
// direction gives; a colour of 4 leaves its place empty.
TEST_F(NoteBubbleDraw, PartnerMiniatureScalesTheBoardAndItsColours) {
    SNoteRoomInputs room;
    room.teamMode      = 8;
    room.noteDirection = 2;
    m_note.SetRoomInputs(room);
    m_note.ResetPlayState();
    m_note.SetBoardTexture(BOARD_STANDARD_UP, m_texture);
    m_note.SetBubbleImages(std::vector<uint32_t>(202, m_texture), m_texture);
    // Three colours in the first column (1, 1, 4), none in the other three.
    MsgWriter msg(4113);
    msg.u32(3).u8(0b00110000).u32s({0, 0, 0});
    ASSERT_TRUE(m_note.ReadBubbleColours(msg.Get()));
    m_note.SetPartnerOver(1);
    m_device->draws.clear();
    m_note.DrawBubbleStack();
    ASSERT_EQ(m_device->draws.size(), 3u);  // the board and two bubbles
    const auto at = [&](size_t i) {
        const VtxPosColorTex v = m_device->draws[i].Vertex<VtxPosColorTex>(0);
        return std::pair<float, float>{v.x, v.y};
    };
    // (22, 516) and (22, 459) scaled by 0.3 and moved to (310, 400); the batch's half pixel too.
    EXPECT_NEAR(at(1).first, 310 + 22 * 0.3f - 0.15f, 0.01);
    EXPECT_NEAR(at(1).second, 400 + 516 * 0.3f - 0.15f, 0.01);
    EXPECT_NEAR(at(2).second, 400 + 459 * 0.3f - 0.15f, 0.01);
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
