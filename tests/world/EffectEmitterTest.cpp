// Emitters: creation rules, options by kind, spin, finish and reset.

#include <gtest/gtest.h>

#include "EffectFixture.h"
#include "world/EffectEmitter.h"

namespace {

using Emitters = EffectFixture;

// Exercises an emitter as a client of the effect manager: Create obtains an instance id,
// SetTransform moves the instance behind that id, and IsFinished reports when its particles are
// gone. The emitter's return values are checked against what the manager itself holds, through
// Live() and the id counts. Particles age only when a test calls StepParticles, so a test without
// that call sees the state right after creation.
const Matrix I = MatrixIdentity();

TEST_F(Emitters, CreatingTheSameEffectTwiceKeepsOneInstance) {
    Load(5, OneTemplate("life -5"));
    CEffectEmitter emitter;
    const int32_t  id = emitter.Create(5, 2, 0, 0, I, I);
    EXPECT_EQ(emitter.Create(5, 2, 0, 0, I, I), id);
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(m_mgr->GetUsedIdCount(), 1u);
}

TEST_F(Emitters, NumbersOutsideTheTableCreateNothing) {
    CEffectEmitter emitter;
    // The three numbers lie below the table, just past its end and far beyond it. Each must leave
    // the emitter as if never created, so its number stays -1 and it counts as finished.
    for (const int32_t number : {-1, 712, 100000}) {
        EXPECT_EQ(emitter.Create(number, 2, 0, 0, I, I), -1);
        EXPECT_EQ(emitter.GetEffectNumber(), -1);
        EXPECT_TRUE(emitter.IsFinished());
    }
    EXPECT_EQ(emitter.SetTransform(1, 2, 3, 0, 0, 0, 1, 1, 1), 0)
        << "a never-created emitter's -1 names no record";
}

TEST_F(Emitters, KindsFollowTheirOptions) {
    Load(5, OneTemplate("life -5"));
    bool playerEffects = false;
    // The filter captures playerEffects by reference, so flipping the flag later changes the
    // answer without setting a new filter. Kind 2 passes whatever the flag says.
    m_mgr->SetKindFilter([&](int32_t kind) { return kind != 0 || playerEffects; });
    CEffectEmitter player, always;
    player.Create(5, 0, 0, 0, I, I);
    EXPECT_EQ(player.GetEffectNumber(), -1) << "the option is off";
    EXPECT_TRUE(player.IsFinished());
    always.Create(5, 2, 0, 0, I, I);
    EXPECT_EQ(Live(), 1);
    playerEffects = true;
    // The arguments equal those of the refused call. A refusal therefore must not be remembered as
    // a creation, or the rule that keeps one instance would swallow this call.
    player.Create(5, 0, 0, 0, I, I);
    EXPECT_EQ(player.GetEffectNumber(), 5) << "a later call tries again";
    EXPECT_EQ(Live(), 2);
}

TEST_F(Emitters, SpinWrapsPast360ToZero) {
    CEffectEmitter emitter;
    emitter.SetTransform(0, 0, 0, 0, 355, 350, 1, 1, 1);
    // Each SetTransform from here on adds the spin to the stored rotation: y goes 355 + 10 = 365
    // and wraps to 0, z goes 350 + 10 = 360 and stays.
    emitter.SetSpin(0, 10, 10);
    emitter.SetTransform(0, 0, 0, 9, 9, 9, 1, 1, 1);
    EXPECT_EQ(emitter.GetRotation().x, 0.0f) << "the given rotation is ignored while spinning";
    EXPECT_EQ(emitter.GetRotation().y, 0.0f) << "365 is above 360";
    EXPECT_EQ(emitter.GetRotation().z, 360.0f) << "exactly 360 stays";
    emitter.Reset();
    emitter.SetTransform(0, 0, 0, 0, 0, 0, 1, 1, 1);
    EXPECT_EQ(emitter.GetRotation().y, 10.0f) << "reset keeps the spin";
}

TEST_F(Emitters, FinishedOnlyAfterANewCreationEnds) {
    Load(5, OneTemplate("life 2"));
    CEffectEmitter emitter;
    EXPECT_TRUE(emitter.IsFinished()) << "never created";
    emitter.Create(5, 2, 0, 0, I, I);
    EXPECT_FALSE(emitter.IsFinished());
    m_mgr->StepParticles();
    m_mgr->StepParticles();
    EXPECT_TRUE(emitter.IsFinished());
    emitter.Reset();
    EXPECT_FALSE(emitter.IsFinished()) << "reset waits for the next creation";
    m_mgr->StepParticles();
    EXPECT_FALSE(emitter.IsFinished());
    emitter.Create(440, 2, 0, 0, I, I);
    EXPECT_TRUE(emitter.IsFinished()) << "a creation that spawns nothing is finished";
}

TEST_F(Emitters, TransformsReachOnlyTheirOwnInstance) {
    Load(5, OneTemplate("life -5"));
    CEffectEmitter a, b;
    a.Create(5, 2, 0, 0, I, I);
    EXPECT_EQ(a.SetTransform({1, 2, 3}, {}, {1, 1, 1}), 1);
    // b has no instance yet, so the call returns 0 even though a runs the same effect.
    EXPECT_EQ(b.SetTransform({1, 2, 3}, {}, {1, 1, 1}), 0);
    EXPECT_EQ(a.GetPosition().y, 2.0f);
    b.Create(5, 2, 0, 0, nullptr, nullptr, this);  // no own camera: no matrices
    EXPECT_EQ(b.SetTransform({1, 2, 3}, {}, {1, 1, 1}), 1);
}

}  // namespace
