// The draw dispatch: what a frame draws by phase, pause and item effect, the item panel's
// blink and expiry, the key-music board's lane beams, and key-downs turned into presses.

#include "NoteDrawFixture.h"
#include "NoteFixture.h"

namespace {

// Checks the draw dispatch mostly by counting quads: a test draws a frame, changes one piece of
// state, draws again and compares the counts. Room() sets up the engine for one kind of room and
// gives it the same 64 x 32 picture for every image. It leaves the play phase alone, so tests that
// go through Draw() set phase 2 themselves, as nothing is drawn outside it. The clock moves only
// when a test sets it, which makes blinking, expiry and scrolling exact to the millisecond.
class NoteDispatch : public NoteDrawTest {
protected:
    void Room(SNoteRoomInputs room) {
        m_note.SetRoomInputs(room);
        m_note.ResetPlayState();
        for (int i = 0; i < BOARD_TEXTURE_COUNT; ++i) {
            m_note.SetBoardTexture(static_cast<NoteBoardTexture>(i), m_texture);
        }
        m_note.SetReceptorImages(std::vector<uint32_t>(2 * NOTE_LANES, m_texture),
                                 std::vector<uint32_t>(5 * NOTE_LANES, m_texture));
        // Hit effects in these tests play animation list 2, so it needs pictures before one is
        // added.
        m_note.GetEffectLayer().SetAnimationList(2, std::vector<uint32_t>(8, m_texture));
    }
    size_t DrawFrame(int32_t drawEffects = 1) {
        // Earlier quads are dropped first, so the count is that of one frame.
        m_device->draws.clear();
        m_note.Draw(drawEffects);
        return m_device->draws.size();
    }
};

TEST_F(NoteDispatch, PhaseAndPauseDecideWhatDraws) {
    Room({});
    // The clock stands still throughout this test, so this one quad stays alive and can be counted
    // in every state below.
    m_note.GetEffectLayer().AddHitEffect(100, 100, 30, 2, 0);  // one quad of the effect layer

    m_note.SetPlayPhase(0);
    EXPECT_EQ(DrawFrame(), 0u) << "nothing outside the running phase";

    m_note.SetPlayPhase(2);
    const size_t whole = DrawFrame();
    EXPECT_GT(whole, 1u);
    EXPECT_EQ(DrawFrame(0), whole - 1) << "the effect layer only when asked";

    m_note.SetPaused(true);
    EXPECT_EQ(DrawFrame(), 1u) << "paused in the countdown: the effect layer alone";
    // A countdown without pictures lasts one fixed step. With that step at 0 ms a single Advance()
    // ends it and the layer goes to Running without moving the clock.
    m_note.GetEffectLayer().SetCountdownStepMs(0);
    m_note.GetEffectLayer().StartCountdownStep2(400, 300, 100);
    m_note.GetEffectLayer().Advance();
    ASSERT_EQ(m_note.GetEffectLayer().GetState(), NoteLayerState::Running);
    EXPECT_EQ(DrawFrame(), 0u) << "paused while the chart runs: nothing";

    m_note.SetPaused(false);
    m_note.SetHiddenField(true);
    EXPECT_EQ(DrawFrame(), 1u) << "a hidden field shows the effect layer alone";
}

TEST_F(NoteDispatch, ItemEffect6HidesTheReceptors) {
    Room({.keyMode = 0, .noteDirection = 2});
    m_note.SetPlayPhase(2);
    // Drawn without the effect layer, so the difference in counts comes from the receptors alone.
    const size_t before = DrawFrame(0);
    m_note.StartItemEffect(6);
    EXPECT_EQ(DrawFrame(0), before - 4);  // four receptors gone
}

TEST_F(NoteDispatch, ItemPanelBlinksInItsLastSecondsAndEmpties) {
    Room({.teamMode = 5, .noteDirection = 1});
    const uint8_t table[] = {0x05};  // item 5 into slot 0
    m_note.SetItemTable(table, 1, 1);
    m_note.EnableItemSlot(0, 1);
    ASSERT_EQ(m_note.PutItem(0, 0), 0x05);
    // The clock is still, so this is also the moment the item was put in the slot.
    const uint32_t start = m_time->GetTime();

    const struct {
        uint32_t t;
        size_t   draws;
        uint32_t alpha;
    } cases[] = {{14999, 2, 0xFF}, {15000, 2, 150}, {15510, 2, 105}, {20000, 1, 0}};
    // The times must rise, because the last case empties the slot. There only the panel is drawn,
    // so its alpha of 0 is not compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        m_time->SetTime(start + c.t);
        m_device->draws.clear();
        m_note.DrawItemSlots();
        ASSERT_EQ(m_device->draws.size(), c.draws);
        EXPECT_NEAR(Corner(m_device->draws[0], 0).x, 596, 1e-3);  // the panel
        if (c.draws == 2) {
            EXPECT_NEAR(Corner(m_device->draws[1], 0).x, 610, 1e-3);
            EXPECT_NEAR(Corner(m_device->draws[1], 0).y, 488, 1e-3);
            EXPECT_EQ(m_device->draws[1].Vertex<VtxPosColorTex>(0).color >> 24, c.alpha);
        }
    }
    // No other call on the engine follows the clock's last move, so it is DrawItemSlots() itself
    // that removes the expired item.
    EXPECT_EQ(m_note.GetItem(0), 0) << "twenty seconds empty the slot";
}

TEST_F(NoteDispatch, KeyMusicBoardBeamsHeldLanes) {
    Room({.keyMode = 6, .subKind = 2});
    m_note.SetPlayPhase(2);
    const size_t idle = DrawFrame(0);
    m_note.SetLaneHeldFlag(3, 1);
    m_note.SetLaneHeldFlag(5, 1);
    // One quad for each of the two held lanes. With the medicine count at 2 the same frame has
    // four quads over the idle one.
    ASSERT_EQ(DrawFrame(0), idle + 2);
    m_note.SetMedicineCount(2);
    EXPECT_EQ(DrawFrame(0), idle + 4);
}

TEST_F(NoteDispatch, KeyDownsStartReceptorPressesOnce) {
    const struct {
        const char*     name;
        SNoteRoomInputs room;
        int32_t         lane, pressed;
    } cases[] = {
        {"the drum presses its one receptor", {.keyMode = 4}, 1, 0},
        {"four lanes", {.keyMode = 0}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Room(c.room);
        m_note.SetPlayPhase(2);
        m_note.SetKeyDown(c.lane, 1);
        // SetKeyDown() only records the key; the frame drawn after it turns it into a press.
        DrawFrame();
        EXPECT_TRUE(m_note.IsReceptorPressed(c.pressed));
        // For the drum, lane 1 must press receptor 0 and leave receptor 1 up. With four lanes both
        // numbers are 2 and there is nothing more to check.
        if (c.lane != c.pressed) {
            EXPECT_FALSE(m_note.IsReceptorPressed(c.lane));
        }
        // Released so that the next case does not start with a held key.
        m_note.SetKeyDown(c.lane, 0);
    }
}

TEST_F(NoteDispatch, TiltedBoardScrollsEvery30MsByTempoAndSpeed) {
    const struct {
        float   tempo;
        int32_t speedIndex;
        int32_t step;  // pixels each layer moves in 30 ms
    } cases[] = {{120, 0, 1}, {150, 5, 7}, {70, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        STextChart chart = MakeChart(2, {});
        chart.tempo      = c.tempo;
        ASSERT_TRUE(LoadDance(m_note, chart, {.keyMode = 0, .noteDirection = 1}));
        // Room() comes after the chart is loaded and gives the engine its pictures, whose height
        // the scroll rectangles take on the reset below.
        Room({.keyMode = 0, .noteDirection = 1});
        m_note.SetSpeed(c.speedIndex);
        m_note.ResetScrollRects();
        ASSERT_EQ(m_note.GetScrollRect(0).bottom, 32);  // the 64 x 32 picture
        m_note.SetBoardTexture(BOARD_TILT_LAYER1, m_texture);
        const int32_t a = m_note.GetScrollRect(0).bottom, b = m_note.GetScrollRect(1).bottom;
        // The first draw comes at 30 ms and moves the layers once, the second at 59 ms, one short
        // of the next step. At tempo 150 and speed index 5 the first layer's bottom goes from 32
        // to 25 and the second's rises by 7.
        m_time->SetTime(m_time->GetTime() + 30);
        m_note.DrawLaneField();
        m_time->SetTime(m_time->GetTime() + 29);  // not yet the next step
        m_note.DrawLaneField();
        EXPECT_EQ(m_note.GetScrollRect(0).bottom, a - c.step);
        EXPECT_EQ(m_note.GetScrollRect(1).bottom, b + c.step);
    }
}

TEST_F(NoteDispatch, TheTiltedViewDrawsAtOnceAndGivesTheBatchItsModeBack) {
    Room({.keyMode = 0, .noteDirection = 1});
    m_note.SetPlayPhase(2);
    m_note.GetEffectLayer().AddHitEffect(100, 100, 30, 2, 0);
    // Deferred on purpose: nothing here flushes the batch, so quads left in its queue would not be
    // seen on the device. Draw() has to switch to immediate drawing and then restore the mode it
    // found.
    m_batch->SetDeferred(true);
    m_device->draws.clear();
    m_note.Draw(1);
    EXPECT_FALSE(m_device->draws.empty()) << "every quad drawn under the camera, not queued";
    EXPECT_TRUE(m_batch->IsDeferred());
    m_batch->SetDeferred(false);
}

TEST_F(NoteDispatch, TiltedLayerWrapsAndFadesInAtTheFarEnd) {
    Room({.keyMode = 0, .noteDirection = 1});
    // Puts the layers at their unscrolled start, which the positions below depend on.
    m_note.ResetScrollRects();
    m_device->draws.clear();
    m_note.DrawTiltedBoard(BOARD_TILT_LAYER1);
    // Each layer of the 32-row picture (g = 568): itself at y 568, the rest from 200, and the
    // far end from transparent at the top.
    ASSERT_EQ(m_device->draws.size(), 6u);
    // 568 + 32 = 600, so the picture's lower edge meets the bottom of the screen.
    EXPECT_NEAR(Corner(m_device->draws[0], 0).y, 568, 1e-3);
    EXPECT_NEAR(Corner(m_device->draws[1], 0).y, 200, 1e-3);
    EXPECT_NEAR(Corner(m_device->draws[2], 0).y, 0, 1e-3);
    // Vertex 0 lies on the top edge and vertex 2 on the bottom one, so the two alphas show the
    // fade running downwards.
    EXPECT_EQ(m_device->draws[2].Vertex<VtxPosColorTex>(0).color >> 24, 0u);
    EXPECT_EQ(m_device->draws[2].Vertex<VtxPosColorTex>(2).color >> 24, 254u);  // 255 x 255 / 256
}

}  // namespace
