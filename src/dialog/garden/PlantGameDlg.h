#pragma once

// The flower-pot game of the cheer-up care: twelve pots come down one of two lanes and slide
// towards the target; the player holds the space bar as a pot reaches it, to pour colour in,
// and lets go when the pot is full (97-104). Five tries; a good pot costs none. Seven good pots
// after the twelve turns win. The result goes to the server (13048) when the game is won, and
// whenever it was played together with the partner, won or not. While the game exists the
// state manager's mini-game mark holds the player's other requests back.
//
// Time is the instance manager's millisecond clock and the lanes come from the CRT-sequence
// generator; tests put their own in.

#include <array>
#include <cstdint>
#include <functional>

#include "dialog/DialogBase.h"
#include "dialog/MessageBoxMark.h"

namespace Ctl2D {
class CCtlEventSink;
class CCtlProgressBar;
class ICtlEffect;
}  // namespace Ctl2D

class CPlantGameDlg : public CDialogBase {
public:
    static constexpr int32_t  LANES          = 2;
    static constexpr int32_t  TURNS          = 12;
    static constexpr int32_t  TRIES          = 5;
    static constexpr int32_t  WINS_NEEDED    = 7;
    static constexpr uint32_t KEY_SPACE      = 57;
    static constexpr uint32_t DROP_MS        = 600;
    static constexpr uint32_t RESULT_WAIT_MS = 5000;
    static constexpr int32_t  OVERFLOW_FILL  = 105;

    enum class Phase : uint8_t { Dropping, Sliding, Filling, Leaving, Ended };

    // The pot (1-6) and the double flag (1 when the care is done with the partner).
    CPlantGameDlg(uint8_t pot, uint8_t doubled);
    ~CPlantGameDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    // Delegates.
    void SendResult();  // "BNclose", and the won game's end
    void OnPlayAgainClick();
    void OnDifficultyClick(int32_t difficulty);  // 1 easy, 2 normal, 3 hard
    void OnStartClick();
    void OnKeyDown(uint32_t key, uint32_t modifiers, Ctl2D::CCtlEventSink* sender);
    void OnKeyUp(uint32_t key, uint32_t modifiers, Ctl2D::CCtlEventSink* sender);
    void OnEffectEnd(Ctl2D::ICtlEffect* effect);
    // The lane's pour effect has run its course: the pot lands, fills or fails.
    void OnPourEnd();

    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetRandom(std::function<int32_t()> draw) { m_draw = std::move(draw); }

    const uint8_t m_pot;
    const uint8_t m_co;  // the double flag

    bool    IsTurnActive() const { return m_turnActive != 0; }
    Phase   GetPhase() const { return m_phase; }
    int32_t GetLane() const { return m_lane; }
    int32_t GetTriesLeft() const { return m_triesLeft; }
    int32_t GetTurnsPlayed() const { return m_turnsPlayed; }
    int32_t GetGoodPots() const { return m_goodPots[0] + m_goodPots[1]; }
    int32_t GetFill() const { return m_fill; }
    int32_t GetDifficulty() const { return m_difficulty; }
    bool    HasLanded() const { return m_landed != 0; }
    bool    IsPerfect() const { return m_perfect != 0; }
    bool    IsWon() const { return m_win != 0; }
    bool    IsSpaceHeld() const { return m_spaceHeld != 0; }
    float   GetPotX() const { return m_potX; }
    float   GetTargetX() const { return m_targetX; }
    float   GetLaneStartX(int32_t lane) const { return m_laneStart[lane & 1][0]; }
    float   GetAimOffset(int32_t lane) const { return AIM_OFFSET[lane & 1]; }
    float   GetSlideRate() const { return static_cast<float>(m_speed) * SLIDE_FACTOR; }

    static constexpr float SLIDE_FACTOR = 0.006666667f;  // times the speed: pixels per ms
    static constexpr std::array<float, LANES> AIM_OFFSET{65.0f, 46.0f};

private:
    uint32_t Now() const;
    void     NextTurn();
    void     ResetLanes();
    void     FollowPot(float x, float y);
    void     SetBars(int32_t fill);
    void     StopPour();

    std::function<uint32_t()> m_clock;
    std::function<int32_t()>  m_draw;

    uint8_t                                 m_turnActive = 0;
    Phase                                   m_phase      = Phase::Dropping;
    uint32_t                                m_phaseStart = 0;
    int32_t                                 m_lane       = 0;
    int32_t                                 m_speed      = 20;
    int32_t                                 m_difficulty = 1;
    int32_t                                 m_triesLeft  = TRIES;
    std::array<int32_t, LANES>              m_goodPots{};
    int32_t                                 m_turnsPlayed = 0;
    int32_t                                 m_fill        = 0;
    std::array<std::array<float, 2>, LANES> m_laneStart{{{600.0f, 80.0f}, {600.0f, 160.0f}}};
    float                                   m_targetX     = 300.0f;
    float                                   m_potX        = 0;
    float                                   m_potY        = 0;
    float                                   m_landingX    = 0;
    uint8_t                                 m_spaceHeld   = 0;
    uint8_t                                 m_landed      = 0;
    uint8_t                                 m_perfect     = 0;
    uint8_t                                 m_win         = 0;
    uint8_t                                 m_resultShown = 0;
    uint32_t                                m_endTime     = 0;
    uint8_t                                 m_resultSent  = 0;
    CMessageBoxMark                         m_boxAtResult;
    int32_t                                 m_loopSound   = 0;
    std::array<Ctl2D::ICtlEffect*, 3>       m_trans{};  // "TransColor1-3"
};
