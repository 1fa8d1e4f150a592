#pragma once

// What the beat-battle replay's files share: the room a header describes, the camera sets of
// its stage, the rules it plays under and the rebuilding of the file's events in a recorder, as
// plain functions the tests pin.

#include <cstdint>
#include <vector>

#include "gamedata/room/ReplayFile.h"
#include "platform/MrvMath.h"
#include "state/gameplay_kx/StateGamePlay_KX_local.h"

class CReplayRecorder;

constexpr uint32_t KX_REPLAY_FADE_MS   = 1000;
constexpr uint32_t KX_REPLAY_FLASH_MS  = 350;
constexpr uint32_t KX_SEAT_MOVE_MS     = 1000;
constexpr size_t   KX_REPLAY_AT_SEED   = 152;
constexpr size_t   KX_REPLAY_AT_MUSIC  = 140;  // the recorded game's music start time
constexpr size_t   KX_REPLAY_AT_FAMILY = 180;  // side A's three seats, then side B's
constexpr size_t   KX_REPLAY_AT_SCENE  = 16;
constexpr size_t   KX_REPLAY_AT_SONG   = 24;
constexpr size_t   KX_REPLAY_AT_LAYOUT = 43;

// A dancer on its way to a recorded place.
struct KXSeatMove {
    bool     active = false;
    int32_t  seat   = -1;
    Vec3     target{};
    uint32_t start = 0;
};

// One camera set of the stage and the file it comes from.
struct KXCameraLoad {
    int32_t set = 0;
    bool    pet = false;  // the pet opening's camera file

    bool operator==(const KXCameraLoad&) const = default;
};

// The room a replay header describes (the song's name and tempo from the song list when it has
// the song). Players above six count as six.
KXPlayRoom KXReplayRoomOf(const ReplayHeader& header);
// The camera sets of a replay's stage, in load order.
std::vector<KXCameraLoad> KXReplayCameraSets(int32_t scene, int32_t players, uint8_t subMode);
// The rule class a replay plays under: the family battle and unknown values play Normal.
uint8_t KXReplayRulesMode(uint8_t subMode);
// The file's events recorded again through the recorder's builders, as the live game recorded
// them: kind 27 is not, kinds 32 to 36 of tag 05 go through the plain builder.
void KXRebuildReplayEvents(CReplayRecorder& recorder, const std::vector<ReplayEvent>& events,
                           int tag);
