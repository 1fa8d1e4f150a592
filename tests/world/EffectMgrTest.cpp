// The effect manager's ids, instances and ticks.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "EffectFixture.h"
#include "world/EffectEmitter.h"

namespace {

using EffectIds = EffectFixture;

// Checks how the manager hands out ids, fills and empties its particle pool, turns clock time into
// ticks and picks what a pass draws. An instance takes an id even when its effect has no
// particles, and the id returns through a release, a reload or a tick that finds nothing left
// alive. That is why this test can use up all ids with an empty effect: no tick runs in between.
// CheckPool follows the operations that fill or empty the pool, to show that its bookkeeping still
// agrees.
TEST_F(EffectIds, TheLastFreeIdIsTakenThenCreationFails) {
    for (int32_t i = 0; i < EFFECT_INSTANCES; ++i) {
        ASSERT_EQ(Create(5), i) << "ids are handed out from 0 up";
    }
    EXPECT_EQ(Create(5), -1) << "the 257th creation finds no id";
    EXPECT_EQ(m_mgr->GetUsedIdCount(), size_t(EFFECT_INSTANCES));
    EXPECT_EQ(m_mgr->SetInstanceTransform(-1, nullptr, {}, {}, {1, 1, 1}), 0)
        << "the failed creation's -1 names no record";
    EXPECT_EQ(m_mgr->SetInstanceTransform(256, nullptr, {}, {}, {1, 1, 1}), 0);
    EXPECT_TRUE(m_mgr->CheckPool());

    m_mgr->ReleaseAllInstances();
    EXPECT_EQ(Create(5), 0) << "after releasing all, id 0 comes first";
}

TEST_F(EffectIds, LoadingAgainLeavesEveryIdFreeAndNoParticle) {
    Load(7, OneTemplate("life -5\ncount 3"));
    Create(7);
    Create(7);
    // Two instances of three particles each give 6, so the reload has both ids and particles to
    // clear.
    ASSERT_EQ(Live(), 6);
    m_mgr->LoadAll();
    EXPECT_EQ(m_mgr->GetFreeIdCount(), size_t(EFFECT_INSTANCES));
    EXPECT_EQ(m_mgr->GetUsedIdCount(), 0u);
    EXPECT_EQ(Live(), 0);
    EXPECT_TRUE(m_mgr->CheckPool());
}

TEST_F(EffectIds, AnEffectWithoutAFileSpawnsNothingAndFreesItsIdAtTheNextTick) {
    EXPECT_EQ(GetEffectFileTable().size() > 0, true);
    for (const EffectFileRow& row : GetEffectFileTable()) {
        EXPECT_NE(row.number, 440) << "440 has no effect file";
    }
    CEffectEmitter emitter;
    EXPECT_EQ(emitter.Create(440, 2, 0, 0, MatrixIdentity(), MatrixIdentity()), 0);
    EXPECT_EQ(Live(), 0);
    // The emitter is finished as soon as nothing has spawned, while the id stays in use until the
    // tick below sweeps it. Code that counts ids must not expect the two to change together.
    EXPECT_TRUE(emitter.IsFinished());
    EXPECT_EQ(m_mgr->GetUsedIdCount(), 1u);
    m_mgr->StepParticles();
    EXPECT_EQ(m_mgr->GetUsedIdCount(), 0u);
}

TEST_F(EffectIds, ReleasingAnEmitterFreesEveryIdItsParticlesHeld) {
    Load(5, OneTemplate("life -5"));
    Load(6, OneTemplate("life -5"));
    CEffectEmitter emitter;
    emitter.Create(5, 2, 0, 0, MatrixIdentity(), MatrixIdentity());
    emitter.Create(6, 2, 0, 0, MatrixIdentity(), MatrixIdentity());
    ASSERT_EQ(Live(), 2) << "a second effect leaves the first one running";
    // The emitter has moved on to effect 6, yet Reset must also release the instance of effect 5.
    // Both lives are negative and loop, so neither particle would end by itself.
    emitter.Reset();
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(m_mgr->GetFreeIdCount(), size_t(EFFECT_INSTANCES));
    EXPECT_TRUE(m_mgr->CheckPool());
}

TEST_F(EffectIds, UpdateRunsWholeTicksAndDropsTheRest) {
    Load(3, OneTemplate("life 100"));
    Create(3);
    // Reads the remaining life of the single live particle, which serves as a tick counter: it
    // starts at 100 and loses 1 per tick. The -1 would show that no particle is left.
    const auto remaining = [&] {
        int32_t life = -1;
        m_mgr->ForEachLive([&](const EffectRecord& r) { life = r.p.life; });
        return life;
    };
    // A tick lasts 20 ms, so 59 ms hold two ticks and leave 19 ms. Had those been carried over,
    // the next 19 ms would make 38 and run a third tick.
    m_now += 59;
    m_mgr->Update();
    EXPECT_EQ(remaining(), 98) << "59 ms: two ticks";
    m_now += 19;
    m_mgr->Update();
    EXPECT_EQ(remaining(), 98) << "the 19 ms left over were dropped, not carried";
    // This single millisecond completes a tick because the Update before it ran none and kept its
    // 19 ms waiting: 19 + 1 = 20. Time is dropped only by an Update that runs a tick.
    m_now += 1;
    m_mgr->Update();
    EXPECT_EQ(remaining(), 97);
}

TEST_F(EffectIds, TemplatesOfAnUnknownBlendNeverSpawn) {
    Load(3, OneTemplate("blend 3\ncount 4"));
    // Creation still succeeds and returns an id; it is the spawning that skips the template.
    EXPECT_GE(Create(3), 0);
    EXPECT_EQ(Live(), 0);
}

TEST_F(EffectIds, ThePoolStopsAtItsSize) {
    Load(3, OneTemplate("life -5\ncount 1000"));
    // Three instances ask for 3000 particles, more than the pool holds. Spawning stops at the
    // limit, and the particles already made stay alive.
    for (int i = 0; i < 3; ++i) {
        Create(3);
    }
    EXPECT_EQ(Live(), EFFECT_PARTICLES);
    EXPECT_TRUE(m_mgr->CheckPool());
    m_mgr->ReleaseAllInstances();
    EXPECT_EQ(Live(), 0);
    EXPECT_TRUE(m_mgr->CheckPool());
}

TEST_F(EffectIds, PassesDrawOnlyTheirOwnInstances) {
    Load(3, OneTemplate("life 10"));
    int owner = 0, other = 0;
    const struct {
        uint8_t     pass;
        const void* owner;
    } made[] = {{0, nullptr}, {1, nullptr}, {3, &owner}, {3, &other},
                {5, nullptr}, {5, &other},  {5, &owner}};
    for (const auto& m : made) {
        m_mgr->CreateInstance(3, {}, {}, {1, 1, 1}, nullptr, m.pass, 0, nullptr, nullptr, m.owner);
    }
    // A particle is not drawn before its first tick, so without this step every count below would
    // be 0.
    m_mgr->StepParticles();
    EXPECT_EQ(Draws(0), 1);
    EXPECT_EQ(Draws(1), 1);
    EXPECT_EQ(Draws(2), 0);
    m_device->ClearCalls();
    // Draws() passes no owner, so the calls that need one render and count by hand. The record is
    // cleared first, or draws of earlier passes would be added in.
    m_mgr->Render(3, &owner);
    int draws = 0;
    for (const DevCallRecord& call : m_device->GetCalls()) {
        draws += call.call == DevCall::DrawPrimitiveUp ? 1 : 0;
    }
    EXPECT_EQ(draws, 1) << "pass 3 draws the given window's effects only";
    // Of the three instances made for pass 5, the one with a null owner is left out.
    EXPECT_EQ(Draws(5), 2) << "pass 5 draws owned effects only";
    m_device->ClearCalls();
    m_mgr->Render(5, &owner);
    draws = 0;
    for (const DevCallRecord& call : m_device->GetCalls()) {
        draws += call.call == DevCall::DrawPrimitiveUp ? 1 : 0;
    }
    EXPECT_EQ(draws, 1) << "with an owner given, pass 5 draws that owner's alone";
}

TEST_F(EffectIds, AnOwnViewportIsSetAndRestored) {
    Load(3, OneTemplate("life 10"));
    CEffectEmitter emitter;
    emitter.Create(3, 2, 0, 0, MatrixIdentity(), MatrixIdentity());
    EXPECT_EQ(emitter.SetParentMatrix({10, 20, 110, 70}), 1);
    m_mgr->StepParticles();
    const Viewport before = m_device->GetViewport();
    m_device->ClearCalls();
    m_mgr->Render(0, nullptr);
    bool set = false;
    for (const DevCallRecord& call : m_device->GetCalls()) {
        // Stopping at the first draw makes sure that the viewport change came before it. The call
        // that restores the old viewport comes later and must not satisfy the check.
        if (call.call == DevCall::DrawPrimitiveUp) {
            break;
        }
        set = set || call.call == DevCall::SetViewport;
    }
    EXPECT_TRUE(set);
    EXPECT_EQ(m_device->GetViewport().width, before.width);
    EXPECT_EQ(m_device->GetViewport().height, before.height);
}

TEST_F(EffectIds, RuntimeFieldsOfAFileAreIgnored) {
    std::string eft, error;
    ASSERT_TRUE(CompileEffect(OneTemplate("life 3"), &eft, &error)) << error;
    const int32_t one = 1;
    // Sets two runtime flags inside the first template of the compiled image, as if a file had
    // been saved from a running effect. Loading or spawning has to clear them: a kept started flag
    // would draw the particle too early, a kept dead flag would drop it at its first tick.
    std::memcpy(eft.data() + EftLayout::TEMPLATES + offsetof(EffectParticle, dead), &one, 4);
    std::memcpy(eft.data() + EftLayout::TEMPLATES + offsetof(EffectParticle, started), &one, 4);
    ASSERT_TRUE(m_mgr->LoadEftImage({reinterpret_cast<const uint8_t*>(eft.data()), eft.size()}, 3,
                                    "dead.eft"));
    Create(3);
    EXPECT_EQ(Draws(), 0) << "not started before its first tick";
    m_mgr->StepParticles();
    EXPECT_EQ(Live(), 1) << "a stored dead flag does not drop the particle";
    // With the tick above these make three, the whole life of the particle.
    for (int tick = 0; tick < 2; ++tick) {
        m_mgr->StepParticles();
    }
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(m_mgr->GetFreeIdCount(), size_t(EFFECT_INSTANCES)) << "and its id comes back";
}

}  // namespace
