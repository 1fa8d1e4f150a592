#pragma once

// What the dancer's files share: the motion player of a model, when it has one.

#include "avatar/AvatarModel.h"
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
