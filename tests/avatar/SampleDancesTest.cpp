// The sample installation's dance sequences against its songs' tempo: every group lasts its
// beats in seconds, and a dancer given the easy sequence plays its step at 30 frames a second
// and moves on when the group's time is up.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ArchiveFixture.h"
#include "SampleDancers.h"
#include "SceneClock.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "avatar/DanceSequence.h"
#include "platform/RenderDeviceRecording.h"
#include "system/MotionPlayer.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// The sample songs run at 120 beats a minute.
constexpr float kBeatSeconds = 0.5f;

class SampleDancesTest : public ::testing::Test {
protected:
    SampleDancesTest() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
    }
    ~SampleDancesTest() override {
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    CScopedCwd  m_cwd;
    CLogCapture m_log;
};

TEST_F(SampleDancesTest, EveryGroupLastsItsBeatsInSeconds) {
    for (const char* name :
         {"breaking_E_1.dps", "breaking_N_1.dps", "breaking_H_1.dps", "play01.dps"}) {
        SCOPED_TRACE(name);
        CDanceSequence sequence;
        SetCurrentPack("Datas\\Dance.bin");
        ASSERT_TRUE(sequence.Load(name));
        ASSERT_GT(sequence.GetGroupCount(), 0u);
        for (uint32_t g = 0; g < sequence.GetGroupCount(); ++g) {
            EXPECT_GT(sequence.GetGroupBeatCount(g), 0u) << "group " << g;
            EXPECT_FLOAT_EQ(sequence.GetGroupDuration(g),
                            float(sequence.GetGroupBeatCount(g)) * kBeatSeconds)
                << "group " << g;
        }
    }
}

TEST_F(SampleDancesTest, ADancerStepsThroughItsGroupAtTheSongsTempo) {
    CTestSceneClock clock(1000, 16);
    CRenderSysD3D   render;
    render.InitializeWithDevice(std::make_unique<CRecordingDevice>());
    CTextureMgr  textures(&render);
    CResourceMgr resources;
    resources.PreloadSkeletons();
    CSampleDancers sample;
    std::string    error;
    ASSERT_TRUE(sample.Load(&error)) << error;
    // Seats 0 and 1 dance groups 0 and 1 of the easy sequence: frames 0 to 60 over four beats.
    for (const int32_t seat : {0, 1}) {  // a woman with her pet, a man through the retarget
        SCOPED_TRACE(seat);
        ASSERT_FLOAT_EQ(sample.Sequence().GetGroupDuration(uint32_t(seat)), 2.0f);
        const std::unique_ptr<CDancer> dancer = sample.Make(seat, 0.0f);
        ASSERT_NE(dancer, nullptr);
        CMotionPlayer* const         player = dancer->GetModel()->GetHierarchy()->GetMotionPlayer();
        const CMotionResource* const step   = player->GetMotion();
        ASSERT_NE(step, nullptr);
        const uint32_t start  = clock.Now();
        uint32_t       leftAt = 0;
        float          at304  = -1.0f;
        while (leftAt == 0 && clock.Now() - start < 3000) {
            clock.Advance(16);
            dancer->UpdateDance(1);
            dancer->Update();
            dancer->GetModel()->UpdateWorldTransform(true);
            if (clock.Now() - start == 304) {
                at304 = player->GetTime();
            }
            if (player->GetMotion() != step) {
                leftAt = clock.Now() - start;
            }
        }
        // 30 frames a second: about 9 frames in, and the step over when the four beats are.
        EXPECT_NEAR(at304, 9.0f, 1.0f);
        EXPECT_GE(leftAt, 2000u);
        EXPECT_LE(leftAt, 2000u + 3 * 16);
    }
}

}  // namespace
