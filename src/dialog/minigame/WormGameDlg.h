#pragma once

// The worm game of plant cultivation: worms crawl along six keypad lanes towards the catching
// lines and the player squashes each with its lane's key; a worm that gets through costs one of
// six lives. Every worm gone with lives left wins, and the result goes to the server (13048)
// five seconds later; played alone, only a win is reported, played with the partner, whatever
// happened. The screens follow one another in a step machine that the intro effects and the
// buttons move on. While the game exists the state manager's mini-game mark holds the player's
// other requests back and the background music is stopped.
//
// Time (the board's seed and the win's five seconds) is the instance manager's millisecond
// clock; tests put their own in.

#include <cstdint>
#include <functional>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/MessageBoxMark.h"
#include "dialog/minigame/WormBoard.h"

class CMsg;
namespace Ctl2D {
class CBeatupNoteField;
class CCtlBeatupNote;
class CCtlEventSink;
class ICtlEffect;
}  // namespace Ctl2D

// The result report: slot, 1, two-player flag, won, difficulty, garden location, partner flag.
CMsg WormResultRequest(uint8_t slot, uint8_t twoPlayer, uint8_t won, uint8_t difficulty,
                       uint8_t location, uint8_t partner);

class CWormGameDlg : public CDialogBase {
public:
    static constexpr int32_t  LIVES        = 6;
    static constexpr uint32_t WIN_CLOSE_MS = 5000;
    static constexpr int32_t  SOUND_MISS   = 272;  // "SE\m-miss.wav"
    static constexpr int32_t  SOUND_HIT    = 273;  // "SE\spring.wav"
    static constexpr int32_t  SOUND_MUSIC  = 274;  // "SE\music_1.wav", looped while it lives
    static constexpr int32_t  SOUND_KEY    = 275;  // "SE\blank.wav"

    // The step machine's positions.
    enum Step : int32_t {
        STEP_BUILD   = 0,  // the board, then the second intro
        STEP_INTRO   = 1,  // the first intro, then the difficulty choice
        STEP_READY   = 2,  // the second intro, then the lives and the board
        STEP_START   = 3,
        STEP_RUNNING = 4,
        STEP_RESULT  = 5,
        STEP_WON     = 6,  // waits its five seconds, then reports and closes
        STEP_IDLE    = 7,  // waits for a listener or a button
    };

    // The plant slot the cultivation reply names; two-player 1 when cultivated with the partner.
    CWormGameDlg(uint8_t slot, uint8_t twoPlayer);
    ~CWormGameDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    // Buttons.
    void OnDifficulty(int32_t difficulty);  // 1 easy, 2 normal, 3 hard
    void OnStartGame();
    void OnPlayAgain();
    void ReportAndClose();  // "BNclose", and a won game's end
    // The lane control's listeners.
    void OnLaneHits(Ctl2D::CCtlEventSink* sender, Ctl2D::CBeatupNoteField* field,
                    const std::vector<int32_t>* hits);
    void OnLaneMiss(Ctl2D::CCtlEventSink* sender, Ctl2D::CBeatupNoteField* field, int32_t lane);
    void OnLaneHit(Ctl2D::CCtlEventSink* sender, Ctl2D::CBeatupNoteField* field, int32_t lane);
    void OnProgress(Ctl2D::CCtlEventSink* sender, Ctl2D::CBeatupNoteField* field, float distance);
    void OnLogoEffectEnd(Ctl2D::ICtlEffect* effect);

    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    const uint8_t m_slot;
    const uint8_t m_co;  // the two-player flag

    int32_t          GetStep() const { return m_step; }
    int32_t          GetDifficulty() const { return m_difficulty; }
    int32_t          GetLives() const { return m_lives; }
    int32_t          GetGamesStarted() const { return m_gamesStarted; }
    int32_t          GetProgressTotal() const { return m_progressTotal; }
    float            GetProgress() const { return m_progress; }
    float            GetSpeed() const { return m_speed; }
    const WormBoard& GetBoard() const { return m_board; }
    bool             IsWon() const;

private:
    uint32_t Now() const;
    void     BuildBoard();
    bool     LaneFinished() const;

    std::function<uint32_t()> m_clock;
    Ctl2D::CCtlBeatupNote*    m_lane = nullptr;
    Ctl2D::ICtlEffect*        m_logo[2]{};  // "TransformLogo0", "TransformLogo1"
    WormBoard                 m_board;
    int32_t                   m_step          = STEP_INTRO;
    int32_t                   m_difficulty    = 1;
    int32_t                   m_lives         = LIVES;
    int32_t                   m_gamesStarted  = 0;
    int32_t                   m_progressTotal = 0;
    float                     m_progress      = 0;
    float                     m_speed         = 0;
    uint32_t                  m_winTime       = 0;
    uint8_t                   m_reported      = 0;
    CMessageBoxMark           m_boxAtReport;
};
