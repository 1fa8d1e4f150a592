#pragma once

// The replay behind the result screen: once the results are in, the recorder plays the song
// back on the replay dancers, one seat each. The dance steps come from the recorded step lists
// and the recorded events are applied one a frame, each only within its tables: a seat that
// names no replay dancer or couple applies nothing. The play state is the stage (it owns the
// dancers, the sequence and the hearts); tests hand a stage of their own.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/MrvMath.h"
#include "state/gameplay/StateGameplay_Session.h"

class CDancer;
class CReplayRecorder;
struct ReplayEvent;

constexpr uint32_t PLAY_REPLAY_MOVE_MS = 1000;

// What the replay acts on.
class PlayReplayStage {
public:
    virtual ~PlayReplayStage()                  = default;
    virtual CDancer* ReplayDancer(uint8_t seat) = 0;  // seats 0..5; null for none
    virtual uint32_t GroupCount() const         = 0;  // of the song's dance
    // The replay dancer of `seat` starts `group`; the interval to the next step in ms.
    virtual float StartGroup(uint8_t seat, uint32_t group, float duration) = 0;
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
};

// The play state as the replay's stage (StateGameplay_ReplayStage.cpp).
class CStateGameplay;
class CPlayStateReplayStage final : public PlayReplayStage {
public:
    explicit CPlayStateReplayStage(CStateGameplay& state) : m_state(state) {}
    CDancer* ReplayDancer(uint8_t seat) override;
    uint32_t GroupCount() const override;
    float    StartGroup(uint8_t seat, uint32_t group, float duration) override;
    void     SeatLeft(uint8_t seat) override;
    void     Pose(uint8_t seat, uint8_t pose) override;
    void     Rank(uint8_t seat, int32_t rank) override;

private:
    CStateGameplay&              m_state;
    std::array<bool, PLAY_SEATS> m_left{};
};

class CPlayReplayView {
public:
    enum class Step : uint8_t { Idle, Start, Stepping, Prepare, Stopped };
    CPlayReplayView(CReplayRecorder& recorder, PlayReplayStage& stage, uint8_t gameKind)
        : m_recorder(recorder), m_stage(stage), m_gameKind(gameKind) {}

    // Starts the playback, unless the local player only watched.
    bool Start(uint32_t now, bool spectator);
    void Frame(uint32_t now);
    Step GetStep() const { return m_step; }
    bool Finished() const { return m_sub == 3; }
    // The event applied this frame, if any (what a test reads).
    const std::optional<int32_t>& LastKind() const { return m_lastKind; }

private:
    void StepDances(uint32_t now);
    void Apply(const ReplayEvent& event, uint32_t now);
    void Move(uint32_t now);

    struct Movement {
        bool     active = false;
        Vec3     target{};
        uint32_t start = 0;
    };
    CReplayRecorder&                 m_recorder;
    PlayReplayStage&                 m_stage;
    uint8_t                          m_gameKind = 0;
    Step                             m_step     = Step::Idle;
    uint8_t                          m_sub      = 0;
    uint32_t                         m_index    = 0;
    uint32_t                         m_lastStep = 0;
    float                            m_interval = 0.0f;
    std::array<Movement, PLAY_SEATS> m_moves{};
    std::optional<int32_t>           m_lastKind;
};
