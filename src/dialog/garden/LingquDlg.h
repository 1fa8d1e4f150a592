#pragma once

// The money reward of a harvest, shown by a rolling number: 200 ms after it opens, three digits
// roll every 50 ms for 50 steps, then the amount shows and "lingqu" takes it (13084). The roll's
// numbers come from the run time's sequence, seeded once when the dialog is built.

#include <cstdint>
#include <functional>

#include "dialog/DialogBase.h"

class CLingquDlg : public CDialogBase {
public:
    static constexpr uint32_t WAIT_MS       = 200;
    static constexpr uint32_t STEP_MS       = 50;
    static constexpr int32_t  STEPS         = 50;
    static constexpr int32_t  SOUND_ROLLING = 331;  // "SE\lingquStart.wav", looped
    static constexpr int32_t  SOUND_STOPPED = 332;  // "SE\lingquStop.wav"

    explicit CLingquDlg(int32_t value);
    ~CLingquDlg() override;

    void Create() override;
    void Update() override;

    void OnCloseClick();
    void OnCollectClick();

    // The clock of the roll (the instance manager's by default) and the sequence's seed (the
    // clock's time when the dialog is built by default).
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetSeed(uint32_t seed) { m_seed = seed; }

    bool    IsRolling() const { return m_started != 0 && m_finished == 0; }
    bool    IsFinished() const { return m_finished != 0; }
    int32_t GetSteps() const { return m_steps; }

    const int32_t m_value;

private:
    uint32_t Now() const;
    void     Answer(uint8_t collect);

    std::function<uint32_t()> m_clock;
    uint32_t                  m_seed      = 0;
    bool                      m_seeded    = false;
    uint32_t                  m_rollStart = 0;
    uint32_t                  m_stepTime  = 0;
    int32_t                   m_steps     = 0;
    uint8_t                   m_started   = 0;
    uint8_t                   m_finished  = 0;
};
