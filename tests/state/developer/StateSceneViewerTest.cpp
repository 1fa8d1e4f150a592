/*
 * Runs the scene viewer state on a one-square mesh and a one-bone hierarchy written to a temporary
 * folder. The viewer is ended in two ways, by Exit and by its destructor alone, and both must take
 * the test scene off the root and give back the camera that was current before. The resource,
 * scene and camera managers are fixture members, so they exist before a viewer starts and outlive
 * it, although none is passed to it.
 */
#include "state/developer/StateSceneViewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ArchiveFixture.h"
#include "ModelWriter.h"
#include "SquareMesh.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ModelNode.h"
#include "system/Resource.h"
#include "system/LightNode.h"
#include "system/SceneMgr.h"

namespace {

class SceneViewerTest : public ArchiveTest {
protected:
    SceneViewerTest() {
        const std::filesystem::path folder = m_dir.Path() / "Datas" / "Scene" / "scn0001";
        std::filesystem::create_directories(folder);
        WriteWholeFile(folder / CStateSceneViewer::TEST_MESH, EncodeSquareMesh());
        WriteWholeFile(folder / CStateSceneViewer::TEST_HIERARCHY,
                       EncodeHrc({HrcBoneRecord{"Root"}}));
    }

    CResourceMgr m_resources;
    CSceneMgr    m_sceneMgr;
    CCameraMgr   m_cameras;
};

TEST_F(SceneViewerTest, OwnsItsSceneAndCameraAndGivesTheOldCameraBack) {
    CFreeCamera previous;
    m_cameras.ChangeCamera(&previous);
    {
        CStateSceneViewer viewer;
        viewer.Initialize();
        ASSERT_NE(viewer.GetTestScene(), nullptr);
        EXPECT_EQ(viewer.GetTestScene()->GetParent(), m_sceneMgr.GetRoot());
        // The scene is lit: a light with a colour hangs under it.
        const auto* const light = dynamic_cast<const CLightNode*>(viewer.GetTestScene()->GetFirstChild());
        ASSERT_NE(light, nullptr);
        EXPECT_GT(light->m_diffuse.r, 0.5f);
        ASSERT_NE(viewer.GetCamera(), nullptr);
        EXPECT_EQ(m_cameras.GetCurrentCamera(), viewer.GetCamera());
        viewer.MainStep();
        viewer.Exit();
        EXPECT_EQ(m_cameras.GetCurrentCamera(), &previous);
        EXPECT_EQ(m_sceneMgr.GetRoot()->GetFirstChild(), nullptr) << "the test scene went too";
    }
    EXPECT_EQ(m_cameras.GetCurrentCamera(), &previous);

    // The default camera is reported as null, so this time the viewer has to give back null and
    // not the address of previous.
    m_cameras.UseDefaultCamera();
    {
        CStateSceneViewer viewer;  // deleted without its exit step
        viewer.Initialize();
    }
    EXPECT_EQ(m_cameras.GetCurrentCamera(), nullptr) << "back on the default camera";
    EXPECT_EQ(m_sceneMgr.GetRoot()->GetFirstChild(), nullptr);
}

}  // namespace
