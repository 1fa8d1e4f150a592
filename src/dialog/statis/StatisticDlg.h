#pragma once

// The end-of-song result screen. The play state builds it when the song has ended and drives
// it: Run each frame (the first run loads the layout), every message through OnMsg, the
// results through TakeResults, and it reads the finished flag and the next state. The dialog
// reveals the rows one by one, rolls the experience, shows the banner and the level task, and
// finishes through OK, the 30 s auto-close or the server's 1010 and 4118. During a festive
// activity the rows carry gift buttons for a few seconds; in the partner challenge the team's
// decider is asked whether to go on (4117). It never deletes itself.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/statis/FreeModeResult.h"
#include "dialog/statis/StatisticResult.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"

class CPlayerInfo;
class CRoomData;
namespace Ctl2D {
class CCtlLabel;
class CCtlNumLabel;
class CCtlProgressBar;
class CCtlStatic;
}  // namespace Ctl2D

// The room as the result screen reads it; the owner fills it before the first run.
struct StatisRoom {
    uint16_t    channelKind  = 0;
    uint8_t     gameKind     = 0;  // the room's game-kind byte
    uint8_t     keyMode      = 0;
    uint8_t     showTime     = 0;
    uint8_t     subKind      = 0;
    uint8_t     familyBattle = 0;
    uint8_t     teamPlay     = 0;  // not 0: the win flag counts teams
    uint8_t     ownSeat      = 0;
    bool                       freeMode     = false;  // the room played free mode
    int32_t     ownSeatState = 0;  // 3: leave to the community hall
    int32_t     playerCount  = 0;
    uint32_t    teamCount    = 0;
    uint8_t     giftPhase    = 0;
    std::string localName;   // GBK
    std::string stagePrize;  // GBK: the stage match's first prize text
    std::array<std::string, 5> friendNames;
    std::array<uint8_t, 5>     friendLevels{};
    uint8_t     masterSeat  = 0;
    uint8_t     gamePhase   = 0;   // the room's phase while the results show
    uint8_t     festiveKind = 0;   // the settings' festive activity: 1 envelopes, 2 chocolates, 3 roses
    // The song's drop item: mode 1 when one dropped, item 1..3, price kind 0..3, and whether
    // the first and a later item were caught.
    int32_t     dropMode = 0, dropItem = 0, dropPriceKind = 0;
    int32_t     firstItemResult = 0, laterItemResult = 0;
    std::vector<int32_t>  familyShopItems;  // the family's owned family-shop item ids
    std::vector<ActPendingAward> activityPrizes;   // the activity-prize manager's pending list
    std::string partnerDecider;             // GBK: who decides whether the partner team goes on
    int16_t     partnerLevel = 0;           // the partner team's level before the challenge
    std::array<const CPlayerInfo*, STATIS_ROWS> seatPlayers{};
};

// The local player's gift stock for the festive phase; the dialog counts it down as gifts go.
struct StatisGiftStock {
    uint32_t equippedEnvelope = 0;  // 100965 small, 100966 fat, else none
    int32_t  smallEnvelopes = 0, fatEnvelopes = 0;
    int32_t  gifts = 0;  // chocolates or roses left
    uint8_t  gender = 0;
    std::array<int32_t, 3> currencies{};  // money A, money B, the third currency
    int32_t  freeGifts = 0;               // the room's free-gift count (price kind 3)
};

// What the room record already knows; the owner adds the started game's kinds and bytes.
StatisRoom StatisRoomOf(const CRoomData& room, const std::string& localName);

class CStatisticDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT_PLAIN  = "Statis\\Statistic\\MrvStatistic.xml";
    static constexpr const char* GRADE_FRAMES  = "Level.an";
    static constexpr int32_t     GRADE_COUNT   = 21;
    static constexpr uint32_t    REVEAL_ROW_MS = 300;
    static constexpr uint32_t    AUTO_CLOSE_MS = 30000;
    static constexpr uint32_t    FADE_MS       = 1000;
    static constexpr uint32_t    EXP_ROLL_CAP  = 99999;
    static constexpr uint32_t    AWARD_STEP_MS = 4000;

    // Game states the owner enters next.
    enum NextState : int32_t {
        NEXT_SERVER_SELECT = 2,
        NEXT_MATCH_LOBBY   = 4,
        NEXT_ROOM          = 6,
        NEXT_HALL          = 16,
        NEXT_WEB           = 17,
    };
    static constexpr uint8_t MATCH_WEB_PAGE = 10;  // the web state's page of a match channel
    // Sounds of the sound manager's table.
    enum Sound : int32_t {
        SOUND_ROW_REVEAL = 20,
        SOUND_EXP_ROLL   = 21,
        SOUND_BANNER     = 22,
        SOUND_LEVEL_UP   = 36,
        SOUND_AWARD      = 90,
        SOUND_CERTIFIED  = 285,
        SOUND_LEVEL_BOX  = 295,
        SOUND_LUCKY      = 332,
        SOUND_DEGREE     = 283,
        SOUND_HUNT_WON   = 326,
    };
    // 3D effects of the result screen.
    enum Effect : int32_t {
        EFFECT_WIN_A       = 23,
        EFFECT_WIN_B       = 24,
        EFFECT_WIN_C       = 25,
        EFFECT_DEGREE      = 122,
        EFFECT_DEGREE_BAR  = 125,
        EFFECT_CERTIFIED   = 126,
        EFFECT_CERTIFIED_B = 144,
        EFFECT_HUNT_WON    = 147,
        EFFECT_HUNT_LOST   = 148,
        EFFECT_HUNT_BAR    = 149,
    };
    static constexpr uint32_t CERTIFIED_EFFECT_MS = 2200;
    static constexpr uint32_t GIFT_TICK_MS        = 1000;
    enum Stage : int32_t {
        STAGE_ROWS = 1,
        STAGE_EXP,
        STAGE_EXP_ROLL,
        STAGE_BANNER,
        STAGE_LUCKY,
        STAGE_TASK,
        STAGE_DONE,
    };

    CStatisticDlg(uint8_t gameKind, uint8_t levelPassed, uint8_t loverValue, int32_t ownFamily,
                  uint8_t bonusCount, uint8_t specialRatio);
    ~CStatisticDlg() override;

    // Owner settings, before the first run.
    void SetRoom(const StatisRoom& room) {
        m_room           = room;
        m_partnerChannel = room.channelKind == 7 ? 1 : 0;  // the partner challenge
    }
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetSpectatorFlag(uint8_t flag) { m_spectator = flag; }
    void SetNoteTotal(uint32_t total) { m_noteTotal = total; }
    void SetGiftStock(const StatisGiftStock& stock) { m_stock = stock; }
    const StatisGiftStock& GetGiftStock() const { return m_stock; }

    // The rows of one results message: kept (the latest) until the first run has built the
    // layout, then filled.
    void TakeResults(StatisResults results);
    // The owner's handling of a results message (4018): read whole, the records updated, the
    // rows taken as above, and in lover mode the winners sent (4042). False, logged, when the
    // message was refused; nothing then changes but OK, enabled to leave the empty screen.
    bool TakeResultMsg(CMsg& msg, const StatisShape& shape, const StatisSeats& seats,
                       int32_t playerCount);

    void SetRowCount(int32_t count) { m_rowCount = count; }
    void SetBestScore(int32_t score);
    void ShowGiftCountdown(uint8_t flag);
    // The server has nothing to reveal: the player may close the results.
    void EnableOk();
    void SetGrowKind(uint8_t kind) { m_growKind = kind; }
    // One row into the controls of row `index` (0..5), and the own panels for the own row.
    void FillRow(StatisRow& row, int32_t index);
    void OverrideFirstPlace();
    void HideWinLoseOnTie();
    void ShowLevelTask();

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void Cancel() override;  // Escape: OK, while it takes clicks

    // The buttons.
    void OnOk(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnSaveRecord(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnCloseLucky(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnEmblemOk(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    // The stage match's choice: 4056 with 1 (the next stage) or 0 (stop), once.
    void OnStageContinue(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnStageOver(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    // The festive gift buttons of the rows.
    void OnRedEnvelope(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnGiftChocolate(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnGiftRose(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    // The partner team's decider answers whether to go on: 4117 {1} or {0}.
    void OnContinueChallengeAnswer(int32_t button);

    // The match play state's awards (the body of its 2507): false, logged, when the body is
    // short; nothing then changes.
    bool ShowMatchAwards(CMsg& msg);

    // What the owner reads.
    bool    IsFinished() const { return IsClosed(); }
    int32_t GetNextState() const { return m_nextState; }
    uint8_t GetSaveReplay() const { return m_saveReplay; }
    uint8_t GetAllUnplaced() const { return m_allUnplaced; }
    uint8_t GetWinFlag() const { return m_win; }
    uint8_t GetNoResult() const { return m_noResult; }
    uint8_t GetLevelPassed() const { return m_levelPassed; }
    int32_t GetOwnFamily() const { return m_ownFamily; }

    int32_t GetStage() const { return m_stage; }
    int32_t GetRevealed() const { return m_revealed; }
    int32_t GetGradeFrame(int32_t index) const;  // -1 before the row is filled
    int32_t GetLocalLevel() const { return m_localLevel; }
    void    SetLocalLevel(int32_t level) { m_localLevel = level; }
    bool    HasPendingResults() const { return m_pending.has_value(); }
    int32_t GetStageDecision() const { return m_decisionMade != 0 ? m_decision : -1; }

    // The layout of a room, by the first matching rule; its grade frames lie beside it.
    static const char* ChooseLayout(const StatisRoom& room, uint8_t gameKind);
    static int32_t     GradeFrameOf(float hitRate);
    static float       HitRateOf(const StatisRow& row);
    static int32_t     PetLevelNeed(int32_t level);
    // The task lines of a level (UTF-8); null where the level leaves the line unchanged.
    static const char* MissionLine(int32_t level, int32_t line);
    // The notice kind the online minutes open after the last notified quarter-hour count, -1
    // none; `last` is updated when one opens.
    static int32_t OnlineNoticeKind(uint32_t minutes, int32_t* last);
    // The balloon colour of an activity count ("Pink", "Red", "Violet"; "Gold" past 999).
    static const char* BalloonColour(int32_t count);
    // Which family-shop marks the owned items light: bit 0 LB_Exp, 1 LB_Honor, 2 LB_Bedge.
    static uint32_t FamilyMarks(const StatisRoom& room);

    int32_t GetGiftCounter() const { return m_counter; }
    bool    IsGiftPhaseOver() const { return m_giftOver != 0; }
    // The avatar head a row got: -1 none, 0 the fallback picture, 1 the figure.
    int32_t GetHeadShown(int32_t index) const;

protected:
    // Starts a 3D effect on one of the dialog's emitters; an effect the data lacks is logged
    // and skipped. The UI view when `uiView`, else the scene's.
    virtual void StartEffect(CEffectEmitter& emitter, int32_t number, const Vec3& position,
                             float scale, bool uiView);
    static void  PlayBarEffect(Ctl2D::CCtlProgressBar& bar, int32_t number);
    static void  ClearCamera();

private:
    struct RowControls {
        Ctl2D::CCtlLabel*    nick    = nullptr;
        Ctl2D::CCtlNumLabel* rank    = nullptr;
        Ctl2D::CCtlStatic*   frame   = nullptr;  // Rank%d
        Ctl2D::CCtlStatic*   levelUp = nullptr;
        Ctl2D::CCtlStatic*   pad     = nullptr;
        Ctl2D::CCtlNumLabel* perfect = nullptr;
        Ctl2D::CCtlNumLabel* cool    = nullptr;
        Ctl2D::CCtlNumLabel* good    = nullptr;
        Ctl2D::CCtlNumLabel* bad     = nullptr;
        Ctl2D::CCtlNumLabel* miss    = nullptr;
        Ctl2D::CCtlNumLabel* combo   = nullptr;
        Ctl2D::CCtlStatic*   magic   = nullptr;
        Ctl2D::CCtlStatic*   allCombo = nullptr;
        Ctl2D::CCtlNumLabel* hitInt  = nullptr;
        Ctl2D::CCtlNumLabel* hitDeci = nullptr;
        Ctl2D::CCtlStatic*   percent = nullptr;
        Ctl2D::CCtlStatic*   dot     = nullptr;
        Ctl2D::CCtlNumLabel* hit     = nullptr;
        Ctl2D::CCtlNumLabel* score   = nullptr;
        Ctl2D::CCtlStatic*   grade   = nullptr;  // level%d
        Ctl2D::CCtlNumLabel* bonus   = nullptr;  // bonus%d or lucky%d
        std::array<Ctl2D::CCtlStatic*, 4> friends{};
        Ctl2D::ICtlEffect*   reveal  = nullptr;
    };

    bool   InChannelBelowMatch() const;  // channel kinds below 5, and 7
    bool   IsPlainRoom() const;          // as the shown message (4016) tells it
    bool   IsOwnRow(const StatisRow& row) const { return row.seat == m_room.ownSeat; }
    bool   LoadLayout(const std::string& layout);
    void   BindRows();
    void   CreateMatchPanels();
    void   CreateKindPanels();
    void   StepMatchAwards(uint32_t now);
    void   StepStageDecision(uint32_t now);
    void   Decide(uint8_t goOn);
    void   SendShown();
    void   FillOwnValues(const StatisRow& row);
    void   FillOwnPanels(const StatisRow& row);
    void   FillHitRate(StatisRow& row, RowControls& c, int32_t index);
    void   FillPending();
    void   StepReveal(uint32_t now);
    void   StepExperience();
    void   StepBanner();
    void   StepLucky();
    void   StepNotice(uint32_t now);
    void   StepLuckyRoll(uint32_t now);
    void   AutoClose(uint32_t now);
    void   Leave(int32_t next, bool byOk);
    void   LeaveMatchChannel();
    void   LeaveBadgeChallenge();
    void   Finish(int32_t next);
    uint32_t Now() const;
    // Festive gifts, the extra panels (StatisticDlg_Gifts.cpp, StatisticDlg_Panels.cpp).
    void   CreateGifts();
    void   FillRowGifts(const StatisRow& row, int32_t index);
    void   StepGifts(uint32_t now);
    void   EndGiftPhase();
    // The drop item's price off the local stock; price kind 3 takes a free gift when asked.
    void   TakeDropPrice(bool freeGift);
    bool   OnGiftMsg(CMsg& msg);
    std::string ReceiverOf(const Ctl2D::CCtlEventSink* sender, int32_t* index) const;
    void   FillRowExtras(const StatisRow& row, int32_t index);
    void   FillHead(const StatisRow& row, int32_t index);
    void   FillOwnAwards();
    void   FillPartnerOutcome(const StatisRow& row);
    void   StartWinEffects();
    void   StepPartner(uint32_t now);
    void   StepCertifiedEffect(uint32_t now);
    void   ShowBossLogo();
    bool   LocalSeated() const;

    StatisRoom m_room;
    CFreeModeResult              m_freeModeResult;
    std::function<uint32_t()> m_clock;
    std::optional<StatisResults> m_pending;

    // Construction values.
    uint8_t  m_gameKind;
    uint8_t  m_levelPassed;
    uint8_t  m_loverValue;
    int32_t  m_ownFamily;
    // The song's bonus count, kept for the bonus rows of the modes that show them.
    [[maybe_unused]] uint8_t m_bonusCount;
    uint8_t  m_specialRatio;
    uint8_t  m_spectator  = 1;
    uint32_t m_noteTotal  = 0;
    int32_t  m_rowCount   = 0;
    int32_t  m_partnerChannel = 0;

    // Outputs.
    int32_t m_nextState   = NEXT_ROOM;
    uint8_t m_saveReplay  = 0;
    uint8_t m_allUnplaced = 1;
    uint8_t m_allFirst    = 1;
    uint8_t m_win         = 0;
    uint8_t m_noResult    = 0;

    // Reveal and timing.
    int32_t  m_stage        = STAGE_ROWS;
    int32_t  m_revealed     = 0;
    uint32_t m_stageTime    = 0;
    uint8_t  m_rowsStarted  = 0;
    uint32_t m_autoStart    = 0;
    bool     m_autoArmed    = false;
    uint8_t  m_bannerShown  = 0;
    uint8_t  m_giftCountdown = 0;
    uint8_t  m_growKind     = 255;
    uint8_t  m_activityNotice = 255;  // 0..2 names the activity notice of the plain room
    uint8_t  m_certifiedShown = 0;

    // The own row's values.
    uint32_t m_baseGain = 0, m_bonusGain = 0;
    uint32_t m_petLevel = 0, m_petExpTotal = 0, m_petExpGain = 0, m_petLevelUp = 0;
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

    // Match awards and the stage match's choice.
    uint8_t  m_awardItem = 0, m_awardPiece = 0, m_awardPack = 0;
    uint32_t m_awardTime     = 0;
    bool     m_decisionSet   = false;
    uint32_t m_decisionStart = 0;
    uint8_t  m_decision      = 0;
    uint8_t  m_decisionMade  = 0;

    std::vector<TexFrame>                m_gradeFrames;
    std::array<int32_t, STATIS_ROWS>     m_gradeShown{-1, -1, -1, -1, -1, -1};
    std::array<RowControls, STATIS_ROWS> m_rows{};
    std::string                          m_folder;  // the layout's picture folder

    Ctl2D::CCtlEventSink* m_ok         = nullptr;
    Ctl2D::CCtlEventSink* m_saveRecord = nullptr;

    // The festive gift phase.
    StatisGiftStock m_stock;
    int32_t  m_counter      = -1;  // 7 while a festive activity runs
    uint32_t m_counterTime  = 0;
    uint8_t  m_giftOver     = 0;
    bool     m_refused      = false;  // the results could not be read: OK stays the way on
    uint8_t  m_notSeated    = 0;
    int32_t  m_chocolateRow = -1;

    // The partner challenge and the certification.
    uint8_t  m_declinePending  = 1;
    uint8_t  m_certifiedEffect = 0;  // 1 once the certification effect started
    uint32_t m_certifiedTime   = 0;
    uint8_t  m_certifiedLate   = 0;  // the second effect, once
    std::array<int32_t, STATIS_ROWS> m_headShown{-1, -1, -1, -1, -1, -1};

    std::array<CEffectEmitter, 9> m_winEffects;
    CEffectEmitter m_ownEffect;        // degree and hunt
    CEffectEmitter m_certifiedEmitter; // the certification's first effect
    CEffectEmitter m_certifiedLater;   // and its second
    CEffectEmitter m_spareEmitter;
};
