#pragma once

// What the dancer's and the room avatar's files share: the motion player of a model, when it
// has one, and the projection of a world point to the 800 x 600 screen.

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
    out[0] = static_cast<float>(static_cast<int32_t>((clip.x + 1.0f) * 400.0f));
    out[1] = static_cast<float>(static_cast<int32_t>(300.0f - clip.y * 300.0f));
}
