#pragma once

// The play screen's 3D effects: the friend period's side flames, the new-lean boards' marks,
// the show time's start, the drum power's bands, the move-up segments and levels and the hunt
// monster's strike. They stand in front of a camera of their own, not the stage's, so they
// keep their place on the note field whatever the stage camera does: looking down the z axis
// from 1000 in front, or, over the tilted note field, from behind and below it.
//
// The one rule: an emitter is reset before it takes a new effect, so an effect never stays
// behind when its emitter is reused.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/MrvMath.h"
#include "world/EffectEmitter.h"

class CNewNote;

// The camera of the screen effects for a note direction (1: the tilted note field).
struct PlayEffectCamera {
    Matrix view;
    Matrix projection;
};
PlayEffectCamera PlayScreenEffectCamera(uint8_t noteDirection);

// The new-lean board mark of a period value (1 left, 2 and 4 centre, 3 right); 0 for none.
int32_t PlayLeanEffect(int32_t value);

struct PlayEffectsSetup {
    uint8_t keyMode       = 0;  // of play (new-lean rooms play key mode 7)
    uint8_t roomKeyMode   = 0;  // the room's own key-mode byte
    uint8_t noteDirection = 0;  // 0 upward, 1 tilted, 2 downward
    uint8_t notePadPos    = 1;  // 0 left, 1 centre
};

class CPlayScreenEffects {
public:
    static constexpr size_t FRIEND = 4, LEAN = 2, SHOW_TIME = 3, DRUM = 2;

    explicit CPlayScreenEffects(const PlayEffectsSetup& setup);
    ~CPlayScreenEffects();
    CPlayScreenEffects(const CPlayScreenEffects&)            = delete;
    CPlayScreenEffects& operator=(const CPlayScreenEffects&) = delete;

    // The note engine's special period: four flames beside the note field while it runs.
    void OnFriendPeriod(bool start);
    void RemoveFriendEffects();

    // New-lean play: a move gives the value of the board it reached and clears the marks; the
    // judgement shows the value's mark on both sides and clears the value.
    void OnLeanValue(int32_t value);
    void OnLeanPeriodJudgement();
    // The marks the dance starts with (key mode 7 only).
    void ShowLeanPeriodEffects();
    void RemoveLeanEffects();

    // The show time's start: the burst over the note field (not over the tilted one) and, in
    // four-key play, the two side effects; all three go when the show time ends.
    void OnShowTimeStart();
    void RemoveShowTimeEffects();

    // Move-up play: a passed segment, and the gauge level a segment report reached (1..3).
    void OnSegmentPassed();
    void OnLevelUp(uint8_t level);

    // The drum power: two light bands along the drum field, always in the upright screen
    // camera, made while the effect manager is in screen space; the end takes them and gives
    // the manager the stage's space back.
    void OnDrumPower(bool start);
    void RemoveDrumEffects();

    // The hunt's monster strikes the player: a slash across the player's gauge, made anew on
    // each strike.
    void OnMonsterStrike();

    void RemoveAll();

    // What the frame tells the effects: the dance's start shows the new-lean marks of a
    // player, the show time's effects come and go with its flag, the song's end takes the
    // marks and the results take the friend period's flames and the show time's effects.
    struct Frame {
        uint8_t phase          = 0;
        bool    spectator      = false;
        bool    showTimeActive = false;
        bool    resultOpen     = false;
    };
    void Step(const Frame& frame);

    int32_t               GetLeanValue() const { return m_leanValue; }
    const CEffectEmitter& Friend(size_t i) const { return m_friend[i]; }
    const CEffectEmitter& Lean(size_t i) const { return m_lean[i]; }
    // 0: the burst, 1 and 2: the side effects.
    const CEffectEmitter& ShowTime(size_t i) const { return m_showTime[i]; }
    const CEffectEmitter& Segment() const { return m_segment; }
    const CEffectEmitter& LevelUp() const { return m_levelUp; }
    const CEffectEmitter& Drum(size_t i) const { return m_drum[i]; }
    const CEffectEmitter& Strike() const { return m_strike; }

private:
    void Show(CEffectEmitter& emitter, int32_t effect, const Vec3& position, const Vec3& rotation,
              const Vec3& scale);
    void PlaceLean(size_t i, int32_t effect);

    PlayEffectsSetup                      m_setup;
    PlayEffectCamera                      m_camera;  // of the note direction
    std::array<CEffectEmitter, FRIEND>    m_friend;
    std::array<CEffectEmitter, LEAN>      m_lean;
    std::array<CEffectEmitter, SHOW_TIME> m_showTime;
    CEffectEmitter                        m_segment;
    CEffectEmitter                        m_levelUp;
    std::array<CEffectEmitter, DRUM>      m_drum;
    CEffectEmitter                        m_strike;
    int32_t                               m_leanValue    = 0;
    bool                                  m_danceStarted = false;
    bool                                  m_showTimeOn   = false;
};

// The new-lean boards' events of the note engine: every move names the board it reached and a
// lean that ends on the target is judged, showing that board's mark. The effects are looked up
// at each event: they may be gone before the engine is.
void BindLeanEffects(CNewNote& note, const std::unique_ptr<CPlayScreenEffects>& effects);
