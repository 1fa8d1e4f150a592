#pragma once

// The scene viewer (state 32), a developer screen for looking at 3D effects: the test scene
// "scn0001" under a free-look camera, the effect system stepped every 10 ms, E starting the test
// effect and the arrow keys playing the first three sound effects. It owns what it shows: the
// test scene's model and the free camera go with the state, and the camera it found current is
// current again when it leaves.

#include <cstdint>
#include <memory>

#include "state/IState.h"

class CCamera;
class CFreeCamera;
class CModelNode;

class CStateSceneViewer : public IState {
public:
    static constexpr const char* TEST_PACK      = "Datas\\Scene\\scn0001.bin";
    static constexpr const char* TEST_MESH      = "scn0001.msh";
    static constexpr const char* TEST_HIERARCHY = "scn0001.hrc";
    static constexpr uint32_t    EFFECT_STEP_MS = 10;

    CStateSceneViewer();
    ~CStateSceneViewer() override;

    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void Render3D() override {}  // the game manager's frame draws effect pass 0 once
    void RenderOverUI() override {}

    CModelNode*  GetTestScene() const { return m_scene.get(); }
    CFreeCamera* GetCamera() const { return m_camera.get(); }
    uint32_t     GetEffectSteps() const { return m_effectSteps; }

private:
    void Release();

    std::unique_ptr<CModelNode>  m_scene;
    std::unique_ptr<CFreeCamera> m_camera;
    CCamera*                     m_previousCamera = nullptr;
    uint32_t                     m_lastUpdate     = 0;
    uint32_t                     m_effectSteps    = 0;
};
