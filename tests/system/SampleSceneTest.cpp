// The sample cameras of the installation folder: every set the content names loads whole and
// its tracks play to their ends.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "TestPaths.h"
#include "ArchiveFixture.h"
#include "SceneClock.h"
#include "system/CameraMgr.h"

namespace {

class SampleScene : public ::testing::Test {
protected:
    SampleScene() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
    }
    ~SampleScene() override {
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    CScopedCwd      m_cwd;
    CLogCapture     m_log;
    CTestSceneClock m_clock{0};
};

// The match's dance cameras, the stage match's for three players and for more, and the
// item battle's end, which joins the second list.
TEST_F(SampleScene, TheMatchCameraSetsLoad) {
    struct Set {
        int32_t    id;
        CameraList list;
        uint32_t   count;
    };
    for (const Set set : {Set{75, CameraList::A, 4}, Set{38, CameraList::A, 3},
                          Set{39, CameraList::A, 4}, Set{74, CameraList::B, 2}}) {
        CCameraMgr cameras;
        cameras.LoadCameraSet(set.id);
        EXPECT_EQ(cameras.GetListCount(set.list), set.count) << set.id;
    }
    EXPECT_FALSE(m_log.Holds("camera")) << m_log.Text();
}

TEST_F(SampleScene, TheSampleCameraSetsLoadAndPlay) {
    CCameraMgr cameras;
    struct Set {
        int32_t    id;
        CameraList list;
        uint32_t   count;
    };
    for (const Set set : {Set{0, CameraList::A, 4}, Set{1, CameraList::A, 7},
                          Set{12, CameraList::A, 9}, Set{9, CameraList::B, 2}}) {
        cameras.LoadCameraSet(set.id);
        EXPECT_EQ(cameras.GetListCount(set.list), set.count) << set.id;
    }
    // Played through once at 60 frames a second (a step drops its fraction of a frame, so
    // tracks run a little longer than recorded): the list wraps to the first camera.
    int32_t ended = 0;
    cameras.m_cameraListeners.Add(NewDelegateFn<int32_t>([&](int32_t) { ++ended; }));
    cameras.StartMainList();
    for (int frame = 0; frame < 300 * 60 && ended < 9; ++frame) {
        m_clock.Advance(16);
        cameras.Update();
    }
    EXPECT_EQ(ended, 9);
    EXPECT_EQ(cameras.GetCurrentCamera(), cameras.GetListCamera(CameraList::A, 0));
    EXPECT_FALSE(m_log.Holds("camera"));
}

// The beat battle loads the set of its room option (76 on): each is in the pack, whole.
TEST_F(SampleScene, TheBeatBattlesCameraSetsAreInThePack) {
    CCameraMgr cameras;
    for (const int32_t set : {76, 77, 78}) {
        SCOPED_TRACE(CCameraMgr::GetCameraSetName(set));
        cameras.ClearCameraLists();
        cameras.LoadCameraSet(set);
        EXPECT_GE(cameras.GetListCount(CameraList::C), 2u);
    }
    EXPECT_FALSE(m_log.Holds("camera")) << m_log.Text();
}

}  // namespace
