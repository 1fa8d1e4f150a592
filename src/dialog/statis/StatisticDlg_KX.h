#pragma once

// The beat-battle result screen: the song's result screen without its match, stage, degree,
// hunt and partner panels, with the beat battle's five grades, its family battle (sub-mode 9)
// and its pet layout (sub-modes 7 and 8). The beat-battle play state builds it when its results
// arrive, fills one row per player and runs it each frame; it reveals the rows, rolls the
// experience, shows the banner, the lucky draw and the level task, runs the envelope and
// chocolate phase, and finishes through OK or the 30 s auto-close. It reads no server message
// and never deletes itself.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticResult.h"
#include "system/TextureMgr.h"

namespace Ctl2D {
class ICtlEffect;
}

class CStatisticDlg_KX : public CDialogBase {
public:
    static constexpr const char* LAYOUT     = "Statis\\Statistic_KX\\MrvStatistic_KX.xml";
    static constexpr const char* LAYOUT_PET = "Statis\\Statistic_KX_Pet\\MrvStatistic_KX_Pet.xml";
    static constexpr uint8_t  SUB_PET_A      = 7;
    static constexpr uint8_t  SUB_PET_B      = 8;
    static constexpr uint8_t  SUB_FAMILY     = 9;
    static constexpr uint32_t EMBLEM_SCORE   = 10000;  // the winning team's least for an emblem
    static constexpr uint8_t  NO_EMBLEM      = 255;
    static constexpr uint32_t GIFT_ROSE      = 202102;
    static constexpr uint32_t GIFT_CHOCOLATE = 202103;

    // The family battle's outcome of team A against team B: 2 A won, 1 a draw, 0 B won.
    struct FamilyOutcome {
        uint8_t result = 1;
        uint8_t emblem = NO_EMBLEM;  // the result again when the winner reached the emblem score
    };
    static FamilyOutcome FamilyOutcomeOf(uint32_t scoreA, uint32_t scoreB);

    // Every sub-mode but the family battle.
    explicit CStatisticDlg_KX(uint8_t levelPassed);
    // The family battle (sub-mode 9).
    CStatisticDlg_KX(uint8_t levelPassed, uint8_t familyResult, uint8_t familyEmblem);
    ~CStatisticDlg_KX() override;

    // Owner settings, before the first run.
    void SetRoom(const StatisRoom& room) { m_room = room; }
    void SetSubMode(uint8_t subMode) { m_subMode = subMode; }
    // The room's three seats of each family team.
    void SetFamilyTeams(const std::array<uint8_t, 3>& teamA, const std::array<uint8_t, 3>& teamB) {
        m_teamA = teamA;
        m_teamB = teamB;
    }
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetGiftStock(const StatisGiftStock& stock) { m_stock = stock; }
    const StatisGiftStock& GetGiftStock() const { return m_stock; }

    void SetSpectatorFlag(uint8_t flag) { m_spectator = flag; }
    void SetRowCount(int32_t count) { m_rowCount = count; }
    void SetGrowKind(uint8_t kind) { m_growKind = kind; }
    // One row into the controls of row `index` (0..5), and the own values for the own row.
    void FillRow(const StatisRow& row, int32_t index);
    void ShowLevelTask();

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void Cancel() override;  // Escape: OK, while it takes clicks

    // The buttons.
    void OnOk(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnSaveRecord(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnEmblemOk(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnCloseLucky(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnRedEnvelope(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    // A rose from a player whose gender byte is set, else a chocolate (2114 without a count).
    void OnGift(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    // What the owner reads.
    bool    IsFinished() const { return IsClosed(); }
    int32_t GetNextState() const { return m_nextState; }
    uint8_t GetSaveReplay() const { return m_saveReplay; }
    uint8_t GetAllUnplaced() const { return m_allUnplaced; }
    uint8_t GetWinFlag() const { return m_win; }
    uint8_t GetLevelPassed() const { return m_levelPassed; }
    uint8_t GetSpectatorFlag() const { return m_spectator; }
    uint8_t GetEmblemFlag() const { return m_emblemWon; }
    int32_t GetStage() const { return m_stage; }
    int32_t GetRevealed() const { return m_revealed; }
    int32_t GetGiftCounter() const { return m_counter; }
    bool    IsGiftPhaseOver() const { return m_giftOver != 0; }
    int32_t GetHeadShown(int32_t index) const;
    bool    IsPetLayout() const { return m_subMode == SUB_PET_A || m_subMode == SUB_PET_B; }

private:
    uint32_t Now() const;
    bool     BelowMatch() const;  // channel kinds below 5
    bool     InMatch() const;     // channel kinds 5 and 6
    // Whether a family result counts as won for the own seat.
    bool     FamilyWon(uint8_t result) const;
    void     BindRows();
    void     CreateGifts();
    void     FillRowGifts(const StatisRow& row, int32_t index);
    void     FillFamilyMarks();
    void     FillOwnValues(const StatisRow& row);
    void     FillOwnResult(const StatisRow& row);
    void     StepReveal(uint32_t now);
    void     StepExperience();
    void     StepBanner();
    void     StepGifts(uint32_t now);
    void     EndGiftPhase();
    void     Leave(bool byOk);

    StatisRoom m_room;
    std::function<uint32_t()> m_clock;
    uint8_t  m_subMode = 0;
    std::array<uint8_t, 3> m_teamA{0, 1, 2};
    std::array<uint8_t, 3> m_teamB{3, 4, 5};

    // Construction values.
    uint8_t m_levelPassed;
    uint8_t m_familyResult = 1;
    uint8_t m_familyEmblem = NO_EMBLEM;

    uint8_t  m_spectator = 1;  // until the owner says otherwise
    int32_t  m_rowCount  = 0;

    // Outputs.
    int32_t m_nextState   = CStatisticDlg::NEXT_ROOM;
    uint8_t m_saveReplay  = 0;
    uint8_t m_allUnplaced = 1;
    uint8_t m_allFirst    = 1;
    uint8_t m_win         = 0;
    uint8_t m_emblemWon   = 0;

    // Reveal and timing.
    int32_t  m_stage       = CStatisticDlg::STAGE_ROWS;
    int32_t  m_revealed    = 0;
    uint32_t m_stageTime   = 0;
    uint8_t  m_rowsStarted = 0;
    bool     m_autoArmed   = false;
    uint32_t m_autoStart   = 0;
    uint8_t  m_bannerShown = 0;
    uint8_t  m_growKind    = 255;

    // The own row's values.
    uint32_t m_baseGain = 0, m_bonusGain = 0;
    uint8_t  m_showTask = 0;
    uint16_t m_emblemPicture = 0, m_emblemCount = 0;
    int32_t  m_localLevel = 0;

    // The lucky draw and the online-time notice.
    uint8_t  m_luckyRolling = 0;
    uint32_t m_luckyTime    = 0;
    uint32_t m_luckyNumber  = 0;
    uint32_t m_rollSeed     = 0;
    int32_t  m_noticeFlag   = -1;
    int32_t  m_noticeKind   = -1;
    uint32_t m_noticeStart  = 0;

    // The festive gift phase.
    StatisGiftStock m_stock;
    uint8_t  m_notSeated   = 0;
    int32_t  m_counter     = -1;  // 7 while envelopes or chocolates may go
    uint32_t m_counterTime = 0;
    uint8_t  m_giftOver    = 0;

    // Rows filled before the first run has loaded the layout, filled once it has.
    std::vector<std::pair<StatisRow, int32_t>> m_earlyRows;
    bool                                       m_layoutReady = false;

    std::vector<TexFrame>            m_gradeFrames;
    std::array<Ctl2D::ICtlEffect*, STATIS_ROWS> m_reveal{};
    std::array<int32_t, STATIS_ROWS> m_headShown{-1, -1, -1, -1, -1, -1};
    std::string                      m_folder;
    Ctl2D::CCtlEventSink*            m_ok         = nullptr;
    Ctl2D::CCtlEventSink*            m_saveRecord = nullptr;
};
