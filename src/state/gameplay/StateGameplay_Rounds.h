#pragma once

// The round kinds (PK, 1, and the family battle, 7): two contestants dance each round's song,
// one from each half of the seats, while the others wait aside; the server ends a contestant's
// round (4020) and starts the next (4022), and the finale stages the winning side. What is pure
// here is tested by tables; the session runs the rounds headless (StateGameplay_RoundRules.cpp) and
// the play state adds the stage, the charts and the screen (StateGameplay_Rounds.cpp).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "avatar/Dancer.h"
#include "platform/RenderDevice.h"
#include "system/TextureMgr.h"

class CDanceSequence;

constexpr uint32_t PLAY_ROUND_SWAP_MS      = 1000;  // a swap walk snaps to its stands after this
constexpr uint8_t  PLAY_ROUND_NO_MVP       = 255;
constexpr uint8_t  PLAY_ROUND_NO_POSE      = 255;
constexpr uint8_t  PLAY_ROUND_LOSE         = 9;  // the lose motion's category
constexpr uint8_t  PLAY_ROUND_WIN_PK       = 8;
constexpr uint8_t  PLAY_ROUND_WIN_CLAN     = 57;
constexpr uint8_t  PLAY_ROUND_CAMERA_LEFT  = 7;
constexpr uint8_t  PLAY_ROUND_CAMERA_RIGHT = 8;
constexpr uint8_t  PLAY_ROUND_CAMERA_END   = 3;
constexpr uint8_t  PLAY_ROUND_CAMERA_START = 3;
constexpr int32_t  PLAY_ROUND_REPLAY_CAMERAS = 18;  // the replay event of a loaded camera set
constexpr int32_t  PLAY_ROUND_PUNISHMENT_SOUND = 59;  // the effect over the losers' punishment
constexpr int32_t  PLAY_ROUND_PET_SOUND        = 142;  // once a song, a pet's owner at the end
constexpr float    PLAY_ROUND_FRAME_STEP       = 0.03f;  // one-off motions, frames per ms
// Idle poses aside: the flying, the carriers, everyone else.
constexpr uint8_t PLAY_ROUND_IDLE_FLYING  = 45;
constexpr uint8_t PLAY_ROUND_IDLE_CARRIER = 48;
constexpr uint8_t PLAY_ROUND_IDLE         = 21;

// The rounds the seats give: 2 for four players, 3 for six, each seat below the count held;
// none for any other count or a gap.
std::optional<uint32_t> PlayRoundCount(const std::array<bool, 6>& seated, uint32_t players);
// The two contestant slots of a round: r on the left, half the players + r on the right.
std::pair<uint8_t, uint8_t> PlayRoundContestants(uint32_t players, uint32_t round);

// A round group boundary's report: the group, or the group count with no duration from two
// groups before the end; else the duration two groups ahead by the factor of this group's ratio.
struct PlayRoundReport {
    uint32_t group    = 0;
    float    duration = 0.0f;  // seconds
};
PlayRoundReport PlayRoundReportOf(uint32_t group, uint32_t groupCount, float durationTwoAhead,
                                  float ratio);

// The round's result motions of the left and right contestants: the higher score wins, a tie is
// lost by both; a knocked-out contestant's score counts as 0.
struct PlayRoundSide {
    bool     present = false;
    uint32_t score   = 0;
    int32_t  life    = 0;
};
std::pair<uint8_t, uint8_t> PlayRoundResultMotions(const PlayRoundSide& left,
                                                   const PlayRoundSide& right, uint8_t gameKind);

// A swap walk of one side: the outgoing contestant back to its own stand, the incoming one to
// the side's front stand.
struct PlayRoundSwap {
    int32_t outSeat = -1, inSeat = -1;
    Vec3    outTarget{}, inTarget{};
    float   outFacing = 0.0f, inFacing = 0.0f;
    bool    Active() const { return outSeat >= 0 && inSeat >= 0; }
};
// The two swaps (left, right) at the start of round `round`; `oldLeft` and `oldRight` are the
// slots of the outgoing contestants (255 when there was none).
std::array<PlayRoundSwap, 2> PlayRoundSwaps(uint32_t players, uint32_t round, uint8_t oldLeft,
                                            uint8_t oldRight);

// The finale: the sides' totals, the winning side's best scorer and everyone's final stand.
struct PlayRoundFinale {
    uint32_t               left = 0, right = 0;
    int32_t                winner = -1;  // 0 left, 1 right, -1 equal totals
    uint8_t                mvp    = PLAY_ROUND_NO_MVP;
    std::array<uint8_t, 6> stands{0, 1, 2, 3, 4, 5};  // final stand index per slot
    // Camera sets when the walk begins and when the winners celebrate; 0 for none.
    uint8_t firstCamera = 0, secondCamera = 0;
};
PlayRoundFinale PlayRoundFinaleOf(uint32_t                                      players,
                                  const std::array<std::optional<uint32_t>, 6>& scores);
// The facing of a final stand.
float PlayRoundFinaleFacing(uint32_t players, uint8_t stand);
// The punishment bytes of 4025: `pose` for each seat of the losing side that has a dancer and a
// player, 255 for every other seat.
std::array<uint8_t, 6> PlayRoundPunishment(uint32_t players, int32_t winner, uint8_t pose,
                                           const std::array<bool, 6>& seatedWithDancer);
// The punishment drawn from a random number: 0..4, or 255 for none.
uint8_t PlayRoundPunishmentDraw(uint32_t random);
// The punishment's motion category; none past 4.
std::optional<uint8_t> PlayPunishmentMotion(int32_t punishment);
// The motion category of a ceremony pose; none past the table.
std::optional<uint8_t> PlayCeremonyPoseMotion(uint8_t pose);

// The family battle's own-family flag: the local player (own family name) is seated and a
// dancer of the winning side shares the family and is not knocked out (life above -150).
struct PlayFamilySeat {
    bool        present = false;
    std::string family;
    int32_t     life = 0;
};
bool PlayRoundOwnFamily(uint32_t players, int32_t winner, bool ownSeated,
                        const std::string& ownFamily, const std::array<PlayFamilySeat, 6>& seats);

// The life bar's frame of a contestant's team (1..3); none for another team byte.
std::optional<TexFrame> PlayBloodFrame(const std::vector<TexFrame>& frames, uint8_t team);

// The round board's 3D note preview: four-key play (key mode 0) in the 3D note style shows the
// local player's round in 3D, across the screen from x 300 when the notes come tilted
// (direction 1), from x 0 for any other direction; none for another mode or style, a spectator
// or a seat count without rounds.
constexpr uint8_t PLAY_NOTE_STYLE_3D = 11;
// The 3D note field's screen rectangle: from x 300 when the notes come tilted, else from x 0.
DevRect PlayNotesShowRect(uint8_t noteDirection);
struct PlayNotesShowPlace {
    uint32_t round = 0;
    DevRect  rect{};
};
std::optional<PlayNotesShowPlace> PlayRoundNotesShowPlace(uint8_t keyMode, uint8_t noteStyle,
                                                          uint8_t noteDirection, uint32_t players,
                                                          uint8_t localSlot);
// The finale's voice, one of three by the draw.
const char*           PlayFinaleVoice(uint32_t random);
constexpr const char* PLAY_ROUND_START_VOICE = "SE\\VOICE_0016.wav";  // round 0's intro

// What the rounds keep from the setup to the finale.
struct PlayRounds {
    uint32_t count = 0, index = 0;
    CDancer* left     = nullptr;
    CDancer* right    = nullptr;
    uint8_t  leftDone = 0, rightDone = 0;
    bool     gameOver        = false;
    bool     setupError      = false;
    bool     switched        = false;  // set at a round end, cleared with the next music
    bool     resultShown     = false;  // this round's result motions have begun
    bool     motionsReported = false;  // 4021 went for this round
    bool     finalEvent      = false;
    bool     contestant      = false;  // the local dancer dances this round
    // Per slot: the contestant ran out of life or finished its round.
    std::array<bool, 6> knockedOut{};
    // Per slot, from the seat's worn items: the idle poses of the flying and the carriers.
    std::array<bool, 6> flying{}, carrier{};
    bool                timeBasePending = false;  // the replay's time base with the next group
    uint8_t             endStep         = 0;      // the finale's step, 0 before it
    // The contestants' result motions have ended (left, right).
    std::array<bool, 2>          motionEnded{};
    std::array<PlayRoundSwap, 2> swaps;
    uint32_t                     swapTimer = 0;
    // Each round's dance sequence, as the loading built them.
    std::vector<const CDanceSequence*> sequences;
};

// What the rounds ask of the state; each may be left empty.
struct PlayRoundHooks {
    std::function<void(uint32_t round)> stopChart;  // the round's note engine to phase 5
    std::function<void()>               stopSong;   // the round's music, at each round's end
    // A round's music file started at once (the replay behind the results).
    std::function<void(const std::string& path)> playSong;
    std::function<void(uint32_t round)> nextRound;  // the new round's chart, beat and labels
    std::function<void()>               showNames;  // the contestants' name labels
    // A motion of the category for the slot's dancer, once or looping.
    std::function<void(uint8_t slot, uint8_t category, bool loop)> motion;
    // Whether the dancer's motion still plays (a dancer without a model plays none).
    std::function<bool(const CDancer&)> motionPlaying;
};
