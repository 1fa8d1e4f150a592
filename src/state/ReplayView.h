#pragma once

// A recorded game played again on a stage: the dance steps come from the recorded step lists
// and the recorded events are applied one a frame, each only within its tables: a seat that
// names no dancer, a couple past the third, a rank, preset or action category outside its
// table applies nothing (logged once an event). Two players use it: the replay behind the
// result screen, which shows a few kinds (the play state is its stage), and the replay state,
// which shows the whole table. Tests hand a stage of their own.

#include <array>
#include <cstdint>
#include <optional>

#include "gamedata/room/ReplayFile.h"
#include "platform/MrvMath.h"

class CDancer;
class CDanceSequence;
class CReplayRecorder;

constexpr uint32_t PLAY_REPLAY_MOVE_MS      = 1000;
constexpr uint32_t REPLAY_VIEW_COUPLES      = 3;
constexpr int32_t  REPLAY_RANKS             = 5;  // rank effects 0..4
constexpr int32_t  REPLAY_PRESETS           = 6;  // preset outfits 0..5
constexpr int32_t  REPLAY_NO_PRESET         = 255;
constexpr uint8_t  REPLAY_ACTION_CATEGORIES = 128;  // the motion library's categories
constexpr uint8_t  REPLAY_SEQUENCE_LEVELS   = 3;    // solo dances: levels 0..2

// What the replay acts on. Every hook but the first three is optional.
class PlayReplayStage {
public:
    virtual ~PlayReplayStage()                  = default;
    virtual CDancer* ReplayDancer(uint8_t seat) = 0;  // seats 0..5; null for none
    virtual uint32_t GroupCount() const         = 0;  // of the song's dance
    // The replay dancer of `seat` starts `group`; the interval to the next step in ms.
    virtual float StartGroup(uint8_t seat, uint32_t group, float duration) = 0;
    // Whether a seat's dancer takes its recorded steps now (a pair round steps its pair only).
    virtual bool  Steps(uint8_t /*seat*/) const { return true; }
    virtual void  SeatLeft(uint8_t /*seat*/) {}
    virtual void  Pose(uint8_t /*seat*/, uint8_t /*pose*/) {}
    virtual void  Rank(uint8_t /*seat*/, int32_t /*rank*/) {}
    virtual void  Motion(uint8_t /*seat*/, int32_t /*category*/, int32_t /*index*/) {}
    // Lover mode: a couple slot's big heart glides to `target`; the second glide of a pair
    // swaps the two couples.
    virtual void MoveHeart(uint8_t /*couple*/, const Vec3& /*target*/) {}
    virtual void StepHearts(uint32_t /*now*/) {}
    // Lover mode's hearts: a side (seat byte 2c or 2c + 1) lights one more, or the base heart
    // (`base`) or middle heart of couple `couple` lights.
    virtual void LightSide(uint8_t /*side*/) {}
    virtual void LightCouple(uint8_t /*couple*/, bool /*base*/) {}
    virtual void End() {}
    // Round games behind the results: round `round`'s song, beat and its pair's first group
    // (event 4); the ms until the round's recorded steps start, none for a round not recorded.
    virtual std::optional<float> RoundSong(uint32_t /*round*/) { return std::nullopt; }
    // The round's song stops and round `next`'s pair takes the floor (event 10).
    virtual void RoundOver(uint32_t /*next*/) {}

    // --- the replay state's whole table -------------------------------------------------------
    virtual void Finished(uint8_t /*seat*/) {}                                             // 3
    virtual void NextRound() {}                                                            // 4
    virtual void RoundEnded() {}                                                           // 10
    virtual void Walk(uint8_t /*seat*/, uint8_t /*direction*/, const Vec3& /*target*/) {}  // 8
    virtual void Face(uint8_t /*seat*/, uint8_t /*direction*/, const Vec3& /*target*/) {}  // 9
    virtual void DefaultCamera() {}                                                        // 14
    virtual void CoupleFront(uint8_t /*pair*/) {}                                          // 15
    virtual void PhotoCamera() {}                                                          // 16
    virtual void PhotoFrame(int32_t /*argument*/) {}                                       // 17
    virtual void RoundCameras() {}                                                         // 18
    virtual void Banner(int32_t /*kind*/) {}                                               // 19, 20
    virtual void Preset(uint8_t /*seat*/, int32_t /*preset*/) {}                           // 21
    virtual void Solo(uint8_t /*seat*/, uint8_t /*level*/, uint8_t /*number*/, int32_t /*ms*/) {}
    virtual void SoloEnd(uint8_t /*seat*/) {}  // 23
    virtual void SeekGroup(uint8_t /*seat*/, int32_t /*group*/, int32_t /*duration*/,
                           int32_t /*at*/) {}    // 24
    virtual void PetMotion(int32_t /*kind*/) {}  // 37, 38, 39
    // A seat's companion (team mode 6): the groups of its own sequence (0: none) and one of
    // them started with the recorded duration.
    virtual uint32_t PetGroupCount(uint8_t /*seat*/) const { return 0; }
    virtual void     StartPetGroup(uint8_t /*seat*/, uint32_t /*group*/, float /*duration*/) {}
};

// The companion's group of a recorded group in team mode 6: the pet sequence loops over all
// but its last two groups, three groups in on the later steps. None for a sequence of two
// groups or fewer, or a group past its end.
std::optional<uint32_t> ReplayPetGroup(uint32_t recorded, uint32_t petGroups, bool later);

// Lover mode's replay of a love-test reaction (event 13 of categories 14-16 on a partner of a
// recorded couple): how far the partner is first nudged along x, and whether the couple's effect
// starts with it.
struct ReplayCoupleNudge {
    float dx     = 0.0f;
    bool  effect = false;
};
ReplayCoupleNudge ReplayCoupleNudgeOf(int32_t category, int32_t index, bool secondPartner);

// A power's solo (event 22) on a replay dancer: the sequence (level, number) of the dance
// pack, its first group for `ms`, and the power's glow.
void ReplaySoloDance(CDancer& dancer, uint8_t level, uint8_t number, int32_t ms);
// A recorded group of the song's dance (event 24, both times in ms), sought to where the game
// had it; a group past the dance does nothing.
void ReplaySeekGroup(CDancer& dancer, const CDanceSequence& dance, int32_t group,
                     int32_t duration, int32_t at);

// Which events the view applies.
enum class ReplayEventTable : uint8_t {
    ResultScreen,  // leave, moves, poses, ranks, actions (p1, p2), the end, lover hearts
    Whole,         // every kind the replay state knows; actions as seat events (b2, b3)
};

class CPlayReplayView {
public:
    // Waiting: the events play, the steps wait for a round's intro or a delayed start.
    enum class Step : uint8_t { Idle, Start, Stepping, Prepare, Stopped, Waiting };
    CPlayReplayView(CReplayRecorder& recorder, PlayReplayStage& stage, uint8_t gameKind,
                    ReplayEventTable table = ReplayEventTable::ResultScreen)
        : m_recorder(recorder), m_stage(stage), m_gameKind(gameKind), m_table(table) {}

    // Starts the playback, unless the local player only watched.
    bool Start(uint32_t now, bool spectator);
    void Frame(uint32_t now);
    Step GetStep() const { return m_step; }
    bool Finished() const { return m_sub == 3; }
    // The event applied this frame, if any (what a test reads).
    const std::optional<int32_t>& LastKind() const { return m_lastKind; }
    // Events taken but refused for a field outside its table.
    uint32_t GetRefused() const { return m_refused; }
    // The round whose step lists are played (the replay state's round games).
    void SetRound(uint32_t round) { m_round = round < REPLAY_ROUNDS ? round : 0; }
    // Steps again from the first record of the round (a new round's intro, a delayed start).
    void RestartSteps() { m_step = Step::Prepare; }
    // The steps wait from the first frame on until RestartSteps (round games and the newer
    // couples' files, whose dances start later than their events).
    void HoldSteps(bool hold) { m_holdSteps = hold; }
    // A game of several songs played through (the match): each song's steps start over from its
    // first record while the events keep their places.
    void KeepEventsOnRestart(bool keep) { m_keepEvents = keep; }

private:
    void StepDances(uint32_t now);
    void Apply(const ReplayEvent& event, uint32_t now);
    void ApplyWhole(const ReplayEvent& event, uint32_t now);
    void SeatLeaves(uint8_t seat);
    bool HeartGlide(const ReplayEvent& event);  // false: no couple's heart
    void Refuse(const ReplayEvent& event, const char* why);
    void Move(uint32_t now);

    struct Movement {
        bool     active = false;
        Vec3     target{};
        uint32_t start = 0;
    };
    CReplayRecorder&                   m_recorder;
    PlayReplayStage&                   m_stage;
    uint8_t                            m_gameKind = 0;
    ReplayEventTable                   m_table    = ReplayEventTable::ResultScreen;
    Step                               m_step     = Step::Idle;
    uint8_t                            m_sub      = 0;
    uint32_t                           m_index    = 0;
    uint32_t                           m_round    = 0;
    uint32_t                           m_lastStep = 0;
    float                              m_interval = 0.0f;
    uint32_t                           m_refused  = 0;
    bool                               m_holdSteps = false;
    bool                               m_keepEvents = false;
    // A round game's new song: its pair's first group runs before the steps start.
    bool                               m_roundMusic     = false;
    uint32_t                           m_roundMusicAt   = 0;
    float                              m_roundMusicWait = 0.0f;
    std::array<Movement, REPLAY_SEATS> m_moves{};
    std::optional<int32_t>             m_lastKind;
};
