#pragma once

// The song as the play state runs it without a screen: the slot dancers and the seat slot map,
// the play phase, the start of the dance, players leaving, the server's messages during play and
// the note engine's events besides the judgements. The screen, the cameras and the dialogs reach
// it only through the hooks, so all of it runs headless against a script.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "avatar/Dancer.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "state/gameplay/StateGameplay_Gifts.h"
#include "state/gameplay/StateGameplay_Modes.h"
#include "state/gameplay/StateGameplay_Rounds.h"
#include "state/gameplay/StateGameplay_Rules.h"

class CDanceSequence;
class CReplayRecorder;

constexpr size_t   PLAY_SEATS         = 6;
constexpr size_t   PLAY_NOTE_BLOCK    = 60;
constexpr uint16_t PLAY_NO_NOTE_BLOCK = 0xFFFF;
constexpr uint8_t  PLAY_STATE_ROOM    = 6;
constexpr uint8_t  PLAY_STATE_HALL    = 16;

constexpr size_t   PLAY_TEAMS           = 3;
constexpr int32_t  PLAY_NO_SEAT         = -1;
constexpr uint32_t PLAY_TRADE_MS        = 1000;  // how long two leaders take to trade places
constexpr uint8_t  PLAY_NO_MOTION       = 255;
constexpr uint32_t PLAY_DRUM_POWER_MS   = 12000;

// Play phases: 0 loading, 1 waiting for the note block, 2 waiting for the start, 3 intro,
// 4 chart before the music, 5 playing, 6 song over, 7 leaving without dancers.
enum PlayPhase : uint8_t {
    PLAY_PHASE_LOADING,
    PLAY_PHASE_NOTE_BLOCK,
    PLAY_PHASE_WAIT_START,
    PLAY_PHASE_INTRO,
    PLAY_PHASE_CHART,
    PLAY_PHASE_PLAYING,
    PLAY_PHASE_OVER,
    PLAY_PHASE_LEAVING,
};

// A call of the camera manager: clear the lists, load a set (with the item battle's opening),
// go back to the default camera, start the main list.
enum class PlayCameraOp : uint8_t { Clear, Load, LoadWithOpening, UseDefault, StartMain };
struct PlayCameraCall {
    PlayCameraOp op;
    uint8_t      set = 0;
    bool         operator==(const PlayCameraCall&) const = default;
};
using PlayCameraCalls = std::vector<PlayCameraCall>;

struct PlayRankPanel;

// What the state does around the session; each hook may be left empty.
struct PlayHooks {
    std::function<void(uint8_t state)>     requestState;  // background and state manager together
    std::function<void()>                  refreshSpectators;
    std::function<void()>                  refreshFriends;
    std::function<void()>                  refreshRankPanel;
    // The rounds' and lover mode's panel: each row kept, emptied or filled as it says.
    std::function<void(const PlayRankPanel&)> drawRankPanel;
    // Lover mode's panel, which the state ranks by its couples and its players' inputs.
    std::function<void()> refreshLoverRankPanel;
    std::function<void()>                  closeNotices;
    std::function<void()>                  startFade;
    std::function<void()>                  resumeSong;
    // The music has started (once a song): the companions leave the stage.
    std::function<void()>                  musicStarted;
    // The pet cookies: the bar's value, the whole cookies, and whether a cookie was just made.
    std::function<void(uint8_t bar, uint8_t cookies, bool made)> cookies;
    // A bonus mark's report went out (B, C, D or F by its message id).
    std::function<void(uint16_t id)> bonusReported;
    // A dancer's player left from slot `left`; in the ordinary and lover kinds the dancer of slot
    // `last` (the new dancer count) took its place, where the two differ.
    std::function<void(uint8_t left, uint8_t last, bool round)> slotLeft;
    std::function<void(uint8_t seat)>      clearSeatPlayer;
    // The camera manager's calls that switch the stage to a song's camera sets, in order.
    std::function<void(const PlayCameraCalls&)> loadCameras;
    // The ordinary kinds' start of the dance, after its cameras: the play panels, the mode's
    // first logo and the dancers' start motions.
    std::function<void()> danceStart;
    // The local player's score label, and the show-time energy labels beside it.
    std::function<void(uint32_t score)>                showOwnScore;
    std::function<void(uint32_t score, int32_t bonus)> showEnergy;
    // The rounds: the team score of the left (side 0) or right contestant's team, or that
    // side has no contestant.
    std::function<void(uint8_t side, uint8_t team, uint32_t total, bool present)> teamScore;
    // A seated dancer between dances: a fresh idle motion for it and its pet.
    std::function<void(uint8_t seat, CDancer&)> refreshIdle;
    // The bubble kind's note engine: the target is out, an attack, the other player's lists.
    std::function<void()>                                           bubbleTargetOut;
    std::function<void(uint32_t strength)>                          addBubbles;
    std::function<void(const std::array<std::vector<uint8_t>, 4>&)> bubbleLists;
    // The two dialogs the state may hold; empty while not held. The partner game comes first.
    std::function<void(CMsg&)> partnerDialog;
    std::function<void(CMsg&)> resultDialog;
    // The server's count of the local player's heal items (its answer to each heal).
    std::function<void(int32_t count)> healCount;
    // A gift or choice message: nothing to reveal, or the first records to stage.
    std::function<void(PlayGiftOutcome)> giftRecords;
    // The first turn plate: the seats' ceremony poses are set, the plate opens on the result.
    std::function<void(const PlayTurnPlate&)> turnPlate;
};

// A dance change of another player waiting for the group it belongs to.
struct PlayDanceChange {
    uint32_t group    = 0;
    float    duration = 0.0f;  // seconds
};
// How another player's dancer took its last change: 0 started, 1 queued, 2 sought.
enum PlayDanceState : uint8_t { PLAY_DANCE_STARTED, PLAY_DANCE_QUEUED, PLAY_DANCE_SOUGHT };

// A pet room's companion of a slot: it dances a sequence of its own, which loops.
struct PlayCompanionDance {
    const CDanceSequence*       sequence   = nullptr;
    uint32_t                    groupIndex = 0;
    uint32_t                    groupStart = 0;  // the sequence's group the song began with
    uint32_t                    loops      = 0;
    bool                        wrapped    = false;  // queued changes still of the loop before
    std::deque<PlayDanceChange> queue;
    uint8_t                     state = PLAY_DANCE_STARTED;
};

// A power dance of another seat: show time's, from group `startGroup` to `endGroup`, and the
// drums'.
struct PlaySeatPower {
    uint8_t  startGroup = 0, endGroup = 0, motion = PLAY_NO_MOTION;
    uint32_t duration  = 0;  // ms
    bool     running   = false;
    uint32_t drumStart = 0, drumEnd = 0, drumDuration = 0;
    bool     drumActive   = false;  // a drum power waits or runs
    bool     drumRunning  = false;
    bool     drumStarting = false;  // the next due group dances the power
};

// Who stands at the front of the stage, one leader per team (solo rooms use the first), and the
// trades of place in progress.
struct PlayLeaders {
    std::array<int32_t, PLAY_TEAMS> seats{PLAY_NO_SEAT, PLAY_NO_SEAT, PLAY_NO_SEAT};
    std::array<int32_t, PLAY_TEAMS> featured{PLAY_NO_SEAT, PLAY_NO_SEAT, PLAY_NO_SEAT};
    std::array<bool, PLAY_TEAMS>    trading{};
    uint32_t                        tradeStamp = 0;
    std::array<std::array<int32_t, 2>, PLAY_TEAMS> tradeSeats{};    // new, old
    std::array<std::array<Vec3, 2>, PLAY_TEAMS>    tradeTargets{};  // new, old
};

// The ranking panel's order: a rank per dancer slot, 0 first, and per featured seat its team's.
struct PlayRanking {
    std::array<uint8_t, PLAY_SEATS>  slotRanks{};
    std::array<uint32_t, PLAY_TEAMS> teamRanks{};
    uint8_t                          teamMode = 0;  // 0 solo, 1 pairs, 2 threes, 3 three pairs
};
// A row of the ranking panel; the row's index is the rank.
struct PlayRankRow {
    uint8_t  seat  = PLAY_NO_SLOT;
    uint32_t score = 0;
    bool     own   = false;
};
// The rank of each slot that has a score among all that have one: higher scores first, equal
// scores by slot. A slot without a score keeps its entry.
void PlayScoreRanks(const std::array<std::optional<uint32_t>, PLAY_SEATS>& scores,
                    std::array<int32_t, PLAY_SEATS>&                    ranks);
// Lover mode's panel: dance-mat players rank ahead of keyboard players, each couple through its
// better partner, and the couples' teams by their sums.
struct PlayLoverRankInput {
    std::array<std::optional<uint32_t>, PLAY_SEATS> scores;  // by slot, the dancer count long
    std::array<uint8_t, PLAY_SEATS> inputs{};  // 0 dance mat; anything else ranks as keyboard
    std::array<uint8_t, PLAY_SEATS> teams{};   // 1..3
    std::array<uint8_t, PLAY_SEATS> couples{PLAY_NO_SLOT, PLAY_NO_SLOT, PLAY_NO_SLOT,
                                            PLAY_NO_SLOT, PLAY_NO_SLOT, PLAY_NO_SLOT};
    uint8_t teamMode = 0;  // 0 solo, 1 pairs, 2 threes (kept), 3 three couples
};
struct PlayLoverRanks {
    std::array<int32_t, PLAY_SEATS> solo{-1, -1, -1, -1, -1, -1};
    std::array<int32_t, PLAY_SEATS> mat{-1, -1, -1, -1, -1, -1};
    std::array<int32_t, PLAY_SEATS> keyboard{-1, -1, -1, -1, -1, -1};
    std::array<uint8_t, PLAY_TEAMS> featured{PLAY_NO_SLOT, PLAY_NO_SLOT, PLAY_NO_SLOT};
    PlayRanking                     ranking;
    bool ordinary = false;  // three couples without three leaders: pairs, the ordinary panel
};
// The ranks of a lover refresh; `last` holds the ranks of the refresh before (kept where a slot
// has no score) and the panel's slot ranks.
PlayLoverRanks PlayLoverRanking(const PlayLoverRankInput& in, PlayLoverRanks last);
struct PlayOwnRank {
    uint32_t rank  = 0;  // from 1
    uint32_t count = 0;  // players or teams
};
// A refresh of the rank panel row by row: a row left as it stands, emptied (text, bar and its
// value gone), emptied only when its nickname shows some text, or filled with a seat's player.
enum class PlayRankRowDraw : uint8_t { Keep, Empty, EmptyIfNamed, Fill };
struct PlayRankPanel {
    std::array<PlayRankRowDraw, 6> draw{};
    std::array<PlayRankRow, 6>     rows{};
    std::optional<PlayOwnRank>     own;  // MyCurRank and PlayerCount; none leaves them
};
// The rounds' panel: every seat with a player fills the row of its slot's rank, until a seated
// player without a dancer slot ends the refresh; with fewer than six dancers, the named rows
// past the dancers are emptied.
PlayRankPanel PlayRoundRankPanel(const std::array<bool, PLAY_SEATS>&                    seated,
                                 const std::array<uint8_t, PLAY_SEATS + 1>&             seatSlot,
                                 const std::array<std::optional<uint32_t>, PLAY_SEATS>& scores,
                                 const std::array<int32_t, PLAY_SEATS>& ranks, uint32_t dancers,
                                 uint8_t ownSeat);

// The kinds whose play has no dancers of the room (3, 4, 10 and any past 11).
inline bool PlayKindWithoutDancers(uint8_t kind) {
    return kind > 11 || kind == 3 || kind == 4 || kind == 10;
}

// The camera set of the ordinary start for the room's scene and the number of players.
uint8_t PlayCameraSet(uint16_t scene, uint32_t players);
// The ordinary start's cameras: the scene's set (an item battle's with its opening where the
// pack has one), the second list's set (9, or 74 for an item battle), the third list's set of
// the scene variant, then the main list starts. A variant past 2 names no third-list set.
PlayCameraCalls PlayStartCameras(uint8_t gameKind, uint16_t scene, uint32_t players,
                                 uint32_t variant);
// A switch to one set from whatever the stage showed: the lists cleared, the set loaded, the
// default camera until the main list starts on it.
PlayCameraCalls PlaySwitchCameras(uint8_t set);

// The room's bytes that choose how a song is played, as the room reports them.
struct PlayRoomBytes {
    uint8_t gameKind = 0, keyMode = 0, showTime = 0, subKind = 0, channelMode = 0;
    uint8_t channelGameCode = 0;  // the key-music channel's game
    uint8_t noteDirection   = 0;  // of the settings
};
struct PlaySelectors {
    uint8_t gameKind = 0, keyMode = 0, showTime = 0;
};
// Game kind, key mode and show-time flag: the key-music channel sets them from its game code,
// the new-lean sub-kind forces key mode 7, unused key modes fall back to four keys.
PlaySelectors ChoosePlaySelectors(const PlayRoomBytes& room);
// The number of the loading picture "Loading_%d.png"; `draw` is the next number of the
// shared random generator.
uint32_t PlayLoadingPicture(uint32_t draw, uint8_t gameKind, uint8_t subKind);

class CPlaySession {
public:
    CPlaySession(PlayServices services, PlayRoom room, PlayPlayer player, PlayHooks hooks);

    // Seats a dancer in the next slot; the own seat's dancer becomes the local dancer.
    CDancer* Seat(uint8_t seat, std::unique_ptr<CDancer> dancer);

    void OnMessage(CMsg& msg);
    // The room seat whose slot holds the dancer; PLAY_NO_SLOT when none does.
    uint8_t SeatOfDancer(const CDancer* dancer) const;

    // --- events of the note engine -------------------------------------------------------
    void     SendPlayReady();
    void     OnMusicStart();
    void     OnCookieMark();
    void     OnBonusMark(uint16_t id);  // B 4090, C 63215, D 63500, F 57023
    void     OnBonusMarkG(uint8_t value);
    void     OnBubble(int32_t n);
    uint32_t GetSongTime() const;

    // --- the dance groups ----------------------------------------------------------------
    // The boundary of the current dance group: the local report, then every dancer starts the
    // next group, the others from their queued changes. The frame loop calls it each time the
    // group timer reaches the group length.
    void OnGroupBoundary();
    // Move-up rooms count beats instead: every beat length each dancer dances on from the beat
    // it is at. No report goes out.
    void OnMoveUpBeat();
    void DancePower(CDancer& dancer, uint8_t seat, uint8_t level, uint32_t ms);

    // --- the ranking panel, each frame and whenever a score changes ----------------------
    void                       UpdateRanking();
    // Ranks again before the panel is drawn, so a score just heard shows in its place.
    void                       RefreshRankPanel();
    std::array<PlayRankRow, 6> RankRows() const;
    std::optional<PlayOwnRank> OwnRank() const;
    // The rounds rank the six slots by score alone: no teams, no own rank.
    void UpdateRoundRankPanel();
    std::array<std::optional<uint32_t>, PLAY_SEATS> RankRoundSlots();  // the scores ranked

    // --- the stage's leaders and the dancers' updates, each frame ------------------------
    void UpdateStage();  // the team step in team rooms, else the solo step
    void UpdateSoloStage();
    void UpdateTeamStage();
    // The dancers' hand trails and effects, from the second frame on; the rounds step their own.
    void StepHandTrails();
    // A trade of places of team `team`'s leader: one frame of its glide (false when none runs),
    // and its start, the new leader gliding to `front` and the old one to the new one's place,
    // both recorded.
    bool TradeStep(size_t team, uint32_t now);
    void BeginTrade(size_t team, int32_t seat, const Vec3& front, uint32_t now);

    // --- show time: the other seats' power dances begin and end by the groups, each frame --
    void StepSeatPowerDances();

    // --- the modes, once a frame before the board's update (StateGameplay_Modes.cpp) -------
    void StepModes();
    void StepItemBattle(uint32_t now);
    void StepDrumPower();
    // The local drum power over the groups after the current one; false when they have no
    // length.
    bool StartDrumPower();
    // The drum power's dance for `seconds`, recorded for the seat.
    void DanceDrumPower(CDancer& dancer, uint8_t seat, float seconds);
    void StepShowTimePeriod(uint32_t now);
    // The angel-badge tasks once the chart has ended.
    void CheckAngelTasksAtEnd();
    // The monster hunt's marks, blink and catch, at the head of each frame (_Hunt.cpp).
    void StepHunt(uint32_t now);
    // A seat's item picture from its dancer's items.
    void RefreshItemIcon(uint8_t seat);

    CDancer* DancerAtSeat(int32_t seat) const;

    // --- the round kinds, 1 and 7 (StateGameplay_RoundRules.cpp) -----------------------------
    // The rounds of the seated players with one dance sequence each, the first contestants
    // chosen; false, with 4016 sent and play leaving, when the seats give no rounds.
    bool    BeginRounds(std::vector<const CDanceSequence*> sequences);
    void    CheckRoundGameOver();
    void    CheckRoundKnockOut();
    void    ShowRoundResult();
    void    ReportRoundMotionsDone();
    void    EndRound();
    void    StepSwapWalks();
    void    OnRoundGroupEnd();
    bool    IsWaitingPlayer(uint8_t seat) const;
    // An arrow let go: the local walk ends where the dancer stands, and the server hears it.
    void    ReportWalkStop(bool walkRequested = false);
    uint8_t RoundSlotOf(const CDancer* dancer) const;
    // A contestant whose player left: its side has no one left for the round.
    void    RoundDancerLeft(const CDancer* dancer);
    PlayRounds     rounds;
    PlayRoundHooks roundHooks;
    // The rounds' and lover mode's rank of each slot by score; -1 until it had one.
    std::array<int32_t, PLAY_SEATS> soloRanks{-1, -1, -1, -1, -1, -1};

    CPlayRules                                       rules;
    PlayHooks                                        hooks;
    std::array<std::unique_ptr<CDancer>, PLAY_SEATS> slots;
    // Each seat's slot, PLAY_NO_SLOT for none; the seventh entry is the local player's slot.
    std::array<uint8_t, PLAY_SEATS + 1>   seatSlot;
    uint32_t                              dancerCount = 0;
    // The second dancer of each seat (by seat), who dances the recorded song after the result.
    std::array<std::unique_ptr<CDancer>, PLAY_SEATS> replays;
    uint8_t                               phase       = PLAY_PHASE_LOADING;
    uint32_t                              startMoment = 0;
    uint32_t                              playStart   = 0;
    std::array<uint16_t, PLAY_NOTE_BLOCK> noteBlock;
    bool                                  keyMusicReady = false;
    uint8_t                               nextState     = 0;
    bool                                  hallReady     = false;
    uint16_t                              channelKind   = 0;
    uint16_t                              scene         = 0;
    uint32_t                              sceneVariant  = 0;  // the solo formation, 0..2
    uint8_t                               petEndByte    = 0;
    bool                                  replayPlaying = false;
    bool                                  musicStarted  = false;
    // Set by the start message: the song information waits for them (the logo one in show
    // time and the new-lean sub-kind).
    uint8_t introPending = 0, logoPending = 0;
    uint8_t                               bonusCounter  = 0;
    uint8_t                               cookieCount = 0, cookieNumber = 0;
    // The bubbles of the note engine's four columns, each a colour 1..4.
    std::array<std::vector<uint8_t>, 4> bubbles;

    CActPrizeMgr*    actPrizes = nullptr;
    CReplayRecorder* recorder  = nullptr;
    // A seat's streak (4036) shows on the dancer of that seat number, as the rounds keep them;
    // the match's team mode 1 does too.
    bool streaksBySeat = false;

    // The dance: its sequence, the group being danced, its length and the time it began, and
    // per slot what the other players' echoes queued.
    const CDanceSequence*                               sequence    = nullptr;
    uint32_t                                            groupIndex  = 0;
    uint32_t                                            groupLength = 0;  // ms
    uint32_t                                            groupTimer  = 0;
    float                                               beatLength  = 0.0f;  // ms
    std::array<std::deque<PlayDanceChange>, PLAY_SEATS> danceQueues;
    bool queueFullLogged = false;  // a queue past its dance's groups: logged once a song
    std::array<uint8_t, PLAY_SEATS>                     danceStates{};
    std::array<PlayCompanionDance, PLAY_SEATS>          companions;  // pet rooms
    std::array<PlaySeatPower, PLAY_SEATS>               powers;
    uint8_t                 powerLevel = PLAY_NO_MOTION;   // the local player's
    std::array<uint32_t, 2> powerThresholds{8000, 12000};  // ms, by power level

    // What the server confirmed of the local player: its score and judgement totals.
    uint32_t                shownScore = 0;
    std::array<uint32_t, 4> confirmedTotals{};

    std::array<uint8_t, PLAY_SEATS> huntFlags{};  // per seat
    uint8_t                         bubbleTargetSlot = PLAY_NO_SLOT;
    bool                            giftRevealA = false, giftRevealB = false;
    // The gift and choice records of the song, and the seats that hold a player (the split and
    // the turn plate go by them).
    CPlayGiftRecords                giftRecords;
    std::array<bool, PLAY_SEATS>    seatPlayers{};
    // The first turn plate's result and when it came; later ones are not read.
    bool                            turnPlateReceived = false;
    int32_t                         turnPlateResult   = PLAY_NO_TURN_RESULT;
    uint32_t                        turnPlateTime     = 0;
    bool                            showTimePeriod = false;  // the local player's
    bool                            trailsStarted  = false;
    bool                            timeBaseTaken  = false;  // move-up's replay time base
    PlayLeaders                     leaders;
    PlayRanking                     ranking;

    PlayModeHooks      modeHooks;
    PlayItemBattle     items;
    PlayDrumPower      drum;
    PlayShowTimePeriod period;
    PlayHunt           huntState;  // the hunt bytes per seat are huntFlags

private:
    void SyncRules();
    bool Short(const CMsg& msg) const;
    void OnStart(CMsg& msg);
    void OnLeave(CMsg& msg);
    void OnLeaveAck(CMsg& msg);
    void OnNoteBlock(CMsg& msg);
    void OnSeatMilestone(CMsg& msg);
    void OnReviveCount(CMsg& msg);
    void OnHealCount(CMsg& msg);
    void OnActivityPrize(CMsg& msg);
    void SendDanceEnd();
    void OnItemUsed(CMsg& msg, bool struck);
    void OnItemEnded(CMsg& msg);
    void OnDefenceCount(CMsg& msg);
    void OnMonsterLife(CMsg& msg);
    void OnMonsterStrike(CMsg& msg);
    void OnHuntCatch(CMsg& msg);
    void OnHuntSeatHit(CMsg& msg);
    void OnGiftRecords(CMsg& msg);
    void OnTurnPlate(CMsg& msg);
    void OnRoundDone(CMsg& msg);
    void OnNextRound(CMsg& msg);
    void OnRoundPose(CMsg& msg);
    void OnRoundWalk(CMsg& msg);
    void RecordHuntEvent(int32_t kind);
    bool ItemBattleLive() const;
    void SendBubbleField();

    bool     ReadSeatWord(CMsg& msg, uint8_t* seat, uint16_t* value) const;
    void     OnEcho(CMsg& msg);
    void     OnEchoOrdinary(CMsg& msg, bool round);
    void     OnEchoMoveUp(CMsg& msg);
    void     OnSeatRank(CMsg& msg);
    void     OnBubbleAttack(CMsg& msg);
    void     OnBubbleLists(CMsg& msg);
    void     OnSeatPower(CMsg& msg, bool drum);
    uint32_t PowerLength(uint32_t firstGroup, uint32_t have, uint32_t threshold) const;
    void     ShowTeamScores() const;
    void     RecordEchoSteps(uint8_t seat, CDancer* dancer, uint32_t group, float duration,
                             uint32_t score, int32_t life);
    void     SyncEchoDance(uint8_t slot, uint32_t group, float duration);
    void     SyncEchoCompanion(uint8_t slot, uint32_t group, float duration);
    void     WrapCompanions();
    void     StepCompanions();
    void     StartGroup(CDancer& dancer, uint32_t group, float duration) const;
    uint8_t  OwnSlot() const { return seatSlot[PLAY_SEATS]; }
    // The seat whose dancer stands in the slot (PLAY_NO_SLOT for none).
    uint8_t SlotSeat(uint8_t slot) const {
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            if (seatSlot[seat] == slot) {
                return seat;
            }
        }
        return PLAY_NO_SLOT;
    }
    uint32_t PlayTime() const { return rules.Now() - playStart; }
    void     RebuildFeatured();
    void     UpdateDancers(bool attachments);
    void     RankTeams();

    bool               m_prizesFullLogged = false;
};
