#pragma once

// The turn plate after a round: six sectors spin and come to rest on the sector the server
// chose (the last ceremony pose of its 4026), then the dialog closes itself. Waiting 1 s,
// spinning 3 s, slowing 3.5 s, shown 2 s. The play state owns it and deletes it once closed.

#include <cstdint>
#include <functional>

#include "dialog/DialogBase.h"

namespace Ctl2D {
class CEftCircumgyrate;
}

class CTurnPlateDlg : public CDialogBase {
public:
    static constexpr const char* FOLDER  = "GamePlayDlg\\";
    static constexpr const char* LAYOUT  = "GamePlayDlg\\TurnPlateDlg.xml";
    static constexpr const char* PLATE   = "Cirwin";
    static constexpr int32_t     SECTORS = 6;
    static constexpr uint32_t    WAIT_MS = 1000, SPIN_MS = 3000, STOP_MS = 3500, SHOW_MS = 2000;
    static constexpr uint32_t    SPEED_UP_MS  = 1000;
    static constexpr uint32_t    SLOW_DOWN_MS = 3000;
    enum Sound : int32_t {
        SOUND_SPIN    = 35,
        SOUND_RESULT  = 59,
        SOUND_NOTHING = 60,  // no sector was chosen
    };

    CTurnPlateDlg();
    ~CTurnPlateDlg() override;

    void SetResult(int32_t sector) { m_result = sector; }
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    void Create() override;
    void Update() override;

    // The angle (radians) the plate was told to rest at; one sixth of a turn per sector.
    static float RestAngle(int32_t sector);

    int32_t GetResult() const { return m_result; }
    bool    IsSpinning() const { return m_spinning != 0; }
    bool    IsStopping() const { return m_stopping != 0; }
    bool    IsFinished() const { return IsClosed(); }

private:
    uint32_t Now() const;
    // True once `ms` have passed since the phase timer; the timer then moves to now.
    bool     Passed(uint32_t ms);

    std::function<uint32_t()>  m_clock;
    Ctl2D::CEftCircumgyrate*   m_plate  = nullptr;
    int32_t                    m_result = -1;
    uint32_t                   m_timer  = 0;
    uint8_t                    m_spinning = 0, m_stopping = 0;
};
