#pragma once

// The waiting room (state 6): sixteen seats with their figures, six to play and ten to watch;
// team, scene, mode and song; ready and start; moving between seats, being removed and leaving.
// The start acknowledgements fill the room record with the started game and lead on to play.
//
// The one rule: the current-room record has applied every room message before the room sees
// it, so the room's handlers read the record and refresh what the screen and the figures show;
// they read from the message only what the record does not keep.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/angel/CarnieDlg.h"
#include "dialog/room/FreeModePanel.h"
#include "gamedata/pet/PetNotices.h"
#include "platform/MrvMath.h"
#include "state/HouseGarden.h"
#include "state/IState.h"
#include "state/PlayerTexts.h"
#include "state/RoomChatLink.h"
#include "state/SeatBubbles.h"
#include "state/SeatPortraits.h"
#include "state/room/CouplePhoto.h"
#include "state/room/RoomTransformation.h"
#include "system/TextureMgr.h"

class CMsg;
class CDialogBase;
class CRoomAvatar;
class CAvatarModel;
class CPlayerInfo;
class CCamera;
class CLightNode;
class CStageScene;
class CEffectEmitter;
class CBillboardAnim;
class CChatTextList;
namespace Ctl2D {
class CCtlEventSink;
class CCtlChatBubble;
class CCtlLabel;
class CCtlStatic;
class CCtlAvtShow;
class CCtlWindow;
class ICtlEffect;
}  // namespace Ctl2D

constexpr int32_t ROOM_STATE_HALL         = 16;
constexpr int32_t ROOM_STATE_MATCH_LOBBY  = 4;
constexpr int32_t ROOM_STATE_PLAY         = 10;
constexpr int32_t ROOM_STATE_BEAT_BATTLE  = 13;
constexpr uint32_t ROOM_COUNTDOWN_MS      = 30000;
constexpr int32_t ROOM_COUNTDOWN_TICKS    = 9;

// The team counts of the six play seats: free, A, B, C.
struct RoomTeamCounts {
    int32_t f = 0, a = 0, b = 0, c = 0;
};

// What a press of start asks of the server, decided from the room alone.
struct RoomStartPlan {
    uint16_t    request = 0;      // 4010, 4012 or 4037; 0: nothing is sent
    int32_t     teamClass = -1;   // written to the record; -1 leaves it
    const char* refusal = nullptr;  // UTF-8 text of the close-only box
    bool        internalError = false;  // a mode the room cannot start (logged)
};

// The inputs of that decision: the record's modes and the six play seats.
struct RoomStartSeat {
    bool    occupied = false;
    uint8_t team     = 0;
    uint8_t gender   = 0;
    bool    hasPartner = false;  // a current pet or a baby
};
struct RoomStartInputs {
    uint8_t roomKind  = 0;
    uint8_t teamMode  = 0;
    uint8_t teamMode4 = 0;
    bool    partnerChannel = false;
    std::array<RoomStartSeat, 6> seats{};
};

RoomTeamCounts CountRoomTeams(const std::array<RoomStartSeat, 6>& seats);
// The class of teams of two or three; nullopt when the teams fit none.
std::optional<int32_t> RoomFourClass(const RoomTeamCounts& t);
// The class kept for the play state after a start.
int32_t RoomBalanceClassA(const RoomTeamCounts& t);
int32_t RoomBalanceClassB(const RoomTeamCounts& t);
RoomStartPlan PlanRoomStart(const RoomStartInputs& in);

// The draws and the seat order of a start of team modes 1 and 7 (message 4012).
struct RoomPkStart {
    std::array<int32_t, 5> songs{};  // as sent: number + mark
    std::array<uint8_t, 6> seats{};
};
// `pool` holds the numbers of the songs short enough; `draw(n)` gives 0..n-1. nullopt with the
// refusal text when the players or teams do not fit or the pool is too small for the picks.
std::optional<RoomPkStart> PlanRoomPkStart(const std::array<RoomStartSeat, 6>& seats,
                                           std::vector<int32_t> pool,
                                           const std::function<int32_t(int32_t)>& draw,
                                           const char** refusal);

// The mode label (1..14) of a team mode, play style and ShowTime flag.
int32_t RoomModeLabel(uint8_t teamMode, uint8_t playStyle, uint8_t teamMode4);
// One step of the skin arrows: the note skin, second note skin or drum kit of the play style.
int32_t StepRoomNoteSkin(uint8_t playStyle, uint8_t teamMode, uint8_t roomKind, int32_t value,
                         bool up);

// Where a figure stands on its seat and how far it is turned (degrees).
struct RoomSeatPoint {
    Vec3  at{};
    float turn = 0.0f;
};
RoomSeatPoint RoomSeatStandPoint(int32_t seat, uint8_t form, bool male, uint8_t roomSetKind,
                                 uint8_t houseRoom, uint8_t houseSet);
// The status effect (1..32) a seat player's hand prop, ring, special item or level selects;
// 0 for none.
// The outfit message tests the first rings (effects 4 to 9) before the hand prop.
enum class StatusOrder { Build, Outfit };
int32_t RoomStatusEffect(const CPlayerInfo& player, StatusOrder order = StatusOrder::Build);
// The rest motion category of a play seat's player: by preset form, else by the outfit's flags.
int32_t RoomIdleCategory(const CPlayerInfo& player);
// A spectator's entry motion: its category and the motion's index in it (-1: a random one).
struct RoomEntryMotion {
    int32_t category = 0;
    int32_t index    = -1;
};
RoomEntryMotion RoomSpectatorEntryMotion(int32_t seat, uint8_t form, uint8_t roomSetKind,
                                         uint8_t houseRoom);

// The avatar's flags a house room keeps per seat while a figure lies, sits or interacts.
inline constexpr std::array<int32_t, 10> ROOM_SAVED_FLAGS = {0, 9, 3, 2, 28, 23, 24, 25, 26, 29};

// A player whose small-body item (the third status item) is set dances half size.
bool RoomSmallBody(const CPlayerInfo& player);

// A spectator shows no big wings or mount: its figure is built without them.
bool RoomBuildsWithoutWings(int32_t seat, const CPlayerInfo& player);

// The walk scene of the figures: the house scene, else by the room set kind.
uint8_t RoomWalkScene(uint8_t roomSetKind, uint8_t houseRoom, uint8_t houseSet);
// The furniture places of the house scenes 39-41; false for another scene or place.
bool RoomFurniturePoint(uint8_t scene, uint8_t place, bool standing, Vec3* out);

// The level an overhead plate shows: the text ("LV: 12", "LV: S1", "LV: ???"), or the level
// picture of levels 191-195 with an empty text.
struct RoomLevelView {
    std::string text;         // plain ASCII
    int32_t     picture = 0;  // 191..195, 0 for none
};
RoomLevelView RoomSeatLevelView(int16_t level, bool hidden);

// Puts an outfit's items on a player record whose worn slots were cleared, then the default
// parts where nothing is worn.
void WearRoomOutfitItems(CPlayerInfo& player, const std::vector<int32_t>& items);

// A built-in title byte's text (UTF-8, null for none) and its colours.
struct RoomTitleView {
    const char* text    = nullptr;
    uint32_t    colour  = 0;
    uint32_t    outline = 0;
};
RoomTitleView RoomBuiltInTitle(uint8_t titleByte);
// The name colour of a play seat's team byte; the free team's for a value past the table.
uint32_t RoomTeamColour(uint8_t team);
// One step of the note speed arrows over the nine speeds, wrapping at both ends.
uint8_t StepRoomNoteSpeed(uint8_t index, bool up);
// The note speed of an index as the rooms show it ("2.5"); empty past the nine.
std::string RoomNoteSpeedText(uint8_t index);

// A pair motion's half: the motion category and entry each figure plays, and whether it
// restarts the figure's motion. Role 1 the inviter, 2 the invited player.
struct RoomPairMotion {
    int32_t category = 0;
    int32_t index    = 0;
    int32_t restart  = 0;
};
RoomPairMotion RoomPairMotionOf(int32_t kind, bool inviterMale, bool invitedMale, int32_t role);
// Where the invited figure stands beside the inviter (x offset); nullopt: where it is.
std::optional<float> RoomInvitedOffset(int32_t kind, bool invitedMale);
// A snowball's flight in ms over a distance between the two throwers.
uint32_t RoomSnowballDuration(int32_t distance);
// The player menu's place at the cursor, moved in so its widest and lowest button ends inside
// the 800 x 600 screen.
constexpr int32_t ROOM_POP_ENTRIES = 10;
struct RoomPopPoint {
    int32_t x = 0, y = 0;
};
RoomPopPoint PlaceRoomPopMenu(int32_t maxX, int32_t maxY, int32_t width, int32_t height,
                              int32_t cursorX, int32_t cursorY);
// The picture an expression shows, under "Expressions\": set 0 by two digits, set 1 by one.
std::string RoomExpressionFile(int32_t set, uint8_t first, uint8_t second);
// Names from the server are cut here, on a whole character, before a text shows them.
constexpr size_t ROOM_NAME_CUT = 49;

// The room's dialogs beside the song and mode dialogs' room dialog, one slot each: run every
// frame, deleted once closed, handed every message after the room's own handling. Opening a
// slot deletes its old dialog first; the slots do not wait for each other.
enum class RoomDialog : int32_t {
    Mail,
    TheBoss,
    Pieces,
    Chinbang,      // the wings' growth
    BangleSystem,  // bangle smithing
    ExchangeAward,
    PetInfo,
    Item,
    Invite,
    HouseCabinet,  // the wardrobe
    AvtDepart,     // the wardrobe's item depart
    Carnie,        // the carnival hub
    Refine,        // alchemy
    Rainbow,
    CohabitHouseInfo,
    BabyInfo,
    CohabitTask,
    PlayerInformation,
    Options,
    MoveUpHelp,  // the mode help
    InterMotion,
    Cheerband,
    RiskResult,  // the partner pet's outing result
    EventInquiry,
    AngelGift,  // the carnival's angel system
    Wish,
    Angel,
    WishList,
    WishGiftList,
    Certificate,    // a couple's certificate
    TreasureHouse,  // the carnival's side games and shows
    RightsGame,
    BangleShow,
    LoveTree,
    Count
};

// The effect the voice item worn in the tenth slot greets the room with; 0 for none.
int32_t RoomGreetingVoice(const CPlayerInfo& player);
// The ambient effect of a room mode's scene; 0 for none.
int32_t RoomAmbientEffect(uint8_t roomSetKind);

// The entrance line of a player of this fame taking a seat; nullopt for none (fame below 312,
// or above 46107).
std::optional<EntranceLine> RoomEntranceLineOf(int32_t fame, const std::string& nickname);

// The periodic requests' intervals (ms).
constexpr uint32_t ROOM_ITEM_SHOW_ASK_MS = 1000;    // 14007 again while unanswered
constexpr uint32_t ROOM_PET_REPORT_MS    = 60000;   // 11018
constexpr uint32_t ROOM_BABY_REPORT_MS   = 60000;   // 11506
constexpr uint32_t ROOM_MAIL_POLL_MS     = 300000;  // 6000

class CStateRoom : public IState, public IStarAgencyDoor {
public:
    static constexpr int32_t SEATS      = 16;
    static constexpr int32_t PLAY_SEATS = 6;
    static constexpr uint32_t FADE_MS   = 1000;

    CStateRoom();
    ~CStateRoom() override;

    void LoadPics() override;
    void Load2DInterface() override {}
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override {}

    // The player's actions, as the controls and keys call them.
    void OnStartButtonClick(Ctl2D::CCtlEventSink* sender);
    void OnReadyButtonClick(Ctl2D::CCtlEventSink* sender);
    void OnDropItemAnswer(int32_t button);
    void OnSeatToggleButton(Ctl2D::CCtlEventSink* sender);
    void OnLeaveButton(Ctl2D::CCtlEventSink* sender);
    void OnTeamButton(Ctl2D::CCtlEventSink* sender);
    void OnSkinButton(Ctl2D::CCtlEventSink* sender);
    void OnDirectionChosen(int32_t index);
    void OnDirectionButton(Ctl2D::CCtlEventSink* sender);  // opens or closes the direction list
    void OnLeanButton(Ctl2D::CCtlEventSink* sender);       // "Lean" tilts the notes, "Normal" not
    void OnKeyDown(int32_t key);
    void OnKeyUp(int32_t key);
    void OnSongButton(Ctl2D::CCtlEventSink* sender);  // the master opens the song dialog
    void OnModeButton(Ctl2D::CCtlEventSink* sender);  // the name, password and mode dialog
    void OnSettingButton(Ctl2D::CCtlEventSink* sender);  // the options
    void OnNoteSpeedButton(Ctl2D::CCtlEventSink* sender);

    // The local figure's walk (play seats): the arrows start and stop it, each start and stop
    // is reported (4033) so the others replay it.
    void StartOwnWalk(int32_t direction);
    void StopOwnWalk();
    void UpdateOwnWalk();
    int32_t GetOwnWalkDirection() const { return m_ownWalkDirection; }

    // The figures.
    void BuildSeatAvatars();
    void ShowSeats();  // figures, seat buttons and plates, team, scene and song from the record
    void PlayEntrySound();  // the greeting effect, the music started over unless back from the web
    void MoveSeatAvatar(int32_t seat);
    CRoomAvatar* GetSeatAvatar(int32_t seat) const;

    // The screen's settings.
    void SetScene(int32_t scene, bool random);
    // The pointer over the stage (the upper window) is told the stage scene's name.
    void OnWin1MouseMove();
    void ShowSongInfo();
    void RefreshModePanel(uint8_t teamMode, uint8_t playStyle, uint8_t teamMode4);
    void ShowStartError(int32_t code);

    // The seat view: overhead plates, play-seat plates and marks, the seat-dependent buttons.
    void RefreshSeatPanel();
    void RefreshSeatPlates();
    void ShowSeatNamePlate(int32_t seat, bool closed);
    void LayOutOverhead(int32_t seat);  // sizes and places the plate's labels
    void ShowSeatLevel(const CPlayerInfo& player, int32_t seat);
    void ShowSeatTitle(const CPlayerInfo& player, int32_t seat);
    void UpdateMusicTitle();
    void ShowSeatItemBadges();
    // The overhead plate's labels of a seat, for the screen's checks; null without a plate.
    // 0 name, 1 level, 2 title, 3 family name.
    Ctl2D::CCtlLabel*  GetOverheadLabel(int32_t seat, int32_t which) const;
    Ctl2D::CCtlStatic* GetOwnMarker(int32_t seat) const;
    // The seat's whole plate, which rides over its figure; null without a plate.
    const Ctl2D::CCtlStatic* GetOverheadPanel(int32_t seat) const;
    // The seat's item show, drawn above where its plate stands; null before its first show.
    const Ctl2D::CCtlStatic* GetItemShowView(int32_t seat) const;
    bool IsModeDialogOpen() const;
    const CStageScene* GetStage() const { return m_stage.get(); }

    // The room's open room dialog (song or mode): run each frame, deleted once finished.
    void SetRoomDialog(std::unique_ptr<CDialogBase> dialog);
    CDialogBase* GetRoomDialog() const { return m_roomDialog.get(); }
    // A slot's dialog; opening deletes the slot's old dialog first.
    CDialogBase* GetDialog(RoomDialog slot) const;
    void         OpenDialog(RoomDialog slot, std::unique_ptr<CDialogBase> dialog);
    bool         AnyDialogOpen() const;  // the room dialog or any slot's

    // The frame's requests and the seats coming and going.
    bool                  IsItemShowPending() const { return m_itemShowPending != 0; }
    bool                  IsEntryAborted() const { return m_entryAborted != 0; }
    bool                  HasGreeted() const { return m_greetingDone != 0; }
    int32_t               GetGreetingVoice() const { return m_greetingVoice; }
    const CFreeModePanel& GetFreeModePanel() const { return m_freeModePanel; }
    // Kind 15: the own look and the transformation face; 19: the given preset forms; 20: the
    // face item. The play seats of the mask with a player change.
    static constexpr uint8_t TRANSFORM_OWN_LOOK = 15, TRANSFORM_PRESET = 19, TRANSFORM_FACE = 20;
    void                     TransformSeatAvatars(uint8_t kind, uint32_t mask, const uint8_t* forms);
    const CRoomTransformation& GetTransformation() const { return m_transformation; }
    bool                       HasOwnHouseRecord() const { return m_ownHouse != nullptr; }
    int32_t                    GetTransformationSound() const { return m_transformSound; }
    void                  ShowSongLevel();  // the song's level at the room's difficulty

    // The song pool's draws of a team-mode start; the C run time's by default.
    void SetDraw(std::function<int32_t(int32_t)> draw) { m_draw = std::move(draw); }
    // The local clock in ms; the instance manager's by default.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    // The room's buttons: the feature dialogs, the mode help, the interface slide, the chat
    // record panel and the switches of the battle item and prize panels.
    void OnFeatureButton(Ctl2D::CCtlEventSink* sender);  // opens the button's dialog
    void OnCohabitInfoButton(Ctl2D::CCtlEventSink* sender);
    void OpenModeHelp(Ctl2D::CCtlEventSink* sender = nullptr);
    void OnModeHelpShown(Ctl2D::ICtlEffect* effect);   // end of "tranhelp1"
    void OnModeHelpHidden(Ctl2D::ICtlEffect* effect);  // end of "tranhelp2"
    void OnHideUiButton(Ctl2D::CCtlEventSink* sender);
    void OnShowUiButton(Ctl2D::CCtlEventSink* sender);
    void OnOpenRecord(Ctl2D::CCtlEventSink* sender);
    void OnCloseRecord(Ctl2D::CCtlEventSink* sender);
    void OnChatListClick(Ctl2D::CCtlEventSink* sender);
    void OnChatLineClick();
    void OnItemTypeToggle(Ctl2D::CCtlEventSink* sender);
    void OnRoleButton(Ctl2D::CCtlEventSink* sender);
    void OnReleaseModeButton(Ctl2D::CCtlEventSink* sender);
    void OnPrizeInfoToggle(Ctl2D::CCtlEventSink* sender);
    void OnBossButton(Ctl2D::CCtlEventSink* sender);
    void OnCatchBallArrow(Ctl2D::CCtlEventSink* sender);
    void OnNoticeClose(Ctl2D::CCtlEventSink* sender);
    void OnHouseScenePointer(int32_t x, int32_t y);  // marks the pot under the pointer
    uint8_t GetUiDisplayMode() const { return m_uiDisplayMode; }
    uint8_t GetChatWindowChoice() const { return m_chatWindowChoice; }

    // Room items and their shows (F4 uses the selected one), the battle item panel, the drop
    // item and the rings.
    void UseSelectedItem();
    void OnUseItemOnAllAnswer(int32_t button);
    void ShowLetter();
    void UpdateItemShows();
    void RefreshItemPanel();
    void OnItemPanelClick(Ctl2D::CCtlEventSink* sender);
    void ShowDropItemPanel();
    void OnDropItemArrow(Ctl2D::CCtlEventSink* sender);
    void OnDropCurrencyArrow(Ctl2D::CCtlEventSink* sender);
    void ClearDropItemChoice();
    void OnRingArrow(Ctl2D::CCtlEventSink* sender);
    uint32_t NextOwnedRing(int32_t button);  // 0-3: the ring's bit, 0 for none
    void ShowRingNames();
    int32_t GetDropItemKind() const { return m_dropItemKind; }
    int32_t GetDropItemCurrency() const { return m_dropItemCurrency; }
    // 0 inactive, 1 the animation shown, 2 the seat's information shown; 0 past the seats.
    uint8_t GetItemShowState(int32_t seat) const;

    int32_t  GetNextState() const { return m_nextState; }
    bool     IsLeaveNow() const { return m_leaveNow != 0; }
    bool     IsStartAsked() const { return m_startAsked != 0; }  // a start or ready was sent
    bool     HasRequestedNext() const { return m_nextRequested != 0; }  // the leave was carried out
    bool     IsCountdownFired() const { return m_countdownFired != 0; }
    int32_t  GetCountdownTicks() const { return m_countdownTicks; }
    bool     IsDropAnswerPending() const { return m_dropAnswerPending != 0; }
    uint8_t  GetMasterSeatCopy() const { return m_masterSeatCopy; }
    const Vec3& GetFollowPoint() const { return m_follow; }
    void     StartPanning(int32_t direction);
    void     StopPanning() { m_panning = 0; }
    void     PanSpectatorCamera();
    static void ClampSpectatorFocus(Vec3* point);

private:
    // StateRoom.cpp
    void BindControls();
    void RunRoomDialog();
    void CarryOutLeave();
    void RequestLeave(int32_t next, bool background);
    void RestartLeaveEffects();
    bool HasAllLeaveEffects() const;
    void OnLeaveEffectEnd(Ctl2D::ICtlEffect* effect);
    void RefreshSeatView();
    void BuildStage();
    void UnlinkStage();  // the stage, its light and the seats' figures leave the scene root
    void LinkSeatAvatars();
    void UnlinkSeatAvatars();
    uint32_t Now() const;
    CPlayerInfo* OwnPlayer() const;
    bool IsMaster() const;

    // StateRoom_Start.cpp
    bool PassDropItemGate(bool readying);
    void SendStartRequest(const RoomStartPlan& plan);
    void UpdateStartCountdown();
    void ReadStartFlag(CMsg& msg);
    // Reads an acknowledgement's result: false when it is short or a refusal (shown).
    bool StartGoesOn(CMsg& msg, const char* what, bool beginOnRefusal = false);
    void StartLeaving(int32_t next);
    void FinishStart(int32_t next);  // leaving, the music stopped, the seats kept
    void SnapshotStartSeats();
    bool ReadRounds(CMsg& msg, bool twoBlocks);
    void OnStartGameAck(CMsg& msg);          // 4011
    void OnStartTeamGameAck(CMsg& msg, bool hunt);  // 4013, 4103
    void OnStartCoupleGameAck(CMsg& msg, bool hunt);  // 4038, 4105
    void OnStartBeatBattleAck(CMsg& msg);    // 4079
    void OnStartHuntGameAck(CMsg& msg);      // 4101
    uint8_t CurrencyCode(bool packAsFifty) const;

    // StateRoom_Settings.cpp
    void ClearTeamButtons();
    void SetTeam(int32_t team);
    void OnTeamChanged(CMsg& msg);       // 4005
    void OnModeChanged();                // 4007
    void OnRoomInfoChanged();            // 3001
    void ShowRoomName();
    void OnModeChangeRefused(CMsg& msg); // 4064
    void ShowNoteSkin(int32_t index);
    void ShowDrumKit(int32_t kit, bool sound);
    void BindDirectionList();  // the list's choice, its texts and the current direction
    void RestoreSavedMode(bool keepFour);  // the record's mode bytes from its saved copies
    void ShowDirectionChoices();
    void ShowDifficultyFrame(uint8_t difficulty);  // "songlevel" by "Room\Difficult.an"

    // StateRoom_Seats.cpp
    void OnSeatToggleRefused(CMsg& msg);     // 3023
    void OnSeatStateChanged(CMsg& msg);      // 3009
    void OnLeaveRoomAck(CMsg& msg);          // 3006
    void OnRemovedFromRoom();                // 3010
    void OnFurnitureSeatAck(CMsg& msg);      // 4124
    void OnPlayerSeatedOnFurniture(CMsg& msg);  // 4127
    void OnPlayerRoseFromFurniture(CMsg& msg);  // 4128
    void OnSeatMove(CMsg& msg);              // 3022
    void OnSeatSwap(CMsg& msg);              // 3056
    void OnSeatWalk(CMsg& msg);              // 4034
    void RiseFromFurniture();                // the walk keys get the own figure up
    void TakeDownSeat(int32_t seat);
    void PlaceSeat(int32_t seat);
    void RenewOwnCamera();
    void HideOwnMarker(int32_t seat);  // the own marker over a seat the local player left
    void ShowSeatButtons();
    void ShowPlayPlates();
    void PlaceSpectatorCamera();

    // StateRoom_Stage.cpp
    void OnEnterStage(CMsg& msg);  // 3004
    void OnLeaveStage(CMsg& msg);  // 3007
    void OnStageInfo(CMsg& msg);   // 3014
    void OnReadyNotice();          // 4009
    void AnnounceEntrance(const CPlayerInfo& player);
    void AddStageLine(const std::string& text, uint32_t colour, bool bold);
    void BindChat();  // the chat row, the tabs and the seats' figures to the chat manager
    void DrawRandomScene();
    void RefreshFreeMode();  // the room record's free-mode state, then the panel

    // StateRoom_Frame.cpp: the frame's seat and screen work.
    void ShowSeatInfo();          // each play seat's name or admiration, a friend's intimacy
    void ShowSeatIcons();         // the play seats' ready, pet, master and light marks
    void StepRoomControls();      // the song button, the mode badges, the watched-only channel
    void StepRoomSounds();        // ambient effects, the room music, the greeting voice
    void ShowMailMark();          // after the mail closes: the notes flash for an unread mail
    // After a carnival dialog closes: the dialog its request names.
    void OpenCarnivalFollowUp(RoomDialog closed);
    void CloseGardenDialogs();    // as the room is left
    void ServePopupRequests();    // the state manager's pop-up: one request a frame
    void StepOwnPet();            // the own figure follows the local player's pet
    void StepWardrobeChain(RoomDialog slot, std::unique_ptr<CDialogBase> done);
    // The mirror's own look starts its half minute: its sounds over muted music, then the
    // figures' own outfits and the background volume as it was.
    void StartTransformation();
    void StepTransformation();  // its sounds, the volume and the outfits at its end
    void RevertSeatOutfits();   // every figure dressed in its player's worn items again
    void StepSeatSizes();       // miniature players half size while nothing holds them

    // StateRoom.cpp: the frame's requests, the dialog slots, the message's forwarding.
    void SendPeriodicRequests();
    void RunDialogSlots();
    // What a slot's closing starts; the closed dialog is handed over to be read and deleted.
    void OnDialogClosed(RoomDialog slot, std::unique_ptr<CDialogBase> done);
    bool LeaveForStarAgency() override;
    bool IsAnyOpen(std::initializer_list<RoomDialog> slots) const;
    void OnBossNotice(CMsg& msg);  // 2168
    void RouteMessage(CMsg& msg);
    void ForwardToDialogs(CMsg& msg);

    // StateRoom_Avatars.cpp
    void OnSeatOutfitChanged(CMsg& msg);     // 3024
    void OnSeatPetChanged(CMsg& msg);        // 3032
    void OnOwnPetChanged();                  // 11011
    void RefreshSeatPet(int32_t seat, int32_t mode);
    void PlaySeatIdleMotions();
    void SeatAvatarsOnFurniture();  // house players already lying or sitting take their places
    void PutOnFurniture(CRoomAvatar& avatar, const CPlayerInfo& player, int32_t seat, uint8_t place);
    void SaveSeatFlags(const CRoomAvatar& avatar, int32_t seat, size_t count);
    void PlaySpectatorEntryMotion(int32_t seat, const CPlayerInfo& player, CAvatarModel* model);
    static void SetFigureSize(CAvatarModel* model, bool small);  // half size moves twice as fast

    // StateRoom_View.cpp
    void CreateOverheads();
    void SetUpOverhead(int32_t seat);
    void HideOverhead(int32_t seat);
    void FlipNamePlates();

    // StateRoom_Walk.cpp
    void SendOwnWalk(int32_t direction, uint8_t kind, const Vec3& at);

    // StateRoom_Buttons.cpp
    void BindButtons();
    bool IsHelpBlocked() const;  // a dialog the mode help waits for is open
    void CloseModeHelp();
    void PollOptionsWindowMode();
    void ShowUiSlideButtons();
    void SetRecordActive(bool record);
    void MarkChatWindows(bool record);
    void RestartModeHelp(uint8_t teamMode, uint8_t playStyle);  // from the mode panel

    // StateRoom_Items.cpp
    void BindItemControls();
    void OnItemActionAck(CMsg& msg);        // 3041
    void OnItemActionBroadcast(CMsg& msg);  // 3042
    void ApplyItemAction(uint8_t action, uint32_t mask, const uint8_t* forms, int32_t user,
                         bool own);
    void OnItemUseAck(CMsg& msg);           // 3045
    void OnItemUseBroadcast(CMsg& msg);     // 3046
    void OnTitleChanged(CMsg& msg);         // 3047
    void OnShownAchievements(CMsg& msg);    // 3060
    void OnAntiIdleReward(CMsg& msg);       // 9102
    void OnAntiIdleRewardClosed();          // the reward box's OK
    void OnItemShow(CMsg& msg);             // 14006
    void OnBattleItemAck(CMsg& msg, bool attack);  // 3066, 3070; 3068, 3072
    void OnBattleRoleChanged(CMsg& msg);    // 3074
    void PlaySeatItemEffect(int32_t seat, int32_t code);
    void ShowDropPrice();
    int32_t SeatOfNickname(const std::string& nickname, int32_t seats) const;
    uint32_t OccupiedPlayMask() const;
    void RefreshPrizePanel();  // from the mode panel

    // StateRoom_Notices.cpp (this block: the seat status items, rainbow task, chart byte)
    void OnSeatStatusItems(CMsg& msg);  // 2141
    void OnRainbowState(CMsg& msg);     // 63301
    void OnChartByte(CMsg& msg);        // 58005

    // The figures of the seats; an avatar owns its model.
    CSeatBubbles                                    m_seatBubbles;  // outlives the figures
    std::array<std::unique_ptr<CRoomAvatar>, SEATS> m_seatAvatars;
    // Per seat: the figure stands far enough in front of the camera for its tags to show.
    std::array<uint8_t, SEATS> m_nameTagFlags{};
    std::array<std::array<Ctl2D::CCtlChatBubble*, 2>, PLAY_SEATS> m_bubbles{};
    std::array<std::array<uint8_t, SEATS>, 10> m_savedFlags{};
    CRoomAvatar* m_ownAvatar = nullptr;
    std::unique_ptr<CStageScene> m_stage;
    std::unique_ptr<CLightNode>  m_light;  // the room's stage has no light of its own
    std::unique_ptr<CCamera>     m_camera;

    std::unique_ptr<CDialogBase> m_roomDialog;
    std::array<std::unique_ptr<CDialogBase>, static_cast<size_t>(RoomDialog::Count)> m_dialogs;
    CFreeModePanel                 m_freeModePanel{[this] { ShowSongLevel(); }};
    std::unique_ptr<CChatTextList> m_allChat;        // AllChatList as the chat manager writes it
    CRoomChatLink                  m_chat;           // the chat row bound to the chat manager
    std::array<std::string, SEATS> m_seatNicknames;  // kept for the leave line

    // The frame's periodic requests.
    uint8_t  m_itemShowPending        = 1;  // 14007 until 14006 answers
    uint32_t m_itemShowAsked          = 0;
    uint8_t  m_itemShowAskedOnce      = 0;
    uint8_t  m_firstFrameDone         = 0;
    uint32_t m_mailStamp              = 0;
    uint32_t m_babyStamp              = 0;
    uint8_t  m_entryAborted           = 0;
    uint8_t  m_monsterBookNoticeShown = 0;
    uint32_t m_greetingStamp          = 0;  // the first frame's
    uint8_t  m_greetingDone           = 0;
    int32_t  m_greetingVoice          = 0;  // the effect the greeting played, 0 for none
    uint8_t  m_ownPetShown            = 0;  // whether the own figure was last given a pet
    // Made only in the player's own house; the house handlers keep their values in it.
    struct OwnHouseRecord {
        int32_t              valueA = 0, valueB = 0;
        std::vector<uint8_t> bytes  = std::vector<uint8_t>(8);
    };
    std::unique_ptr<OwnHouseRecord> m_ownHouse;
    CRoomTransformation m_transformation;
    uint32_t            m_transformMask = 0;
    int32_t             m_transformSound = 0;  // the last effect its sounds played

    // The overhead plate of each seat, kept above its figure's head.
    struct SeatOverhead {
        std::unique_ptr<Ctl2D::CCtlStatic> panel;
        Ctl2D::CCtlLabel*  name      = nullptr;
        Ctl2D::CCtlLabel*  level     = nullptr;
        Ctl2D::CCtlLabel*  title     = nullptr;
        Ctl2D::CCtlLabel*  family    = nullptr;
        Ctl2D::CCtlStatic* levelPic  = nullptr;
        Ctl2D::CCtlStatic* ownMarker = nullptr;
        Ctl2D::CCtlStatic* emblem    = nullptr;
        std::array<Ctl2D::CCtlStatic*, 6> heads{};  // the shown achievements' pictures
    };
    std::array<SeatOverhead, SEATS> m_overheads;
    uint32_t m_plateToggleTime = 0;
    int32_t  m_shownTrack      = -1;

    // The own walk.
    int32_t m_ownWalkDirection = -1;
    uint8_t m_walkRequest      = 0;

    // The leave request.
    int32_t m_nextState         = -1;
    uint8_t m_leaveNow          = 0;
    uint8_t m_startAsked        = 0;
    uint8_t m_nextRequested     = 0;
    uint8_t m_backgroundRequest = 0;
    uint8_t m_partnerChannel    = 0;
    uint8_t m_directDestination = 0;
    uint8_t m_masterSeatCopy    = 0;
    uint32_t m_constructed      = 0;

    // The start.
    int32_t  m_dropItemKind      = 0;
    int32_t  m_dropItemCurrency  = 0;
    int32_t  m_dropAnswerPending = 0;
    int32_t  m_dropAnswer        = 0;
    uint32_t m_countdownDeadline = 0;
    uint8_t  m_countdownShown    = 0;
    int32_t  m_countdownTicks    = ROOM_COUNTDOWN_TICKS;
    uint8_t  m_countdownFired    = 0;
    uint8_t  m_buttonsRaised     = 0;
    int32_t  m_sceneCopy         = 0;

    // Furniture.
    uint8_t m_ownFurniturePlace  = 255;
    uint8_t m_lastFurniturePlace = 255;
    int32_t m_pairMotionMark     = 0;
    int32_t m_localTakesPart     = 0;

    // The spectator camera.
    Vec3     m_follow{};
    Vec3     m_previousFollow{};
    int32_t  m_panning   = 0;
    int32_t  m_panDirection = 0;
    uint32_t m_lastPanTime  = 0;
    uint8_t  m_plateToggle  = 1;

    // The room's buttons and items.
    uint8_t  m_uiDisplayMode    = 2;  // 1 the room's interface slid away, 2 shown
    uint8_t  m_chatWindowChoice = 0;  // 0 the chat lists, 1 the record list
    uint32_t m_letterStart      = 0;
    uint8_t  m_letterShown      = 0;
    struct SeatItemShow {
        uint8_t  active = 0;
        uint8_t  state  = 0;  // 1 the animation, 2 the seat's information
        uint32_t start  = 0;
        uint32_t last   = 0;
        int32_t  code   = 0;
        int32_t  frames = 0;  // of "Item2D_Pack\<code>_<i>.an"
        int32_t  frameMs = 0;
        int32_t  shownFrame = 0;
        std::unique_ptr<Ctl2D::CCtlStatic> view;  // drawn where the seat's plate stands
    };
    std::array<SeatItemShow, SEATS> m_itemShows;
    std::array<uint8_t, 2> m_ringEntry{0, 4};  // the current entry of each ring group

    std::function<int32_t(int32_t)> m_draw;
    std::function<uint32_t()>       m_clock;

    // --- friend, item, mail and pet notices (StateRoom_Notices.cpp) ------------------------------
public:
    bool    IsAdventurePending() const { return m_adventurePending != 0; }
    int32_t GetAdventureCount() const { return m_adventure.count; }
    const std::array<int32_t, 5>& GetAdventureItems() const { return m_adventure.items; }

private:
    bool OnNoticeMessage(CMsg& msg);  // false: not one of the notices
    void OnFriendListAck(CMsg& msg);     // 2032
    void OnAddFriendAck(CMsg& msg);      // 2034
    void OnDelFriendAck(CMsg& msg);      // 2036
    void OnAddBlackListAck(CMsg& msg);   // 2062
    void OnDelBlackListAck(CMsg& msg);   // 2064
    void OnOwnItemsAck(CMsg& msg);       // 7018
    void OnNewMailAnswer(int32_t answer);
    void AskNewMail();  // the new-mail question, in line with the other unasked boxes
    void OnPetAdventureAck(CMsg& msg);   // 11013
    void OnPetStatusAck(CMsg& msg);      // 11019
    void OnPetLevelAck(CMsg& msg);       // 11025
    void OnPetActionAck(CMsg& msg);      // 11029
    void ShowAdventureResult();
    // The outing's result waits while the room or the mail shows a dialog.
    bool IsAdventureResultHeld() const;
    void RedressOwnSeat();
    void RedressSeatFigure(int32_t seat, const CPlayerInfo& player);
    void KeepOwnedCatchBall();
    void PlaySnapshotBabyMotions();
    // Dresses a figure again from its record; the old wings and tail go first.
    static void RedressFigure(const CPlayerInfo& player, CAvatarModel* model, bool bigWings);

    std::shared_ptr<CStateRoom* const> m_noticeAlive = std::make_shared<CStateRoom* const>(this);
    PetAdventureResult m_adventure;
    uint8_t            m_adventurePending = 0;
    uint8_t            m_newMail          = 0;
    // --- players interact: pair motions, expressions, the player and pet menus, promoters ---
public:
    void OpenInterMotionDlg();                  // from the player menu
    void OnInterMotionAnswer(int32_t button);   // the invitation's question box
    void ReleasePairLink(int32_t seat);         // a walk frees the seat and its partner
    void OpenPlayerPopMenu(int32_t seat);       // a seat control's right press
    void OnAvatarCtlClick(int32_t seat);        // a seat control's click
    // The 3D picks of the figures (their nearest wins in the next frame).
    void QueueMenuPick(int32_t seat) { m_menuPicks.push_back(seat); }
    void QueueKickPick(int32_t seat) { m_kickPicks.push_back(seat); }
    void QueuePetPick(int32_t seat) { m_petPicks.push_back(seat); }
    void OnMotionPopRow(int32_t row);
    void OnMotionPopButton(int32_t button);
    void OnPromoterInviteAnswer(int32_t button);
    void OnStudentApplyAnswer(int32_t button);
    void OnAddBlacklistConfirm(int32_t button);
    void OnDelBlacklistConfirm(int32_t button);
    void OnPopEntry(int32_t entry);             // one of the player menu's ten entries

    int32_t     GetMotionKind() const { return m_motionKind; }
    int32_t     GetPairPartner(int32_t seat) const;
    bool        IsLocalTakingPart() const { return m_localTakesPart != 0; }
    bool        IsSnowballActive() const { return m_snowball.active != 0; }
    uint32_t    GetSnowballDuration() const { return m_snowball.duration; }
    bool        IsSnowballBursting() const { return m_snowball.burst != 0; }
    bool        IsInvitationPending() const { return m_pendingInvite.flag != 0; }
    uint8_t     GetPromoterAnswer() const { return m_promoterAnswer; }
    const std::string& GetPopTarget() const { return m_popTarget; }
    Ctl2D::CCtlStatic* GetExpressionPicture(int32_t seat, int32_t set) const;

private:
    // StateRoom_Interact.cpp
    void OnInterMotionAsk(CMsg& msg);      // 2131
    void OnInterMotionInvited(CMsg& msg);  // 2129
    void OnInterMotionStart(CMsg& msg);    // 2132
    void RefuseInvitation(uint8_t echo, int32_t card, uint8_t variant);
    void SetPairLink(int32_t card, int32_t seat, int32_t partner);
    void FaceForMotion(int32_t card, int32_t seat);
    int32_t FaceEachOther(int32_t seat, int32_t other);
    void PlaceForPairMotion(int32_t seat, int32_t kind);
    void PlayPairMotion(int32_t seat, bool inviterMale, bool invitedMale, int32_t kind, int32_t role);
    void SuspendWornStates(int32_t seat);
    void CopyInteractionFlags();
    void EndPairMotions();
    void UpdateSnowball();
    bool OnInteractMessage(CMsg& msg);  // true when the room has nothing more to do with it
    void StepInteractions();            // the frame's part, before the figures move
    void SetUpInteractions();           // the expression pictures and the seat controls

    // StateRoom_Expressions.cpp
    void CreateExpressionPictures();
    void OnExpression(CMsg& msg, int32_t set);  // 3039, 3054
    void OnOwnPose(CMsg& msg);                  // 3035
    void OnSeatPose(CMsg& msg);                 // 3036
    void HideEndedExpressions();
    void HideSeatExpressions(int32_t seat);

    // StateRoom_Menus.cpp
    void BuildPlayerPopMenu(const CPlayerInfo& player);
    void UpdateAvatarPicks();
    void OpenPendingPlayerInfo();
    void OpenPlayerInfo(const CPlayerInfo& player);
    void SendKick(int32_t seat, bool wide);
    void OpenMotionPopMenu();
    void OnPromoterInvite(CMsg& msg);   // 4504
    void OnPromoterAnswerSent();        // 4506
    void OnInviteResult(CMsg& msg);     // 4507
    void OnStudentApply(CMsg& msg);     // 4514
    void OnApplyResult(CMsg& msg);      // 4517
    void OnPromoterBytes(CMsg& msg);    // 4528
    int32_t NearestPick(const std::vector<int32_t>& picks) const;
    void    PickSeatAvatars();  // the frame's mouse events over the figures fill the queues

    struct Invitation {
        int32_t     flag    = 0;
        std::string inviter;
        uint8_t     echo    = 0;
        int32_t     card    = 0;
        uint8_t     variant = 0;
    };
    Invitation m_receivedInvite;
    Invitation m_pendingInvite;
    int32_t    m_startCard    = 0;
    uint8_t    m_startVariant = 0;
    int32_t    m_motionKind   = 0;
    std::array<float, SEATS>   m_savedFacing{};
    std::array<int32_t, SEATS> m_pairPartner{-1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, SEATS> m_busyCopy{};
    std::array<Vec3, SEATS>    m_savedPosition{};
    std::array<uint8_t, SEATS> m_positionSaved{};
    std::array<std::array<uint8_t, SEATS>, 10> m_pairSavedStates{};
    std::array<uint8_t, 2> m_fixedSpotPair{255, 255};
    struct Snowball {
        Vec3     from{}, to{};
        int32_t  active   = 0;
        uint32_t start    = 0;
        uint32_t duration = 0;
        int32_t  phase    = 0;
        int32_t  burst    = 0;  // the flight's last 100 ms show the burst
        std::unique_ptr<CEffectEmitter> emitter;
    } m_snowball;
    std::array<std::array<Ctl2D::CCtlStatic*, 2>, SEATS> m_expressions{};
    std::vector<int32_t> m_menuPicks, m_kickPicks, m_petPicks;
    std::string m_popTarget;
    uint32_t    m_masterClickStamp = 0;
    uint8_t     m_masterClickSeat  = 0;
    bool        m_petButtonBound   = false;
    std::string m_promoterName, m_studentName;
    int32_t     m_promoterValue  = 0;
    uint8_t     m_promoterAnswer = 255;
    // StateRoom_Garden.cpp: a house room's garden. The pot records live in the house record;
    // the room shows them, answers the garden's messages and runs its dialogs.
public:
    void    OnPotPicked(int32_t objectIndex);  // a house object the pointer clicked
    void    OnWaterConfirm(int32_t button);
    void    OnHarvestConfirm(int32_t button);
    int32_t GetSelectedPot() const { return m_selectedPot; }
    // The garden's dialog slots, each empty or holding its one dialog.
    enum class GardenSlot {
        Plant,
        Care,
        Worm,
        FlowerPot,
        OwnHarvest,
        OtherHarvest,
        GetPlant,
        Reward
    };
    CDialogBase* GetGardenDialog(GardenSlot slot) const;

private:
    bool    OnGardenMessage(CMsg& msg);         // the garden's ids; false for any other
    void    PrepareHouseScene();                // the stages' house data from the house record
    void    OnPlantListAck(CMsg& msg);          // 13042
    void    OnPlantAck(CMsg& msg);              // 13040
    void    OnPlantCareAck(CMsg& msg);          // 13044
    void    OnCoCultivateInviteAck(CMsg& msg);  // 13045
    void    OnCoCultivateInvite(CMsg& msg);     // 13065
    void    OnCoCultivateStart(CMsg& msg);      // 13047
    void    OnCoCultivateResult(CMsg& msg);     // 13049
    void    OnHarvestAck(CMsg& msg);            // 13051
    void    OnPlantStatus(CMsg& msg);           // 13062
    void    OnPlantStages(CMsg& msg);           // 13089
    void    OnPlantRemoveAck(CMsg& msg);        // 13063
    void    OnPlantWatered(CMsg& msg);          // 13073
    void    OnPlantRewardAck(CMsg& msg);        // 13083
    void    OnPotLevel(CMsg& msg);              // 13086
    void    SetGardenDialog(GardenSlot slot, std::unique_ptr<CDialogBase> dialog);
    void    RunGardenDialogs();  // each frame: run them, free the closed
    uint8_t GardenScene() const;

    int32_t                                     m_selectedPot = 0;  // 1-6, 0 none
    CGardenCoCare m_coCare{[this] { SetGardenDialog(GardenSlot::Care, nullptr); }};
    std::array<std::unique_ptr<CDialogBase>, 8> m_gardenDialogs;

    // --- a house room's furniture, baby, fairy and task board (StateRoom_House.cpp); the seats'
    // small updates and the frame's helpers (StateRoom_SeatUpdates.cpp) ------------------------
public:
    void    OnHouseObjectClick(int32_t x, int32_t y);  // picks; pots to the garden, then furniture
    void    OnHouseObjectPicked(int32_t index);        // what a picked object does
    void    SitOnSofa();
    void    LieOnBed();
    uint8_t GetTaskState() const { return m_taskState; }
    bool    HasTaskBoard() const { return m_taskBoard != nullptr; }
    int32_t GetTaskBoardFrame() const { return m_taskFrame; }
    bool    HasCouplePhoto() const { return m_photoWanted != 0; }
    bool    HasAskedOwnItems() const { return m_firstMailList == 0; }  // after the first 6001
    const std::array<uint8_t, SEATS>& GetOverheadOrder() const { return m_overheadOrder; }
    // The frame's helpers, after the figures moved: the plates' order, the figures' effects,
    // the ring arrows and the task board.
    void StepSeatHelpers();
    void ShowNearTags(int32_t seat, const Vec3& eye);

private:
    bool OnHouseMessage(CMsg& msg);    // 11507, 3061, 56017, 13034; false for any other
    void OnBabyStatus(CMsg& msg);      // 11507
    void OnSeatBabyStatus(CMsg& msg);  // 3061
    void OnFairyState(CMsg& msg);      // 56017
    void OnCohabitTaskState();         // 13034
    bool IsOwnHouse() const;
    bool CanUseFurniture(int32_t kind);  // the refusals and the own figure's state
    void CreateHouseStage(uint8_t houseSet);
    void CreateTaskBoard();
    void AnimateTaskBoard(uint8_t taskState);

    bool OnSeatUpdateMessage(CMsg& msg);  // the seats' small updates; false for any other
    void OnOwnInfoAck();                  // 2001
    void OnMailListAck(CMsg& msg);        // 6001
    void OnRingSeedAck(CMsg& msg);        // 3051
    void OnGiftPackFlag(CMsg& msg);       // 3064
    void OnSeatSuitChanged(CMsg& msg);    // 3055
    void OnSeatBabyChanged(CMsg& msg);    // 3062
    void ShowSeatBaby(int32_t seat, uint8_t show);
    void OnSeatPetMood(CMsg& msg);           // 3033
    void OnPetCommandWord(CMsg& msg);        // 3048
    void OnSeatSpecialItemFlags(CMsg& msg);  // 4099
    void OnOwnTitleAck(CMsg& msg);           // 4093
    void SortOverheadPanels();
    void UpdateSeatEffects();
    void ShowRingArrows(bool visible);

    std::unique_ptr<CBillboardAnim>      m_taskBoard;
    std::array<std::vector<TexFrame>, 3> m_taskFrames;  // task, tasking, tasked
    uint8_t                              m_taskState     = 2;
    int32_t                              m_taskFrame     = 0;
    uint32_t                             m_taskFrameTime = 0;
    uint8_t                              m_firstMailList = 1;
    std::array<uint8_t, SEATS>           m_overheadOrder{0, 1, 2,  3,  4,  5,  6,  7,
                                               8, 9, 10, 11, 12, 13, 14, 15};
    std::array<uint8_t, SEATS>           m_linkedOrder{};  // as last handed to the screen
    uint8_t                              m_orderLinked     = 0;
    int8_t                               m_ringArrowsShown = -1;

    // --- a shared house's couple photo (StateRoom_House.cpp, drawn by CouplePhoto.cpp) -------
public:
    const CCouplePhoto& GetCouplePhoto() const { return m_couplePhoto; }
    // Before the stage is drawn: takes the photo once, puts its pixels back after a reset.
    void StepCouplePhoto();

private:
    void SetupCouplePhoto();  // every room hides the photo views; a house with a photo poses them

    CCouplePhoto m_couplePhoto;
    uint8_t      m_photoWanted = 0;

    // --- the play seats' portraits (StateRoom_View.cpp, drawn by SeatPortraits.cpp) ---------
public:
    const CSeatPortraits& GetPortraits() const { return m_portraits; }

private:
    void CreatePortraits();
    void RenderPortraits();  // inside the 3D pass, after the stage

    CSeatPortraits m_portraits;

    // --- entering the room: the seat check, the first requests, the entry's controls and
    // panels (StateRoom_Bind.cpp, StateRoom_Panels.cpp) ---------------------------------------
public:
    bool     HasEntered() const { return m_entered != 0; }
    bool     IsCountdownShown() const { return m_countdownShown != 0; }
    uint32_t GetCountdownDeadline() const { return m_countdownDeadline; }
    bool     WasBabyNoticeShown() const { return m_babyNoticeShown != 0; }
    size_t   GetHonourViewCount() const { return m_honourViews.size(); }
    // The seat's code-made overlays beside its plate: seven honour views and the arrow.
    Ctl2D::CCtlAvtShow* GetHonourAvatar(int32_t seat, int32_t index) const;
    Ctl2D::CCtlStatic*  GetSeatArrow(int32_t seat) const;
    // The seat's other code-made overlays, in creation order, under their hidden anchor (empty
    // until a handler fills them); the portrait badge of a play seat lies on its portrait.
    const std::vector<Ctl2D::CCtlWindow*>& GetSeatOverlays(int32_t seat) const;
    Ctl2D::CCtlStatic*                      GetSeatOverlayAnchor(int32_t seat) const;
    Ctl2D::CCtlLabel*                       GetPortraitBadge(int32_t seat) const;
    // A frame list the entry loaded ("Room\\Team.an" and the like); null when it was not.
    const std::vector<TexFrame>* GetFrameList(const std::string& path) const;

private:
    bool LeaveOnEntry();       // true: no seat, or the room must be left; nothing is built
    void RequestEntrySong();   // the master's random song (4000), the forced scenes' songs
    void RedrawRandomSong();   // the master of a random-song room asks for a new one (4000)
    void BindEntryControls();  // the loudspeaker, the clocks, the room's identity
    void BindScreenControls(); // the other controls' delegates and first looks
    void LoadEntryFrameLists();
    void LockEntryControls();  // the countdown room's and the partner channel's locks (4120)
    void AnnounceOwnEntrance();
    void ShowKeyMusicRings();  // the ring panel; the master's rings (3050)
    void ShowEntryNotices();   // the alchemy notice, the baby's gift
    void ShowEntryPanels();    // the direction's name, the release mode, the team buttons
    void LoadHonourInfo();     // the honour table of the player manager
    void BuildHonourPanel();
    void CreateOverlayGroups();  // StateRoom_View.cpp, after the plates

    static constexpr int32_t ROOM_HONOUR_VIEWS = 7;

    uint8_t m_entered          = 0;
    uint8_t m_babyNoticeShown  = 0;
    uint8_t m_antiIdleLogged   = 0;
    // The honour panel's views found, owned by the screen; the seats' overlays, owned by the
    // plates' trees.
    std::vector<Ctl2D::CCtlAvtShow*>                                       m_honourViews;
    std::array<std::array<Ctl2D::CCtlAvtShow*, ROOM_HONOUR_VIEWS>, SEATS> m_honourAvatars{};
    std::array<Ctl2D::CCtlStatic*, SEATS>                                  m_seatArrows{};
    std::array<Ctl2D::CCtlStatic*, SEATS>                                  m_overlayAnchors{};
    std::array<std::vector<Ctl2D::CCtlWindow*>, SEATS>                     m_seatOverlays;
    std::array<Ctl2D::CCtlLabel*, PLAY_SEATS>                              m_portraitBadges{};
    std::vector<std::pair<std::string, std::vector<TexFrame>>>             m_frameLists;

    // --- the seats' honours: the badges worn over a head and the panel of a seat's earned
    // ones under the pointer (StateRoom_Honours.cpp) --------------------------------------------
public:
    // A pointer over a play seat's portrait fills the panel with that player's honours; over
    // the open panel it stays; anywhere else it goes.
    void OnSeatViewHover(int32_t x, int32_t y);
    void OnHonourScroll(int32_t value);
    void RefreshSeatHonours(const CPlayerInfo& player, int32_t seat);
    const std::string& GetHonourPanelPlayer() const { return m_honourPlayer; }
    // A seat's six achievement pictures over the head; null outside the seats.
    Ctl2D::CCtlStatic* GetHeadPicture(int32_t seat, size_t index) const;
    int32_t            GetHonourScrollStart() const { return m_honourScrollStart; }
    Ctl2D::CCtlAvtShow* GetHonourPanelView(size_t index) const {
        return index < m_honourViews.size() ? m_honourViews[index] : nullptr;
    }

private:
    bool HitTestSeatViews(int32_t x, int32_t y, int32_t& centreX, int32_t& centreY,
                          std::string& name) const;
    void FillHonourPanel(const std::string& name);
    void ClearHonourPanel();
    void ShowSeatShownItems(const CPlayerInfo& player, int32_t seat);
    void ShowSeatHeadEffects(const CPlayerInfo& player, int32_t seat);
    void StepSeatHonours();  // the pointer's moves and the badge book's changes

    std::string m_honourPlayer;
    int32_t     m_honourScrollStart = 0;
    int32_t     m_hoverX = -1, m_hoverY = -1;

    // --- the cheer band and the hunting panel (StateRoom_Panels.cpp) ---------------------------
public:
    // The local player's cheer band: its count, and the pair of band pictures (or the colour
    // letters) of its code, the first while the player can still act, the second once ready or
    // watching.
    void RefreshCheerband();
    // A hunting room's cards, chosen catch ball and panels; the mode label of the other rooms.
    void    RefreshHuntPanel();  // the panel, and the master of a hunt asks for no teams
    void    ShowHuntPanel();
    uint8_t GetCheerLook() const { return m_cheerLook; }  // 1 the first band picture shows
    // The entry put the anti-idle check into the state manager's pop-up slot.
    bool HasOpenedAntiIdleCheck() const { return m_antiIdleOpened != 0; }

private:
    uint8_t m_cheerLook      = 0;
    uint8_t m_antiIdleOpened = 0;
    const char* m_sceneTip = nullptr;  // the scene name the upper window's tip holds
};

// The overhead plates' drawing order: seats without a figure first, then the figures from the
// deepest head to the nearest; equal depths keep their order. No allocation.
void SortRoomOverheadOrder(std::array<uint8_t, 16>& order, const std::array<bool, 16>& hasFigure,
                           const std::array<float, 16>& headDepth);
// The refusal (UTF-8) of the sofa (kind 1) or the bed (kind 0) for the item worn in slot 8;
// null when allowed.
const char* RoomFurnitureRefusal(int32_t kind, int32_t wornItem);
// The house scene of a house room set 1-3; 0 for any other.
uint8_t RoomHouseScene(uint8_t houseSet);
// The local player's greeting on entering a room; nullopt below fame 312.
std::optional<EntranceLine> RoomOwnEntranceLineOf(int32_t fame, const std::string& nickname);
// The alchemy notice's text (GBK) for a material index; empty past the materials.
std::string RoomAlchemyNoticeText(uint8_t material);
