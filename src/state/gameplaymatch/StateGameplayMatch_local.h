#pragma once

// Shared by the match play states' topic files.

#include <cstdint>

class CDancer;
class CMotionResource;

namespace gameplaymatch {

constexpr int32_t  STATE_ROOM_ID = 6;
constexpr uint8_t  LAST_ROUND    = 4;
constexpr uint8_t  NO_ROUND      = 255;
constexpr uint8_t  ITEM_BATTLE   = 5;
constexpr uint8_t  KEY_MODE_SWAP = 2;  // reverse keys: the note settings are reported
constexpr uint32_t ROUND_EVENT   = 10;
constexpr uint32_t MUSIC_EVENT   = 4;

// The fixed-view option: the cameras hold still.
bool FixedView();
// An end pose: a random motion of the category, or the given motion, slowed to the poses' pace.
void MatchPose(CDancer& dancer, int32_t category);
void MatchPoseMotion(CDancer& dancer, CMotionResource* motion);

}  // namespace gameplaymatch
