#include "state/developer/StateSceneViewer.h"

#include "net/InstanceMgr.h"
#include "platform/InputKeys.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/InputMgrDInput.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "world/EffectMgr.h"

CStateSceneViewer::CStateSceneViewer() = default;

CStateSceneViewer::~CStateSceneViewer() {
    Release();
}

void CStateSceneViewer::Initialize() {
    if (g_pResourceMgr != nullptr) {
        SetCurrentPack(TEST_PACK);
        CHierarchyResource* const hierarchy = g_pResourceMgr->GetHierarchy(TEST_HIERARCHY);
        m_scene.reset(CModelNode::New(g_pResourceMgr->GetMesh(TEST_MESH), hierarchy));
        ResetCurrentPack();
        if (!m_scene) {
            MRV_LOG_WARNING("the scene viewer's test scene %s is missing", TEST_PACK);
        } else if (g_pSceneMgr != nullptr) {
            g_pSceneMgr->GetRoot()->AddChild(m_scene.get());
            // A light of its own, as the stages give theirs; it goes with the scene.
            auto* const light = new CLightNode;
            light->SetDirection({-1, -1.5f, 1});
            light->m_diffuse = {0.75f, 0.75f, 0.75f, 1};
            m_scene->AddChild(light);
        }
    }
    if (g_pEffectMgr != nullptr) {
        g_pEffectMgr->LoadAll();  // effect files edited since the start show here
    }
    if (g_pCameraMgr != nullptr) {
        m_previousCamera = g_pCameraMgr->GetCurrentCamera();
        m_camera         = std::make_unique<CFreeCamera>();
        g_pCameraMgr->ChangeCamera(m_camera.get());
    }
    if (g_pInstanceMgr != nullptr) {
        m_lastUpdate = g_pInstanceMgr->GetLocalTime()->GetTime();
    }
}

void CStateSceneViewer::Exit() {
    Release();
}

void CStateSceneViewer::Release() {
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->GiveBack(m_camera.get(), m_previousCamera);
    }
    m_camera.reset();
    m_scene.reset();  // unlinks itself from the scene root
}

void CStateSceneViewer::MainStep() {
    if (g_pInstanceMgr != nullptr &&
        g_pInstanceMgr->GetLocalTime()->IsElapsed(m_lastUpdate, EFFECT_STEP_MS, true)) {
        ++m_effectSteps;
        if (g_pEffectMgr != nullptr) {
            g_pEffectMgr->Update();
        }
    }
    if (g_pInputMgr == nullptr) {
        return;
    }
    if (g_pInputMgr->IsKeyPressed(KC_E)) {
        if (g_pEffectMgr != nullptr) {
            g_pEffectMgr->CreateTestEffect();
        }
    }
    if (g_pSoundMgr != nullptr) {
        struct ArrowSound {
            uint8_t key;
            int     sound;
        };
        constexpr ArrowSound ARROWS[] = {{KC_UP, 0}, {KC_DOWN, 0}, {KC_LEFT, 1}, {KC_RIGHT, 2}};
        for (const ArrowSound& arrow : ARROWS) {
            if (g_pInputMgr->IsKeyDown(arrow.key)) {
                g_pSoundMgr->PlaySE(arrow.sound, 1, 0);
            }
        }
    }
}
