#pragma once

// The match play states: a match room's five songs played back to back (state 11), and the
// stage match room's (state 12). The server names the song of each round (2503, 2504), starts
// the match (2506; the stage also 2512), names each round's start on its clock (4028, 4022) and
// echoes the other seats' dance groups and milestones.
//
// The one rule: the dance, the judgements, the reports and the echoes are the dance play
// state's own session (CPlaySession); this state adds only what a match does differently: the
// five rounds, their loading, their start and their change. Everything it reads of the room is
// copied once, at construction; its clocks, its sends and its loaders are injected, so the
// whole match runs headless against a script.
//
// Topic files: the state's life (StateGameplayMatch.cpp), the rounds (_Rounds), the frame
// (_Frame), the message dispatch (_Messages), the item battle and ShowTime (_Items), the life
// gauge (_Gauges), the chat while dancing (_Chat), the end with its result screens (_End) and
// the stage's map and timed events (_Stage), the item-battle and ShowTime intros (_Intros), the
// items' and shows' 3D effects, the screen's effect chains and the item notes (_Effects).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticStageDlg.h"
#include "net/Msg.h"
#include "state/IState.h"
#include "state/ReplayView.h"
#include "state/gameplay/StateGameplay_Chat.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"

class CDanceSequence;
class CWingFlyEffect;
class CMusicTrack;
class CNoteBoard;
class CNoteSoundMgrOutput;
class CPlayerInfo;
class CReplayRecorder;
class CStageScene;
namespace Ctl2D {
class CCtlEventSink;
class CCtlSprite;
class ICtlEffect;
}  // namespace Ctl2D
struct MatchDancerPlace;
struct SNoteRoomInputs;
class CPlayScreen;
struct PlayScreenLinks;
struct PlayScreenSetup;

constexpr int32_t  MATCH_STATE_ID       = 11;
constexpr int32_t  MATCH_STAGE_STATE_ID = 12;
constexpr uint8_t  MATCH_ROUNDS         = 5;
constexpr size_t   MATCH_NOTE_SETTINGS  = 84;   // bytes of one note-settings block
constexpr size_t   MATCH_SPECIAL_NOTES  = 60;   // u16 per round the client reports (4068)
constexpr size_t   MATCH_SPECIAL_BYTES  = 120;  // bytes per round the server hands back (4069)
constexpr size_t   MATCH_TIMED_EVENTS   = 6;
constexpr uint32_t MATCH_BANNER_MS      = 4000;  // the song banner stays this long
constexpr uint32_t MATCH_WALK_OFF_MS    = 1000;  // a stage dancer gone down walks off
constexpr int32_t  MATCH_OPPONENT_REPLAY_LIFE = 1500;  // the stage opponent's, in the replay
// The show lengths (ms) each ShowTime level needs.
constexpr std::array<int32_t, 3> MATCH_SHOW_THRESHOLDS{8000, 12000, 18000};

// The match's steps: loading, the songs' data awaited, ready, counting in, started and waiting
// for the music, playing, the song over.
enum MatchPhase : int32_t {
    MATCH_PHASE_SONGS    = 0,
    MATCH_PHASE_LOADING  = 1,
    MATCH_PHASE_READY    = 2,
    MATCH_PHASE_COUNT_IN = 3,
    MATCH_PHASE_STARTED  = 4,
    MATCH_PHASE_PLAYING  = 5,
    MATCH_PHASE_OVER     = 6,
};

// What the match reads of the room record, once.
struct MatchPlayRoom {
    uint8_t  teamMode    = 0;  // 5 item battle
    uint8_t  teamKind    = 0;  // 0 solo, 1..3 team formations
    uint8_t  showTime    = 0;
    uint8_t  keyMode     = 0;  // already through MatchKeyMode
    uint8_t  inputDevice = 1;  // 0 dance mat, 1 keyboard
    uint8_t  difficulty  = 0;
    uint8_t  speedIndex  = 3;
    uint8_t  ownSeat     = 0;
    uint32_t playerCount = 1;
    uint16_t    scene       = 0;
    uint8_t     masterSeat  = 0;
    uint32_t    songId      = 0;  // the room's song, for the replay's game info
    std::string roomName;         // GBK
    std::array<int32_t, MATCH_ROUNDS> stageTargets{};   // the stage's score to reach, by round
};
// The snapshot of the room record; the record's key mode is reset as the match resets it.
MatchPlayRoom MatchPlayRoomOfRecord();

// --- pure rules ----------------------------------------------------------------------------
// The loading picture's number, 2..17, from a draw of the shared generator.
uint32_t MatchLoadingPicture(uint32_t draw);
// The key mode a match plays: 2, 3 and 4 are kept; any other becomes 0 when the note direction
// option is 0..2, and stays otherwise.
uint8_t MatchKeyMode(uint8_t keyMode, uint8_t noteDirection);
// The picture folders the match loads, in order; "arrow\" only when not entered from the room.
std::vector<std::string> MatchPlayFolders(const MatchPlayRoom& room, bool stage,
                                          int32_t previousState);
// The three ShowTime energy levels of a round by its note count.
std::array<int32_t, 3> MatchEnergyLevels(int32_t notes);
// The song id as the server sends it: a top byte of 1 marks an id 0xFFFFFF too high.
uint32_t MatchSongId(uint32_t wireId);
// A start moment is reached once the clock has passed it, across the clock's wrap.
bool MatchTimeReached(uint32_t now, uint32_t start);
// The camera sets a match's start loads: the match's own set, or the stage's set by the number of
// players the match began with and the stage's second list; then the main list runs.
PlayCameraCalls MatchStartCameras(bool stage, uint32_t startPlayers);

// One round's song data (2504).
struct MatchRoundData {
    uint32_t                                 songId     = 0;
    uint8_t                                  difficulty = 0;
    std::array<uint8_t, MATCH_NOTE_SETTINGS> settingsA{};  // the dance mat's
    std::array<uint8_t, MATCH_NOTE_SETTINGS> settingsB{};  // the keyboard's
    uint8_t                                  itemColumns = 0, itemRows = 0;
    std::vector<uint8_t>                     items;  // rows x columns, item battle only
};
struct MatchSongDataMsg {
    int32_t        error = 0;
    MatchRoundData round;
};
// Reads 2504; nothing (logged) when the body is short or its item table overruns it.
std::optional<MatchSongDataMsg> ReadMatchSongData(CMsg& msg, bool itemBattle);

struct MatchTimedEvent {
    uint8_t  round = 0;
    uint32_t time  = 0;
    uint8_t  event = 0;
};
// Reads 2506's six entries and keeps the first and every other with a round; nothing (logged)
// when the body is short.
std::optional<std::vector<MatchTimedEvent>> ReadMatchTimedEvents(CMsg& msg);

// What a round's loader gives the match of its song.
struct MatchRoundSong {
    std::string             name;   // GBK
    std::string             music;  // the music file, "music\\x.ogg"
    float                   bpm = 0.0f;
    std::array<uint16_t, 3> levels{};
    std::array<int32_t, 3>  notes{}, seconds{};              // by difficulty
    int32_t                 chartSeconds = 0, measures = 0;  // of the loaded chart
    const CDanceSequence*   sequence = nullptr;
};

// The state's services; each may be left empty and the match then skips that side.
struct MatchServices {
    std::function<uint32_t()>           now;        // the local clock
    std::function<uint32_t()>           serverNow;  // the server-synchronised clock
    std::function<void(CMsg&, int32_t)> send;
    std::function<void(const char* path)> playVoice;  // the life warning's voice
    std::function<void(int32_t)>        request;  // the next state
    // A round's chart and dance; nothing when they cannot be loaded, the reason stored as the
    // state's loading error.
    std::function<std::optional<MatchRoundSong>(uint8_t, const MatchRoundData&)> loadRound;
    std::function<void()>                             setup;  // stage, dancers, recorder
    std::function<void(uint8_t round, int32_t combo)> startChart;
    // Steps the round's board, judging the lane keys only when it takes keys (a spectator's
    // board watches); true once its chart has finished.
    std::function<bool(uint8_t round, bool takeKeys)> stepChart;
    std::function<int32_t(uint8_t round)> chartCombo;  // the note engine's combo
    // Stops the round's chart; its combo.
    std::function<int32_t(uint8_t round)>                          stopChart;
    std::function<void()>                                          stopSong;
    std::function<void(const std::string&)>                        loadMusic;      // held paused
    std::function<int32_t()>                                       songRemaining;  // whole seconds
    std::function<void(const char* name, const std::string& text)> setLabel;
    // The song banner: up (its labels shown, Start1 run), whether Start1 has finished, and
    // Start2 run.
    std::function<void()> bannerUp;
    // Whether the layout lets the first song's banner come up now (unset: at once).
    std::function<bool()> bannerMayCome;
    std::function<bool()> bannerInDone;
    std::function<void()> bannerOut;
    // The stage match's opponent portrait ("touxiangR"): frame 1..4 of its pictures.
    std::function<void(uint32_t frame)> opponentPortrait;
    // A stage's timed note-field event on the round's board: begun, and ended once its time
    // is up.
    std::function<void(uint8_t round, uint8_t event, bool on)> timedEvent;
    // The closing fade: started, and whether the screen has gone dark.
    std::function<void(uint32_t ms)> fadeOut;
    std::function<bool()>            fadedOut;
    // The item in a note item slot of the round being played, which taking empties (0 none).
    std::function<uint8_t(int32_t slot)> takeItem;
    // An item note's item put into the round's slots from the table of `position` (the round):
    // the table byte, 0 when refused.
    std::function<uint8_t(int32_t row, int32_t column, int32_t position)> putItem;
};

// The item battle's casts on the local player: the attack waiting to act (its item, caster and
// flag, when it came), when it began to act, and when the own self item began.
struct MatchItemState {
    uint8_t  used = 0, user = 255, flag = 0;
    uint32_t useStart = 0, attackStart = 0, effectStart = 0;
};
// ShowTime's own show: the level the energy reached (255 none), the show asked for and, once
// the dance has left the group it was asked in, when it began. The other seats' shows are the
// session's power dances.
struct MatchShowState {
    uint8_t  level      = 255;
    bool     active     = false;
    uint32_t askedGroup = 0;
    uint32_t startMs = 0, ms = 0;
    int32_t  score  = 0;
    bool     warn3s = false, warn700 = false;
};

// How far a show reaches: from group `first` on, whole groups are added until `threshold` ms
// are reached, a group has no beats or the dance has no more groups. `stop` is the group where
// the sum stopped: the last added, or the first that could not be.
struct MatchShowSpan {
    uint32_t ms   = 0;
    uint32_t stop = 0;
};
MatchShowSpan MatchShowLength(const CDanceSequence* sequence, uint32_t first, int32_t msPerBeat,
                              int32_t threshold);
// The life gauge's glow: hidden at -150 and below, else at the fill's end but not left of the
// gauge; the full mark from 1000 on.
struct MatchLifeGlow {
    bool    shown = false;
    float   x     = 0.0f;
    int32_t value = 0;
    bool    full  = false;
};
MatchLifeGlow MatchLifeGlowAt(int32_t life, float gaugeX, float gaugeWidth, float glowWidth,
                              int32_t rangeMin, int32_t rangeMax);
// The hits of an attack's time in percent; 0 when no note was judged.
uint8_t MatchHitPercent(uint32_t hits, uint32_t notes);

// The rank list as the screen shows it: the seat and score at each display position, and the
// local player's rank (from 1) out of the players, or of the teams when sides are ranked.
struct MatchRankRow {
    uint8_t  seat                                  = 255;  // none
    uint32_t score                                 = 0;
    bool     own                                   = false;
    bool     operator==(const MatchRankRow&) const = default;
};
struct MatchRankList {
    std::array<MatchRankRow, 6> rows{};
    uint32_t                    ownRank = 0;  // 0: not shown (a spectator, or no own dancer)
    uint32_t                    count   = 0;
    bool                        operator==(const MatchRankList&) const = default;
};

class CStateGameplayMatch : public IState {
public:
    // The room record's match, on the engine's charts, dances and music.
    CStateGameplayMatch();
    // Tests hand the room in and their services; neither the record nor the engine is read.
    CStateGameplayMatch(const MatchPlayRoom& room, bool stage);
    ~CStateGameplayMatch() override;

    void LoadPics() override;
    // The screen, on the loading thread (_Interface).
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    static void LoadBackFolder(const char* folder);
    void MainStep() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override {}
    bool IsBusy() const override;

    void SetServices(MatchServices services);

    // A lane key of the round being played, as the key bindings hand it to the board.
    void OnKey(int32_t lane, bool down, std::optional<uint32_t> stamp = {});

    // --- the note engine's events --------------------------------------------------------
    void OnJudgement(uint8_t* grade);
    void OnSongStart();

    // --- what tests and the screen read ---------------------------------------------------
    bool                  IsStage() const { return m_stage; }
    const MatchPlayRoom&  GetRoom() const { return m_room; }
    int32_t               GetPhase() const { return m_phase; }
    uint8_t               GetRoundsLoaded() const { return m_roundsLoaded; }
    uint8_t               GetCurRound() const { return m_curRound; }
    uint32_t              GetServerSongTime() const { return m_serverSongTime; }
    uint32_t              GetSongId(uint8_t round) const { return m_rounds[round].data.songId; }
    const MatchRoundData& GetRoundData(uint8_t round) const { return m_rounds[round].data; }
    const std::array<int32_t, 3>& GetEnergyLevels(uint8_t round) const {
        return m_rounds[round].energy;
    }
    const std::vector<MatchTimedEvent>& GetTimedEvents() const { return m_timedEvents; }
    int32_t                             GetMsPerBeat() const { return m_msPerBeat; }
    bool                                IsMatchOver() const { return m_matchOver != 0; }
    bool                                IsSongStarted() const { return m_songStarted != 0; }
    bool HasChart(uint8_t round) const { return m_rounds[round].chart; }
    const std::array<std::array<uint16_t, MATCH_SPECIAL_NOTES>, MATCH_ROUNDS>& GetSpecialNotes()
        const {
        return m_specialNotes;
    }
    CPlaySession&                   GetSession() { return *m_session; }
    // --- the setup, the dancers' frame and the end (_Setup, _Dancers) ----------------------
    // The stage, the dressed dancers of the room's seats, their trails and show dances, the
    // GAME OVER pictures and the recorder: once, when the server starts the match.
    void SetupMatch();
    // A milestone of a dancer slot: its picture over the dancer's head for a while.
    void                                   OnEmote(uint8_t slot, uint16_t milestone);
    const CStageScene*                     GetStageScene() const { return m_stageScene.get(); }
    const CReplayRecorder*                 GetRecorder() const { return m_replay.get(); }
    const std::array<uint8_t, 188>&        GetGameInfo() const { return m_gameInfo; }
    const std::vector<int32_t>&            GetDancerOrder() const { return m_dancerOrder; }
    const std::array<int32_t, 3>&          GetShowThresholds() const { return m_showThresholds; }
    const std::array<uint8_t, PLAY_SEATS>& GetSlotRanks() const { return m_slotRank; }
    const std::array<int32_t, 3>&          GetTeamPlaces() const { return m_teamPlace; }
    uint8_t                                GetTeamKind() const { return m_teamKind; }
    bool                                   IsSpectator() const { return m_spectator != 0; }
    int32_t                                GetNextState() const { return m_nextState; }
    int32_t                                GetEndStep() const { return m_endStep; }
    size_t                                 GetHeadFrameCount(uint8_t slot) const {
                                        return slot < PLAY_SEATS ? m_seatHeadAnims[slot].size() : 0;
    }
    const std::vector<std::string>& GetLoadedFolders() const { return m_folders; }
    uint32_t                        GetLoadingPicture() const { return m_loadingPicture; }
    CPlayScreen*                    GetScreen() const;
    CNoteBoard*                     GetBoard() const;        // the round being played's
    bool                            IsChartStarted() const;  // the round's chart runs
    const PlayTagOrder&             GetTagOrder() const { return m_tagOrder; }
    // The sprite the GAME OVER pictures are drawn with; made with the screen.
    const Ctl2D::CCtlSprite* GetGameOverSprite() const { return m_gameOverQuad.get(); }
    // The end's result screens (_End); null while none is held.
    CStatisticDlg*      GetResultDialog() const { return m_statDlg.get(); }
    CStatisticStageDlg* GetStageDialog() const { return m_stageStatDlg.get(); }
    bool                HasEarlyResults() const { return m_earlyResults.has_value(); }

    // --- keys, item battle and ShowTime (_Items) --------------------------------------------
    // Space, or Enter on the dance mat: an item slot in item battle, a show in ShowTime.
    bool OnActionKey();
    // Slot 0 attacks the player ranked just ahead, 2 the one just behind, 1 is the self item.
    bool                  UseItem(uint8_t slot);
    bool                  StartShow();
    const MatchItemState& GetItems() const { return m_items; }
    const MatchShowState& GetShow() const { return m_show; }
    // The ShowTime gauge's wings (upright and downward notes), once its intro has made them.
    const CWingFlyEffect* GetWing() const { return m_wingFly.get(); }
    uint32_t              GetShowIntroStart() const { return m_showIntroStart; }
    // --- the 3D effects, the screen's effect chains and the item notes (_Effects) -------------
    // An item note was hit: the item of the round's table at the own rank's row and the note's
    // column goes into the note slots.
    void OnItemNote(int32_t column);
    // One of the screen's effects ended: the tilted ShowTime dial's chain and, in an item battle,
    // the banner's pieces and its stars' pulse; every end in an item battle frees the item slots.
    void                  OnScreenEffectEnded(Ctl2D::ICtlEffect* effect);
    const CEffectEmitter& GetItemEffect(size_t i) const { return m_itemEffects[i]; }
    const CEffectEmitter& GetShowEffect() const { return m_showEffect; }
    // --- chat while dancing (_Chat) -----------------------------------------------------------
    void                            OnChatEnter();
    void                            SendChat();
    void                            OnFriendNames();
    const std::vector<std::string>& GetFriendNames() const;

protected:
    struct Round {
        MatchRoundData         data;
        MatchRoundSong         song;
        std::array<int32_t, 3> energy{};
        bool                   loaded = false;
        bool                   chart  = false;  // a chart was loaded for the input device
    };

    void Construct();
    // --- the engine's side (_Engine) --------------------------------------------------------
    void                          UseEngine();
    std::optional<MatchRoundSong> LoadEngineRound(uint8_t round, const MatchRoundData& data);
    std::unique_ptr<CNoteBoard>   BuildBoard(const std::string& chart, uint32_t songId,
                                             uint8_t difficulty, const uint8_t* settings,
                                             uint8_t itemNotes);
    CNoteBoard*                   Board(uint8_t round) const;
    uint32_t                      Now() const;
    uint32_t                      ServerNow() const;
    void                          Send(CMsg& msg, int32_t flag);
    void                          SendEmpty(uint16_t id, int32_t flag);
    void                          PlayVoice(const char* path);
    void                          Label(const char* name, const std::string& text) const;

    // --- rounds (_Rounds) ------------------------------------------------------------------
    void OnSongData(CMsg& msg);
    void OnMatchReady(CMsg& msg);
    void OnStageReady();
    void OnSpecialNotes(CMsg& msg);
    void OnNextRoundTime(CMsg& msg);
    void SendSpecialNotes();
    void NextRound();
    void ShowRoundLabels(uint8_t round, uint8_t difficulty);
    void SetLifeTuning(uint8_t difficulty);
    bool BeginGroups(const Round& round);

    // --- frame (_Frame) --------------------------------------------------------------------
    void StepBanner();
    bool StepLoading();
    bool StepSongs();
    void StepCountIn();
    // The intros of a round's first seconds (_Intros): true while one holds the round back.
    bool StepIntros(uint32_t sinceStart);
    void StepItemIntro(uint32_t sinceStart);
    bool StepShowIntro(uint32_t sinceStart);
    void StepWing();
    void StartRound();
    void StepPlay();
    void ShowSongClock();
    void ScaleSmallBodies();
    void FollowDancer();

    // --- the screen (_Interface) ------------------------------------------------------------
    PlayScreenLinks ScreenLinks();
    void            BindScreenServices();
    void            BuildStagePieces();
    void            ShowModePanel();
    void            ShowPlayStart();
    void            ShowRoundStart();
    void            ShowStageOut();
    void            RaiseScreen();
    void            DropScreen();
    void            StepScreen();
    void            SortNameTags();
    void            ShowRankList();
    void            RollShowBonus();

    // --- messages (_Messages) --------------------------------------------------------------
    void OnPlayStart(CMsg& msg);
    void OnStageOut(CMsg& msg);

    // --- items and shows (_Items), the displays (_Gauges), the chat (_Chat) -----------------
    void    OnItemCast(CMsg& msg);
    void    OnItemSeen(CMsg& msg);
    void    OnItemOver(CMsg& msg);
    void    OnOtherShow(CMsg& msg);
    void    ReflectAttack(uint8_t selfItem, uint8_t attack, uint8_t caster);
    void    SendItemUse(uint8_t target, uint8_t item, uint8_t flag);
    int32_t RankNeighbour(int32_t offset) const;
    int32_t ShowThreshold(uint8_t level) const;
    uint8_t TakeItem(uint8_t slot);
    void    ShowSeatItem(uint8_t seat);
    void    ShowTargetView(uint8_t seat, uint8_t item);
    void    DressTargetView(uint8_t seat, const CPlayerInfo& player);
    void    BeginOwnShow();
    void    EndOwnShow();
    void    StepItems(uint32_t now);
    void    StepShow(uint32_t now);
    void    StepLeanLevel(uint8_t level);
    void    ClearRoundDisplays();
    void    GiveRoundEnergyLevels();
    void    BuildWing(const std::array<int32_t, 3>& levels);
    void    StepOtherShows();
    void    StepLifeGauge();
    void    StepStageRace();  // after each own judgement on the stage
    void    ShowStageGauge();
    void    StepPlayDisplays();
    void    SetItemBars(int32_t range, int32_t value);
    void    BindChat();
    void    UnbindChat();
    size_t      PlayHistoryKind() const;  // the chat manager's history of this kind of match
    std::string ChatEditText() const;
    // The 3D effects over the note field (_Effects): a show's burst and side flames, a self
    // item's pair or two; each reset takes what its emitters hold.
    void    ShowShowEffects();
    void    ShowSelfItemEffects(uint8_t item);
    void    ResetItemEffects();
    void    ResetShowEffect();
    void    OnChatEditEnter(Ctl2D::CCtlEventSink* sender);

    // --- the setup (_Setup) ----------------------------------------------------------------
    void LoadSetupPictures();
    void BuildDancers();
    void BuildSeatDancer(uint8_t seat, CPlayerInfo& player, const MatchDancerPlace& place);
    void LoadShowSequences();
    void SetupRecorder();
    void LinkStage();
    void ReleaseSetup();
    void RenderGameOver();
    void RebuildShownLeaders();
    // The dancers' frame and the end of the match (_Dancers).
    void UpdateLeaders();
    // The stage's dancers gone down in a match of several walk off the stage, each to the next
    // free place; `before` holds each slot's state before this frame's knock-outs.
    void StepWalkOffs(const std::array<uint8_t, PLAY_SEATS>& before);
    void RankDancers();
    void StepDancerEffects();
    void StepHeadBillboards();
    void BeginMatchEnd();
    void StepMatchEnd();
    void OpenResults();
    void StepClosingFade();
    // The end's results and leaving (_End).
    std::string SeatName(uint8_t seat) const;
    void        OnResults(CMsg& msg);
    void        OnItemResult(CMsg& msg);
    void        OnLeaveReply(CMsg& msg);
    void        OnPlayerLeft(CMsg& msg);
    void        OnStageRanks(CMsg& msg);
    void        OnStageResult(CMsg& msg);
    void        OpenStageDialog(bool matchOver);
    bool        StepResultDialog();
    bool        StepStageDialog();
    void        StepStageFade();
    // The stage's map and its timed events (_Stage).
    void ArmStageMap(bool won);
    void StepStageMap();
    void StepTimedEvents();
    void EndTimedEvent();

    const bool                    m_stage;
    MatchPlayRoom                 m_room;
    MatchServices                 m_svc;
    std::unique_ptr<CPlaySession> m_session;
    std::vector<std::string>      m_folders;
    uint32_t                      m_loadingPicture = 2;

    int32_t  m_phase          = MATCH_PHASE_LOADING;
    uint32_t m_serverSongTime = 0;
    int32_t  m_msPerBeat      = 0;
    uint8_t  m_songStarted    = 0;
    uint8_t  m_songEnded      = 0;
    uint8_t  m_matchOver      = 0;
    uint8_t  m_stageEnd       = 0;
    uint8_t  m_roundsLoaded   = 0;
    uint8_t  m_curRound       = 0;
    int32_t  m_lastRoundValue = 0;
    uint32_t m_playStartMs    = 0;
    int32_t  m_songSeconds    = 0;
    uint8_t  m_bannerPending  = 0;
    uint8_t  m_bannerPendingShowTime = 0;
    uint8_t  m_bannerShown    = 0;
    uint32_t m_bannerStartMs  = 0;

    std::array<Round, MATCH_ROUNDS>                                     m_rounds{};
    std::vector<MatchTimedEvent>                                        m_timedEvents;
    std::array<std::array<uint16_t, MATCH_SPECIAL_NOTES>, MATCH_ROUNDS> m_specialNotes{};

    // The engine's rounds: a board and a dance each, and the boards' one sound output.
    std::array<std::unique_ptr<CNoteBoard>, MATCH_ROUNDS>     m_boards;
    std::array<std::unique_ptr<CDanceSequence>, MATCH_ROUNDS> m_sequences;
    std::unique_ptr<CNoteSoundMgrOutput>                      m_noteSound;

    // What the setup makes: the stage, the recorder and its game info, the pictures.
    std::unique_ptr<CStageScene>       m_stageScene;
    std::unique_ptr<CReplayRecorder>   m_replay;
    std::array<uint8_t, 188>           m_gameInfo{};
    std::vector<uint32_t>              m_trailTextures;
    std::vector<uint32_t>              m_gameOverAnim;
    std::vector<TexFrame>              m_arrowFrames;
    std::unique_ptr<Ctl2D::CCtlSprite> m_gameOverQuad;  // draws the GAME OVER pictures
    std::array<int32_t, 3>             m_showThresholds{};
    std::vector<int32_t>               m_dancerOrder;  // the stage's free walk-off places
    // A stage dancer walking off, by seat: its place's index (-1 none), where it goes, since
    // when, and whether it is still on its way.
    struct WalkOff {
        int32_t  index = -1;
        Vec3     target{};
        uint32_t start   = 0;
        bool     walking = false;
    };
    std::array<WalkOff, PLAY_SEATS>    m_walkOffs{};
    bool                               m_setupDone = false;
    // The dancers: each slot's rank group (its input device: dance mats rank first), the ranks,
    // the team kind (3 falls back to 1 for good), the local player's role.
    std::array<uint8_t, PLAY_SEATS> m_rankGroups{};
    std::array<int32_t, PLAY_SEATS> m_rank{-1, -1, -1, -1, -1, -1};
    std::array<uint8_t, PLAY_SEATS> m_slotRank{255, 255, 255, 255, 255, 255};
    std::array<int32_t, 3>          m_teamPlace{-1, -1, -1};
    uint8_t                         m_teamKind  = 0;
    uint8_t                         m_spectator = 0;
    // The pictures over the dancers' heads.
    std::array<std::vector<TexFrame>, PLAY_SEATS> m_seatHeadAnims;
    std::array<uint32_t, PLAY_SEATS>              m_emoteFrameIndex{};
    TexFrame                                      m_emptyFrame{};
    uint32_t                                      m_emoteStart  = 0;
    uint32_t                                      m_emoteTickMs = 0;
    // The end of the match: the poses' steps and the state to go to once the screen is dark.
    int32_t                      m_endStep       = 0;
    int32_t                      m_resultStep    = 0;
    uint32_t                     m_endStamp      = 0;
    int32_t                      m_nextState     = -1;
    bool                         m_nextRequested = false;
    std::array<bool, PLAY_SEATS> m_idleAfterPose{};
    // The result screens, a 4018 that came before the screen, the stage's rows by seat.
    std::unique_ptr<CStatisticDlg>       m_statDlg;
    std::unique_ptr<CStatisticStageDlg>  m_stageStatDlg;
    std::optional<CMsg>                  m_earlyResults;
    std::array<StageStatRow, PLAY_SEATS> m_stageRows{};
    uint8_t                              m_stageResultShown = 0;
    // The stage's race in the round being played: its notes, those judged, the own score and
    // the target so far.
    int32_t m_noteTotal   = 0;
    int32_t m_notesJudged = 0;
    int32_t m_stageScore  = 0;
    int32_t m_stageTarget = 0;
    // The stage map's animations: the run of a lost stage down its steps, and a won stage's
    // step revealed; the timed event acting on the board, and since when.
    int32_t  m_stageLossIndex   = 0;
    uint32_t m_stageLossTimer   = 0;
    uint32_t m_stageRevealTimer = 0;
    uint8_t  m_timedEventOn     = 0;
    uint8_t  m_timedEventRound  = 0;
    uint8_t  m_timedEventKind   = 0;
    uint32_t m_timedEventStart  = 0;
    // The screen: the dance play's, on the match's layouts; what it shows of the seats.
    std::unique_ptr<CPlayScreen>        m_screen;
    PlayServices                        m_screenServices;
    std::array<std::string, PLAY_SEATS> m_seatNames;
    std::array<uint8_t, PLAY_SEATS>     m_seatTeams{};
    std::array<bool, PLAY_SEATS>        m_tagShown{};
    PlayTagOrder                        m_tagOrder = PlayTagOrderAtStart();
    std::optional<MatchRankList>        m_rankShown;  // what the rank list's labels hold
    // ShowTime's score and bonus as the server last echoed them, rolled together at the end.
    uint32_t                            m_energyScore = 0;
    int32_t                             m_energyBonus = 0;
    std::vector<TexFrame>               m_moveFrames, m_portraitFrames, m_awardFrames;
    // Item battle and ShowTime (_Items); the chat while dancing (_Chat).
    MatchItemState                 m_items;
    MatchShowState                 m_show;
    // ShowTime's intro: when its first frame came (0 once it has ended) and how far it went;
    // the energy gauge's wings it makes.
    uint32_t                        m_showIntroStart = 0;
    uint8_t                         m_showIntroCount = 0;
    std::unique_ptr<CWingFlyEffect> m_wingFly;
    int32_t                         m_wingGiven = 0;  // the energy the wings were last given
    // The 3D effects over the note field: a self item's (or a show's side flames) and a show's
    // burst, in the screen effects' own camera.
    std::array<CEffectEmitter, 4> m_itemEffects;
    CEffectEmitter                m_showEffect;
    CPlayChatLine m_chatLine;
    std::unique_ptr<CMusicTrack> m_voice;  // the life warning's voice

    // --- the end's poses, leaving and the replay behind the results (_End, _Stage, _Playback) --
public:
    // The replay behind the result screen: whether it plays, the round of the recording shown
    // (-1 before its first song) and its view.
    bool                   IsPlayingBack() const;
    // The recording has taken the stage, whether it still plays or has ended.
    bool                   HasPlaybackBegun() const { return m_playbackShown; }
    int32_t                GetPlaybackRound() const { return m_playbackRound; }
    const CPlayReplayView* GetPlaybackView() const { return m_playbackView.get(); }
    // A seat's replay dancer while it is on the replay's stage; null once its player left.
    const CDancer* GetPlaybackDancer(uint8_t seat) const;

protected:
    friend class CMatchReplayStage;
    // The stage's last poses against the round's target, each recorded for the replay.
    void StrikeStagePoses();
    // The stage's Ctrl+Q: the screen's leaving shows no box there; the camera lets go and the
    // screen fades.
    std::function<void(const std::string&)> StageLeaveLink();
    void                                    StartPlayback();
    // The replay's frame; true while it plays, so the live dancers' ranking and leaders rest.
    bool StepPlayback();
    void NextPlaybackRound();

    std::unique_ptr<PlayReplayStage> m_playbackStage;
    std::unique_ptr<CPlayReplayView> m_playbackView;
    bool                             m_playbackShown      = false;  // dancers swapped
    int32_t                          m_playbackRound      = -1;
    const MatchRoundSong*            m_playbackSong       = nullptr;
    bool                             m_playbackRoundWait  = false;
    uint32_t                         m_playbackMsPerBeat  = 0;
    uint32_t                         m_playbackGroupMs    = 0;
    uint32_t                         m_playbackGroupStart = 0;
    std::array<bool, PLAY_SEATS>     m_playbackLeft{};
};

// The stage match play: its own start (2512), its knock-outs (4057) and its round change.
class CStateGameplayMatch_Stage : public CStateGameplayMatch {
public:
    CStateGameplayMatch_Stage() : CStateGameplayMatch(MatchPlayRoomOfRecord(), true) {
        UseEngine();
    }
    explicit CStateGameplayMatch_Stage(const MatchPlayRoom& room)
        : CStateGameplayMatch(room, true) {}
};

// --- dancers, ranking and leaders (_Dancers) ------------------------------------------------
constexpr uint8_t MATCH_NO_SIDE = 255;

// Where the match's dancers stand: position `place` of the solo row for `count` dancers, and
// position `row` of side `side` of team kind 1..3; nothing past the tables.
std::optional<Vec3> MatchSoloPlace(uint32_t count, uint32_t place);
std::optional<Vec3> MatchTeamPlace(uint8_t teamKind, uint32_t side, uint32_t row);

struct MatchDancerPlanInput {
    std::array<bool, PLAY_SEATS>    seated{};
    std::array<uint8_t, PLAY_SEATS> teams{};  // 1..3
    uint8_t                         masterSeat = 0;
    uint8_t                         teamKind   = 0;
};
struct MatchDancerPlace {
    uint8_t slot = PLAY_NO_SLOT;  // dancers packed in seat order
    Vec3    position{};
    uint8_t side = MATCH_NO_SIDE;
};
struct MatchDancerPlan {
    std::array<MatchDancerPlace, PLAY_SEATS> seats;
    uint32_t                                 dancers = 0;
    // The first seat placed of teams 1..3 (the master's seat in solo); -1 none.
    std::array<int32_t, 3> leaderSeats{-1, -1, -1};
};
MatchDancerPlan PlanMatchDancers(const MatchDancerPlanInput& in);

// The leader of a solo match: the alive seat with the highest score; the current leader keeps
// the place on a tie, lower seats win other ties. -1 when nobody is alive.
int32_t PickMatchLeader(const std::array<std::optional<uint32_t>, PLAY_SEATS>& aliveScores,
                        int32_t                                                current);

struct MatchRankInput {
    std::array<bool, PLAY_SEATS>     present{};  // by slot
    std::array<uint32_t, PLAY_SEATS> scores{};
    std::array<uint8_t, PLAY_SEATS>  rankGroups{};  // 0 or 1
    std::array<uint8_t, PLAY_SEATS>  teams{};
    std::array<int32_t, 3>           leaderSlots{-1, -1, -1};  // L1..L3
    uint8_t                          teamKind = 0;
};
struct MatchRanks {
    std::array<int32_t, PLAY_SEATS> rank{-1, -1, -1, -1, -1, -1};
    std::array<uint8_t, PLAY_SEATS> slotRank{255, 255, 255, 255, 255, 255};
    std::array<int32_t, 3>          teamPlace{-1, -1, -1};
    uint8_t                         teamKind = 0;  // 3 falls back to 1 without three leaders
};
MatchRanks RankMatchDancers(const MatchRankInput& in);

// The game-info block of the match's replay.
struct MatchGameInfo {
    uint32_t               random = 0, scene = 0, players = 0, song = 0;
    uint8_t                ownSeat     = 0;
    uint32_t               songSeconds = 0;
    int32_t                measures    = 0;
    uint8_t                difficulty = 0, inputDevice = 0, teamKind = 0, speedIndex = 0;
    std::string            roomName;
    std::array<int32_t, 6> date{};
    int32_t                msPerBeat = 0;
};
std::array<uint8_t, 188> BuildMatchGameInfo(const MatchGameInfo& info);

// The stage opponent's portrait frame by its nickname (GBK): 1..4 for the four stage opponents,
// 0 for anyone else, whose portrait keeps its picture.
uint32_t MatchOpponentPortrait(std::string_view nickname);
// Where the stage's dancers gone down walk off to: places 0..4, nothing for any other.
std::optional<Vec3> MatchWalkOffPlace(int32_t index);
// The chat area moves up with tilted notes, and with downward notes only off the centred pad.
bool MatchChatMovesUp(uint8_t noteDirection, uint8_t notePadPos);

// The stage's race after a judgement: the own score from the own counts (never below 0), and
// the share of the round's target that the notes judged so far are worth (0 without notes).
int32_t MatchStageScore(uint32_t peak, uint32_t perfect, uint32_t cool, uint32_t good,
                        uint32_t misses);
int32_t MatchStageTarget(int32_t roundTarget, int32_t judged, int32_t noteTotal);
// Which race bar shows (the own one ahead of the target, the opponent's behind it or once the
// own dancer is down), its range and position, and where the marker stands along the own bar
// in whole percent. A race with nothing to measure (no notes, a target of 0 or less, or one
// past what the notes can score) shows an empty bar with the marker at its start.
struct MatchStageGauge {
    bool    own     = false;
    int32_t range   = 1;
    int32_t pos     = 0;
    int32_t percent = 0;
};
MatchStageGauge MatchStageGaugeAt(int32_t score, int32_t target, int32_t roundTarget,
                                  int32_t noteTotal, bool down);

// The note engine's room inputs of a match's board: the room's modes, the note direction, the
// note field's place as the screen left the option, and the item notes of a block.
SNoteRoomInputs MatchNoteInputs(const MatchPlayRoom& room, uint8_t noteDirection,
                                uint8_t notePadPos, uint8_t itemNotes);
// What the play screen is built by for a match: its layouts, its kind, the note field kept on
// the left in the plain match's layout.
PlayScreenSetup MatchScreenSetup(const MatchPlayRoom& room, bool stage, uint8_t noteDirection,
                                 uint8_t notePadPos);
// Only the plain match's layout puts the note field back on the left.
bool MatchLayoutResetsPad(const MatchPlayRoom& room, bool stage);
