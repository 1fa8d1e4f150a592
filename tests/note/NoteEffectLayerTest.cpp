// The effect layer: slots stepping at their own frame times, the spark pool, holds and their
// release flash, the combo loop, banners, item gains; and what its drawing hands the device
// (the grade word's zoom and fade, the combo digits, the banner slide, the number banners).

#include "NoteDrawFixture.h"
#include "NoteFixture.h"
#include "platform/MtRandom.h"
#include "PlayFixture.h"

namespace {

class NoteEffectLayerTest : public NoteDrawTest {
protected:
    void SetUp() override {
        NoteDrawTest::SetUp();
        m_layer = &m_note.GetEffectLayer();
        m_layer->Reset();
    }
    std::vector<uint32_t> Pictures(int32_t count, uint32_t width = 40, uint32_t height = 20) {
        std::vector<uint32_t> list;
        for (int32_t i = 0; i < count; ++i) {
            list.push_back(m_textures->CreateBlank("p" + std::to_string(m_made++), width, height,
                                                   TEXKIND_PLAIN, TexFormat::A8R8G8B8));
        }
        return list;
    }
    // One step of the layer after `ms` of local time.
    void Step(uint32_t ms) {
        m_time->SetTime(m_time->GetTime() + ms);
        m_layer->Advance();
    }
    const std::vector<CapturedDraw>& DrawLayer() {
        m_device->draws.clear();
        m_layer->Draw(0, 0);
        return m_device->draws;
    }
    static float CentreX(const CapturedDraw& d) {
        return (Corner(d, 0).x + Corner(d, 1).x + Corner(d, 2).x + Corner(d, 3).x) / 4;
    }
    static float Width(const CapturedDraw& d) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = 0; i < d.VertexCount(); ++i) {
            lo = std::min(lo, Corner(d, i).x);
            hi = std::max(hi, Corner(d, i).x);
        }
        return hi - lo;
    }

    CNoteEffectLayer* m_layer = nullptr;
    int32_t           m_made  = 0;
};

TEST_F(NoteEffectLayerTest, SparkPoolHoldsAHundred) {
    m_layer->SetAnimationList(2, Pictures(8));
    for (int i = 0; i < 101; ++i) {
        m_layer->AddHitEffect(100, 200, 30, 2, i % 4);
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(m_layer->IsSlotActive(i)) << i;
    }
    EXPECT_FALSE(m_layer->IsSlotActive(100));
    EXPECT_EQ(m_layer->GetSlot(3).variant, 3);
    EXPECT_EQ(m_layer->GetSlot(3).frames, 2);  // eight pictures over four lanes
}

TEST_F(NoteEffectLayerTest, GradeWordStepsThroughItsFramesOnce) {
    m_layer->SetAnimationList(6, Pictures(8));
    m_layer->ShowGrade(6, 13);
    Step(12);
    EXPECT_EQ(m_layer->GetSlot(CNoteEffectLayer::SLOT_GRADE).frame, 0);  // not yet
    for (int frame = 1; frame < 8; ++frame) {
        Step(13);
        ASSERT_EQ(m_layer->GetSlot(CNoteEffectLayer::SLOT_GRADE).frame, frame);
    }
    Step(13);  // the eighth step ends it
    EXPECT_FALSE(m_layer->IsSlotActive(CNoteEffectLayer::SLOT_GRADE));
    EXPECT_EQ(m_layer->GetGradeAnimation(), -1);
}

TEST_F(NoteEffectLayerTest, AnimationWithoutPicturesStops) {
    m_layer->ShowGrade(9, 10);  // list 9 is empty: no frames to divide by
    EXPECT_TRUE(m_layer->IsSlotActive(CNoteEffectLayer::SLOT_GRADE));
    Step(10);
    EXPECT_FALSE(m_layer->IsSlotActive(CNoteEffectLayer::SLOT_GRADE));

    // The countdown without pictures still ends, one fixed step each.
    m_layer->SetCountdownStepMs(500);
    m_layer->StartCountdownStep1(400, 300, 100);
    Step(499);
    EXPECT_EQ(m_layer->GetState(), NoteLayerState::Countdown1);
    Step(1);
    EXPECT_EQ(m_layer->GetState(), NoteLayerState::Countdown1Done);
}

TEST_F(NoteEffectLayerTest, HoldLoopsUntilReleasedThenFlashesThere) {
    m_layer->SetAnimationList(2, Pictures(8));
    m_layer->SetAnimationList(13, Pictures(3));
    std::vector<std::pair<int32_t, int32_t>> hits;
    std::vector<int32_t>                     releases;
    m_layer->m_onHit.Add(NewDelegateFn<int32_t, int32_t>(
        [&](int32_t lane, int32_t hold) { hits.emplace_back(lane, hold); }));
    m_layer->m_onRelease.Add(NewDelegateFn<int32_t>([&](int32_t lane) { releases.push_back(lane); }));

    m_layer->StartHoldEffect(150, 480, 20, 2, 1);
    EXPECT_EQ(hits, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
    for (int i = 0; i < 9; ++i) {
        Step(20);
    }
    EXPECT_TRUE(m_layer->IsHolding(1));  // two frames, looped past many times

    m_layer->StopHoldEffect(1);
    EXPECT_EQ(releases, std::vector<int32_t>{1});
    EXPECT_FALSE(m_layer->IsHolding(1));
    const SEffectSlot& flash = m_layer->GetSlot(CNoteEffectLayer::SLOT_RELEASE);
    EXPECT_EQ(flash.active, 1u);
    EXPECT_EQ(flash.animation, 13);
    EXPECT_EQ(flash.frames, 3);
    EXPECT_EQ(flash.x, 150);
    EXPECT_EQ(flash.y, 480);
}

TEST_F(NoteEffectLayerTest, ComboLoopsAndLaterLoopsRestartAtFrame19) {
    m_layer->SetAnimationList(11, Pictures(21));
    m_layer->ShowCombo(10, 5);
    for (int i = 0; i < 21; ++i) {
        Step(10);
    }
    const SEffectSlot& combo = m_layer->GetSlot(CNoteEffectLayer::SLOT_COMBO);
    EXPECT_EQ(combo.frame, 0);  // the first loop restarts from the start
    Step(10);
    EXPECT_TRUE(m_layer->IsComboLooping());
    for (int i = 0; i < 20; ++i) {
        Step(10);
    }
    EXPECT_EQ(combo.frame, 19);  // the second loop's end goes back to 19 only
    Step(10);
    EXPECT_EQ(combo.frame, 20);
}

TEST_F(NoteEffectLayerTest, BannersSlideFiftyStepsAndEndTheirState) {
    m_layer->SetAnimationList(16, Pictures(1, 200, 100));
    m_layer->StartRoundBanner(0, 100, 1);
    EXPECT_EQ(m_layer->GetState(), NoteLayerState::RoundBanner);

    // step = (200 + 800) / 30 = 33, n = trunc(500 / 33) = 15: out from the left, 20 steps
    // centred, out to the right.
    const struct {
        int32_t step;
        float   left;
    } at[] = {{0, -200}, {10, 330 - 200}, {15, 495 - 200}, {30, 495 - 200}, {34, 495 - 200},
              {35, 528 - 200}};
    int32_t done = 0;
    for (const auto& a : at) {
        SCOPED_TRACE(a.step);
        for (; done < a.step; ++done) {
            Step(100);
        }
        const auto& draws = DrawLayer();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_NEAR(Corner(draws[0], 0).x, a.left, 1e-3);
        EXPECT_NEAR(Corner(draws[0], 0).y, 250, 1e-3);
    }
    for (; done < CNoteEffectLayer::BANNER_STEPS; ++done) {
        Step(100);
    }
    EXPECT_FALSE(m_layer->IsSlotActive(CNoteEffectLayer::SLOT_ROUND));
    EXPECT_EQ(m_layer->GetState(), NoteLayerState::Idle);
}

TEST_F(NoteEffectLayerTest, ItemGainFiresItsKindAfterThreeSeconds) {
    m_layer->SetAnimationList(19, Pictures(2));
    std::vector<int32_t> gained;
    m_layer->m_onItemGain.Add(NewDelegateFn<int32_t>([&](int32_t kind) { gained.push_back(kind); }));
    m_layer->ShowItemGain(1, 50);
    for (int i = 0; i < 59; ++i) {
        Step(50);
    }
    EXPECT_TRUE(gained.empty());  // 2950 ms
    Step(50);
    EXPECT_EQ(gained, std::vector<int32_t>{1});
    EXPECT_FALSE(m_layer->IsSlotActive(CNoteEffectLayer::SLOT_ITEM_GAIN + 1));
}

TEST_F(NoteEffectLayerTest, GradeWordStartsLargeAndFaintThenSettles) {
    m_layer->SetAnimationList(6, Pictures(21, 100, 40));
    m_layer->ShowGrade(6, 10);
    const struct {
        int32_t  steps;
        float    width;
        uint32_t alpha;
    } frames[] = {{0, 160, 0x66}, {5, 112, 0xB2}, {14, 80, 0xFF}};
    int32_t done = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(f.steps);
        for (; done < f.steps; ++done) {
            Step(10);
        }
        const auto& draws = DrawLayer();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_NEAR(Width(draws[0]), f.width, 0.01);
        EXPECT_EQ(draws[0].Vertex<VtxPosColorTex>(0).color >> 24, f.alpha);
        EXPECT_NEAR(CentreX(draws[0]), 170, 0.5);  // pad at the left (the batch's half pixel)
    }
}

TEST_F(NoteEffectLayerTest, ComboDigitsStepFiftyPixelsLeft) {
    m_layer->SetAnimationList(12, Pictures(10, 30, 40));
    m_layer->ShowCombo(10, 1234);  // no label pictures: only the digits draw
    const auto& draws = DrawLayer();
    ASSERT_EQ(draws.size(), 4u);
    // Digits scale by 2.0 x 0.8 about (170, 326) on the first frame: undo that to find where
    // each digit was laid.
    const float expected[] = {240, 190, 140, 90};
    for (size_t k = 0; k < 4; ++k) {
        const float laid = 170 + (CentreX(draws[k]) - 170) / 1.6f;
        EXPECT_NEAR(laid, expected[k], 0.5) << k;  // the batch's half pixel
    }
    EXPECT_EQ(CNoteEffectLayer::ComboDigitX(4, true, 0, false), 483);
    EXPECT_EQ(CNoteEffectLayer::ComboDigitX(1, false, 0, true), 102);
    EXPECT_EQ(CNoteEffectLayer::ComboDigitX(2, false, 3, false), 200);
    EXPECT_EQ(CNoteEffectLayer::ComboDigitX(3, false, 4, false), 180);
}

TEST_F(NoteEffectLayerTest, NumberBannerDigitsAndSlide) {
    m_layer->SetAnimationList(26, Pictures(7, 80, 30));
    m_layer->SetAnimationList(27, Pictures(10, 20, 20));
    m_layer->StartNumberBanner(1, 30, 700);
    EXPECT_EQ(m_layer->GetBanner(), 1);
    for (int i = 0; i < 3; ++i) {
        Step(30);
    }
    const auto& draws = DrawLayer();
    ASSERT_EQ(draws.size(), 4u);  // the label, then three digits
    const float d = 120;          // 40 px a frame
    EXPECT_NEAR(CentreX(draws[0]), 170 + d, 0.01);
    EXPECT_NEAR(CentreX(draws[1]), 200 + d, 0.01);
    EXPECT_NEAR(CentreX(draws[2]), 170 + d, 0.01);
    EXPECT_NEAR(CentreX(draws[3]), 140 + d, 0.01);
    EXPECT_EQ(CNoteEffectLayer::NumberBannerDigitX(2, 5, true), 242 + 243);
}

TEST_F(NoteEffectLayerTest, HiddenFieldHidesHoldsButNotSparks) {
    m_layer->SetAnimationList(2, Pictures(8));
    m_layer->AddHitEffect(100, 200, 30, 2, 0);
    m_layer->StartHoldEffect(150, 200, 30, 2, 1);
    EXPECT_EQ(DrawLayer().size(), 2u);
    m_layer->SetHiddenField(true);
    EXPECT_EQ(DrawLayer().size(), 1u);
}

// Item gain 3 marks half the notes from two measures ahead: only the notes the loader numbered,
// whatever the chart's header claims.
TEST(NoteItemGain, SpecialNotesStopAtTheNumberedNotes) {
    STextChart chart = MakeChart(8, {Package(2, 2, {1, 1, 1, 1}), Package(3, 3, {1, 1, 1, 1})});
    chart.levels[0].notes = 5000;
    CNewNote  note;
    CMtRandom random;  // its own draws, whatever the suites before took from the shared one
    ASSERT_TRUE(LoadDance(note, chart, SNoteRoomInputs{}));
    note.SetMtRandom(&random);
    const int32_t numbered = note.GetAssignedNotes();
    ASSERT_EQ(numbered, 8);
    ASSERT_GT(note.GetNoteCount(), NOTE_MAX_NOTES);
    note.OnItemGainDone(3);
    int32_t marked = 0;
    for (int32_t n = 0; n < numbered; ++n) {
        marked += note.GetNoteRecord(n)[0];
    }
    EXPECT_GT(marked, 0);
    EXPECT_LT(marked, numbered);
    EXPECT_EQ(note.GetNoteRecord(numbered)[0], 0);
}

}  // namespace
