#pragma once

// The dance play state (state 10): the song of the room's start is loaded, set up, danced and
// ended here, and the result screen leads back to the room. The state owns the note board, the
// stage, the dance sequence, the recorder, the result dialog and a play session (the rules, the
// reports and the server's messages, StateGameplay_Session.h) which it drives every frame.
//
// The one rule: everything the state reads of the room is copied once, at construction, into
// its room snapshot; the frame and the handlers read the snapshot, never the record, so a
// message that changes the record mid-song cannot change the rules of the song.
//
// Topic files: _Load (pictures, the play loading thread), _Setup (chart, music, stage, dancers),
// _Frame (the frame loop, song end), _Intro (the song intro), _Display (its play screen), _Exit.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "avatar/BillboardAnim.h"
#include "net/Msg.h"
#include "state/HeartDisplay.h"
#include "state/IState.h"
#include "state/ReplayView.h"
#include "state/gameplay/StateGameplay_Chat.h"
#include "state/gameplay/StateGameplay_Lover.h"
#include "state/gameplay/StateGameplay_Reveal.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/TextureMgr.h"

class CNewNote;
class CJudgeScript;
namespace Ctl2D {
class CCtlEventSink;
class CCtlNotesShow;
class CCtlSprite;
}
class CMusicTrack;

class CDanceSequence;
class CPlayIntro;
class CPlayScreen;
class PlayIntroView;
class CPlayerInfo;
class CAvatarInfo;
class CDancer;
struct PlaySeatPlanInput;
struct PlaySeatPlace;
enum class PlayStage : uint8_t;
struct PlayScreenLinks;
struct PlayScreenSetup;
class CPlayScreenEffects;
class CRoomData;
class CNoteBoard;
class CNoteSoundMgrOutput;
struct SNoteRoomInputs;
struct SNoteSkinInputs;
class CReplayRecorder;
class CStageScene;
class CStatisticDlg;
class CPartnerGameDlg;
class CTurnPlateDlg;
class CCamera;
class CPhotoFrameDlg;
class CEffectEmitter;
struct SongRecord;

constexpr int32_t  PLAY_STATE_ID         = 10;
constexpr size_t   PLAY_GAME_INFO_BYTES  = 188;
constexpr uint32_t PLAY_SHOW_TIME_INTRO  = 6200;  // ms of the show-time intro
constexpr uint32_t PLAY_LOAD_LIMIT_MS    = 60000;  // a song still loading after this goes back
constexpr int32_t  PLAY_SOUND_REMINDER   = 53;
constexpr int32_t  PLAY_SOUND_LEAN       = 327;  // the new-lean boards call for a move
constexpr uint32_t PLAY_NO_REMINDER      = 0;

// What the room data derives of a seat's worn items for its dancer.
struct PlaySeatLook {
    bool    flying = false, carrier = false, handProp = false;
    bool    skating = false, secondStyle = false, running = false;
    int32_t weaponKind = 0;  // the hunting weapon: 101032..101034
};
// The idle category a dancer stands in once its end motion is over: flying, carried or plain.
constexpr uint8_t PlayEndIdleCategory(const PlaySeatLook& look) {
    return look.flying ? 45 : look.carrier ? 48 : 21;
}

// What the play state reads of the room, once, when it is built.
struct PlayStateRoom {
    PlayRoomBytes bytes;  // game kind, key mode, show time, sub-kind, channel
    uint8_t       difficulty   = 0;
    uint8_t       listSelector = 1;  // 1: the first (keyboard) lists
    int32_t       song         = 0;  // ids, number mod 10000
    int32_t       keyMusicSong = 0;
    int32_t       newLeanSong  = 0;
    uint16_t      scene        = 0;
    uint8_t       ownSeat      = 0;
    uint8_t       masterSeat   = 0;
    uint8_t       speedIndex   = 3;
    uint8_t       teamLayout   = 0;
    uint8_t       familyBattle = 0;
    uint8_t       partnerGame  = 0;
    uint8_t       noteStyle    = 0;
    // The note rings the room put on the song: the lane permutation word (1 mirror, 16 random,
    // 256 random per measure) and the visibility word (its band in the upper half).
    std::array<uint32_t, 2> rings{};
    uint8_t       emptyLeave   = 0;  // leave to the hall when nobody is left to dance
    uint8_t       genderPk     = 0;  // a PK whose sides are each of one gender: losers punished
    bool          hallReturned = true;  // the one-time return to the hall was made
    uint8_t       festiveKind  = 0;     // the settings' festive activity, 0..3
    std::string   roomName;  // GBK
    std::vector<uint8_t> noteSettings;  // the chart's 84-byte header from the start
    // The play seats: occupied, nickname, team, gender.
    std::array<bool, PLAY_SEATS>        seated{};
    std::array<std::string, PLAY_SEATS> names;
    std::array<int32_t, PLAY_SEATS>     loveItems{};  // the love-test item each seat brought
    // The bubble battle's start: its six seat bytes and the seed every client lays the bubbles
    // out with, so that all see the same bubbles.
    std::array<uint8_t, PLAY_SEATS> bubbleBytes{};
    int32_t                         bubbleSeed = 0;
    std::array<uint8_t, PLAY_SEATS>     teams{};
    std::array<uint8_t, PLAY_SEATS>     genders{};
    uint32_t                            formation = 0;  // the solo formation, 0..2
    // A copy of each seat's player record, which the dancers are dressed from; shared so that
    // a copy of the snapshot stays cheap.
    std::array<std::shared_ptr<CPlayerInfo>, PLAY_SEATS> players;
    std::array<PlaySeatLook, PLAY_SEATS>                 looks{};
    // The round kinds: each round's song id (low 16 bits) and the start's note settings.
    std::array<int32_t, 5>              roundSongs{};
    std::array<std::vector<uint8_t>, 5> roundNoteSettings;
    // The item battle's table of the start: a row by rank, a column by item note, each byte the
    // item slot (bits 6..7) and kind (bits 0..5).
    std::vector<uint8_t> itemTable;
    uint8_t              itemColumns = 0;
    // The monster of a hunt room and its life.
    std::shared_ptr<CAvatarInfo> monster;
    int32_t                      monsterLife = 0;
    // The spectators' nicknames (GBK), seats 6..15 in seat order.
    std::vector<std::string> spectators;
};
// The snapshot of the room record (a default room without one).
PlayStateRoom PlayStateRoomOfRecord();

// --- loading ---------------------------------------------------------------------------------
struct PlayFolders {
    const char* play    = "";
    const char* results = "";
    bool        partner = false;  // "PartnerGameDLG\" too
};
PlayFolders ChoosePlayFolders(const PlaySelectors& s, uint8_t subKind, uint8_t familyBattle,
                              uint8_t partnerGame);
// The song list and id the play loading thread and the setup look the song up in; null list
// when none applies (key music off the first selector).
struct PlaySongLookup {
    const std::vector<SongRecord*>* list = nullptr;
    int32_t                         id   = 0;
    const char*                     folder = "Music\\";
    int32_t                         mode   = 0;   // SongMode of the list
    int32_t                         inputKind = -1;  // 1 keyboard, 0 mat, -1 either
};
PlaySongLookup ChoosePlaySong(const PlaySelectors& s, const PlayStateRoom& room);
// The song of a lookup: in the list the server put on offer, else among the list file's songs
// of that input kind (the configuration that makes the offer may not have come); null when
// neither holds it.
const SongRecord* FindPlaySong(const PlaySongLookup& lookup);
// The kinds whose loading thread loads the song's dance (not the rounds, not the dancer-less).
bool PlayLoadsDance(uint8_t gameKind);

// --- setup -----------------------------------------------------------------------------------
// The judge script of a song: the server's, with the installation's own as its reference; the
// installation's alone when the server sent none.
std::unique_ptr<CJudgeScript> MakePlayJudgeScript();
// A song's note board as the client plays it: that judge, the client's clock, the note sounds
// through `sound` (made on first use, then shared by every board it is handed to), the
// screen's size and the skin's pictures; the chart is the caller's to load.
std::unique_ptr<CNoteBoard> MakePlayBoard(const SNoteRoomInputs& inputs,
                                          const SNoteSkinInputs& skin, uint32_t seed,
                                          std::unique_ptr<CNoteSoundMgrOutput>& sound);
// The camera manager's calls of a song's camera sets, in order.
void RunPlayCameraCalls(const PlayCameraCalls& calls);
// The nicknames of the room's spectator seats, in seat order, empty seats skipped.
std::vector<std::string> SpectatorNames(const CRoomData& record);
// The gauge thresholds of a song level, scaled by the pet factor; key mode 3 has its own.
std::array<int32_t, 3> PlayGaugeThresholds(uint32_t level, float factor, uint8_t keyMode);
// The pet factor: 1 unless the pet is one of the two gauge pets, then by its level.
float PlayPetFactor(int32_t petItem, uint32_t petLevel);
// The factor of the pet a player carries; 1 without one.
float PlayPetFactorOf(const CPlayerInfo* player);
// Ms per beat; nothing (logged) when the chart or the sequence gives no length.
std::optional<uint32_t> PlayBeatLength(int32_t songSeconds, int32_t measures, uint32_t header);
// What the room's note rings do to a song's notes: the permutation word the chart is laid out
// by, the engine's lane option (both words, in the plain and key-music rooms only) and the
// note style, which a ringed plain song plays as 1 (flat notes).
struct PlayNoteRings {
    uint32_t permutation = 0, laneOption = 0;
    uint8_t  noteStyle   = 0;
};
PlayNoteRings PlayNoteRingsOf(const PlayStateRoom& room, uint8_t keyMode);
// What the note engine reads of the room and the settings for this song's board.
SNoteRoomInputs PlayNoteInputsOf(const PlayStateRoom& room, const PlaySelectors& sel);
// What the engine takes of the room before the chart: the bubble battle's shared seed.
void PlayPrepareNote(CNewNote& note, const PlayStateRoom& room, const PlaySelectors& sel);
// The room's bytes of a plain dance: four keys, normal play (with or without item rewards), no
// show time, no sub-kind.
bool PlayPlainRoom(const PlayRoomBytes& bytes);
// The GAME OVER pictures' list of a note style, in the effect pack.
const char* PlayGameOverList(uint8_t noteStyle);
// A reminder past `bound` seconds drawn from `draw`; PLAY_NO_REMINDER when the song is too
// short for one.
uint32_t PlayReminder(const std::function<uint32_t()>& draw, int32_t songSeconds, uint32_t bound);

struct PlayGameInfo {
    uint32_t random = 0, scene = 0, players = 0, song = 0;
    uint8_t  ownSeat = 0;
    uint32_t songSeconds = 0, extra = 0;
    uint8_t  difficulty = 0, listSelector = 0, gameKind = 0, teamLayout = 0;
    std::string roomName;
    uint8_t  speedIndex = 0;
    std::array<int32_t, 6> date{};  // two-digit year, month, day, hour, minute, second
    uint32_t beatLength = 0;
    uint8_t  keyMusic = 0, subKind = 0;
    uint32_t               roomValue = 0;  // the beat-battle room's value (its seed)
    std::array<uint8_t, 6> bubbleBytes{};
};
std::array<uint8_t, PLAY_GAME_INFO_BYTES> BuildPlayGameInfo(const PlayGameInfo& info);
// The game info's date of this moment on the local clock, in `PlayGameInfo::date`'s order.
std::array<int32_t, 6> PlayGameDateNow();
// The rounds' block: the same fields to the speed index, the date as month, day and two-digit
// year, and nothing after the time.
std::array<uint8_t, PLAY_GAME_INFO_BYTES> PlayRoundGameInfo(PlayGameInfo info);

// The note engine's marks on hit notes: the pet room's cookie mark and the bonus marks B, C, D
// and F (their reports) and G (the bonus counter), in the engine's list order.
void BindPlayMarks(CNewNote& note, CPlaySession& session);

// --- song end --------------------------------------------------------------------------------
struct PlayLevelTask {
    int32_t  level = 0;       // the player's
    uint32_t songLevel = 0;
    uint8_t  gameKind = 0, keyMode = 0, teamLayout = 0, speedIndex = 0;
    uint32_t maxCombo = 0;
    std::array<uint32_t, 4> counts{};  // PERFECT, COOL, BAD, MISS
    uint32_t friendsAdded = 0, cabinetItems = 0;
};
bool PlayLevelTaskPasses(const PlayLevelTask& task);
// The face-off rival: the slot with the lowest score below the leader's; none on a tie for the
// lowest or without a lower one.
std::optional<size_t> PlayFaceOffRival(const std::vector<uint32_t>& scores, size_t leader);
// Where the face-off rival goes: beside the formation's first stand, by both dancers' sex.
Vec3 PlayFaceOffTarget(const Vec3& firstStand, bool rivalMale, bool leaderMale);
// The winner's seat: the first leader's, or with teams the leader of the best-scoring team (the
// earlier on a tie; a team whose leader has no dancer takes no part, the first counts as 0).
int32_t PlayEndWinnerSeat(const std::array<int32_t, PLAY_TEAMS>& leaders, bool teams,
                          const std::array<std::optional<uint32_t>, PLAY_TEAMS>& scores);
// A dancer's part at the song's end and the pose, companion motions and replay event it takes.
struct PlayEndRole {
    uint8_t gameKind = 0;
    bool    hunter = false, hunting = false;  // a monster hunt's dancer, its hunting flag
    bool    teams = false, winnerSlot = false, winnerTeam = false;
    bool    faceOff = false, rival = false;
};
struct PlayEndPose {
    uint8_t category  = 4;
    bool    femaleSet = false;  // the loser's motion of the female set, whatever the dancer's sex
    int32_t event     = -1;     // the replay's slot event, -1 none
    bool    winner = false, loser = false;
    bool    endScene = false;  // the face-off's own poses
    bool    pet = true;        // companions take part
    uint8_t petAction = 0, kindMotion = 0, baby = 0;
    bool    petLoop = false;
};
PlayEndPose PlayEndPoseOf(const PlayEndRole& role);

// The dancer slots a small-body item shrinks, each seat through its own slot.
std::vector<uint8_t> PlaySmallBodySlots(const std::array<uint8_t, PLAY_SEATS + 1>& seatSlot,
                                        const std::array<bool, PLAY_SEATS>&     smallBody);
// The session's dancers whose seat's player wears the small-body item dance at half size.
void ScaleSmallBodyDancers(const CPlaySession& session);

// The room's seat part once play is left: seats emptied, the own seat marked and then cleared.
void LeavePlaySeats(CRoomData& room);

// The play state as the replay's stage (StateGameplay_ReplayStage.cpp).
class CStateGameplay;
class CPlayStateReplayStage final : public PlayReplayStage {
public:
    explicit CPlayStateReplayStage(CStateGameplay& state) : m_state(state) {}
    CDancer* ReplayDancer(uint8_t seat) override;
    uint32_t GroupCount() const override;
    float    StartGroup(uint8_t seat, uint32_t group, float duration) override;
    void     SeatLeft(uint8_t seat) override;
    // Round games: only the round's pair steps; each round has its own song and dance.
    bool                 Steps(uint8_t seat) const override;
    std::optional<float> RoundSong(uint32_t round) override;
    void                 RoundOver(uint32_t next) override;
    void     Pose(uint8_t seat, uint8_t pose) override;
    void     Rank(uint8_t seat, int32_t rank) override;
    // Lover mode's hearts light again as the song lit them.
    void MoveHeart(uint8_t couple, const Vec3& target) override;
    void LightSide(uint8_t side) override;
    void LightCouple(uint8_t couple, bool base) override;
    void StepHearts(uint32_t now) override;
    // A recorded action; a love-test reaction nudges its couple's partner first.
    void Motion(uint8_t seat, int32_t category, int32_t index) override;
    // A power's solo and its end, and a group another seat's player had started.
    void Solo(uint8_t seat, uint8_t level, uint8_t number, int32_t ms) override;
    void SoloEnd(uint8_t seat) override;
    void SeekGroup(uint8_t seat, int32_t group, int32_t duration, int32_t at) override;
    // A waiting player's walk in the rounds: where it set off, and where it stopped.
    void Walk(uint8_t seat, uint8_t direction, const Vec3& from) override;
    void Face(uint8_t seat, uint8_t direction, const Vec3& target) override;
    // The love test as recorded: its cameras, the tested couple in front, the photo's frame.
    void DefaultCamera() override;
    void CoupleFront(uint8_t pair) override;
    void PhotoCamera() override;
    void PhotoFrame(int32_t style) override;
    // The hunt's monster as it was struck and struck back, flashing red while it was hurt; at
    // the recording's end it idles untinted.
    void PetMotion(int32_t kind) override;
    void End() override;
    void StepMonsterTint(uint32_t now);
    void ResetHearts(const std::array<uint8_t, PLAY_SEATS>& coupleSeats, uint32_t couples) {
        m_hearts.Reset(coupleSeats, couples);
    }
    const CReplayHearts& GetHearts() const { return m_hearts; }

private:
    const CDanceSequence*        Dance() const;  // the song's, or the replayed round's
    CStateGameplay&              m_state;
    std::array<bool, PLAY_SEATS> m_left{};
    CReplayHearts                m_hearts;
    bool                         m_monsterFlashing = false, m_monsterTinted = false;
    uint32_t                     m_monsterFlashAt  = 0;
};

class CStateGameplay : public IState {
public:
    CStateGameplay();
    // Tests hand the room in; the room record is not read.
    explicit CStateGameplay(const PlayStateRoom& room);
    ~CStateGameplay() override;

    void LoadPics() override;
    void Load2DInterface() override;  // the play screen, on the state loading thread
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override;
    bool IsBusy() const override;
    void OnServerLost() override;
    void WaitLoading() override;  // the loading picture while the screen is built

    // --- injected services (the instance manager's by default) ---------------------------
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    // The server-synchronised clock the intro is timed on.
    void SetServerClock(std::function<uint32_t()> clock) { m_serverNow = std::move(clock); }
    void SetSender(std::function<void(const CMsg&, int32_t)> send) { m_send = std::move(send); }
    void SetRandom(std::function<uint32_t()> random) { m_random = std::move(random); }
    // The voices (the rounds' start and finale); the state's voice track by default.
    void SetVoicePlayer(std::function<void(const char*)> play) { m_playVoice = std::move(play); }
    // The song's camera switches; the camera manager's by default.
    void SetCameraCalls(std::function<void(const PlayCameraCalls&)> run);
    // Requests of the next state: both managers by default.
    void SetStateRequest(std::function<void(int32_t)> request) { m_request = std::move(request); }
    // The chart setup; tests without sample data replace it.
    void SetChartSetup(std::function<void()> setup) { m_setup = std::move(setup); }
    // What the play loading thread loads (the song's dance); tests without data replace it.
    void SetPlayLoad(std::function<void()> load) { m_load = std::move(load); }
    // The recorder the song records into; the chart setup makes one, tests without it hand theirs.
    void SetRecorder(std::unique_ptr<CReplayRecorder> recorder);
    // The screen as the song intro sees it; the play screen by default.
    void SetIntroView(std::unique_ptr<PlayIntroView> view);

    // --- the parts of a frame ------------------------------------------------------------
    int32_t StepNormalPlay();
    // 0 once the play loading thread has ended (its error raised here, once), 1 while it runs.
    int32_t PollPlayLoading();
    void    RunChartSetup();
    // The round kinds' frame, in place of the ordinary one (StateGameplay_Rounds.cpp).
    void    StepRoundPlay();
    // The rounds' charts: a note board for each round, as the setup builds the ordinary one.
    void    LoadRounds();
    void    StepRoundSongEnd();
    const PlayRoundFinale& GetRoundFinale() const { return m_finale; }
    uint8_t GetRoundEndStep() const { return m_session->rounds.endStep; }
    // The round kinds' screen as their logos and song cards see it; the play screen's by default.
    void SetRoundView(std::unique_ptr<PlayIntroView> view);
    // The 3D note field (the round board's in the rounds); null unless the room's notes are
    // in 3D. With show-time a second, show-time field is built beside it and stays hidden.
    const Ctl2D::CCtlNotesShow* GetNotesShow() const { return m_notesShow; }
    const Ctl2D::CCtlNotesShow* GetShowTimeNotesShow() const { return m_showTimeNotesShow; }
    // Every seat's dancer and replay dancer, dressed and placed (StateGameplay_Dancers.cpp).
    void    CreateSeatDancers();
    // The rounds' own setup: game-info block, stage, trail pictures and the dancers on the two
    // sides of the round stage.
    void    SetupRoundPlay();
    // A gift reveal on the staged lists; the dancers' own fields are filled in here.
    void    StartGiftReveal(CPlayGiftReveal::Kind kind, PlayRevealSetup setup);
    const CPlayGiftReveal* GetGiftReveal() const { return m_reveal.get(); }
    // The gift and choice records' outcome: nothing to reveal (the result's ok, or back to the
    // room), or the split, the staging and the end of the result screen (StateGameplay_Gifts.cpp).
    void    OnGiftRecords(PlayGiftOutcome outcome);
    void    BeginGiftReveal(CPlayGiftReveal::Kind kind);
    void    OnTurnPlate(const PlayTurnPlate& plate);
    CTurnPlateDlg* GetTurnPlate() const { return m_turnPlate.get(); }
    void    StepIntro();
    void    HandOffSongEnd();
    void    StepSongEnd();
    // The song end's face-off, poses and idles (StateGameplay_SongEnd.cpp).
    void    BeginFaceOff();
    void    StepFaceOff();
    void    LandFaceOff();
    bool    StepSongEndWait();
    void    PoseSongEnd();
    bool    StepEndPoses();
    void    CompanionEndMotion(CDancer& dancer, uint8_t seat, uint8_t petAction, uint8_t kindMotion,
                               bool petLoop, uint8_t babyMotion);
    void    HidePetShowForEnd();
    // The new-lean marks and the shift sign go with the song (room sub-kind 4).
    void    RemoveLeanMarks();
    void    PlaySound(int32_t index);
    // A replay motion event for the seat the slot belongs to; nothing for a slot of no seat.
    void    RecordSlotEvent(uint32_t time, uint8_t slot, uint8_t value, uint8_t extra);
    void    OpenResultDialog();
    bool    CheckLevelTask() const;

    // Enter in ChatEdit: an empty line ends the chat, another is sent (StateGameplay_Chat.cpp).
    void OnChatEnter();
    void SendChatLine();
    CPlayChat* GetChat() const { return m_chatLine.Chat(); }

    // --- what tests and the screen read ---------------------------------------------------
    const PlaySelectors&  GetSelectors() const { return m_sel; }
    const PlayStateRoom&  GetRoom() const { return m_room; }
    uint8_t               GetPhase() const { return m_session->phase; }
    CPlaySession&         GetSession() { return *m_session; }
    CNoteBoard*           GetBoard() const { return m_board.get(); }
    CStatisticDlg*        GetResultDialog() const { return m_result.get(); }
    CPartnerGameDlg*                GetPartnerGameDialog() const { return m_partnerGameDlg.get(); }
    CPlayScreen*          GetScreen() const { return m_screen.get(); }
    CPlayIntro&           GetIntro() { return *m_intro; }
    CPlayScreenEffects*   GetScreenEffects() const { return m_screenEffects.get(); }
    CReplayRecorder*      GetRecorder() const { return m_recorder.get(); }
    const CDanceSequence* GetSequence() const { return m_sequence.get(); }
    const std::vector<std::string>& GetLoadedFolders() const { return m_folders; }
    bool                  PreloadsBubbleSounds() const { return m_bubbleSounds; }
    const std::array<uint8_t, PLAY_GAME_INFO_BYTES>& GetGameInfo() const { return m_gameInfo; }
    const std::array<int32_t, 3>& GetThresholds() const { return m_thresholds; }
    uint32_t              GetBeatLength() const { return m_beatLength; }
    int32_t               GetNextState() const { return m_nextState; }
    uint32_t              GetReminder(size_t i) const { return m_reminders[i]; }
    bool                  IsChartStarted() const { return m_chartStarted; }
    CDancer*              GetMonster() const { return m_monster.get(); }
    const CDanceSequence* GetMonsterSequence() const { return m_monsterSequence.get(); }
    uint32_t              GetMonsterGroup() const { return m_monsterGroup; }
    // The GAME OVER picture the last frame drew over the note field; 0 none.
    uint32_t              GetGameOverPicture() const { return m_gameOverDrawn; }
    // Where the local player's keys go while no play screen owns them; the stamp is on the
    // engine's play clock (CNewNote::KeyStamp).
    void                  OnKey(int32_t lane, bool down, std::optional<uint32_t> stamp = {});

private:
    void     Construct();
    void     PlaceNotePad();
    void     RestoreNotePad();
    uint32_t Now() const;
    uint32_t ServerNow() const;
    void     Send(const CMsg& msg, int32_t flag) const;
    void     Request(int32_t id);
    void     LoadTimeOut();
    void     StartPlayLoader();
    int32_t  PlaySongLookupId() const;
    void     LoadDance();
    PlaySeatPlanInput SeatPlanInput() const;
    void              BuildSeatDancers(uint8_t seat, const PlaySeatPlace& place, PlayStage stage);
    void              LoadTrailPictures();
    void              AddHeadBillboard(uint8_t slot, CDancer& dancer, bool round);
    void              DressHunterView(uint8_t seat, const CPlayerInfo& player);
    void              DressTargetView(uint8_t seat, const CPlayerInfo& player);
    void              ShowItemOnTarget(uint8_t seat, uint8_t item);
    void              ShowHunterHit(uint8_t seat);
    void              CreateMonster();
    void     LinkDancers();  // the dancers' figures join the scene root with the stage
    void     SetupChart(const SongRecord& song, const PlaySongLookup& lookup);
    // A note board loaded with the chart at `chart` (a loader error when it cannot be read).
    std::unique_ptr<CNoteBoard> BuildChartBoard(const std::string& chart, int32_t songId,
                                                const std::vector<uint8_t>& settings);
    void     SetupReplay(const SongRecord* song);
    void     PhaseZero();
    void     MusicStart();
    // The hunt's monster dances its own sequence, from group 4 on (_Setup.cpp, _Frame.cpp).
    void     LoadMonsterSequence();
    // A pet room's companions dance sequences of their own (_Setup.cpp).
    void     LoadCompanionSequences(const SongRecord& song);
    void     StartMonsterGroup();
    void     StepMonsterDance(uint32_t now);
    void     Playing();
    void     BoardAndSongEnd();
    void     RunResult();
    void                        RunPartnerGame();
    void     ScaleSmallBodies();
    bool     PlainRoom() const;
    void     HandMessageToResult(CMsg& msg);
    void     StageGiftReveal(CPlayGiftReveal::Kind kind, PlayRevealSetup setup);
    void     BuildScreen();
    void     BuildIntro();
    // The ordinary kinds' start of the dance, the music's start and the bonus marks on the
    // stage and in the room (StateGameplay_Start.cpp).
    void     LinkDanceStart();
    void     OnDanceStart();
    void     PlayStartMotions();
    // An item note hit in an item battle: the room's item for the local rank and the note.
    void     OnItemNote(int32_t column);
    // The monster hunt's entrance at the intro's camera ends: one hunter and the monster, or
    // the hunters in two groups and the monster between them.
    void     HuntEntrance(uint32_t end);
    void     StageHunter(uint8_t slot, bool on, bool pose);
    // The music has started: the pet's show, and the companions leave the stage.
    void     OnMusicStarted();
    // A player left: the name tags follow the slots (the rounds' slot only goes dark).
    void     OnSlotLeft(uint8_t left, uint8_t last, bool round);
    // A bonus mark reported: the room keeps its marks C and D and mark F's event flags.
    void     OnBonusReported(uint16_t id);
    void     StartChart();
    void     StepScreen();
    void     WireScreenToNotes();
    void     FocusScreen();
    void     DropScreen();
    // The state's links for the screen (cameras, item slots, companions, hunt, message box).
    void         LinkScreen(PlayScreenSetup& setup, PlayScreenLinks& links);
    CPlayerInfo* CompanionOwner() const;
    void     DrawOverStage();
    bool     DrawsInPhase() const;
    // GAME OVER (StateGameplay_GameOver.cpp): its pictures by the note style, what it takes
    // off the screen as it begins, the hunter who is out, and its picture over the note field.
    void     LoadGameOverPictures();
    void     ReleaseGameOverPictures();
    void     BeginGameOverAnimation();
    void     OnHunterDown();
    void     RenderGameOver();
    void     StepMonsterGauges();
    void     PlaceNameTags();
    void     FollowDancer();  // the stage cameras' offset, each frame of play
    void     ReplayAfterSong();  // phase 6, each frame
    void     StepLifeGauge();    // phase 5, the ordinary modes
    // The modes' hooks of the board, the sounds and the recorder (StateGameplay_Modes.cpp).
    void     LinkModes();
    void     StepModes();
    // The chat line and lists of the play screen, bound to the chat manager while it stands.
    void     BindChat();
    void     UnbindChat();
    void     RefillFriends();
    void     OnChatEditEnter(Ctl2D::CCtlEventSink* sender);

    PlayStateRoom m_room;
    PlaySelectors m_sel;
    std::unique_ptr<CPlaySession> m_session;

    std::function<uint32_t()>                  m_clock;
    std::function<uint32_t()>                  m_serverNow;
    std::function<void(const CMsg&, int32_t)>  m_send;
    std::function<uint32_t()>                  m_random;
    std::function<void(int32_t)>               m_request;
    std::function<void()>                      m_setup;
    std::function<void()>                      m_load;

    uint8_t m_ownPadPos     = 0;  // the player's note field place, given back on exit
    bool    m_notePadPlaced = false;

    // Loading.
    std::vector<std::string>        m_folders;  // the picture folders LoadPics loaded
    std::vector<std::string>        m_unloadedDialogs;  // and the dialog folders it unloaded
    std::thread                     m_playLoader;
    std::atomic<bool>               m_playLoaderDone{false};
    bool                            m_bubbleSounds = false;
    std::unique_ptr<CDanceSequence> m_sequence;
    const SongRecord*               m_song = nullptr;
    std::string                     m_chartPath;  // the song's chart as the board read it

    // Setup.
    std::unique_ptr<CStageScene>     m_stage;
    std::vector<uint32_t>            m_trailPictures;  // the rounds' trail textures
    std::vector<uint32_t>              m_gameOverPictures;
    std::unique_ptr<Ctl2D::CCtlSprite> m_gameOverSprite;
    uint32_t                           m_gameOverDrawn = 0;  // the picture the last frame drew
    // The running gift reveal and what it acts on.
    std::unique_ptr<PlayRevealView>  m_revealView;
    std::unique_ptr<CPlayGiftReveal> m_reveal;
    std::unique_ptr<CCamera>         m_revealCamera;
    std::unique_ptr<CCamera>         m_huntCamera;  // the hunt's view as the dance starts
    // Opened by the turn plate; only the rounds' finale runs it, the exit frees it.
    std::unique_ptr<CTurnPlateDlg>   m_turnPlate;
    // The hunt's monster: the one that is struck, and its double.
    std::unique_ptr<CDancer>         m_monster, m_monsterShadow;
    std::unique_ptr<CDanceSequence>  m_monsterSequence;
    std::array<std::unique_ptr<CDanceSequence>, PLAY_SEATS> m_companionSequences;
    const CDanceSequence*            m_sharedPetSequence = nullptr;
    uint32_t                         m_monsterGroup       = 0;
    uint32_t                         m_monsterBeatLength  = 0;  // ms
    uint32_t                         m_monsterGroupLength = 0;  // ms
    uint32_t                         m_monsterDanceStamp  = 0;
    std::unique_ptr<CNoteBoard>      m_board;
    std::unique_ptr<CNoteSoundMgrOutput> m_noteSound;
    std::unique_ptr<CReplayRecorder> m_recorder;
    std::array<uint8_t, PLAY_GAME_INFO_BYTES> m_gameInfo{};
    std::array<int32_t, 3>  m_thresholds{};
    uint32_t                m_beatLength = 0;
    uint32_t                m_reminderBase = 0;
    std::array<uint32_t, 2> m_reminders{};
    uint32_t                m_songLevel = 0;
    int32_t                 m_songSeconds = 0;

    // The frame.
    bool     m_chartStarted   = false;
    bool     m_timeBasePending = true;
    bool     m_playStampPending = true;
    bool     m_afterSongBegun   = false;  // the replay after the song has had its first frame
    uint32_t m_beatTimer        = 0;      // move-up's beats, from the music's start
    uint32_t m_playStamp = 0;
    bool     m_songEnded = false;  // the hand-off ran
    uint8_t  m_songEndState = 0;   // 3: the results came before the song ended
    uint8_t  m_songEndStep  = 0;   // 1, 4 face-off, 5 poses, 6 the result screen, 0 done
    uint32_t m_faceOffTime  = 0;
    std::optional<size_t> m_faceOffRival;
    bool     m_faceOff = false;  // the room's face-off for the song, until no rival stands
    Vec3     m_faceOffTarget{};
    bool     m_endScene = false;  // the face-off's poses: small bodies stay full size
    bool     m_petEndSound = false;  // sound 142 has said the pet's goodbye, once a song
    std::array<bool, PLAY_SEATS> m_endPoseDone{};
    uint32_t m_endPosesFinished = 0;
    int32_t  m_nextState = -1;
    bool     m_requested = false;
    uint32_t m_loaderStart  = 0;
    bool     m_loadTimedOut = false;
    bool     m_exited = false;
    std::unique_ptr<CStatisticDlg> m_result;
    bool                           m_resultRan = false;  // the dialog's first run has built it
    bool                           m_serverLost = false;  // the song stopped with the connection
    // The cup game after a partner song; results with no placed row count it as played, and
    // the result screen then names the next state itself.
    std::unique_ptr<CPartnerGameDlg> m_partnerGameDlg;
    bool                             m_partnerPlayed = false;
    // A results message (4018) that came before the dialog could fill its rows: the latest one,
    // handed over after the dialog's first run.
    std::optional<CMsg> m_earlyResults;

    // The play screen, and the screen services the session's rules call through (the rules take
    // their services when the session is built, before the screen exists).
    std::unique_ptr<CPlayScreen> m_screen;
    PlayServices                 m_screenServices;
    std::unique_ptr<CPlayIntro>  m_intro;
    // The 3D effects over the note field.
    std::unique_ptr<CPlayScreenEffects> m_screenEffects;
    // The chat sender and the adapters of the screen's chat controls.
    CPlayChatLine m_chatLine;
    bool                           m_angelChecked = false;  // the chart's end checked the tasks
    // The round kinds: the rounds' song records and dances (loaded on the play loading
    // thread), each round's note board (the current one is m_board) and the finale.
    void StartRoundLoader();
    void StartRoundRecording();  // the recorder of the rounds, once
    void LoadRoundDances();
    void RoundSetup();
    void StepRoundRevealPoses();
    void BeginRoundReplay();
    // The replay behind the results at a recorded round's start and end.
    std::optional<float>  BeginReplayRound(uint32_t round);
    void                  EndReplayRound(uint32_t next);
    const CDanceSequence* m_replayRoundSequence = nullptr;  // the replayed round's dance
    bool                  m_replayRoundRefused  = false;    // logged once
    int32_t SongRemainingSeconds(uint32_t now) const;
    void RoundIntro();
    void RoundStep();
    void SwitchRoundBoard(uint32_t round);
    void StopRoundChart(uint32_t round);
    void NextRoundChart(uint32_t round);
    void ShowContestants();
    void PlayRoundMotion(uint8_t slot, uint8_t category, bool loop);
    // A one-off motion of the finale: motion `index` of the category, recorded.
    void PlayRoundFixedMotion(uint8_t slot, uint8_t category, uint8_t index);
    // Pet action `petAction` or baby motion `babyMotion` on the slot dancer's companion.
    void PlayRoundCompanion(uint8_t slot, int32_t petAction, int32_t babyMotion);
    // Sound 142 once a song, for a local player who dances with a pet.
    void PlayPetSoundOnce();
    void LinkRounds();
    void FinaleCameras(uint8_t set);
    void FinaleEffect(const char* effect);
    void BuildRoundNotesShow();
    void BuildPlayNotesShow();
    Ctl2D::CCtlNotesShow* NewNotesShow(bool showTime, const DevRect& rect, float scale,
                                       float lower, CNoteBoard& board, const std::string& chart,
                                       const std::vector<uint8_t>& header);
    void DropNotesShow();
    void StepRoundSongInfo();
    void ShowRoundSongLabels(uint32_t round);
    void ShowRoundSongLength(uint32_t round);
    void PlayVoice(const char* path);
    bool RoundEarlyEnd();
    void DrawRoundOverStage();
    void RenderRoundBoard();
    std::vector<const SongRecord*>               m_roundSongRecords;
    std::vector<std::unique_ptr<CDanceSequence>> m_roundSequences;
    std::vector<std::unique_ptr<CNoteBoard>>     m_roundBoards;
    uint32_t                                     m_boardRound = 0;
    PlayRoundFinale                              m_finale;
    uint32_t                                     m_finaleTimer  = 0;
    bool                                         m_punishDrawn  = false;
    bool                                         m_ownFamily    = false;
    bool                                         m_genderPk     = false;
    // The 3D note fields: the UI's play layer holds them; the state deletes them before the
    // board they read goes.
    Ctl2D::CCtlNotesShow*                        m_notesShow      = nullptr;
    Ctl2D::CCtlNotesShow*                        m_showTimeNotesShow = nullptr;
    uint32_t                                     m_notesShowRound = 0;
    bool                                         m_roundInfoShown = false;
    std::unique_ptr<CMusicTrack>                 m_voice;
    std::function<void(const char*)>             m_playVoice;
    uint32_t                                     m_endMotions   = 0;
    bool                                         m_roundReplayOnce = true;  // its first frame
    std::unique_ptr<PlayIntroView>               m_roundView;
    // Lover mode (kind 2): the couples, their heart frames and winks (StateGameplay_Lover.cpp).
    // The state owns every heart billboard; a flash hangs on its big heart and the small hearts
    // on the flash, so they go child first.
public:
    void StepLover();
    void CreateLoverDancers();
    void UpdateCouples();
    // Lover mode's rank panel: dance-mat players first, the couples through their better
    // partner, the own rank among the couples' teams in a team room.
    void UpdateLoverRankPanel();
    void AnimateHearts();
    void DestroyHearts();
    // The replay's start: the big hearts back on their stands, every small heart out.
    void ResetHeartsForReplay();
    // Couple slot `c`'s hearts as lit: its sides' counts, the base and the middle heart.
    void ShowHearts(uint32_t c, uint32_t litA, uint32_t litB, bool base, bool middle);
    const CPlayLoverHearts& GetLoverHearts() const { return m_lover; }
    const CPlayStateReplayStage* GetReplayStage() const { return m_replayStage.get(); }
    bool LoverSetupFailed() const { return m_loverFailed; }
    const CBillboardAnim* GetHeart(uint32_t couple, uint32_t heart) const;
    const CBillboardAnim* GetBigHeart(uint32_t couple) const;
    const CHeartWink*     GetHeartWink(uint32_t couple) const {
        return couple < PLAY_LOVER_COUPLES ? m_winks[couple].get() : nullptr;
    }
    // After a lover song (StateGameplay_LoveTest.cpp): the couples' win or lose motions, then
    // the love test couple by couple, each couple of 0.8 or more photographed under a frame.
    void StepLoverSongEnd();
    void StepLoveTest();
    void OnPhotoCameraEnd();
    // The intro of four or six players: the couples pose one after another on the intro's
    // cameras and keys count after the last; two players have no intro.
    void StartLoverIntro();
    void OnIntroCameraEnd(int32_t index);
    bool LoverInputEnabled() const { return m_loverInput; }
    // The couple score of couple slot `couple`: the mean of its partners' PERFECT shares.
    float GetCoupleScore(uint8_t couple) const;
    // The chart's note count the shares are taken of; a state without a board (tests) is told.
    uint32_t       LoverNotes() const;
    void           SetLoverNotes(uint32_t notes) { m_loverNotes = notes; }
    void           ReleaseLoverStaging();
    uint32_t       GetLoveTestStep() const { return m_loveStep; }
    uint8_t        GetLoveTestCouple() const { return m_loveCouple; }
    int32_t        GetPhotoStyle() const { return m_photoStyle; }
    bool           PhotoFrameOpen() const { return m_photoFrame != nullptr; }
    const CCamera* GetLoveTestCamera() const { return m_loveCamera; }
    // Saves the screen as the photo; tests count the pictures instead.
    void SetPhotoSaver(std::function<bool()> save) { m_photoSaver = std::move(save); }
    // The replay behind the result screen, once the results are in (StateGameplay_ReplayStage.cpp).
    void StartReplayView();
    void StepReplayView();
    const CPlayReplayView* GetReplayView() const { return m_replayView.get(); }

private:
    CPlayLoverHearts                                            m_lover;
    PlayLoverRanks m_loverRanks;          // kept from one panel refresh to the next
    bool           m_loverPairs = false;  // three couples ranked as pairs for the song's rest
    std::array<uint8_t, PLAY_SEATS> m_loverStartSeats{};  // the couples as the song began
    bool                                                        m_loverFailed = false;
    std::array<CHeartDisplay, PLAY_LOVER_COUPLES>               m_heartDisplays;
    std::array<std::unique_ptr<CHeartWink>, PLAY_LOVER_COUPLES> m_winks;
    std::array<uint64_t, PLAY_LOVER_COUPLES>                    m_winked{};  // hearts on frame 1
    std::vector<TexFrame>                                       m_winkFrames;
    CPlayLoverHearts::Frame                                     m_loverFrame;  // no allocation
    // The song's end and the love test.
    void     StartLoveReaction(uint8_t couple, float score);
    void     PlayLoveMotion(uint8_t slot, uint8_t category, uint32_t index);
    void     PlaceCoupleCentre(uint8_t female, uint8_t male);
    void     PoseCouple(uint8_t couple);
    void     NextLoveCouple();
    void     LoveEffectStep();
    bool     PartnerDone(uint8_t slot) const;
    void     ShowMainLayer(bool show);
    void     ShowSeatTag(uint8_t seat, bool show);
    void     RecordLoverEvent(int32_t seat, int32_t kind, int32_t p1 = 0, int32_t p2 = 0,
                              int32_t p4 = -1);
    uint32_t m_loverNotes   = 0;
    uint32_t m_loverEndStep = 0;                             // 0 idle, 1, 4, 5, 6
    void     PlayLoverEndMotion(uint8_t seat, bool won);
    void     PlayLoverEndIdle(uint8_t seat);
    std::array<bool, PLAY_SEATS>    m_loverEndDone{};        // by seat: its end motion stopped
    uint32_t                        m_loveStep         = 0;  // 0 idle, 1..9
    uint8_t                         m_loveCouple       = 0;
    float                           m_loveScore        = 0.0f;
    uint32_t                        m_loveStepTime     = 0;
    bool                            m_itemPhoto        = false;
    uint8_t                         m_lastMotionCouple = 0;
    int32_t                         m_photoStyle       = -1;  // drawn at the game's first photo
    std::unique_ptr<CPhotoFrameDlg> m_photoFrame;
    std::unique_ptr<CCamera>        m_stageCamera, m_photoCamera, m_itemPhotoCamera;
    CCamera*                        m_loveCamera = nullptr;  // the photo's camera while it runs
    std::unique_ptr<CEffectEmitter> m_loveEffect;
    std::function<bool()>           m_photoSaver;
    bool                            m_loverInput      = true;
    bool                            m_mainLayerHidden = false;
    uint32_t                        m_introCameraStep = 0;
    bool                            m_introBound      = false;
    bool                            m_introStarted    = false;
    friend class CPlayStateReplayStage;
    std::unique_ptr<CPlayStateReplayStage> m_replayStage;
    std::unique_ptr<CPlayReplayView>       m_replayView;
    // The milestone listener: the milestone's picture plays over the slot dancer's head for
    // 3 s, a frame every 200 ms while no result shows; the blank frame the heads show between.
    TexFrame                                      m_blankHead{};
    void ShowMilestone(uint8_t slot, uint8_t milestone);
    void StepMilestones();
    std::array<std::vector<TexFrame>, PLAY_SEATS> m_milestoneFrames;
    std::array<uint32_t, PLAY_SEATS>              m_milestoneIndex{};
    uint32_t                                      m_milestoneStart = 0, m_milestoneTick = 0;
    // The name tags' sub-layer order, kept from frame to frame so the sort has little to move.
    std::array<int32_t, 16> m_tagOrder{};
};
