#pragma once

// The beat-battle play state (state 13). The room starts it with 4079; it loads on two threads
// besides the main thread (the interface on the state's loader, the move pool, the rules and the
// stage on its own mode thread), reports ready with 4027, counts in on the server's start time
// (4028) and runs the song under the rules of the room's sub-mode, with the chat, the local
// grade pictures, the combo and the crazy gauge.
//
// The one rule: the main thread touches nothing the mode thread builds until PollModeLoading has
// seen it end; until then the frame only draws the loading picture.
//
// Topic files: _Load (pictures, the mode thread, the stage), _Screen (the interface by name),
// _Frame (the frame step, the count-in, the crazy panel), _Messages (messages, chat, keys),
// _Feedback (local judgements, the crazy gauge), _Rules (the small rules the tests pin).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/activity/ActPrizeMgr.h"
#include "state/IState.h"
#include "state/gameplay_kx/StateGamePlay_KX_local.h"
#include "system/TextureMgr.h"

class CAvatarInfo;
class CAvatarModel;
class CCamera;
class CKXDancer;
class CPlayerInfo;
class CChatTextList;
class CEffectEmitter;
class CKXDancePool;
class CKXMode;
class CMotionResource;
class CMsg;
class CReplayRecorder;
class CStatisticDlg_KX;
class CStageScene;
struct SKXModeInputs;
class IChatButton;
class IChatEdit;
namespace Ctl2D {
class CCtlEventSink;
class CCtlStatic;
class CCtlLabel;
class CCtlNumLabel;
class ICtlEffect;
}  // namespace Ctl2D

constexpr int32_t KX_STATE_ID = 13;

class CStateGamePlay_KX : public IState {
public:
    CStateGamePlay_KX();
    explicit CStateGamePlay_KX(const KXPlayRoom& room);  // tests: no room record needed
    ~CStateGamePlay_KX() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override {}
    bool IsBusy() const override { return IsLoading() || IsModeLoadPending(); }
    void WaitLoading() override;  // the loading tick: the loading picture

    // 1 while the mode thread runs, 0 once it has ended (its error raised here, once).
    int32_t PollModeLoading();
    bool    IsModeLoadPending() const;
    uint8_t SeatToPosition(uint8_t seat) const { return KXSeatToPosition(m_seatPositions, seat); }

    // The interface's key window: Q for an onlooker, F2 for the cameras, then the chat history.
    virtual void OnKeyDown(uint32_t key, uint32_t flags, Ctl2D::CCtlEventSink* sender);

    // The rules' events.
    void OnLocalJudgement(int32_t* grade, uint8_t* run, int32_t* move);
    void OnLocalPetJudgement(int32_t* grade, uint8_t* run, int32_t* move);
    void OnCrazyMove(uint8_t* flag, int32_t* grade);
    void OnCrazyGaugeReset(uint8_t* flag);
    // A local judgement at the crazy levels fills the gauge (the judgement handler calls it).
    void FeedCrazyGauge(int32_t grade);
    void OnSongOverEvent(uint8_t* value);
    void ShowFinishEntered(uint8_t* value);
    void ShowFinishMove(uint8_t* value);
    void RecordCrazyStage1(uint8_t* value) { RecordBeat28(6, *value); }
    void RecordCrazyStage2(uint8_t* value) { RecordBeat28(7, *value); }
    void RecordCrazyStage3(uint8_t* value) { RecordBeat28(8, *value); }
    void RecordCrazyStage4(uint8_t* value) { RecordBeat28(9, *value); }
    void RecordLevelChange(uint8_t* level, int32_t* modeAndReady, float* gauge);
    void RecordPetLevelChange(uint8_t* level, uint8_t* turn);
    void RecordEightKeyState(uint8_t* state) { RecordBeat28(1, *state); }
    void RecordMarkState(uint8_t* state) { RecordBeat28(2, *state); }

    // The interface's effect events.
    void OnAnimationEnd(Ctl2D::ICtlEffect* effect);
    void OnAnimationStart(Ctl2D::ICtlEffect* effect);

    // Seams for tests; none of them is needed in the game.
    KXPlayHooks&         Hooks() { return m_hooks; }
    int32_t              GetPlayPhase() const { return m_playPhase; }
    uint32_t             GetStartTime() const { return m_startTime; }
    int32_t              GetFixedCameraIndex() const { return m_fixedCameraIndex; }
    const CKXCrazyGauge& GetCrazyGauge() const { return m_crazy; }
    CKXMode*             GetRules() const { return m_rules.get(); }
    CReplayRecorder*     GetRecorder() const { return m_recorder.get(); }
    const std::array<uint8_t, KX_GAME_INFO_BYTES>& GetGameInfo() const { return m_gameInfo; }
    // The names the screen lacked (each logged once).
    const std::vector<std::string>& GetMissingNames() const { return m_missing; }
    Ctl2D::CCtlEventSink*           Control(const std::string& name) const;
    Ctl2D::ICtlEffect*              Effect(const std::string& name) const;
    Ctl2D::CCtlStatic* GetSeatWindow(size_t k) const { return k < 16 ? m_seatWindows[k] : nullptr; }
    Ctl2D::CCtlStatic* GetGiftPanel(size_t s) const { return s < 6 ? m_giftPanels[s] : nullptr; }
    // The dancers by position (live play fills positions in seat order without gaps).
    CKXDancer* GetDancer(size_t k) const {
        return k < m_dancers.size() ? m_dancers[k].get() : nullptr;
    }
    CKXDancer*                    GetOwnDancer() const { return m_ownDancer; }
    const CEffectEmitter* GetHitSparkle(size_t k) const { return m_hitSparkles.at(k).get(); }
    const std::array<int32_t, 3>&  GetPresentLeaders() const { return m_presentLeaders; }
    const std::array<int32_t, 16>& GetTagOrder() const { return m_tagOrder; }
    uint8_t                       GetOwnPosition() const { return m_ownPosition; }
    bool                          IsSpectator() const { return m_spectator; }
    const std::array<int32_t, 3>& GetLeadSeats() const { return m_leadSeats; }
    // Puts the players on the stage; the frame step calls it once when the play begins.
    void LoadAvatars();
    // The player record of a seat: the room's in live play, the file's in a replay.
    virtual CPlayerInfo* SeatPlayer(uint8_t seat) const;
    // The dance moves: the names once per game, the queue every frame of the song.
    void LoadMotions();
    void QueueDance(const KXPendingDance& dance);
    void DispatchPendingDances();
    void PlayDanceMove(uint8_t position, int32_t shownMove, uint8_t special, int32_t start,
                       uint8_t kind);
    const std::vector<KXPendingDance>& GetPendingDances() const { return m_pendingDances; }
    // The rules of the sub-mode, made on the calling thread (the mode thread in the game).
    virtual void CreateModeRules();

    // The server's echoes, scores and results.
    void OnJudgeEcho(CMsg& msg);
    void OnPetJudgeEcho(CMsg& msg);
    void OnScoreBonus(CMsg& msg);
    void OnGameResult(CMsg& msg);
    void OnSeatLeave(CMsg& msg);
    void OnActivityPrizeNotice(CMsg& msg);
    // The family battle: two judgements of one half bar, the worse side reacts.
    void                        CompareTeamBars();
    // A judgement waiting for its pair; the oldest goes past KX_JUDGED_WAITING.
    void                        NoteJudged(int32_t grade, int16_t halfBar, uint8_t seat);
    void                        UpdateRankBoard();
    // Every frame: the leaders (or the family's dancing pair) to the front, the dancers and
    // their name plates; then the name plates drawn far to near.
    virtual void UpdateStagePositions();
    // The onlookers' names, whenever they change.
    void RefreshObserverNames();
    // The pictures over the dancers' heads, a frame every 200 ms.
    void                        StepExpressions();
    const std::vector<int32_t>& GetJudgedGrades() const { return m_judgedGrades; }
    int32_t                     GetTeamScoreA() const { return m_teamScoreA; }
    int32_t                     GetTeamScoreB() const { return m_teamScoreB; }
    // The rows the last result put in order, kept until the result dialog takes them.
    const std::vector<KXResultEntry>&             GetResultRows() const { return m_resultRows; }
    bool                                          HasResult() const { return m_resultKept; }
    const std::array<uint8_t, KX_PLAYER_SEATS_N>& GetDisplayedRanks() const { return m_shownRanks; }
    // The result dialog made at the end of the song (null before).
    CStatisticDlg_KX* GetResultDialog() const { return m_resultDialog.get(); }
    void              OpenResultDialog();
    // After a granted leave the hall is asked for once the second's fade is over.
    void StepLeaveFade();
    // The ending's phase machine: 1 song over, 4 end motions, 5 waiting for them, 6 the result.
    void                UpdateGameEnd();
    int32_t             GetEndPhase() const { return m_endPhase; }
    bool                IsFinalePlaying() const { return m_finale; }
    // The gifts: the list (2111, 2116), the gift stage and its steps (0..5, -1 over).
    void                OnGiftList(CMsg& msg);
    void                StepGiftDisplay();
    bool                IsGiftDisplayRunning() const { return m_giftRunning; }
    int32_t             GetGiftStep() const { return m_giftStep; }
    const KXGiftSplit&  GetGiftSplit() const { return m_giftSplit; }
    // A gift panel's hand-made controls, by gift kind (0 kind B, 1 kind A): two rows of the
    // others' totals and five rows of the own received gifts.
    struct GiftTotalsRow {
        std::array<Ctl2D::CCtlLabel*, 2>    picture{};
        std::array<Ctl2D::CCtlNumLabel*, 2> count{};
    };
    struct GiftGridRow {
        Ctl2D::CCtlLabel*                   giver = nullptr;
        std::array<Ctl2D::CCtlNumLabel*, 2> count{};
        std::array<Ctl2D::CCtlLabel*, 2>    icon{};
    };
    static constexpr size_t GIFT_GRID_ROWS = 5;

    const GiftTotalsRow& GetGiftTotals(size_t panel, size_t row) const {
        return m_giftTotals.at(panel).at(row);
    }
    const GiftGridRow& GetGiftGridRow(size_t panel, size_t row) const {
        return m_giftGrid.at(panel).at(row);
    }
    uint8_t             GetFinalePartner() const { return m_finalePartner; }
    const ActPendingList& GetActPrizes() const { return m_actPrizes; }

protected:
    // What a replay of the screen changes: the exit button, no chat, no pet show.
    virtual bool IsReplay() const { return false; }
    virtual void OnReplayExit(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                              uint32_t /*data*/) {}
    // The motion category the losing family's other dancers play after a compared half bar.
    virtual int32_t TeamLoserCategory(const CKXDancer& /*dancer*/) const { return 0; }
    // The camera sets of the stage, loaded on the main thread once the mode thread has ended.
    virtual void LoadStageCameras();
    // What Exit releases that a replay releases too: the stage, the dancers, the screen, the
    // rules, the pictures and the sounds.
    void ReleasePlay();
    // The dancers, their companions and their name plates, drawn far to near.
    void UpdateDancersAndTags();

    // Loading.
    void StartModeLoading();
    // What the rules learn of the room, live and replayed alike; the caller adds the rest.
    SKXModeInputs ModeInputs(const KxRow* song) const;
    // A pet-stage dancer's opening pose and its companion's, from the motion pack.
    void PlayPetStartMotions(CKXDancer& dancer, const CAvatarInfo& pet, uint32_t companionMotion);
    void LoadModePictures();
    void UnloadModePictures();
    void BindRules();
    void BindKeySequenceListeners();
    void AttachStage();  // main thread, once the mode thread has ended
    void DrawLoading();

    // Interface.
    Ctl2D::CCtlEventSink* Find(const std::string& name, bool logMissing = true);
    Ctl2D::ICtlEffect*    FindFx(const std::string& name, KXFxBinding binding = KXFxBinding::None);
    void                  BuildSongLabels();
    void                  BuildRankAndChat();
    void                  BuildOwnEchoes();
    void                  BuildFinishGroups();
    void                  BuildScores();
    void                  BuildGiftPanels();
    void                  BuildSeatWindows();
    void                  BuildSeatEchoes();
    void                  BuildCrazyGauge();
    void                  BuildPetShow();
    void                  ShowNamed(const std::string& name, bool shown);
    void                  StartFx(const std::string& name);
    void                  StopFx(const std::string& name);
    void                  UnbindControls();

    // Dancers.
    KXPlaceInput  PlaceInput() const;
    CAvatarModel* BuildCompanion(CPlayerInfo& player, bool idle);
    void          AddExpressionBillboard(size_t k, CKXDancer& dancer);
    CMotionResource* StepMotion(const std::string& name);
    void             MissingMotion(const std::string& name);

    // Frame.
    void StepCountIn(uint32_t normalNow);
    void StepCrazyPanel();
    void StepSongClock();
    void ShrinkSmallDancers();
    void PlayOpeningMotions();
    // A special moment (event kind 13) of the seat standing at a position.
    void RecordPositionEvent(uint32_t time, uint8_t position, uint8_t category, uint8_t index);
    void StepIntro();
    void EnterPlay();  // phase 0: recorder, ready
    void StartSong();
    void LeaveTo(int32_t state);

    // Messages and chat.
    void ReportReady();
    void OnGameStart(CMsg& msg);
    void OnLeaveAnswer(CMsg& msg);
    void ShowSeatGrade(uint8_t seat, uint8_t grade, uint8_t streak);
    void RollNumber(const std::string& name, int32_t value);
    bool OnFamilySideA(uint8_t seat) const;
    void AddFamilyScore(uint8_t seat, const CKXDancer& dancer, int32_t score);
    void FillResultDialog();
    void StepResultDialog();
    void PlayEndMotions();
    void SaveReplay();
    void DistributeGifts(const std::vector<KXGift>& gifts);
    void StartGiftDisplay();
    void ShowReceivedGift(uint8_t position, size_t row, const KXGift& gift);
    void ShowGiftTotals(uint8_t ownPosition);
    void PlayCompanionEndMotion(CKXDancer& dancer, bool win);
    void ReturnToIdle(CKXDancer& dancer);
    bool StepFinale();  // true once phase 4 may move on
    void SendCompanionsOff();
    void BindChat();
    void UnbindChat();
    void OnChatEnter(Ctl2D::CCtlEventSink* sender);
    void OnLoudspeakerClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void Send(const CMsg& msg, int32_t flag) const;

    // Feedback.
    void ShowLocalGrade(int32_t grade, uint8_t run, int32_t move, bool pet);
    void ReactCompanion(int32_t grade, uint8_t run);
    void ShowSparkles(int32_t grade, int32_t move);
    void ResetCrazyGauge();
    void ShowGaugeLetters(int32_t count);
    void PlaySE(int32_t index);

    // Recording.
    uint32_t GetElapsedMs() const;
    uint32_t SongMs() const;
    void     RecordBeat28(uint8_t kind, uint8_t value);
    bool     Recording() const;

    uint32_t Now() const;
    uint32_t NormalNow() const;

    KXPlayRoom  m_room;
    KXPlayHooks m_hooks;

    // The mode thread and what it builds.
    std::thread                   m_modeThread;
    std::atomic<bool>             m_modeDone{true};
    bool                          m_modeStarted = false;
    std::unique_ptr<CKXDancePool> m_dancePool;
    std::unique_ptr<CKXMode>      m_rules;
    std::unique_ptr<CStageScene>  m_stage;
    bool                          m_stageAttached  = false;
    int32_t                       m_savedKeySource = 0;
    bool                          m_keySourceSet   = false;

    int32_t                                 m_playPhase      = 0;
    uint32_t                                m_startTime      = 0;
    int32_t                                 m_endPhase       = 0;
    int32_t                                 m_nextStateId    = -1;
    bool                                    m_stateRequested = false;
    uint32_t                                m_songStartTime  = 0;
    uint8_t                                 m_lastMovesShown = 0;
    std::array<uint8_t, KX_GAME_INFO_BYTES> m_gameInfo{};
    std::unique_ptr<CReplayRecorder>        m_recorder;

    // Intro.
    bool     m_logoShown    = false;
    bool     m_introPending = false;
    bool     m_introRunning = false;
    uint32_t m_introTime    = 0;

    // Cameras.
    std::array<std::unique_ptr<CCamera>, 6> m_fixedCameras;
    int32_t                                 m_fixedCameraIndex = -1;

    std::array<uint8_t, KX_PLAYER_SEATS_N> m_seatPositions{};
    bool                                   m_giftRunning = false;

    // The crazy panel.
    CKXCrazyGauge                                   m_crazy;
    std::array<std::unique_ptr<CEffectEmitter>, 11> m_hitSparkles;
    uint32_t                                        m_crazyTime  = 0;  // T
    uint32_t                                        m_crazyTime2 = 0;  // T2
    int32_t                                         m_crazyStep  = 0;  // S

    // The interface: every name looked up, found or not (a missing one is logged once).
    std::map<std::string, Ctl2D::CCtlEventSink*> m_controls;
    std::map<std::string, Ctl2D::ICtlEffect*>    m_effects;
    std::string                                  m_layout;
    std::string                                  m_savedFolder;
    std::array<Ctl2D::CCtlStatic*, 16>           m_seatWindows{};
    std::array<Ctl2D::CCtlLabel*, 6>             m_seatNameLabels{};
    std::array<Ctl2D::CCtlLabel*, 6>             m_seatArrows{};
    std::array<Ctl2D::CCtlStatic*, 6>            m_giftPanels{};
    std::array<std::array<GiftTotalsRow, 2>, 6>            m_giftTotals{};
    std::array<std::array<GiftGridRow, GIFT_GRID_ROWS>, 6> m_giftGrid{};
    std::vector<std::string>                     m_loadedFolders;
    // The seat windows' draw order, far to near (the last six entries hold seats).
    std::array<int32_t, 16> m_tagOrder{};

    // Chat views over the screen's controls, bound to the chat manager while the song runs.
    std::unique_ptr<IChatEdit>     m_chatEdit;
    std::unique_ptr<CChatTextList> m_chatMain;
    std::unique_ptr<CChatTextList> m_chatFriends;
    std::unique_ptr<CChatTextList> m_chatFamily;
    std::unique_ptr<IChatButton>   m_chatLoudspeaker;
    bool                           m_chatBound = false;

    // The dancers.
    std::array<std::unique_ptr<CKXDancer>, KX_PLAYER_SEATS_N> m_dancers;
    CKXDancer*                                                m_ownDancer   = nullptr;
    uint8_t                                                   m_ownPosition = KX_NO_POSITION;
    bool                                                      m_spectator   = false;
    int32_t                                                   m_playerCount = 0;
    std::array<int32_t, 3>                                    m_leadSeats{-1, -1, -1};
    // A leader's move to the front, per team (index 0 without teams).
    struct LeadMove {
        bool     moving       = false;
        uint32_t start        = 0;
        int32_t  leaderSeat   = -1;
        int32_t  replacedSeat = -1;
        Vec3     leaderTarget{};
        Vec3     replacedTarget{};
    };
    std::array<LeadMove, 3> m_leadMoves;
    std::array<int32_t, 3>  m_presentLeaders{-1, -1, -1};  // positions, -1 filler
    uint8_t                 m_familyPairValue = 0;
    uint32_t                m_familyMoveTime  = 0;
    std::vector<uint32_t>                                     m_trailTextures;
    std::array<std::vector<TexFrame>, KX_PLAYER_SEATS_N>      m_expressionFrames;
    TexFrame                                                  m_emptyExpressionFrame{};

    // The dance motions.
    KXStepMotionNames                       m_stepNames;
    std::array<CMotionResource*, 3>         m_finishMotions{};
    std::map<std::string, CMotionResource*> m_stepMotionCache;
    std::vector<std::string>                m_missingMotions;
    std::vector<KXPendingDance>             m_pendingDances;

    // The echoes.
    std::vector<int32_t>                   m_judgedGrades;
    std::vector<int16_t>                   m_judgedHalfBars;
    std::vector<uint8_t>                   m_judgedSeats;
    bool                                   m_judgedFullLogged = false;
    int32_t                                m_teamScoreA = 0;
    int32_t                                m_teamScoreB = 0;
    std::vector<uint32_t>                  m_bonusFlashSeats;
    uint8_t                                m_bonusFlashOn    = 0;
    uint32_t                               m_bonusFlashTime  = 0;
    uint32_t                               m_expressionStart = 0;
    std::array<int32_t, KX_PLAYER_SEATS_N> m_expressionFrameShown{};
    uint32_t                               m_expressionCycleTime = 0;
    std::array<int32_t, KX_PLAYER_SEATS_N> m_expressionTimeB{};
    std::array<uint8_t, KX_PLAYER_SEATS_N> m_shownRanks{255, 255, 255, 255, 255, 255};
    uint32_t                               m_leaveFadeTime = 0;
    bool                                   m_leaveFading   = false;
    // The end of the song.
    uint32_t                            m_endPhaseTime     = 0;
    int32_t                             m_endMotionsDone   = 0;
    uint32_t                            m_familyBannerTime = 0;
    bool                                m_endPetSoundDone  = false;
    std::array<bool, KX_PLAYER_SEATS_N> m_endMotionEnded{};
    // The duet finale: the partner walks up to the leader before the end motions.
    bool     m_finale        = false;
    bool     m_finaleTimed   = false;
    bool     m_finalePlayed  = false;  // until then dancers with the small-size mark stand small
    uint32_t m_finaleStart   = 0;
    uint8_t  m_finalePartner = KX_NO_POSITION;
    // The result: the latest one is kept until the dialog exists.
    std::vector<KXResultEntry>        m_resultRows;
    uint8_t                           m_resultFlag = 0;
    bool                              m_resultKept = false;
    std::unique_ptr<CStatisticDlg_KX> m_resultDialog;
    ActPendingList                    m_actPrizes;
    // The gifts.
    bool                     m_giftsHandled = false;
    KXGiftSplit              m_giftSplit;
    int32_t                  m_giftStep     = 0;
    int32_t                  m_giftMost     = 0;  // L
    int32_t                  m_giftRow      = 0;  // R
    uint32_t                 m_giftStart    = 0;
    uint32_t                 m_giftStepTime = 0;
    uint32_t                 m_giftInterval = 0;
    bool                     m_giftSecondFx = false;
    std::unique_ptr<CCamera> m_giftCamera;

    std::vector<std::string> m_missing;
};
