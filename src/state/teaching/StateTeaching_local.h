#pragma once

// Inside the tutorial state: the scene of the sample packs that a lesson is set up in.

#include <memory>

#include "state/teaching/StateTeaching.h"

// The teacher, its picture, the light, the camera, the song and the chart of the lesson,
// built on the main thread once the loading thread has read the lesson's dance.
std::unique_ptr<ITeachingStage> MakeSampleTeachingStage(CStateTeaching& state);
