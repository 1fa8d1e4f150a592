// The worm mini-game's note show: notes laid from a grid, moved by the program clock, beaten by
// the keypad inside the hit zone, lost past the centre line, and the grids it refuses.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "2DControl/CtlBeatupNote.h"
#include "platform/Clock.h"
#include "platform/InputKeys.h"

namespace {

using Ctl2D::CBeatupNote;
using Ctl2D::CBeatupNoteField;
using Ctl2D::CCtlBeatupNote;

// A 400 x 120 show: centre 200, hit zone 100..300, both centre lines at 200; notes 40 x 20,
// 100 px a second.
class BeatupNote : public ::testing::Test {
protected:
    void SetUp() override {
        m_show.SetOffsetL(100);
        m_show.SetOffsetR(100);
        const DevRect rect{0, 0, 400, 120};
        ASSERT_TRUE(m_show.Create(nullptr, &rect, nullptr));
        m_show.SetNoteWidth(40);
        m_show.SetNoteHeight(20);
        m_show.SetSpeed(100.0f);
        m_show.m_onHits.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, CBeatupNoteField*,
                                                 const std::vector<int32_t>*>(
            [this](Ctl2D::CCtlEventSink*, CBeatupNoteField*, const std::vector<int32_t>* hits) {
                m_hits.push_back(*hits);
            }));
        m_show.m_onLoss.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, CBeatupNoteField*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, CBeatupNoteField*, int32_t lane) { m_losses.push_back(lane); }));
        m_show.m_onMeanDistance.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, CBeatupNoteField*, float>(
            [this](Ctl2D::CCtlEventSink*, CBeatupNoteField*, float d) { m_means.push_back(d); }));
    }
    bool Load(std::vector<uint8_t> grid, int32_t lanes, int32_t slots) {
        return m_show.LoadGrid(grid.data(), grid.size(), lanes, slots);
    }
    float X(int32_t lane, size_t i = 0) const {
        float x = 0, y = 0;
        (*m_show.GetField()->GetLane(lane))[i]->GetPos(x, y);
        return x;
    }
    void Step(uint32_t ms) {
        m_clock.Advance(ms);
        m_show.GetField()->Update();
    }
    void Key(uint32_t code) { m_show.GetField()->OnKey({INPUT_KEY_DOWN, code, 0, 0}); }

    CManualClockScope                 m_clock{1000};
    CCtlBeatupNote                    m_show;
    std::vector<std::vector<int32_t>> m_hits;
    std::vector<int32_t>              m_losses;
    std::vector<float>                m_means;
};

TEST_F(BeatupNote, AFullGridLaysOutItsNotesFromBothEdges) {
    ASSERT_TRUE(Load(std::vector<uint8_t>(24, 1), 6, 4));
    EXPECT_EQ(m_show.CountNotes(), 24);
    EXPECT_EQ(X(0, 0), 0);
    EXPECT_EQ(X(0, 1), -40);
    EXPECT_EQ(X(3, 0), 400);
    EXPECT_EQ(X(3, 1), 440);
    float x = 0, y = 0;
    (*m_show.GetField()->GetLane(4))[0]->GetPos(x, y);
    EXPECT_EQ(y, 20) << "the right half's second lane";
}

TEST_F(BeatupNote, GridsItCannotHoldAreRefused) {
    const struct {
        const char*          name;
        std::vector<uint8_t> grid;
        int32_t              lanes, slots;
    } cases[] = {
        {"seven lanes", std::vector<uint8_t>(28, 1), 7, 4},
        {"shorter than lanes x slots", std::vector<uint8_t>(23, 1), 6, 4},
        {"negative slots", std::vector<uint8_t>(4, 1), 2, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.grid, c.lanes, c.slots));
    }
    int32_t lanes = 2, slots = 2;
    EXPECT_FALSE(m_show.LoadGrid(nullptr, 0, lanes, slots));
    EXPECT_TRUE(m_show.IsEmpty());
}

TEST_F(BeatupNote, AfterResetClockTheNextFrameMovesAWholeSecond) {
    ASSERT_TRUE(Load({1, 1}, 2, 1));
    Step(16);  // the first frame knows no earlier one: one second
    EXPECT_EQ(X(0), 100);
    EXPECT_EQ(X(1), 300);
    Step(100);
    EXPECT_FLOAT_EQ(X(0), 110);
    EXPECT_FLOAT_EQ(X(1), 290);
    m_show.ResetClock();
    Step(16);
    EXPECT_FLOAT_EQ(X(1), 190);
    EXPECT_EQ(m_losses, std::vector<int32_t>{0}) << "the left note went past its line";
}

TEST_F(BeatupNote, KeysBeatOnlyInsideTheHitZone) {
    ASSERT_TRUE(Load({1, 0, 1, 0}, 2, 2));  // one note a lane
    Key(KC_NUMPAD7);
    Step(16);  // x 0: outside; the key is spent anyway
    EXPECT_TRUE(m_hits.empty());
    Step(500);  // x 150
    Key(KC_7);  // the main digit row's 7 does nothing
    Step(16);
    EXPECT_TRUE(m_hits.empty());
    Key(KC_NUMPAD7);
    Key(KC_NUMPAD4);
    Step(16);  // lane 0 at 151.6 inside 100..200; lane 1's right edge at 288.4 inside 200..300
    ASSERT_EQ(m_hits.size(), 1u);
    EXPECT_EQ(m_hits[0], (std::vector<int32_t>{0, 1}));
    EXPECT_EQ((*m_show.GetField()->GetLane(0))[0]->GetState(), CBeatupNote::Beaten);
}

TEST_F(BeatupNote, ANoteThatPassesTheCentreIsLostOnce) {
    ASSERT_TRUE(Load({1}, 1, 1));  // one lane: the right half
    Step(16);                      // x 400 - 100
    Step(1300);                    // x 170: its right edge short of the line
    EXPECT_TRUE(m_losses.empty());
    Step(300);  // x 140: past it
    EXPECT_EQ(m_losses, std::vector<int32_t>{0});
    Step(200);
    EXPECT_EQ(m_losses.size(), 1u);
    EXPECT_TRUE(m_show.IsEmpty());
    EXPECT_EQ(m_means.back(), 0.0f) << "no notes: a mean of 0";
}

// A hidden show draws none of its notes, though they are still on their way.
TEST_F(BeatupNote, AHiddenShowDrawsNoNotes) {
    struct CCountingNote : CBeatupNote {
        int* draws = nullptr;
        void Draw() override { ++*draws; }
    };
    struct CCountingFactory : Ctl2D::CBeatupNoteFactory {
        int                          draws = 0;
        std::unique_ptr<CBeatupNote> Create() override {
            auto note   = std::make_unique<CCountingNote>();
            note->draws = &draws;
            return note;
        }
    };
    CCountingFactory factory;
    m_show.GetField()->SetFactory(&factory);
    ASSERT_TRUE(Load({1, 1}, 2, 1));
    m_show.Start();
    m_show.Render(nullptr);
    EXPECT_EQ(factory.draws, 2);
    m_show.Show(false);
    m_show.Render(nullptr);
    EXPECT_EQ(factory.draws, 2);
    m_show.GetField()->Clear();  // the notes go back to the factory while it lives
    m_show.GetField()->SetFactory(nullptr);
}

}  // namespace
