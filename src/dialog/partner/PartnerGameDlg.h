#pragma once

// The cup game after a partner song: the prize shows under the middle cup, the three cups are
// shuffled in animated swaps (faster and longer the more points the partner team has), and the
// player has five seconds to click the cup with the prize. Only cup 1 wins, and only when the
// server answers 4116 with the prize. Then the team captain is asked whether the pair goes on,
// and the server's 1010 or 4118 names the next state. The play state owns the dialog.

#include <array>
#include <cstdint>
#include <functional>

#include "dialog/DialogBase.h"

class CPartnerGameDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT    = "PartnerGameDLG\\PartnerGameDLG.xml";
    static constexpr const char* PICTURES  = "PartnerGameDLG\\";
    static constexpr int32_t     CUPS      = 3;
    static constexpr int32_t     NEXT_ROOM = 6, NEXT_SERVERS = 2, NEXT_MATCH_LOBBY = 4;

    explicit CPartnerGameDlg(uint8_t resultByte);
    ~CPartnerGameDlg() override;

    // Both clocks in ms and the generator (0..32767) come from outside; unset, the instance
    // manager's clocks and the C run-time generator.
    void SetClocks(std::function<uint32_t()> localTime, std::function<uint32_t()> frameTime) {
        m_localTime = std::move(localTime);
        m_frameTime = std::move(frameTime);
    }
    static void SetRandom(std::function<int()> random);
    // The level from the partner-team points, with one fresh draw.
    static int32_t LevelOfPoints(uint16_t points);

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;  // 4116, 1010, 4118

    void OnCupClick(int32_t cup);
    void OnContinueAnswer(int32_t button);

    int32_t GetStep() const { return m_step; }
    int32_t GetLevel() const { return m_level; }
    int32_t GetSwapsDone() const { return m_swapsDone; }
    int32_t GetNextState() const { return m_nextState; }
    int32_t GetCountdown() const { return m_countdown; }
    bool    IsWon() const { return m_won != 0; }
    bool    IsResultShown() const { return m_resultShown != 0; }
    int32_t GetPlaceOfCup(int32_t cup) const {
        return cup >= 0 && cup < CUPS ? m_place[static_cast<size_t>(cup)] : -1;
    }

private:
    uint32_t LocalNow() const;
    uint32_t FrameNow() const;
    void     ShuffleFrame();
    void     Reveal();
    void     ShowResult();
    void     AskToGoOn();
    bool     OpenedDone(const char* prefix, int32_t place) const;

    std::function<uint32_t()> m_localTime;
    std::function<uint32_t()> m_frameTime;

    int32_t                m_step       = 0;
    int32_t                m_level      = 1;
    uint8_t                m_resultByte = 0;
    std::array<int32_t, 3> m_place{0, 1, 2};
    bool                   m_swapPending = false;
    int32_t                m_movingCup = 0, m_otherCup = 1;
    float                  m_fromX = 0, m_toX = 0, m_baseY = 0;
    float                  m_speed = 0, m_lift = 3.0f;
    int32_t                m_swapsDone = 0;
    int32_t                m_countdown = 5;
    uint8_t                m_won = 0, m_resultShown = 0, m_answered = 0;
    uint32_t               m_stepTime = 0, m_motionTime = 0, m_pauseTime = 0;
    bool                   m_pauseStarted = false;
    int32_t                m_clickedCup   = -1;
    int32_t                m_prizeKind = 0, m_prizeAmount = 0;
    int32_t                m_nextState    = NEXT_ROOM;
    bool                   m_reportMaster = true;
    bool                   m_revealOpened = false;  // the reveal started an opening animation
    uint32_t               m_revealTime   = 0;
};
