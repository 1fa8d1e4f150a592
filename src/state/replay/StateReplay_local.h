#pragma once

// What the replay state's files share: the sample packs' scene and the view's stage, which
// keeps the couples' hearts and the rounds and hands the rest to the scene.

#include <memory>

#include "state/replay/StateReplay.h"

std::unique_ptr<IReplayScene> MakeSampleReplayScene(CStateReplay& state);

// The offset of a header field of the game-info block (the first 188 header bytes).
constexpr size_t REPLAY_INFO_SCENE       = 16;
constexpr size_t REPLAY_INFO_SONG        = 24;
constexpr size_t REPLAY_INFO_DIFFICULTY  = 40;
constexpr size_t REPLAY_INFO_LAYOUT      = 43;
constexpr size_t REPLAY_INFO_BEAT_LENGTH = 140;
constexpr size_t REPLAY_INFO_ROOM_MODE   = 145;
constexpr uint8_t REPLAY_ROOM_PET_SHOW    = 2;  // the room mode byte of a pet show

// Team modes 1 and 7 dance in pairs, round by round; 3 in rounds of every seat.
inline bool ReplayPairGame(uint8_t teamMode) {
    return teamMode == 1 || teamMode == 7;
}
inline bool ReplayRoundsGame(uint8_t teamMode) {
    return ReplayPairGame(teamMode) || teamMode == 3;
}

// The view's stage: the state's own bookkeeping first, then the scene.
class CReplayStageLink final : public PlayReplayStage {
public:
    CReplayStageLink(CStateReplay& state, IReplayScene& scene) : m_state(state), m_scene(scene) {}

    CDancer* ReplayDancer(uint8_t seat) override;
    uint32_t GroupCount() const override { return m_scene.GroupCount(); }
    float    StartGroup(uint8_t seat, uint32_t group, float duration) override {
        return m_scene.StartGroup(seat, group, duration);
    }
    bool Steps(uint8_t seat) const override;
    void SeatLeft(uint8_t seat) override;
    void Pose(uint8_t seat, uint8_t pose) override { m_scene.Pose(seat, pose); }
    void Rank(uint8_t seat, int32_t rank) override { m_scene.Rank(seat, rank); }
    void Motion(uint8_t seat, int32_t category, int32_t index) override;
    void MoveHeart(uint8_t couple, const Vec3& target) override;
    void StepHearts(uint32_t now) override { m_scene.StepHearts(now); }
    void LightSide(uint8_t side) override;
    void LightCouple(uint8_t couple, bool base) override;
    void End() override;
    void Finished(uint8_t seat) override { m_scene.Finished(seat); }
    void NextRound() override;
    void RoundEnded() override;
    void Walk(uint8_t seat, uint8_t direction, const Vec3& target) override {
        m_scene.Walk(seat, direction, target);
    }
    void Face(uint8_t seat, uint8_t direction, const Vec3& target) override {
        m_scene.Face(seat, direction, target);
    }
    void DefaultCamera() override;
    void CoupleFront(uint8_t pair) override;
    void PhotoCamera() override;
    void PhotoFrame(int32_t argument) override;
    void RoundCameras() override;
    void Banner(int32_t kind) override;
    void Preset(uint8_t seat, int32_t preset) override { m_scene.Preset(seat, preset); }
    void Solo(uint8_t seat, uint8_t level, uint8_t number, int32_t ms) override {
        m_scene.Solo(seat, level, number, ms);
    }
    void SoloEnd(uint8_t seat) override { m_scene.SoloEnd(seat); }
    void SeekGroup(uint8_t seat, int32_t group, int32_t duration, int32_t at) override {
        m_scene.SeekGroup(seat, group, duration, at);
    }
    void     PetMotion(int32_t kind) override;
    uint32_t PetGroupCount(uint8_t seat) const override { return m_scene.PetGroupCount(seat); }
    void     StartPetGroup(uint8_t seat, uint32_t group, float duration) override {
        m_scene.StartPetGroup(seat, group, duration);
    }

private:
    // The couple seats of the file (6 bytes: 2k and 2k + 1 make couple k).
    uint8_t CoupleSeat(size_t index) const;
    void    PlaceInCouple(uint8_t seat, int32_t category, int32_t index);

    CStateReplay& m_state;
    IReplayScene& m_scene;
};
