// The play scene's two small actors: a picture animation on a billboard, cycling with a pause
// at its first frame and waiting for its partner's go, and the wing gauge gliding through its
// three phases.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneClock.h"
#include "avatar/BillboardAnim.h"
#include "avatar/WingFlyEffect.h"
#include "platform/CrtRand.h"
#include "system/BillboardSet.h"

namespace {

// Steps a billboard animation and a three-phase wing gauge against a clock moved by hand, and
// reads their state back after the updates. The fixture builds its animations from four frames
// with textures 10 to 13, so the texture on the billboard tells which frame is drawn. The wing
// tests set a progress value, move the clock and compare each phase's position with its target.
// Neither object is handed the clock, so the tests create it first.
std::vector<TexFrame> FourFrames() {
    std::vector<TexFrame> frames(4);
    for (uint32_t i = 0; i < 4; ++i) {
        frames[i].texture = 10 + i;
    }
    return frames;
}

class BillboardAnimTest : public ::testing::Test {
protected:
    void Make(CBillboardAnim& anim) {
        const float size[2] = {256, 256};
        anim.CreateFromFrames(FourFrames(), size, 0, 50, 0, 1, nullptr);
        ASSERT_NE(anim.GetSet(), nullptr);
    }
    // One update per 100 ms; the frame index after each.
    std::vector<int32_t> Run(CBillboardAnim& anim, int32_t updates, bool skipPause, bool wait) {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < updates; ++i) {
            // The update comes before the clock moves, so the first one still sees the time at
            // which Run was called.
            anim.Update(100, skipPause, wait);
            shown.push_back(anim.GetFrameIndex());
            m_clock.Advance(100);
        }
        return shown;
    }

    CTestSceneClock m_clock{1000, 16};
};

TEST_F(BillboardAnimTest, FramesCycleAtTheFrameTimeAndStopAtTheEndWithoutLoop) {
    CBillboardAnim looping;
    Make(looping);
    EXPECT_EQ(Run(looping, 6, true, false), (std::vector<int32_t>{1, 2, 3, 0, 1, 2}));
    EXPECT_EQ(looping.GetSet()->GetTexFrame().texture, 12u) << "frame 2 shows";

    CBillboardAnim once;
    Make(once);
    once.SetLoop(false);
    // Without looping the index runs one past the last frame, to 4, and stays there, while the
    // billboard keeps frame 3 with texture 10 + 3 = 13.
    EXPECT_EQ(Run(once, 6, true, false), (std::vector<int32_t>{1, 2, 3, 4, 4, 4}));
    EXPECT_EQ(once.GetSet()->GetTexFrame().texture, 13u) << "the last frame stays";
    // Turning the loop back on also rewinds a finished animation to frame 0.
    once.SetLoop(true);
    EXPECT_EQ(once.GetFrameIndex(), 0);
    EXPECT_EQ(Run(once, 2, true, false), (std::vector<int32_t>{1, 2}));
}

TEST_F(BillboardAnimTest, AWaitingAnimationHoldsItsFirstFrameUntilItsGo) {
    CrtSrand(5);
    CBillboardAnim anim;
    Make(anim);
    // The first pass plays through even while waiting; the hold begins on the return to frame 0
    // and lasts until SetInterval(true).
    EXPECT_EQ(Run(anim, 6, false, true), (std::vector<int32_t>{1, 2, 3, 0, 0, 0}));
    anim.SetInterval(true);
    EXPECT_EQ(Run(anim, 1, false, true), (std::vector<int32_t>{1}));
    EXPECT_GE(anim.GetPause(), 0);
    EXPECT_LE(anim.GetPause(), 7);
    const int32_t pause = anim.GetPause();
    Run(anim, 3, false, true);  // back at frame 0: the pause drawn is held there
    EXPECT_EQ(anim.GetFrameIndex(), 0);
    // The pause is counted in whole seconds and the clock in milliseconds, hence the factor of
    // 1000.
    m_clock.Advance(static_cast<uint32_t>(pause) * 1000);
    EXPECT_EQ(Run(anim, 1, false, true), (std::vector<int32_t>{1}));
}

TEST_F(BillboardAnimTest, ThePictureDrawsBlendedWithTheTransparentObjects) {
    CBillboardAnim anim;
    Make(anim);
    const CRenderObject& render = anim.GetSet()->m_render;
    EXPECT_EQ(render.m_bucket, 2) << "the back-to-front list of blended objects";
    EXPECT_EQ(render.m_srcBlend, BlendFactor::SrcAlpha);
    EXPECT_EQ(render.m_destBlend, BlendFactor::InvSrcAlpha);
}

TEST_F(BillboardAnimTest, NoFramesBuildNothing) {
    CBillboardAnim anim;
    const float    size[2] = {1, 1};
    // With no frames there is no billboard set, and the calls below must cope with its absence.
    anim.CreateFromFrames({}, size, 0, 0, 0, 1, nullptr);
    EXPECT_EQ(anim.GetSet(), nullptr);
    EXPECT_EQ(anim.GetPosition(), nullptr);
    anim.Update(100, true, false);
    anim.SetPosition({1, 2, 3});
    EXPECT_EQ(anim.GetFrameIndex(), 0);
}

TEST(WingFlyEffectTest, ThePhaseChangesWhenTheFirstPassesTheEndOfTheTrack) {
    CTestSceneClock clock(1000, 16);
    const int32_t   effects[3] = {101, 102, 103};
    const int32_t   keys[3]    = {100, 200, 300};
    CWingFlyEffect  wing(effects, 0, 0, 400, 100, 0, keys, 1.0f, false);
    const float     start = wing.GetStartPosition();
    EXPECT_FLOAT_EQ(start, -250.0f);
    // Key 0 ends at 100, so 150 is 1.5 times its track of 250: -250 + 375 = 125. Phase 1 is half
    // way from 100 to 200: -250 + 125 = -125.
    wing.SetProgress(150);
    EXPECT_FLOAT_EQ(wing.GetTarget(0), 125.0f) << "past the end by half the track";
    EXPECT_FLOAT_EQ(wing.GetTarget(1), -125.0f);
    EXPECT_LT(wing.GetTarget(2), start);
    uint32_t changedAt = 0;
    // Zero doubles as "not changed yet", which ends the search at the first step that shows phase
    // 1.
    for (uint32_t t = 0; t <= 500 && changedAt == 0; t += 16) {
        clock.Set(1000 + t);
        wing.Update();
        if (wing.GetShownPhase() == 1) {
            changedAt = t;
        }
    }
    // Phase 0 glides 375 units and reaches the end of the track after 250 of them, two thirds of a
    // 500 ms glide; the margin is one 16 ms step.
    EXPECT_NEAR(static_cast<float>(changedAt), 333.0f, 16.0f);
    clock.Set(1600);
    wing.Update();
    EXPECT_FLOAT_EQ(wing.GetCurrent(1), -125.0f);
    EXPECT_EQ(wing.GetDisplayedValue(), 150) << "phase 0 beyond its end reads past k1";

    wing.SetProgress(301);
    wing.SetProgress(-1);
    EXPECT_FLOAT_EQ(wing.GetTarget(1), -125.0f) << "values outside the keys change nothing";
}

TEST(WingFlyEffectTest, EqualKeysAndAnEmptyRectDivideByNothing) {
    CTestSceneClock clock(1000, 16);
    const int32_t   effects[3] = {1, 2, 3};
    const int32_t   keys[3]    = {0, 0, 0};
    // Equal keys and a rect without width or height make each span zero, where a plain division
    // would give NaN or infinity.
    CWingFlyEffect  wing(effects, 5, 5, 5, 5, 0, keys, 1.0f, true);
    wing.SetProgress(0);
    clock.Set(1200);
    wing.Update();
    clock.Set(2000);
    wing.Update();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(wing.GetCurrent(i))) << i;
    }
    EXPECT_EQ(wing.GetDisplayedValue(), 0);
}

}  // namespace
