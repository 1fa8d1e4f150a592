/*
 * Steps control effects through time by hand and checks the values they write to a control:
 * opacity, position, scale, rotation and texture. An effect is attached to its target, started,
 * and then moved on by the control's Update, which catches up on as many steps as the time passed
 * holds. Fades, moves, scales and animations run on the fixture's frame clock, rotations on a
 * separate manual clock. For fades, moves and scales the first update only sets the start value,
 * and a run is finished one step after its last round is counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlStatic.h"
#include "platform/Clock.h"
#include "UITestSupport.h"

namespace {

using Ctl2D::Attach;
using Ctl2D::CCtlEffect;
using Ctl2D::CCtlStatic;
using Ctl2D::CEftAlphaBlend;
using Ctl2D::CEftAnimation;
using Ctl2D::CEftCircumgyrate;
using Ctl2D::CEftScale;
using Ctl2D::CEftTransform;
using Ctl2D::EftAlphaBlendParams;
using Ctl2D::EftAnimationParams;
using Ctl2D::EftCircumgyrateParams;
using Ctl2D::EftScaleParams;
using Ctl2D::EftTransformParams;
using Ctl2D::ICtlEffect;

constexpr float PI = 3.14159265f;

// A control whose clock moves by hand: each Step is one frame of `ms`.
class Effects : public ::testing::Test {
protected:
    // The clock has to move first, since Update works from the time that has passed.
    void Step(uint32_t ms) {
        m_clock.Frame(ms);
        m_control.Update();
    }
    // Counts the end listeners' calls of an effect.
    void CountEnds(CCtlEffect* effect) {
        effect->m_onEnd.Add(NewDelegateFn<ICtlEffect*>([this](ICtlEffect*) { ++m_ends; }));
    }

    // Declared before the control, so it exists before the control and outlives it and its
    // effects.
    CHandClock m_clock;
    CCtlStatic m_control;
    int        m_ends = 0;
};

TEST_F(Effects, FadeTakesTenStepsOfATenthThenJumpsBack) {
    EftAlphaBlendParams p;
    p.target      = &m_control;
    p.repeatTimes = 2;
    CEftAlphaBlend* const fade = Attach<CEftAlphaBlend>(p);
    CountEnds(fade);
    fade->Restart();
    EXPECT_FLOAT_EQ(fade->GetStep(), 0.1f);

    Step(50);  // the start step
    EXPECT_FLOAT_EQ(m_control.m_a, 0.0f);
    for (int i = 1; i <= 10; ++i) {
        Step(50);
        EXPECT_NEAR(m_control.m_a, 0.1f * static_cast<float>(i), 1e-5f) << "step " << i;
    }
    EXPECT_EQ(fade->GetCount(), 1u);
    Step(50);
    EXPECT_FLOAT_EQ(m_control.m_a, 0.0f) << "back to the start, not a cycle";
    // One long frame counts as 500 / 50 = 10 steps, so the fade goes from 0 to 1 in one update and
    // completes round two.
    Step(500);  // ten steps at once
    EXPECT_EQ(fade->GetCount(), 2u);
    // The second round is counted at full opacity, but the finish and its listeners wait for this
    // step.
    Step(50);
    EXPECT_TRUE(fade->IsFinished());
    EXPECT_EQ(m_ends, 1);
    Step(50);
    EXPECT_EQ(m_ends, 1) << "the end listeners run once a run";
    EXPECT_EQ(m_control.GetEffectCount(), 1u) << "a finished effect is kept";

    // The count is read after another Update; the test does not rely on the effect being gone as
    // soon as Remove returns.
    fade->Remove();
    Step(50);
    EXPECT_EQ(m_control.GetEffectCount(), 0u);
}

TEST_F(Effects, FadeWithBackwardGoesThereAndBackInHalfSteps) {
    EftAlphaBlendParams p;
    p.target   = &m_control;
    p.backward = true;
    CEftAlphaBlend* const fade = Attach<CEftAlphaBlend>(p);
    fade->Restart();
    EXPECT_FLOAT_EQ(fade->GetStep(), 0.05f);
    Step(50);
    // Twenty steps of 0.05 reach 1.0. That is only half of a round, so the count stays 0 until
    // twenty more lead back to 0.
    Step(20 * 50);
    EXPECT_FLOAT_EQ(m_control.m_a, 1.0f);
    EXPECT_EQ(fade->GetCount(), 0u);
    Step(20 * 50);
    EXPECT_FLOAT_EQ(m_control.m_a, 0.0f);
    EXPECT_EQ(fade->GetCount(), 1u);
}

TEST_F(Effects, MoveStepsTenPixelsThenSnapsToTheTarget) {
    m_control.m_x = 0;
    EftTransformParams p;
    p.target  = &m_control;
    p.targetX = 100;
    CEftTransform* const move = Attach<CEftTransform>(p);
    CountEnds(move);
    move->Restart();
    Step(50);
    Step(50);
    EXPECT_FLOAT_EQ(m_control.m_x, 10.0f);
    // Eight steps in one frame: 10 + 8 * 10 = 90. The tenth step reaches the target and counts the
    // round, and the one after it finishes the run.
    Step(8 * 50);
    EXPECT_FLOAT_EQ(m_control.m_x, 90.0f);
    Step(50);
    EXPECT_FLOAT_EQ(m_control.m_x, 100.0f);
    EXPECT_EQ(move->GetCount(), 1u);
    Step(50);
    EXPECT_TRUE(move->IsFinished());
    EXPECT_EQ(m_ends, 1);
}

TEST_F(Effects, ScaleSetsItsCentreAndReachesTheEndRatio) {
    EftScaleParams p;
    p.target  = &m_control;
    p.centreX = 16;
    p.endX = p.endY = 2.0f;
    p.period        = 500;
    p.elapse        = 100;
    CEftScale* const scale = Attach<CEftScale>(p);
    scale->Restart();
    Step(100);
    EXPECT_FLOAT_EQ(m_control.m_scaleCentreX, 16.0f);
    Step(100);
    // One step adds 0.4 to a ratio of 1. Two more at that rate would give 2.2, so the last has to
    // be held at the end ratio of 2.
    EXPECT_FLOAT_EQ(m_control.m_scaleX, 1.4f);
    Step(200);
    EXPECT_FLOAT_EQ(m_control.m_scaleY, 2.0f);
    EXPECT_EQ(scale->GetCount(), 1u);
}

TEST_F(Effects, RotationTurnsOnceASecondOnTheClientClock) {
    CManualClockScope clock(5000);
    for (const bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "backward" : "forward");
        // A new control for each pass, so the endless turn of the first pass cannot write to the
        // second one's rotation.
        CCtlStatic            control;
        EftCircumgyrateParams p;
        p.target                     = &control;
        p.backward                   = backward;
        p.repeatTimes                = -1;
        CEftCircumgyrate* const turn = Attach<CEftCircumgyrate>(p);
        // Twenty 50 ms steps make a second. Forward covers 2 * PI in them; backward must go there
        // and return in the same time, so its step is double. After 250 ms, five steps, the angles
        // are PI / 2 and PI.
        EXPECT_NEAR(turn->GetStep(), (backward ? 4 : 2) * PI / 20, 1e-5f);
        turn->Start();
        clock.Advance(250);
        control.Update();
        EXPECT_NEAR(turn->GetAngle(), backward ? PI : PI / 2, 1e-4f);
        // A turn about the z axis as a quaternion, which holds the sine and cosine of half the
        // angle.
        EXPECT_NEAR(control.m_rotation.z, std::sin(turn->GetAngle() / 2), 1e-5f);
        EXPECT_NEAR(control.m_rotation.w, std::cos(turn->GetAngle() / 2), 1e-5f);
        clock.Advance(750);
        control.Update();
        EXPECT_EQ(turn->GetCount(), 1u);
    }
}

TEST_F(Effects, AnimationShowsEachFrameOfItsRoundsThenEnds) {
    EftAnimationParams p;
    p.target      = &m_control;
    p.repeatTimes = 2;
    CEftAnimation* const anim = Attach<CEftAnimation>(p);
    CountEnds(anim);
    anim->SetFrames({{11, 0, 0, 8, 8, 1}, {12, 0, 0, 8, 8, 1}, {13, 0, 0, 8, 8, 1}});
    std::vector<uint32_t> shown;
    for (int frame = 0; frame < 8; ++frame) {
        const uint32_t before = m_control.m_texture;
        // Cleared before the update so that a frame drawn now can be told from one left over.
        // Without this the last texture would be counted again after the animation ended. Two
        // rounds of three frames fill six of the eight updates; in the other two the old texture
        // is put back.
        m_control.m_texture   = 0;
        Step(50);
        if (m_control.m_texture != 0) {
            shown.push_back(m_control.m_texture);
        } else {
            m_control.m_texture = before;
        }
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{11, 12, 13, 11, 12, 13}));
    EXPECT_TRUE(anim->IsFinished());
    EXPECT_EQ(m_ends, 1);

    // A frame set by hand shows at the next update.
    anim->SetRepeatTimes(-1);
    // The effect finished above, so it is reopened, and with endless repeats, before the new frame
    // is set.
    anim->SetFinished(false);
    anim->SetFrame({42, 1, 2, 3, 4, 1});
    Step(50);
    EXPECT_EQ(m_control.m_texture, 42u);
    // The third number after the texture is the right edge itself, not a width to add to the left
    // edge of 1.
    EXPECT_EQ(m_control.m_sourceRect.right, 3);
}

TEST_F(Effects, ValuesThatWouldDivideByZeroTakeOneStep) {
    // Elapse 0 is 1 ms; a period shorter than the elapse is one step of the whole way.
    EftAlphaBlendParams p;
    p.target   = &m_control;
    p.elapse   = 0;
    p.backward = true;
    // The 50 ms steps of a backward fade are 0.05, so 1 ms steps are 0.001.
    EXPECT_FLOAT_EQ(Attach<CEftAlphaBlend>(p)->GetStep(), 0.001f);
    p.elapse = 100;
    // 30 ms hold no whole 100 ms step, so a single step covers the full range of 1.0.
    p.period = 30;
    EXPECT_FLOAT_EQ(Attach<CEftAlphaBlend>(p)->GetStep(), 1.0f);
    EftTransformParams t;
    t.target  = &m_control;
    t.targetX = 40;
    t.period  = 0;
    t.backward = true;
    EXPECT_FLOAT_EQ(Attach<CEftTransform>(t)->GetStep().x, 40.0f);
}

TEST_F(Effects, RotationRequestsWithoutTimeEndAtOnce) {
    CManualClockScope     clock(9000);
    EftCircumgyrateParams p;
    p.target                     = &m_control;
    p.repeatTimes                = -1;
    CEftCircumgyrate* const turn = Attach<CEftCircumgyrate>(p);
    CountEnds(turn);

    turn->Start();
    turn->SpeedUp(0, 0.0f);
    EXPECT_FLOAT_EQ(turn->GetStep(), 2 * PI / 20) << "at full speed at once";
    // The angle is set by the call itself, with no Update in between.
    turn->StopAt(0, 1.0f);
    EXPECT_FLOAT_EQ(turn->GetAngle(), 1.0f);
    clock.Advance(500);
    m_control.Update();
    EXPECT_FLOAT_EQ(turn->GetAngle(), 1.0f) << "at rest";

    turn->RotateTo(90, 0, 1);  // 50 ms steps do not fit in the 20 ms turn
    // RotateTo takes degrees, while the angle is read in radians.
    EXPECT_NEAR(turn->GetAngle(), PI / 2, 1e-5f);
    EXPECT_TRUE(turn->IsFinished());
    // Also shows that StopAt did not call the end listeners; the one call comes from RotateTo.
    EXPECT_EQ(m_ends, 1);
}

// A wheel spun up, then told to stop, rests on the stop angle within the slow-down time (after a
// third of it at least, a turn's slack), whatever its step length and however unevenly the
// frames come.
TEST_F(Effects, ASlowedWheelRestsOnItsStopAngleInItsTime) {
    struct Case {
        uint32_t elapse;
        float    stop;
    };
    // One clock for all: a wheel of an earlier case, still attached, must never see it go back.
    CManualClockScope clock(9000);
    // The stop angles cover zero, a negative one and some past half a turn, and 7 ms steps do not
    // divide the times evenly. The earlier wheels keep turning the same control, so the checks
    // read each wheel's own angle, not the control's rotation.
    for (const Case c : {Case{50, 0.0f}, Case{50, PI / 3}, Case{50, 5 * PI / 3},
                         Case{50, -PI / 3}, Case{1, 2 * PI / 3}, Case{1, PI}, Case{7, 4.0f}}) {
        SCOPED_TRACE(testing::Message() << "elapse " << c.elapse << ", stop at " << c.stop);
        EftCircumgyrateParams p;
        p.target      = &m_control;
        p.repeatTimes = -1;
        p.elapse      = c.elapse;
        CEftCircumgyrate* const turn = Attach<CEftCircumgyrate>(p);
        turn->SpeedUp(1000, 0.0f);
        turn->Start();
        uint32_t frame = 0;
        // Runs for at least ms and overshoots by at most 23, as a frame is 24 ms at the longest.
        // The frame number carries on between runs, which gives 17, 24, 16 and so on.
        const auto run = [&](uint32_t ms) {
            for (uint32_t t = 0; t < ms;) {
                const uint32_t step = 10 + (++frame * 7) % 15;  // 10 to 24 ms
                clock.Advance(step);
                t += step;
                m_control.Update();
            }
        };
        run(3000);
        EXPECT_GT(turn->GetStep(), 0.0f) << "spinning";
        turn->StopAt(3000, c.stop);
        // At most 923 ms, still short of the 1000 ms that are a third of the slow-down time.
        run(900);
        EXPECT_GT(turn->GetStep(), 0.0f) << "still slowing";
        run(2100 + 24);  // the frame that passes the slow-down time
        EXPECT_EQ(turn->GetStep(), 0.0f) << "at rest";
        // fmod keeps the sign, so the difference lies between -2 * PI and 2 * PI. The next line
        // folds it to half a turn either way: a wheel just short of the stop angle may read about
        // 6.283, which becomes almost 0.
        float off = std::fmod(turn->GetAngle() - c.stop, 2 * PI);
        off       = off > PI ? off - 2 * PI : off < -PI ? off + 2 * PI : off;
        EXPECT_NEAR(off, 0.0f, 1e-4f);
        run(500);
        EXPECT_EQ(turn->GetStep(), 0.0f) << "stays";
    }
}

TEST_F(Effects, RotateToFromTheCurrentAngle) {
    CManualClockScope     clock(9000);
    EftCircumgyrateParams p;
    p.target                     = &m_control;
    // Four 5 ms steps fit in the 20 ms that this quarter turn takes, so it runs through Update
    // instead of ending at once.
    p.elapse                     = 5;
    CEftCircumgyrate* const turn = Attach<CEftCircumgyrate>(p);
    turn->RotateTo(90, 0, 1);
    clock.Advance(20);
    m_control.Update();
    EXPECT_NEAR(turn->GetAngle(), PI / 2, 1e-4f);
    // Starts from the 90 degrees reached above, so another 20 ms bring it to 180.
    turn->RotateTo(180, CEftCircumgyrate::KEEP_ANGLE, 1);
    clock.Advance(20);
    m_control.Update();
    EXPECT_NEAR(turn->GetAngle(), PI, 1e-4f);
}

}  // namespace
