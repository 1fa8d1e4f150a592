#pragma once

// The stage match's result dialog. After a stage it tells whether the player passed and counts
// ten seconds for the choice between the next stage (4056 {1}) and giving up (4056 {0}, then
// the question whether to leave or watch); after the last stage, or once the match is over for
// the player, it reveals the final ranking with stars, names and experience and the win or loss
// picture, and offers to leave. The owner deletes it once it is closed and reads its choices.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "system/TextureMgr.h"

class CMsg;
namespace Ctl2D {
class CCtlEventSink;
}

constexpr int32_t STAGE_STAT_ROWS  = 5;
constexpr int32_t STAGE_STAT_STARS = 5;
constexpr uint8_t STAGE_LAST       = 4;  // the fifth stage

// What a ranking row shows of a seat's player.
struct StageStatRow {
    std::string nickname;             // GBK
    uint8_t     result        = 255;  // shown as the row's rank number; 255 none
    int32_t     expGain       = 0;
    uint8_t     levelUp       = 0;
    int32_t     level         = 0;  // the local player's
    uint8_t     noticeOff     = 1;
    uint32_t    onlineMinutes = 0;
    bool        local         = false;
};

class CStatisticStageDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT        = "MatchStatisStage\\MrvStatisticStage.xml";
    static constexpr const char* STAR_FRAMES   = "pass.an";
    static constexpr uint32_t    CHOICE_MS     = 10000;
    static constexpr uint32_t    AUTO_CLOSE_MS = 30000;
    static constexpr uint32_t    FADE_MS       = 1000;
    static constexpr int32_t     EXP_CAP       = 99999;
    static constexpr int32_t     LEVEL_BOX_LOW = 6, LEVEL_BOX_HIGH = 190;
    enum Sound : int32_t {
        SOUND_EXP_ROLL  = 21,
        SOUND_RESULT    = 22,
        SOUND_ITEM      = 23,
        SOUND_ROW       = 120,
        SOUND_LEVEL_BOX = 295,
    };
    // The web page the settings name once the player leaves by OK.
    static constexpr uint8_t LEAVE_WEB_PAGE = 10;

    CStatisticStageDlg(uint8_t teamMode, bool matchOver);
    ~CStatisticStageDlg() override;

    // Owner settings, right after construction.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetStageIndex(uint8_t stage) { m_stageIndex = stage; }
    void SetSpectator(uint8_t flag) { m_spectator = flag; }
    // The stage's prize item as the avatar view shows it.
    void SetStagePrize(int32_t itemCode, uint8_t male) {
        m_prizeCode = itemCode;
        m_prizeMale = male;
    }

    void SetRowCount(int32_t count) { m_rowCount = count; }
    // The stage's outcome: the ten seconds of the choice start.
    void SetStageResult(bool passed);
    // One ranking row (0..4) with its stars (above five show five); extra is kept for the local
    // row only.
    void SetResultRow(const StageStatRow& row, int32_t index, int32_t stars, int32_t extra);
    // The ranking's reveal begins (the owner, once the rows are in).
    void StartReveal();
    // The final table shown at once: the player gave up, or watches.
    void ShowFinalTable();
    // 2507: the item won and the seat item; false, logged, when the body is short.
    bool OnItemResult(CMsg& msg);

    void Create() override;
    void Update() override;

    // The buttons and the leave question's answer.
    void OnStageOK(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnStageOver(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnContinue(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnOK(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnSaveRecord(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnLeaveAnswer(int32_t answer);

    // What the owner reads.
    uint8_t GetGoOn() const { return m_goOn; }
    uint8_t GetLeave() const { return m_leave; }
    uint8_t GetSaveReplay() const { return m_saveReplay; }
    uint8_t GetGaveUp() const { return m_gaveUp; }
    uint8_t GetSpectator() const { return m_spectator; }
    uint8_t GetStageIndex() const { return m_stageIndex; }
    bool    IsMatchOver() const { return m_matchOver != 0; }
    int32_t GetRevealStep() const { return m_revealStep; }
    int32_t GetExpShown() const { return m_expShown; }
    uint8_t GetWon() const { return m_won; }
    int32_t GetNoticeText() const { return m_noticeText; }  // -1 none
    // The frame a star of a row shows: 0 won, 1 empty, -1 not filled.
    int32_t GetStar(int32_t row, int32_t star) const;
    // Whether the leave question is up.
    bool IsAsking() const { return m_asking; }

    // Stars a row shows, from the server's count.
    static int32_t StarsOf(int32_t stars);

private:
    uint32_t Now() const;
    void     AskLeave();
    void     Close();
    void     StepReveal(uint32_t now);
    void     StepChoice(uint32_t now);
    void     StepNotice(uint32_t now);
    void     StepAutoClose(uint32_t now);
    void     SendChoice(uint8_t goOn);
    bool     Due(uint32_t ms, uint32_t now);

    std::function<uint32_t()> m_clock;
    uint8_t                   m_teamMode;
    uint8_t                   m_matchOver;
    uint8_t                   m_saveReplay  = 0;
    uint8_t                   m_stageIndex  = 0;
    uint32_t                  m_resultTime  = 0;
    uint8_t                   m_goOn        = 0;
    uint8_t                   m_stagePassed = 0;
    uint8_t                   m_gaveUp      = 0;
    uint8_t                   m_spectator   = 0;
    int32_t                   m_prizeCode   = 0;
    uint8_t                   m_prizeMale   = 0;

    uint8_t  m_resultsStarted  = 0;
    uint32_t m_resultsStartMs  = 0;
    bool     m_resultsStartSet = false;
    int32_t  m_expGained       = 0;
    int32_t  m_expShown        = -1;
    int32_t  m_revealStep      = 0;
    uint8_t  m_won             = 0;
    uint8_t  m_itemWon         = 0;
    uint8_t  m_resultShown     = 0;
    int32_t  m_rowCount        = 0;
    int32_t  m_revealIndex     = 0;
    uint32_t m_revealTick      = 0;
    bool     m_revealTickSet   = false;
    int32_t  m_level           = 0;
    int32_t  m_extra           = 0;
    uint32_t m_noticeStart     = 0;
    int32_t  m_noticeActive    = -1;
    int32_t  m_noticeText      = -1;
    uint8_t  m_leave           = 0;
    bool     m_asking          = false;

    std::vector<TexFrame>                                              m_starFrames;
    std::array<std::array<int32_t, STAGE_STAT_STARS>, STAGE_STAT_ROWS> m_stars{};
    std::string                                                        m_folder;
};
