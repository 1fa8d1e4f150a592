// The lane field on the recording device: lane geometry by key mode, direction and pad
// position; lane and miss flashes and their expiry; the move-up panel; the drum board; item
// icons and their blink; the event window's notifications.

#include "NoteDrawFixture.h"
#include "PlayFixture.h"

namespace {

class NoteLaneField : public NoteDrawTest {
protected:
    void Reset(SNoteRoomInputs room) {
        m_note.SetRoomInputs(room);
        m_note.ResetPlayState();
        for (int i = 0; i < BOARD_TEXTURE_COUNT; ++i) {
            m_note.SetBoardTexture(static_cast<NoteBoardTexture>(i), m_texture);
        }
    }
    const std::vector<CapturedDraw>& DrawField() {
        m_device->draws.clear();
        m_note.DrawLaneField();
        return m_device->draws;
    }
    std::vector<float> DrawnLefts() const {
        std::vector<float> xs;
        for (const auto& d : m_device->draws) {
            xs.push_back(Corner(d, 0).x);
        }
        return xs;
    }
};

TEST_F(NoteLaneField, JudgementLineByKeyModeAndDirection) {
    const struct {
        const char*     name;
        SNoteRoomInputs room;
        int32_t         lineY;
    } cases[] = {
        {"six keys upward", {.keyMode = 5, .noteDirection = 0}, 492},
        {"six keys tilted", {.keyMode = 5, .noteDirection = 1}, 492},
        {"six keys downward", {.keyMode = 5, .noteDirection = 2}, 502},
        {"key music wins over six keys", {.keyMode = 5, .subKind = 2, .noteDirection = 2}, 497},
        {"four lanes", {.keyMode = 0, .noteDirection = 2}, 484},
        {"four lanes with the line flag", {.keyMode = 0, .lineFlag = 1}, 482},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.room);
        EXPECT_EQ(m_note.GetJudgementLineY(), c.lineY);
    }
}

TEST_F(NoteLaneField, LaneGeometryByKeyModeDirectionAndPad) {
    const struct {
        const char*     name;
        SNoteRoomInputs room;
        int32_t         boardX;
        int32_t         lane0, lane6;
    } cases[] = {
        {"four lanes, left", {.keyMode = 0}, 0, -1, 413},
        {"four lanes, centred", {.keyMode = 0, .noteDirection = 2, .padPosition = 1}, 243, 242, 656},
        {"four lanes tilted stay left", {.keyMode = 0, .noteDirection = 1, .padPosition = 1}, 0, -1,
         413},
        {"item battle forces the left", {.keyMode = 0, .teamMode = 5, .padPosition = 1}, 0, -1, 413},
        {"a stage match forces the left", {.keyMode = 2, .channelKind = 6, .padPosition = 1}, 0, -1,
         413},
        {"move-up", {.keyMode = 3, .padPosition = 1}, 0, 245, 455},
        {"drum", {.keyMode = 4, .padPosition = 1}, 0, -1, 413},
        {"six keys, left", {.keyMode = 5}, 0, -13, 263},
        {"six keys, centred", {.keyMode = 6, .padPosition = 1}, 243, 230, 506},
        {"lean board, flat, always centred", {.keyMode = 7}, 243, 242, 656},
        {"lean board, tilted", {.keyMode = 7, .noteDirection = 1}, 0, -1, 413},
        {"key-music board", {.keyMode = 6, .subKind = 2, .padPosition = 1}, 0, 8, 168},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.room);
        EXPECT_EQ(m_note.GetBoardX(), c.boardX);
        EXPECT_EQ(m_note.GetLaneX(0), c.lane0);
        EXPECT_EQ(m_note.GetLaneX(6), c.lane6);
        if (c.lane0 != 245 && c.lane0 != 8) {
            const int32_t spacing = c.room.keyMode >= 5 && c.room.keyMode <= 6 ? 46 : 69;
            EXPECT_EQ(m_note.GetLaneX(1) - c.lane0, spacing);
        }
    }
}

TEST_F(NoteLaneField, FlashesLightHitLanesOrTheWholeAreaOnAMiss) {
    Reset({.keyMode = 0, .noteDirection = 2, .padPosition = 1});
    const uint32_t now = m_time->GetTime();
    m_note.SetFlashStamp(1, now);
    m_note.SetFlashStamp(3, now - 150);
    DrawField();
    // The board, then lanes 1 and 3 of the click area, 69 apart from x = 243 + 15.
    EXPECT_EQ(DrawnLefts(), (std::vector<float>{243, 243 + 15 + 69, 243 + 15 + 207}));
    EXPECT_NEAR(Corner(m_device->draws[1], 0).y, 0, 1e-3);  // downward click area at y 0
    EXPECT_EQ(Corner(m_device->draws[1], 0).color, 0xB2FFFFFFu);

    // A miss lights all four positions, lit lanes or not.
    m_note.SetFlashStamp(NOTE_MISS_STAMP, now);
    EXPECT_EQ(DrawField().size(), 5u);

    // 200 ms on every stamp has expired: the board alone.
    m_time->SetTime(now + 201);
    DrawField();
    EXPECT_EQ(DrawField().size(), 1u);
    EXPECT_EQ(m_note.GetFlashStamp(1), UINT32_MAX);
}

TEST_F(NoteLaneField, ModesWithoutFlashesAndHiddenPanels) {
    const uint32_t now = m_time->GetTime();
    // Six keys draw the board alone, yet expire the stamps.
    Reset({.keyMode = 5});
    m_note.SetFlashStamp(0, now - 500);
    EXPECT_EQ(DrawField().size(), 1u);
    EXPECT_EQ(m_note.GetFlashStamp(0), UINT32_MAX);

    // A hidden move-up panel draws nothing and leaves the stamps alone.
    Reset({.keyMode = 3});
    m_note.SetMoveUpPanel(0, 0);
    m_note.SetFlashStamp(0, now - 500);
    EXPECT_TRUE(DrawField().empty());
    EXPECT_EQ(m_note.GetFlashStamp(0), now - 500);

    // The shown panel: board, level image, and the held keys 35 apart from x = 278.
    m_note.SetMoveUpPanel(1, 0);
    m_note.SetNoteImages(std::vector<uint32_t>(170, m_texture));
    m_note.SetLaneHeldFlag(2, 1);
    m_note.SetLaneHeldFlag(5, 1);
    DrawField();
    EXPECT_EQ(DrawnLefts(), (std::vector<float>{275, 275, 278 + 70, 278 + 175}));

    // The drum board turned into a band across the screen: x 49..949, y 400..500 (the
    // half-pixel shift turns with it).
    Reset({.keyMode = 4});
    const auto& drum = DrawField();
    ASSERT_EQ(drum.size(), 1u);
    EXPECT_NEAR(drum[0].Vertex<VtxPosColorTex>(0).x, 48.5f, 1e-3);
    EXPECT_NEAR(drum[0].Vertex<VtxPosColorTex>(0).y, 500.5f, 1e-3);
    EXPECT_NEAR(drum[0].Vertex<VtxPosColorTex>(3).x, 948.5f, 1e-3);
    EXPECT_NEAR(drum[0].Vertex<VtxPosColorTex>(3).y, 400.5f, 1e-3);
}

TEST_F(NoteLaneField, ItemIconsBlinkAndEmptyAfterTheirTime) {
    Reset({.keyMode = 0, .teamMode = 5});
    const uint8_t table[1] = {5};  // slot 0, item 5
    m_note.SetItemTable(table, 1, 1);
    m_note.EnableItemSlot(0, 1);
    const uint32_t placed = m_time->GetTime();
    ASSERT_NE(m_note.PutItem(0, 0), 0);

    const struct {
        uint32_t t;
        uint32_t alpha;
    } blink[] = {{0, 255}, {14999, 255}, {15000, 150}, {15300, 0}};
    for (const auto& c : blink) {
        SCOPED_TRACE(c.t);
        m_time->SetTime(placed + c.t);
        const auto& draws = DrawField();
        ASSERT_EQ(draws.size(), 2u);  // board and icon
        EXPECT_NEAR(Corner(draws[1], 0).x, 292, 1e-3);
        EXPECT_NEAR(Corner(draws[1], 0).y, 45, 1e-3);
        EXPECT_EQ(Corner(draws[1], 0).color >> 24, c.alpha);
    }

    // Under the sway the icons are not drawn, so the slot outlives its 20 s until the sway ends.
    m_note.StartItemEffect(101);
    m_time->SetTime(placed + 25000);
    EXPECT_EQ(DrawField().size(), 1u);
    EXPECT_EQ(m_note.GetItem(0), 5);
    m_note.StopItemEffect(101);
    EXPECT_EQ(DrawField().size(), 1u);
    EXPECT_EQ(m_note.GetItem(0), 0);
}

TEST_F(NoteLaneField, EventWindowTellsEveryEntryAndExitAndSoundsOnce) {
    Reset({.keyMode = 0, .noteDirection = 2, .eventWindow = 1});
    CRecordingSound sound;
    m_note.SetSoundOutput(&sound);
    std::vector<uint8_t> told;
    m_note.m_onEventWindow.Add(
        NewDelegateFn<uint8_t*>([&](uint8_t* active) { told.push_back(*active); }));
    // With no chart the measure count is 0: the window is measures 1..9.
    const struct {
        int32_t measure;
        bool    inside;
    } steps[] = {{0, false}, {1, true}, {9, true}, {10, false}, {5, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.measure);
        // Play starting at a tick begins a measure before it, the lead-in.
        m_note.StartPlay(s.measure * 192 + 96 + 192);
        DrawField();
        EXPECT_EQ(m_note.IsEventWindowActive() != 0, s.inside);
    }
    EXPECT_EQ(told, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(sound.CountEffect(340), 1u);
}

}  // namespace
