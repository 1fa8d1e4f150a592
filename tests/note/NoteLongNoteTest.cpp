// Long notes: how far a release lies from its start in the chart, and the three pieces drawn
// for a coming, held or released note.

#include "NoteDrawFixture.h"
#include "NoteFixture.h"
#include "platform/MtRandom.h"
#include "PlayFixture.h"

namespace {

constexpr uint32_t LONG_START = 0x02000001u;
constexpr uint32_t LONG_END   = 0x03000001u;

class NoteLongNote : public NoteDrawTest {
protected:
    // Lane 0 (channel 2): a long note at the start of measure 0, released where `release`
    // says, in packages of four events a measure.
    void LoadLongNote(std::vector<STextChartPackage> packages) {
        SNoteRoomInputs room;
        room.noteDirection = 2;
        ASSERT_TRUE(LoadDance(m_note, MakeChart(4, std::move(packages)), room));
        m_note.ResetPlayState();
        m_start = m_note.GetPackage(0, 2)->events[0];
    }
    uint32_t m_start = 0;
};

TEST_F(NoteLongNote, SpanWalksToTheReleaseOnItsChannel) {
    const struct {
        const char*                    name;
        std::vector<STextChartPackage> packages;
        int32_t                        length;
    } cases[] = {
        {"two full measures",
         {Package(0, 2, {LONG_START, 0, 0, 0}), Package(1, 2, {0, 0, 0, 0}),
          Package(2, 2, {LONG_END, 0, 0, 0})},
         384},
        {"a measure without a package on the channel counts whole",
         {Package(0, 2, {LONG_START, 0, 0, 0}), Package(2, 2, {LONG_END, 0, 0, 0})}, 384},
        {"a half measure between: its second half is skipped, one tick more",
         {Package(0, 2, {LONG_START, 0, 0, 0}), Package(1, 0, {FloatEvent(0.5f)}),
          Package(1, 2, {0, 0, 0, 0}), Package(2, 2, {LONG_END, 0, 0, 0})},
         192 + 96 + 1},
        {"no release", {Package(0, 2, {LONG_START, 0, 0, 0})}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadLongNote(c.packages);
        const auto span = m_note.GetLongNoteSpan(0, 2, 0, m_start);
        EXPECT_EQ(span.offset, 0);
        EXPECT_EQ(span.length, c.length);
    }
}

TEST_F(NoteLongNote, PiecesOfAComingHeldAndReleasedNote) {
    LoadLongNote({Package(0, 2, {LONG_START, 0, 0, 0}), Package(1, 2, {0, 0, 0, 0}),
                  Package(2, 2, {LONG_END, 0, 0, 0})});
    ASSERT_EQ(m_note.GetPixelsPerTick(), 2);
    SLongNoteRecord record;
    record.lane       = 0;
    record.startEvent = m_start;
    m_note.GetLongNotes().push_back(record);
    m_note.StartPlay(192);  // position 0: the note's head is 6 px past the window reference

    m_device->draws.clear();
    m_note.DrawLongNotes();
    ASSERT_EQ(m_device->draws.size(), 3u);  // body, head, tail
    const SLongNoteRecord& r = m_note.GetLongNotes()[0];
    EXPECT_EQ(r.length, 768);  // 384 ticks at 2 px a tick
    EXPECT_EQ(r.tailY, 484 - 768 - 6);
    EXPECT_EQ(r.headY, r.tailY + 768);
    EXPECT_NEAR(Corner(m_device->draws[0], 0).y, r.tailY + 40 - 1, 1e-3);
    EXPECT_NEAR(Corner(m_device->draws[0], 2).y - Corner(m_device->draws[0], 0).y, 768, 1e-3);
    EXPECT_NEAR(Corner(m_device->draws[1], 0).y, r.headY, 1e-3);
    EXPECT_NEAR(Corner(m_device->draws[0], 0).x, -1, 1e-3);  // lane 0 of the left board

    // Held: the head is pinned 12 px below the judgement line downward.
    m_note.GetLongNotes()[0].state = SLongNoteRecord::Held;
    m_note.DrawLongNotes();
    EXPECT_EQ(m_note.GetLongNotes()[0].headY, 484 + 12);

    // Released badly: grey until the tail has left the screen, then gone.
    m_note.GetLongNotes()[0].state = SLongNoteRecord::ReleasedMissed;
    m_note.GetLongNotes()[0].tailY = 0;
    m_device->draws.clear();
    m_note.DrawLongNotes();
    ASSERT_FALSE(m_device->draws.empty());
    EXPECT_EQ(Corner(m_device->draws[0], 0).color, 0xFF808080u);
    m_note.GetLongNotes()[0].tailY = 601;
    m_note.DrawLongNotes();
    EXPECT_TRUE(m_note.GetLongNotes().empty());

    // Released in time: gone at once.
    record.state = SLongNoteRecord::ReleasedWell;
    m_note.GetLongNotes().push_back(record);
    m_note.DrawLongNotes();
    EXPECT_TRUE(m_note.GetLongNotes().empty());
}

}  // namespace

namespace {

// Rows of the visible window: beat colours by tick, a hit note gone, nothing past the end.
TEST_F(NoteLongNote, RowsDrawTheWindowWithBeatColours) {
    SNoteRoomInputs room;
    room.noteDirection = 2;
    // Lane 0, sixteen events a measure (a row every 12 ticks): notes at ticks 0, 12 and 24.
    std::vector<uint32_t> events(16, 0);
    events[0] = events[1] = events[2] = 1;
    ASSERT_TRUE(LoadDance(m_note, MakeChart(2, {Package(0, 2, events)}), room));
    m_note.ResetPlayState();
    const uint32_t eighth    = m_textures->CreateBlank("eighth", 64, 32, TEXKIND_PLAIN,
                                                       TexFormat::A8R8G8B8);
    const uint32_t sixteenth = m_textures->CreateBlank("sixteenth", 64, 32, TEXKIND_PLAIN,
                                                       TexFormat::A8R8G8B8);
    std::vector<uint32_t> images(400, m_texture);
    for (int frame = 0; frame < 4; ++frame) {  // lane 0, any animation frame
        images[64 + frame] = eighth;             // block 4: on the eighth
        images[80 + frame] = sixteenth;          // block 5: on the sixteenths
    }
    m_note.SetNoteImages(images);
    m_note.StartPlay(192);  // position 0

    m_device->draws.clear();
    m_note.DrawNoteRows();
    ASSERT_EQ(m_device->draws.size(), 3u);
    // From the far end down: tick 24, 12, then 0, which sits 6 px above the line (484).
    const struct {
        float    y;
        uint32_t texture;
    } rows[] = {{484 - 6 - 48, eighth}, {484 - 6 - 24, sixteenth}, {484 - 6, m_texture}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Corner(m_device->draws[i], 0).y, rows[i].y, 1e-3);
        EXPECT_EQ(m_device->draws[i].texture, m_textures->GetD3DTexture(rows[i].texture));
    }
    EXPECT_EQ(m_note.GetDisplayedMeasure(), -1);

    // A hit note leaves the field.
    m_note.GetLaneCopy(0, 0)->events[0] = 4;
    m_device->draws.clear();
    m_note.DrawNoteRows();
    EXPECT_EQ(m_device->draws.size(), 2u);

    // A window past the end tick draws nothing.
    m_note.StartPlay(192 + 4 * 192);
    m_device->draws.clear();
    m_note.DrawNoteRows();
    EXPECT_TRUE(m_device->draws.empty());
}

TEST_F(NoteLongNote, MarkExpiryStopsAtTheNumberedNotes) {
    SNoteRoomInputs room;
    room.markCounts[0] = 3;
    ASSERT_TRUE(LoadDance(m_note, MakeChart(4, {Package(0, 2, {1, 1, 1, 1})}), room));
    const int32_t numbered = m_note.GetAssignedNotes();
    ASSERT_GT(numbered, 0);
    m_note.EndMarkAEffect();  // no note two measures ahead: from note 0 to the last numbered
    for (int32_t n = 0; n < numbered; ++n) {
        EXPECT_EQ(m_note.GetNoteRecord(n)[0], 0) << n;
    }
}

// The rows' item timers: a shield or rain put up by the item effect shows its pieces where the
// board and direction say, holds them 20 s and takes them down; special notes wear off alike.
class NoteItemTimers : public NoteDrawTest {
protected:
    void Load(uint8_t direction, uint8_t boardStyle) {
        SNoteRoomInputs room;
        room.noteDirection = direction;
        room.boardStyle    = boardStyle;
        ASSERT_TRUE(LoadDance(m_note, MakeChart(8, {Package(0, 2, {1, 1, 1, 1}),
                                                    Package(3, 2, {1, 1, 1, 1})}),
                              room));
        m_note.ResetPlayState();
        m_note.StartPlay(192);
    }
    void Frame(uint32_t at) {
        m_time->SetTime(at);
        m_note.DrawNoteRows();
    }
    const CNoteEffectLayer& Layer() { return m_note.GetEffectLayer(); }
};

TEST_F(NoteItemTimers, ShieldStandsTwentySecondsWhereTheBoardPutsIt) {
    const struct {
        uint8_t direction, boardStyle;
        float   firstY;  // piece 0: 197 below the board's top
    } cases[] = {{0, 0, 197}, {0, 2, 137}, {2, 0, 397}, {1, 2, 457}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << int{c.direction} << ", style "
                                        << int{c.boardStyle});
        Load(c.direction, c.boardStyle);
        const uint32_t start = m_time->GetTime();
        m_note.StartItemEffect(1);
        Frame(start);
        ASSERT_TRUE(m_note.IsShieldShown());
        for (int32_t piece = 0; piece < 5; ++piece) {
            EXPECT_TRUE(Layer().IsSlotActive(CNoteEffectLayer::SLOT_SHIELD + piece)) << piece;
        }
        EXPECT_NEAR(Layer().GetSlot(CNoteEffectLayer::SLOT_SHIELD).x, 174, 1e-3);
        EXPECT_NEAR(Layer().GetSlot(CNoteEffectLayer::SLOT_SHIELD).y, c.firstY, 1e-3);
        EXPECT_NEAR(Layer().GetSlot(CNoteEffectLayer::SLOT_SHIELD + 1).x, 9, 1e-3);

        Frame(start + 19999);
        EXPECT_TRUE(m_note.IsShieldShown());
        Frame(start + 20000);
        EXPECT_FALSE(m_note.IsShieldShown());
        EXPECT_FALSE(m_note.IsItemStateActive(0)) << "the shield's request is spent";
        EXPECT_FALSE(Layer().IsSlotActive(CNoteEffectLayer::SLOT_SHIELD));
        Frame(start + 20016);
        EXPECT_FALSE(Layer().IsSlotActive(CNoteEffectLayer::SLOT_SHIELD)) << "not put up again";
    }
}

TEST_F(NoteItemTimers, RainFallsFromItsLineForTwentySeconds) {
    const struct {
        uint8_t direction;
        float   y;
    } cases[] = {{0, 150}, {1, 80}, {2, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.direction});
        Load(c.direction, 0);
        const uint32_t start = m_time->GetTime();
        m_note.StartItemEffect(12);
        Frame(start);
        ASSERT_TRUE(m_note.IsRainShown());
        for (int32_t drop = 0; drop < 15; ++drop) {
            SCOPED_TRACE(drop);
            EXPECT_TRUE(Layer().IsSlotActive(CNoteEffectLayer::SLOT_RAIN + drop));
            EXPECT_NEAR(Layer().GetSlot(CNoteEffectLayer::SLOT_RAIN + drop).x, 1, 1e-3);
            EXPECT_NEAR(Layer().GetSlot(CNoteEffectLayer::SLOT_RAIN + drop).y, c.y, 1e-3);
        }
        Frame(start + 20000);
        EXPECT_FALSE(m_note.IsRainShown());
        EXPECT_FALSE(Layer().IsSlotActive(CNoteEffectLayer::SLOT_RAIN + 14));
    }
}

TEST_F(NoteItemTimers, NothingRequestedPutsNothingUp) {
    Load(0, 0);
    Frame(m_time->GetTime());
    EXPECT_FALSE(m_note.IsShieldShown());
    EXPECT_FALSE(m_note.IsRainShown());
    EXPECT_FALSE(Layer().IsSlotActive(CNoteEffectLayer::SLOT_SHIELD));
    EXPECT_FALSE(Layer().IsSlotActive(CNoteEffectLayer::SLOT_RAIN));
}

TEST_F(NoteItemTimers, SpecialNotesWearOffAfterTwentySeconds) {
    Load(0, 0);
    CMtRandom random;  // leaves the shared generator to the other suites
    m_note.SetMtRandom(&random);
    const uint32_t start = m_time->GetTime();
    m_note.OnItemGainDone(3);
    ASSERT_NE(m_note.GetMarkAStamp(), 0u);
    int32_t marked = 0;
    for (int32_t n = 0; n < m_note.GetAssignedNotes(); ++n) {
        marked += m_note.GetNoteRecord(n)[0];
    }
    ASSERT_GT(marked, 0);
    Frame(start + 19999);
    EXPECT_NE(m_note.GetMarkAStamp(), 0u);
    Frame(start + 20000);
    EXPECT_EQ(m_note.GetMarkAStamp(), 0u);
    for (int32_t n = 0; n < m_note.GetAssignedNotes(); ++n) {
        EXPECT_EQ(m_note.GetNoteRecord(n)[0], 0) << n;
    }
}

}  // namespace
