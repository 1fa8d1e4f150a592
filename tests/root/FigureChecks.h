#pragma once

// What a person sees of a figure on a 3D screen: it wears the sample's meshes, hangs under the
// scene root to be drawn with the stage, the scene's lights all have a colour, and its chest
// stands above the floor inside the current camera's view. And of a figure in an avatar view,
// read back from the frame just drawn: it stands whole in its box, filling it, in its colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "MrvUIMgr.h"
#include "avatar/AvatarModel.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/ImageDecode.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/LightNode.h"
#include "system/RenderSysD3D.h"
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

// What an avatar view shows in the frame just drawn: the rows of its box, inside its frame's
// border, that hold anything but the box's own background (the colour just inside its top left
// corner), the columns likewise, and how many of its pixels lie near `colour` (RGB).
struct ViewFigure {
    int32_t boxTop = 0, boxBottom = 0;  // the box's rows on the screen, bottom exclusive
    int32_t top = -1, bottom = -1;      // the figure's first and last rows, -1 when none
    int32_t boxLeft = 0, boxRight = 0;  // and its columns
    int32_t left = -1, right = -1;
    int32_t nearColour = 0;
};

inline ViewFigure SeeViewFigure(const Ctl2D::CCtlAvtShow& view, uint32_t colour) {
    ViewFigure   seen;
    DecodedImage frame;
    if (g_pRenderSys->GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &frame.bgra, &frame.width,
                                              &frame.height) != DevResult::Ok) {
        ADD_FAILURE() << "the frame cannot be read back";
        return seen;
    }
    float origin[2] = {};
    view.GetScreenPos(origin);
    constexpr int32_t BORDER = 4;   // a box's rounded frame
    constexpr int32_t NEAR   = 60;  // the light's side of a garment is a shade lighter
    const auto        left   = static_cast<int32_t>(origin[0]) + BORDER;
    const auto right = std::min(left + view.screenRect.right - view.screenRect.left - 2 * BORDER,
                                static_cast<int32_t>(frame.width));
    seen.boxLeft     = left;
    seen.boxRight    = right;
    seen.boxTop      = static_cast<int32_t>(origin[1]) + BORDER;
    seen.boxBottom =
        std::min(seen.boxTop + view.screenRect.bottom - view.screenRect.top - 2 * BORDER,
                 static_cast<int32_t>(frame.height));
    const auto pixel = [&](int32_t x, int32_t y) {
        return &frame.bgra[(static_cast<size_t>(y) * frame.width + static_cast<size_t>(x)) * 4];
    };
    const uint8_t* const corner   = pixel(left, seen.boxTop);
    const auto           distance = [](const uint8_t* p, int32_t r, int32_t g, int32_t b) {
        return std::abs(p[2] - r) + std::abs(p[1] - g) + std::abs(p[0] - b);
    };
    for (int32_t y = seen.boxTop; y < seen.boxBottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            const uint8_t* const p = pixel(x, y);
            if (distance(p, corner[2], corner[1], corner[0]) > 24) {
                seen.top    = seen.top < 0 ? y : seen.top;
                seen.bottom = y;
                seen.left   = seen.left < 0 ? x : std::min(seen.left, x);
                seen.right  = std::max(seen.right, x);
            }
            const auto r = static_cast<int32_t>((colour >> 16) & 0xFF);
            const auto g = static_cast<int32_t>((colour >> 8) & 0xFF);
            seen.nearColour +=
                distance(p, r, g, static_cast<int32_t>(colour & 0xFF)) <= NEAR ? 1 : 0;
        }
    }
    return seen;
}

// The figure stands whole in its box, neither edge cut, and takes at least `share` of its height.
inline void ExpectFigureFillsItsBox(const char* name, float share) {
    SCOPED_TRACE(name);
    const auto* const view = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlAvtShow>(name);
    ASSERT_NE(view, nullptr);
    const ViewFigure seen = SeeViewFigure(*view, 0);
    ASSERT_GE(seen.top, 0) << "no figure in the box";
    EXPECT_GT(seen.top, seen.boxTop) << "the figure's top is cut by the box";
    EXPECT_LT(seen.bottom, seen.boxBottom - 1) << "the figure's feet are cut by the box";
    EXPECT_GE(seen.bottom - seen.top + 1, share * static_cast<float>(seen.boxBottom - seen.boxTop))
        << "the figure is small in its box";
}

// Garment views `stem`1 to `stem``count` each show their garment whole, no edge of it cut, and
// filling its box across or up: a pair of shoes is wide, a coat tall.
inline void ExpectGarmentsWhole(const char* stem, int32_t count) {
    constexpr float SHARE = 0.5f;
    for (int32_t n = 1; n <= count; ++n) {
        const std::string name = stem + std::to_string(n);
        SCOPED_TRACE(name);
        const auto* const view = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlAvtShow>(name.c_str());
        ASSERT_NE(view, nullptr);
        const ViewFigure seen = SeeViewFigure(*view, 0);
        ASSERT_GE(seen.top, 0) << "no garment in the box";
        EXPECT_GT(seen.top, seen.boxTop) << "the garment's top is cut by the box";
        EXPECT_LT(seen.bottom, seen.boxBottom - 1) << "the garment's foot is cut by the box";
        EXPECT_GT(seen.left, seen.boxLeft) << "the garment's left is cut by the box";
        EXPECT_LT(seen.right, seen.boxRight - 1) << "the garment's right is cut by the box";
        const float up     = static_cast<float>(seen.bottom - seen.top + 1) /
                         static_cast<float>(seen.boxBottom - seen.boxTop);
        const float across = static_cast<float>(seen.right - seen.left + 1) /
                             static_cast<float>(seen.boxRight - seen.boxLeft);
        EXPECT_GE(std::max(up, across), SHARE) << "the garment is small in its box";
    }
}

// The view shows at least `pixels` pixels near `colour` (RGB): a lit garment in its own colour.
inline void ExpectViewInColour(const char* name, uint32_t colour, int32_t pixels) {
    SCOPED_TRACE(name);
    const auto* const view = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlAvtShow>(name);
    ASSERT_NE(view, nullptr);
    EXPECT_GE(SeeViewFigure(*view, colour).nearColour, pixels)
        << "too little of the colour " << std::hex << colour;
}
