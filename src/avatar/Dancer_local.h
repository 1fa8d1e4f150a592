#pragma once

// What the dancer's and the room avatar's files share: the motion player of a model, when it
// has one, and the projection of a world point to the 800 x 600 screen.

#include <algorithm>
#include <cmath>

#include "avatar/AvatarModel.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"

inline CMotionPlayer* DancerMotionPlayer(CAvatarModel* model) {
    return model != nullptr && model->GetHierarchy() != nullptr
               ? model->GetHierarchy()->GetMotionPlayer()
               : nullptr;
}

inline bool DancerMotionPlaying(CAvatarModel* model) {
    const CMotionPlayer* const player = DancerMotionPlayer(model);
    return player != nullptr && player->IsPlaying();
}

// Screen pixels of a world point on an 800 x 600 screen, and its view-space depth.
inline void ProjectToScreen(Vec3 point, float out[2], float* depth) {
    if (g_pCameraMgr == nullptr) {
        out[0] = out[1] = 0.0f;
        return;
    }
    const Matrix& view = g_pCameraMgr->GetView();
    if (depth != nullptr) {
        *depth = Vec3TransformCoord(point, view).z;
    }
    const Vec3 clip =
        Vec3TransformCoord(point, MatrixMultiply(view, g_pCameraMgr->GetProjection()));
    // A point on the eye's plane has no finite place, and one far off screen none in an int:
    // both land at the corner instead of going through an undefined conversion.
    const auto pixel = [](float v) {
        return std::isfinite(v) ? static_cast<float>(static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f)))
                                : 0.0f;
    };
    out[0] = pixel((clip.x + 1.0f) * 400.0f);
    out[1] = pixel(300.0f - clip.y * 300.0f);
}
