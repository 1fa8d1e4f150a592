#pragma once

// The dancers on the stage: where each seat's dancer stands in the solo formations, the team
// zones, the hunt stands and the two sides of the round stage; what each one wears, walks with
// and trails; and the places of the end-of-song gift reveals. The tables live in
// StateGameplay_Dancers.cpp as constexpr arrays; every getter checks its indexes, since the
// formation, the team and the arrangement numbers come from the server.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/MrvMath.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/TextureMgr.h"

class CAvatarInfo;
class CAvatarLook;
class CAvatarModel;
class CDancer;
class CPlayerInfo;

constexpr uint32_t PLAY_LIFE_MAX        = 1000;
constexpr uint32_t PLAY_METER_MAX       = 400;
constexpr uint32_t PLAY_SOLO_FORMATIONS = 3;

// --- the tables --------------------------------------------------------------------------
// A place of the solo formation `formation` (0..2) for `count` dancers (1..6); place 0 is the
// master's. Nothing for indexes past the table.
std::optional<Vec3> PlaySoloPlace(uint32_t formation, uint32_t count, uint32_t place);
// Row `row` of zone `zone` of team arrangement 1..3; nothing past the zone's rows.
std::optional<Vec3> PlayZonePlace(uint8_t arrangement, uint32_t zone, uint32_t row);
uint32_t            PlayZoneCount(uint8_t arrangement);  // 0 for the solo arrangement
std::optional<Vec3> PlayHuntStand(uint32_t slot);
// The round stage: by seat, the six-player set when six play.
std::optional<Vec3>  PlayRoundStand(uint32_t players, uint32_t seat);
std::optional<float> PlayRoundFacing(uint32_t players, uint32_t seat);
// The name label's colour of a team byte; a team past 3 takes team 0's.
uint32_t PlayTeamColour(uint8_t team);
// The wings that are hidden while dancing (the rounds keep 26393 and 26394).
bool PlayHidesWings(int32_t code, bool round);

struct PlayTrail {
    const char* picture = "";
    uint8_t     kind    = 0;
};
// The hand trail of a trail item code; nothing for a code that sets none.
std::optional<PlayTrail> PlayTrailOf(int32_t code);
// Sets the dancer's hand trail of a trail item code from the effect pack; a code the trail
// table does not know leaves the trail without a picture.
void PlaySetHandTrail(CDancer& dancer, int32_t trailCode);
// Gives the dancer's figure its blank head picture, a 16 x 16 billboard at (15, 60, z); the
// blank frame of "Expressions\empty.an", `frames` holding its list. Nothing without a figure.
TexFrame PlayAddHeadBillboard(CDancer& dancer, std::vector<TexFrame>& frames, float z);
// The milestone pictures over a dancer's head: a frame every 200 ms.
constexpr uint32_t PLAY_HEAD_TICK_MS = 200;
// The picture over a dancer's head for a milestone (0..3 misses, 4..8 combos); null for any
// other.
const char* PlayMilestonePicture(uint32_t milestone);
// The next frame of a head picture of `frames` frames standing on `index`; nothing once the
// picture has shown for 3 s and stands on its last frame, when it goes blank.
std::optional<uint32_t> PlayHeadFrameStep(uint32_t index, size_t frames, uint32_t shownMs);
// The head pictures of the slot dancers, by slot: the frames playing and the frame shown.
using PlayHeadFrames = std::array<std::vector<TexFrame>, PLAY_SEATS>;
using PlayHeadIndex  = std::array<uint32_t, PLAY_SEATS>;
// Fills the slot's frames from the milestone's picture; false (nothing changed) for a slot or
// a milestone without one.
bool PlayLoadHeadPicture(PlayHeadFrames& frames, PlayHeadIndex& index, uint8_t slot,
                         uint32_t milestone);
// One step of every slot dancer's head picture that has frames, `shownMs` after the last was
// loaded; a picture that is over shows `blank` and is dropped. The dancers of `leftAlone` keep
// their pictures as they stand.
void PlayStepHeadPictures(const CPlaySession& session, PlayHeadFrames& frames, PlayHeadIndex& index,
                          uint32_t shownMs, const TexFrame& blank,
                          std::array<const CDancer*, 2> leftAlone = {});
// A model whose motion has run out (or that has none to run).
bool PlayMotionStopped(CAvatarModel* model);
// The hunter's weapon for the hand slot; 0 for a weapon kind outside 101032..101034.
int32_t PlayHunterWeapon(int32_t weaponKind, bool male);
// The weapon kind a hunter holds: the hunting ball its record has equipped; a record without one
// takes the ball chosen in the room (-1 none, else 0..2 of CMonsterHuntMgr's balls), which only
// the local player's has.
int32_t PlayHuntWeaponKind(int32_t equippedBall, int32_t chosenBall);
// The seven trail pictures, in the order the rounds load them.
extern const std::array<const char*, 7> PLAY_TRAIL_PICTURES;

// --- one seat's dressing -------------------------------------------------------------------
// The three worn codes a dancer never shows: the hand codes 16569 and 16570, any upper-arm code
// and the play-hidden wings become the base codes of their slots.
void PlayRewriteWorn(CPlayerInfo& player, bool round);

enum class PlayCompanion : uint8_t { None, Pet, Baby };
// A player with both dances beside the baby, except in the hunt, which builds no baby.
PlayCompanion PlayCompanionOf(bool hasPet, bool hasBaby, bool hunt);
// A companion's model playing its first motion: a grown pet its stage motion 0, others a
// motion of `action` of their kind. Null when the model cannot be built.
CAvatarModel* PlayBuildPet(CAvatarInfo& pet, bool scale, int32_t action);
CAvatarModel* PlayBuildBaby(CAvatarLook& baby, int32_t action);
// The pet dance pack's file a pet room's pet dances, by its growth stage, its item code and the
// room's pet-dance choice; empty for none (stage 3 dances the song's own dance).
std::string PlayPetDanceFile(uint8_t stage, int32_t itemCode, int32_t choice);

// --- the placement of every seat -----------------------------------------------------------
enum class PlayStage : uint8_t { Solo, Teams, Hunt, Round };

struct PlaySeatPlanInput {
    PlayStage                           stage      = PlayStage::Solo;
    std::array<bool, PLAY_SEATS>        seated{};
    std::array<uint8_t, PLAY_SEATS>     teams{};
    std::array<bool, PLAY_SEATS>        flying{};
    uint8_t                             masterSeat  = 0;
    uint32_t                            formation   = 0;  // the room's; show time takes 1
    uint8_t                             arrangement = 0;  // team arrangement 1..3
};
struct PlaySeatPlace {
    uint8_t              slot = PLAY_NO_SLOT;  // PLAY_NO_SLOT: the seat has no dancer
    Vec3                 position{};
    std::optional<uint8_t> zone;    // team arrangements
    std::optional<float>   facing;  // degrees: hunt and rounds
};
struct PlaySeatPlan {
    std::array<PlaySeatPlace, PLAY_SEATS> seats;
    uint32_t                              dancers = 0;
    // The seat of the first dancer placed for teams 1..3 (team arrangements); 255 none.
    std::array<uint8_t, 3> leaderSeats{255, 255, 255};
};
PlaySeatPlan PlanSeatDancers(const PlaySeatPlanInput& in);

// --- the gift reveals --------------------------------------------------------------------
// The motion category of ceremony entry `entry` (0..29); nothing past the list, where the
// dancer keeps the reveal's fixed category.
std::optional<uint8_t> PlayCeremonyMotion(uint32_t entry);
struct PlayYawPlace {
    Vec3  position{};
    float yaw = 0.0f;
};
// Place `place` of reveal B's side arrangement `arrangement` (0..5).
std::optional<PlayYawPlace> PlayArrangementPlace(uint32_t arrangement, uint32_t place);
// The walker table's single-walker spot of row c, and its multi-walker place 0..5.
std::optional<PlayYawPlace> PlayWalkerSingle(uint32_t c);
std::optional<PlayYawPlace> PlayWalkerPlace(uint32_t c, uint32_t place);
// The first and second position of pair k when `pairs` pairs (1..3) stand.
std::optional<std::array<Vec3, 2>> PlayPairPositions(uint32_t pairs, uint32_t k);

// Reveal B's walks: who walked to whom, who stands first at a receiver, and the pairs that come
// of it. Moves are handed back rather than made, so the reveal can place its dancers.
class CPlayRevealWalks {
public:
    struct Move {
        uint8_t      slot = 0;
        PlayYawPlace place;
    };
    CPlayRevealWalks() { Reset(); }
    void Reset();
    // The seat's receiver left (slot 6 or past): the walker stays where it was placed.
    std::vector<Move> Walk(uint8_t walker, uint8_t receiver, bool male, uint8_t malePair,
                           uint8_t femalePair);
    void PutBack(uint8_t slot);  // back on stage: no walkers at its place
    void SetPlace(uint8_t slot, uint8_t place) {
        if (slot < PLAY_SEATS) m_place[slot] = place;
    }
    void ClearPlaces() { m_place.fill(0); }
    // Pairs of slots that walked to each other, male first; `present` and `male` by slot.
    std::vector<uint8_t> Pairs(const std::array<bool, PLAY_SEATS>& present,
                               const std::array<bool, PLAY_SEATS>& male);
    int32_t Target(uint8_t slot) const { return slot < PLAY_SEATS ? m_target[slot] : -1; }

private:
    std::array<int32_t, PLAY_SEATS> m_walkers{};
    std::array<int32_t, PLAY_SEATS> m_firstWalker{};
    std::array<int32_t, PLAY_SEATS> m_target{};
    std::array<uint8_t, PLAY_SEATS> m_place{};
};

// --- the main step's common work -----------------------------------------------------------
// The monster of the hunt shows its weak gauge at 30 percent of its life or less.
bool PlayMonsterWeak(int32_t life, int32_t lifeMax);
// The stage's ambient effect by scene once the intro is over; nothing for a quiet scene.
std::optional<int32_t> PlayAmbientEffect(uint16_t scene, uint8_t phase);
enum class PlayRoutine : uint8_t { Ordinary, Round, Lover, None };
// The sub-layer order of the name tags, first drawn first; entries 10..15 hold dancer slots.
using PlayTagOrder = std::array<int32_t, 16>;
PlayTagOrder PlayTagOrderAtStart();
// Sorts the dancer entries so the farthest tag is drawn first and a nearer one covers it; a
// slot without a dancer (no depth) goes before every dancer. Equal keys keep their order, so
// tags at one depth do not swap from frame to frame.
void PlaySortTagOrder(PlayTagOrder& order,
                      const std::array<std::optional<float>, PLAY_SEATS>& depthBySlot);
PlayRoutine PlayRoutineOf(uint8_t gameKind);
