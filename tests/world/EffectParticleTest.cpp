// Particles ticked by hand with a seeded generator: delays, lives, loops, child events,
// following and ring geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "EffectFixture.h"
#include "world/EffectEmitter.h"
#include "world/EffectMath.h"

namespace {

using Particles = EffectFixture;

// Ticks particles by hand and compares their records with values worked out tick by tick, covering
// delays, loops, child events, followers, geometry and random draws. Tests load a small effect
// text, create an instance, call StepParticles and then look at the records or the captured draw
// calls. Snapshot copies the live records so that they can be read outside the manager's walk; it
// leaves out the ring vertices, which the ring test reads from the record itself. Template numbers
// follow the order in the text, so in the parent and child effects the child is 1.
std::vector<EffectRecord> Snapshot(const CEffectMgr& mgr) {
    std::vector<EffectRecord> live;
    mgr.ForEachLive([&](const EffectRecord& r) {
        live.emplace_back();
        live.back().p        = r.p;
        live.back().number   = r.number;
        live.back().templ    = r.templ;
        live.back().instance = r.instance;
    });
    return live;
}

TEST_F(Particles, AStartDelayOfThreeIsFirstDrawnInTheFourthTick) {
    Load(3,
         "template p\n flags curves\n life 10\n track alpha 0 255 0:1 1.01:1\nend\n"
         "root p delay 3\n");
    Create(3);
    // The delay uses up ticks 1 to 3 without a draw, and the particle starts in tick 4.
    for (int tick = 1; tick <= 3; ++tick) {
        m_mgr->StepParticles();
        EXPECT_EQ(Draws(), 0) << "tick " << tick;
    }
    m_mgr->StepParticles();
    EXPECT_EQ(Draws(), 1);
}

TEST_F(Particles, ALifeOfOneLivesOneTickAtAgeOne) {
    Load(3, OneTemplate("life 1"));
    Create(3);
    m_mgr->StepParticles();
    EXPECT_EQ(Live(), 0);
    // At age 1 a curve whose last point lies at the end reads 0; a line reads its end.
    const EffectTrack track{2, {{0, 0}, {480, 0}}, 0, 255};
    // At age 1 the curve finds no segment beyond its last point and gives 0. This is why the
    // effect texts here put their last alpha point at 1.01: a particle in its last tick would
    // otherwise turn invisible.
    EXPECT_EQ(EvalTrackCurve(track, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(EvalTrackCurve(track, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(EvalTrackLine(track, 1.0f), 1.0f);
}

TEST_F(Particles, ANegativeLifeLoopsForeverWithItsTotal) {
    Load(3, OneTemplate("life -5"));
    Create(3);
    std::vector<int32_t> lives;
    for (int tick = 0; tick < 13; ++tick) {
        m_mgr->StepParticles();
        const auto live = Snapshot(*m_mgr);
        ASSERT_EQ(live.size(), 1u) << "tick " << tick;
        EXPECT_EQ(live[0].p.totalLife, 6);
        EXPECT_NE(live[0].p.flags & EftFlag::Looping, 0u);
        lives.push_back(live[0].p.life);
    }
    // A life of -5 is stored as a total of 6. The first tick leaves 5, then 4, 3 and 2; the tick
    // that would leave 1 restarts the loop at 6 instead. One round therefore takes five ticks, and
    // 1 never shows up.
    const std::vector<int32_t> expected = {5, 4, 3, 2, 6, 5, 4, 3, 2, 6, 5, 4, 3};
    EXPECT_EQ(lives, expected);
}

TEST_F(Particles, ALifeOfOneWithAVariationStaysOne) {
    // The variation of 4 could push so short a life to zero or below, or stretch it; a life of 1
    // is left alone, and the total agrees with it.
    Load(3, OneTemplate("life 1\nlifeVariation 4"));
    Create(3);
    const auto live = Snapshot(*m_mgr);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].p.life, 1);
    EXPECT_EQ(live[0].p.totalLife, 1);
}

TEST_F(Particles, ChildEventsSpawnAsTheirParentLives) {
    const struct {
        const char* child;
        int         spawned;  // children made while the parent lives 10 ticks
    } cases[] = {
        {"event first", 1},
        {"event death", 1},
        {"event death\n follow 1", 0},  // a following child never outlives its parent
        {"event age\n eventAge 4", 1},
        {"event period\n eventAge 3", 3},  // the first tick (remaining 9), then 6 and 3; not 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.child);
        // Children live 100 ticks and outlast the 12 ticks of a case, so the previous case must be
        // cleared before its effect is replaced.
        m_mgr->ReleaseAllInstances();
        Load(3, std::string("template parent\n flags curves\n life 10\nend\n"
                            "template child\n flags curves\n life 100\n ") +
                    c.child + "\nend\nroot parent\nlink parent child\n");
        Create(3);
        int made = 0;
        // Two ticks more than the parent's life of 10, so that a child made at its death still
        // gets its first tick and is counted.
        for (int tick = 0; tick < 12; ++tick) {
            m_mgr->StepParticles();
            for (const EffectRecord& r : Snapshot(*m_mgr)) {
                // A child starts at 100 and has 99 left after its first tick only, so each child
                // is counted once, however long it lives on.
                made += r.templ == 1 && r.p.life == 99 ? 1 : 0;  // a child in its first tick
            }
        }
        EXPECT_EQ(made, c.spawned);
    }
}

TEST_F(Particles, AFollowerDiesWithItsParent) {
    Load(3,
         "template parent\n flags curves\n life 3\nend\n"
         "template child\n flags curves\n event first\n follow 1\n life 100\nend\n"
         "root parent\nlink parent child\n");
    Create(3);
    m_mgr->StepParticles();
    // The child was made in the parent's first tick and has nearly all of its 100 ticks left. Only
    // the parent's end can remove it two ticks later.
    EXPECT_EQ(Live(), 2);
    m_mgr->StepParticles();
    m_mgr->StepParticles();  // the parent's last tick: the child goes with it
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(m_mgr->GetUsedIdCount(), 0u);
}

TEST_F(Particles, AFollowerDoesNotFollowTheRecordItsParentLeft) {
    // The child waits out a drawn extra delay while its parent dies and the parent's record
    // goes to a newer particle; when it wakes it must find its parent gone.
    Load(3,
         "template parent\n flags curves\n life 2\nend\n"
         "template child\n flags curves\n event first\n follow 1\n life 100\n"
         " extraDelay 50\nend\nroot parent\nlink parent child\n");
    Load(4, OneTemplate("life 1000"));
    Create(3);
    m_mgr->StepParticles();
    int32_t delay = 0;
    for (const EffectRecord& r : Snapshot(*m_mgr)) {
        delay = r.templ == 1 ? r.p.extraDelay : delay;
    }
    // The parent lives two ticks. With a shorter delay the child would wake while its parent was
    // still there, and the test would not reach the case it is about.
    ASSERT_GE(delay, 2) << "the seeded draw must outlast the parent";
    m_mgr->StepParticles();  // the parent dies; its record is free
    ASSERT_EQ(Live(), 1);
    // The new particle makes the old record look alive again. The child must therefore tell its
    // parent from a later user of the same record, not just check that the record is in use.
    Create(4);  // takes the parent's record
    // The extra delay is at most 50, so 60 ticks are enough for the child to wake. They are too
    // few to use up its own life of 100, so its absence afterwards can only come from the lost
    // parent.
    for (int tick = 0; tick < 60; ++tick) {
        m_mgr->StepParticles();
    }
    EXPECT_EQ(Live(), 1) << "only the newer particle lives";
    EXPECT_TRUE(m_mgr->CheckPool());
}

TEST_F(Particles, CameraFacingQuadsTakeTheirSizeAndColours) {
    Load(3, OneTemplate("flags facing\nsize 2 1 1\nlife 10\nposition 5 0 0\n"
                        "track red1 0 255 0:1 1.01:1\ntrack blue2 0 255 0:1 1.01:1"));
    m_mgr->CreateInstance(3, {0, 0, 10}, {}, {1, 1, 1}, nullptr, 0, 0, nullptr, nullptr, nullptr);
    m_mgr->StepParticles();
    ASSERT_EQ(Draws(), 1);
    ASSERT_EQ(m_device->draws.size(), 1u);
    const CapturedDraw& draw = m_device->draws[0];
    EXPECT_EQ(draw.fvf, EFFECT_VERTEX_FVF);
    ASSERT_EQ(draw.VertexCount(), 4u);
    const EffectVertex corner = draw.Vertex<EffectVertex>(0);
    // The vertices form a unit quad around the centre, and the size is carried by the world
    // matrix, whose first two rows have length 2. The first size value serves for both width and
    // height.
    EXPECT_EQ(corner.position.x, -0.5f);
    // The first colour set goes to diffuse and the second to specular. Channels without a track
    // stay 0, so red1 alone gives opaque red and blue2 alone gives blue.
    EXPECT_EQ(corner.diffuse, 0xFFFF0000u);
    EXPECT_EQ(corner.specular, 0xFF0000FFu);
    const Matrix& w = draw.world;
    EXPECT_FLOAT_EQ(Vec3Length({w.m[0][0], w.m[0][1], w.m[0][2]}), 2.0f) << "2 wide";
    EXPECT_FLOAT_EQ(Vec3Length({w.m[1][0], w.m[1][1], w.m[1][2]}), 2.0f) << "and 2 high";
    // The template's position (5, 0, 0) and the instance's (0, 0, 10) add up to (5, 0, 10).
    EXPECT_FLOAT_EQ(w.m[3][0], 5.0f) << "at the particle's place in the instance";
    EXPECT_FLOAT_EQ(w.m[3][2], 10.0f);
}

TEST_F(Particles, ARingOfNoSegmentsIsBuiltAndDrawnWithThree) {
    Load(3, OneTemplate("flags ring\nringSegments 0\nringInner 1\nringOuter 2\nlife 5"));
    Create(3);
    size_t vertices = 0;
    m_mgr->ForEachLive([&](const EffectRecord& r) { vertices = r.ring.size(); });
    // Zero segments are raised to three, with four vertices each: 3 * 4 = 12. Each segment is
    // drawn by a call of its own, hence the three draws below.
    EXPECT_EQ(vertices, 12u);
    m_mgr->StepParticles();
    EXPECT_EQ(Draws(), 3);
}

TEST_F(Particles, LoopRestartsDrawFromTheTemplateRanges) {
    Load(3, OneTemplate("life -1\nvelocity 0 0 1\nspread 90 0\nspeedRange 0.5"));
    Create(3);
    // A life of -1 gives a total of 2, so every tick ends a loop and draws again. The 200 ticks
    // test 200 fresh draws against the ranges.
    for (int tick = 0; tick < 200; ++tick) {
        m_mgr->StepParticles();
        const auto live = Snapshot(*m_mgr);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_LT(std::abs(live[0].p.spread1), 90);
        EXPECT_EQ(live[0].p.spread2, 0) << "a zero spread draws nothing";
        // The spread turns the velocity but must keep its length of 1. The tolerance allows for
        // rounding in the rotation.
        EXPECT_NEAR(Vec3Length(live[0].p.velocity), 1.0f, 1e-3f);
        EXPECT_GE(live[0].p.speedRange, 0.5f * 0.999f);
    }
}

TEST_F(Particles, ADestroyedEmitterLetsItsLoopsPlayOut) {
    Load(3, OneTemplate("life -5\ncount 4"));
    {
        CEffectEmitter emitter;
        emitter.Create(3, 2, 0, 0, MatrixIdentity(), MatrixIdentity());
        m_mgr->StepParticles();
        ASSERT_EQ(Live(), 4);
    }
    // Leaving the scope destroyed the emitter but, unlike Reset, did not remove its particles.
    // They finish the round they are in and do not restart; a round is at most 6 ticks long, so
    // six steps empty the pool.
    for (int tick = 0; tick < 6; ++tick) {
        m_mgr->StepParticles();
    }
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(m_mgr->GetFreeIdCount(), size_t(EFFECT_INSTANCES));
}

TEST_F(Particles, ASeededRunRepeatsExactly) {
    Load(9,
         "template core\n flags lines facing\n life 20\n velocity 0 0.3 0\n"
         " track alpha 0 255 0:1 1:0\nend\n"
         "template spark\n flags curves\n event period\n eventAge 2\n count 3\n life 10\n"
         " lifeVariation 4\n inheritPosition 1\n velocity 0 0.2 0\n spread 120 120\n"
         " offset 30 30 0 1 2\n turbulenceChance 50\n turbulenceMode 2\n turbulenceMask 1\n"
         " turbulenceMin -20 -20 -20\n turbulenceMax 20 20 20\n track alpha 0 255 0:1 1:0\n"
         "end\nroot core\nlink core spark\n");
    const auto run = [&] {
        // The manager keeps a pointer to m_random, so the generator is assigned in place to start
        // its sequence again. Old instances are released as well, because their particles would go
        // on drawing numbers and shift the sequence.
        m_random = CMtRandom();
        m_mgr->ReleaseAllInstances();
        Create(9);
        for (int tick = 0; tick < 15; ++tick) {
            m_mgr->StepParticles();
        }
        std::vector<float> positions;
        for (const EffectRecord& r : Snapshot(*m_mgr)) {
            positions.insert(positions.end(), {r.p.position.x, r.p.position.y, r.p.position.z});
        }
        return positions;
    };
    const std::vector<float> first = run();
    // More than nine floats means more than three particles, so the run has made sparks and used
    // the generator. Without this check two nearly empty runs would compare equal and prove
    // little.
    EXPECT_GT(first.size(), 9u);
    // The comparison is exact, without tolerance: the same sequence of draws must give the same
    // floats in the same order of records.
    EXPECT_EQ(run(), first);
}

}  // namespace
