#pragma once

// What a person sees of a figure on a 3D screen: it wears the sample's meshes, hangs under the
// scene root to be drawn with the stage, the scene's lights all have a colour, and its chest
// stands above the floor inside the current camera's view.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "avatar/AvatarModel.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/LightNode.h"
#include "system/SceneMgr.h"

// Whether a light of some colour hangs anywhere below `node`.
inline bool HoldsColouredLight(const CSceneNode* node) {
    for (const CSceneNode* child = node->GetFirstChild(); child != nullptr;
         child                   = child->GetNextSibling()) {
        const auto* const light = dynamic_cast<const CLightNode*>(child);
        if ((light != nullptr &&
             light->m_diffuse.r + light->m_diffuse.g + light->m_diffuse.b > 0) ||
            HoldsColouredLight(child)) {
            return true;
        }
    }
    return false;
}

// How many lights below `node` have no colour: each takes a device light and adds nothing.
inline int32_t CountDarkLights(const CSceneNode* node) {
    int32_t dark = 0;
    for (const CSceneNode* child = node->GetFirstChild(); child != nullptr;
         child                   = child->GetNextSibling()) {
        const auto* const light = dynamic_cast<const CLightNode*>(child);
        if (light != nullptr && light->m_diffuse.r + light->m_diffuse.g + light->m_diffuse.b <= 0) {
            ++dark;
        }
        dark += CountDarkLights(child);
    }
    return dark;
}

inline void ExpectFigureOnStage(CAvatarModel* model) {
    EXPECT_TRUE(HoldsColouredLight(g_pSceneMgr->GetRoot())) << "only the ambient lights the scene";
    EXPECT_EQ(CountDarkLights(g_pSceneMgr->GetRoot()), 0) << "a light of the scene has no colour";
    ASSERT_NE(model, nullptr);
    for (const int32_t slot : {WORN_FACE, WORN_HAIR, WORN_COAT, WORN_SHOES}) {
        EXPECT_NE(model->GetPart(slot), nullptr) << "part slot " << slot;
    }
    EXPECT_TRUE(g_pSceneMgr->GetRoot()->IsAncestorOf(model)) << "the figure is not drawn";
    const HierarchyBone* const spine = model->GetHierarchy()->FindBone("Bip01_Spine2");
    ASSERT_NE(spine, nullptr);
    const Matrix& world = spine->world;
    const Vec3    ndc   = Vec3TransformCoord({world.m[3][0], world.m[3][1], world.m[3][2]},
                                             g_pCameraMgr->GetViewProjection());
    EXPECT_LT(std::abs(ndc.x), 1.0f) << "the chest leaves the screen sideways";
    EXPECT_LT(std::abs(ndc.y), 1.0f) << "the chest leaves the screen up or down";
    EXPECT_GT(world.m[3][1], 0.0f) << "the chest is under the floor";
}
