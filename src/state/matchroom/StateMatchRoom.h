#pragma once

// The waiting rooms of the match channels: the match room (state 7) and the stage match room
// (state 8). Sixteen seats stand as walking figures with their name tags, six to play and ten
// to watch; the players walk with the arrows, a spectator moves the camera; the match countdown
// runs; the server alone ends a stay (3010, or the start), which returns to the match lobby.
//
// The one rule: the current-room record has applied every room message before the room sees
// it, so the handlers read the record and refresh the figures and the screen; they read from
// the message only what the record does not keep. The stage room is the same class with its
// few differences behind `IsStage()`.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/pet/PetNotices.h"
#include "platform/MrvMath.h"
#include "state/IState.h"
#include "state/RoomChatLink.h"
#include "state/SeatBubbles.h"
#include "state/room/StateRoom.h"
#include "system/TextureMgr.h"

class CMsg;
class CDialogBase;
class CRoomAvatar;
class CPlayerInfo;
class CCamera;
class CLightNode;
class CStageScene;
class IChatList;
class IChatEdit;
namespace Ctl2D {
class CCtlEventSink;
class CCtlChatBubble;
class CCtlLabel;
class CCtlStatic;
class ICtlEffect;
}  // namespace Ctl2D

// The level a name tag shows: "LV: 12", "LV: S5" above 195, "???" for none (0xFFFF).
std::string MatchRoomLevelText(uint16_t level);
// A built-in title byte's text (UTF-8, null for none) and colours; the stage room knows two more
// groups (140-180). Byte 0 and 255 give no text in the empty-title colour.
struct MatchRoomTitle {
    const char* text    = nullptr;
    uint32_t    colour  = 0;
    uint32_t    outline = 0;
};
MatchRoomTitle MatchRoomBuiltInTitle(uint8_t titleByte, bool stage);
// Where a spectator seat (6..15) stands; seat 6 is the table's first row.
Vec3 MatchRoomSpectatorPoint(int32_t seat);
// The rest motion category of a play seat's idle-kind byte (255: none), or of a spectator's
// outfit byte; a byte past its table gives category 0 (logged by the caller).
int32_t MatchRoomIdleCategory(uint8_t idleKind);
int32_t MatchRoomSpectatorCategory(uint8_t form, bool stage);
// The spectator camera's focus kept inside the room's bounds (x -300..258, z -70..70).
Vec3 MatchRoomClampFocus(Vec3 focus);
// One step of the spectator camera's focus: `dt` ms in a direction (0 up, 1 left, 2 down,
// 3 right), kept inside the room's bounds; any other direction leaves it.
Vec3 MatchRoomPanFocus(Vec3 focus, int32_t direction, uint32_t dt);
// A figure almost at the camera would fill the screen: it is drawn, and its bubble shown, only
// from 35 units in front of the eye (depth).
bool MatchRoomFigureShown(float figureZ, float eyeZ);
// The countdown's minutes and seconds with that much time left (hours dropped).
struct MatchRoomClock {
    uint32_t minutes = 0, seconds = 0;
};
MatchRoomClock MatchRoomClockOf(uint32_t remainingMs);

// What a press of start asks of the server, decided from the room alone: team mode 0 (and 5,
// ShowTime, in the match room) asks with 4010 and a team layout, 1 draws songs and teams for
// 4012, 2 pairs couples for 4037. A mode without a start rule sends nothing and is logged.
struct MatchRoomStartPlan {
    uint16_t    request     = 0;        // 0: nothing is sent
    int32_t     layout      = -1;       // written to the record before 4010; -1 leaves it
    const char* refusal     = nullptr;  // UTF-8 text of the close-only box
    bool        unknownMode = false;
    RoomPkStart pk{};  // 4012's songs (marked) and seats
};
// `pool` holds the short songs of the room's song kind; `draw(n)` gives 0..n-1.
MatchRoomStartPlan PlanMatchRoomStart(uint8_t teamMode, bool stage,
                                      const std::array<RoomStartSeat, 6>&    seats,
                                      std::vector<int32_t>                   pool,
                                      const std::function<int32_t(int32_t)>& draw);
// The playable songs of a song kind (0 dance mat, 1 keyboard; any other has none) no longer
// than a team start allows at the difficulty, in list order.
std::vector<int32_t> MatchRoomShortSongs(uint8_t songKind, uint8_t difficulty);
// One step of the hit-effect arrows over the eleven effects, wrapping at both ends.
uint32_t StepMatchRoomHitEffect(uint32_t index, bool up);
// The team layout the play states read, counted from the play seats' teams at the start.
int32_t MatchRoomStartLayout(const std::array<RoomStartSeat, 6>& seats);

// The room's sub-dialogs, one slot each, in the order the frame runs them.
enum class MatchDialog : int32_t {
    Song,
    PetInfo,
    Adventure,
    Option,
    Item,
    PlayerInfo,
    HouseInfo,
    Refine,  // the alchemy the own panel asks for; not in the stage room
    Count
};

class CStateMatchRoom : public IState {
public:
    static constexpr int32_t     SEATS       = 16;
    static constexpr int32_t     PLAY_SEATS  = 6;
    static constexpr uint32_t    FADE_MS     = 1000;
    static constexpr uint32_t    PET_POLL_MS = 60000;
    static constexpr float       NEAR_HIDE   = 35.0f;
    static constexpr int32_t     SOUND_ENTER = 3;
    static constexpr int32_t     SOUND_TICK  = 16;
    static constexpr int32_t     SOUND_RING  = 17;
    static constexpr int32_t     SOUND_LEAVE = 230;
    static constexpr int32_t     SOUND_OPEN  = 231;
    static constexpr int32_t     STATE_LOBBY = 4;
    static constexpr int32_t     STATE_WEB   = 17;
    static constexpr const char* LAYOUT      = "Room\\MrvMatchRoom.xml";

    CStateMatchRoom();
    ~CStateMatchRoom() override;

    void LoadPics() override;
    void Load2DInterface() override {}
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override {}

    bool IsStage() const { return m_stage; }

    // The arrows of the invisible "shortcut" control.
    void OnArrowKeyDown(int32_t key);
    void OnArrowKeyUp(int32_t key);
    void OnLeaveButton();

    // A sub-dialog; opening deletes the slot's old dialog first.
    void         OpenDialog(MatchDialog slot, std::unique_ptr<CDialogBase> dialog);
    CDialogBase* GetDialog(MatchDialog slot) const;

    // The song draws of a team start; the C run time's by default.
    void SetDraw(std::function<int32_t(int32_t)> draw) { m_draw = std::move(draw); }
    // The short songs a team start draws from; the song lists' by default.
    void SetSongPool(std::function<std::vector<int32_t>(uint8_t kind, uint8_t difficulty)> pool) {
        m_songPool = std::move(pool);
    }

    // Teams, the scene and hit effect, ready, the song choice and the start.
    void OnTeamButton(Ctl2D::CCtlEventSink* sender);
    void OnHitEffectArrow(Ctl2D::CCtlEventSink* sender);
    void OnReadyButton();
    void OnSongSelectButton();
    void OnStartButtonClick();
    void ShowStartRefusal(int32_t code);
    // The note speed arrows and the note direction (0 up, 1 tilted, 2 down); kept for play.
    void OnSpeedArrow(Ctl2D::CCtlEventSink* sender);
    void OnNoteDirectionChosen(int32_t index);

    // Acting on players: the figures' picks (queued, read by the frame), the player menu and its
    // entries, the own pet's action menu, the seat areas and the dialog buttons.
    void               OnAvatarPickMaster(CRoomAvatar* avatar);
    void               OnAvatarPickPop(CRoomAvatar* avatar);
    void               OnAvatarPickMotion(CRoomAvatar* avatar);
    void               UpdatePlayerPopMenu();
    void               OpenMotionPopMenu();
    void               OnMotionListClick(int32_t row);
    void               OnMotionChosen(int32_t index);
    void               OnPopEntry(int32_t entry);  // 0..6: info, whisper, friend, unfriend, mail, blacklist, unlist
    void               OnSeatDoubleClick(int32_t seat);
    void               OnSeatRightDown(int32_t seat);
    void               OnDialogButton(MatchDialog slot);
    void               OnNoteStyleButton(Ctl2D::CCtlEventSink* sender);
    const std::string& GetPopTarget() const { return m_popTarget; }

    // The local clock (ms) and the server-synchronised one; the instance manager's by default.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetServerClock(std::function<uint32_t()> clock) { m_serverClock = std::move(clock); }
    // Where the room's effects play; the sound manager by default.
    void SetSoundSink(std::function<void(int32_t)> sink) { m_soundSink = std::move(sink); }

    CRoomAvatar*       GetSeatAvatar(int32_t seat) const;
    const CSeatPortraits& GetPortraits() const { return m_portraits; }
    // The chat bubble a play seat's figure carries (null: none).
    Ctl2D::CCtlChatBubble* GetSeatBubble(int32_t seat) const {
        return seat >= 0 && seat < PLAY_SEATS ? m_seatBubble[seat] : nullptr;
    }
    Ctl2D::CCtlLabel*  GetTagLabel(int32_t seat, int32_t which) const;   // 0 name, 1 level, 2 title
    int32_t            GetTagTipFrame(int32_t seat, int32_t tip) const;  // -1: no tip shown
    Ctl2D::CCtlStatic* GetTagWindow(int32_t seat) const;
    bool               IsLeaving() const { return m_leave != 0; }
    bool               HasRequestedNext() const { return m_nextRequested != 0; }
    int32_t            GetNextState() const { return m_nextState; }
    bool               IsCountdownRunning() const { return m_countdown != 0; }
    int32_t            GetWalkDirection() const { return m_walkDir; }
    Vec3               GetSpectatorFocus() const { return m_focus; }
    uint8_t            GetShownMaster() const { return m_masterSeat; }
    bool               HasEntered() const { return m_entered != 0; }
    const CCamera*     GetRoomCamera() const { return m_camera.get(); }
    const std::array<int32_t, SEATS>& GetOverlayOrder() const { return m_overlayOrder; }

protected:
    explicit CStateMatchRoom(bool stage);

private:
    struct SeatTag {
        std::unique_ptr<Ctl2D::CCtlStatic> window;
        Ctl2D::CCtlLabel*                  name   = nullptr;
        Ctl2D::CCtlLabel*                  level  = nullptr;
        Ctl2D::CCtlLabel*                  title  = nullptr;
        Ctl2D::CCtlStatic*                 emblem = nullptr;
        Ctl2D::CCtlStatic*                 arrow  = nullptr;
        std::array<Ctl2D::CCtlStatic*, 4>  tips{};
        std::array<int32_t, 4>             tipFrames{-1, -1, -1, -1};
    };

    // StateMatchRoom.cpp: life, entry, the frame, the dialogs.
    uint32_t Now() const;
    uint32_t ServerNow() const;
    void     PlaySound(int32_t index) const;
    bool     IsOwnSpectator() const;
    void     BindControls();
    void     BindDirectionList();
    void     ShowEntryLabels();
    void     CreateTags();
    void     BuildStage();
    void     UnlinkStage();
    void     BindChat();
    void     PollPet();
    void     StepAvatars();
    void     StepNoteDirection();
    void     RunDialogs();
    void     RunInformationDlg();
    void     CarryOutLeave();
    void     CloseDialogs();
    void     ForwardToDialogs(CMsg& msg);
    void     AddChatLine(const std::string& gbk);
    void     UpdateMusicTitle();

    // StateMatchRoom_Messages.cpp: dispatch, leaving, countdown.
    void OnLeaveRoomAck(CMsg& msg);  // 3006
    void OnRoomClosedAck();          // 3010
    void StartLeave(bool closed);
    void OnTransitionEnd(Ctl2D::ICtlEffect* effect);
    void OnCountdownAck(CMsg& msg);  // 2501
    void UpdateCountdown();
    void OnRoomInfoAck();  // 3001

    // StateMatchRoom_Start.cpp: teams, scene, hit effect and the start.
    void BindStartControls();
    void SetScene(int32_t scene, uint8_t random);
    void ShowHitEffect(uint32_t index);
    void ClearTeamButtons();
    void SetTeam(int32_t team);
    void OnSceneChangeAck();          // 4003
    void OnSongChangeAck();           // 4001, and at entry
    void OnTeamChangeAck(CMsg& msg);  // 4005
    void OnGameStartAck(CMsg& msg);   // 4011
    void OnMatchStartAck(CMsg& msg);  // 4041
    void BeginLeaveForPlay(int32_t next);

    // StateMatchRoom_Seats.cpp: figures, tags and marks.
    void RefreshSeats();
    // `entering`: built for a player who came in (3004), not by the room's own refresh.
    void BuildSeat(int32_t seat, CPlayerInfo& player, bool entering);
    void FillTag(int32_t seat, const CPlayerInfo& player, bool entering);
    // `allGroups`: the title groups 140-180 too (always in the stage room).
    void ShowTagTitle(int32_t seat, const CPlayerInfo& player, bool allGroups);
    void RemoveSeat(int32_t seat);
    void RefreshSeatMarks();
    void RefreshSeatNames();
    void RefreshSeatStickers();
    void ShowSeatMarker(int32_t seat, bool show);
    void PlaceAtRecord(int32_t seat);
    void OnPlayerEnterStage(CMsg& msg);  // 3004
    void OnPlayerLeaveStage(CMsg& msg);  // 3007
    void OnSeatsResync();                // 3014
    void OnSeatStateNotice();            // 3009
    void OnSeatMoveAck(CMsg& msg);       // 3022
    void RenewCamera();

    // StateMatchRoom_Outfits.cpp: outfit and title changes.
    void OnOutfitChangeAck(CMsg& msg);  // 3024
    void OnTitleNoticeAck(CMsg& msg);   // 3047
    void OnOwnTitleAck(CMsg& msg);      // 4093
    void OnSuitAck(CMsg& msg);          // 3055

    // StateMatchRoom_Social.cpp: friends and blacklist, the own items, the player menu.
    void BindSocialControls();
    void StepPlayerActions();
    void ListenToPicks(CRoomAvatar& avatar);
    void QueuePick(CRoomAvatar* avatar, std::vector<int32_t>& queue);
    void BuildPopMenu();
    void OnAddFriendAck(CMsg& msg);     // 2034
    void OnDelFriendAck(CMsg& msg);     // 2036
    void OnAddBlackListAck(CMsg& msg);  // 2062
    void OnDelBlackListAck(CMsg& msg);  // 2064
    void OnItemListAck();               // 7018
    void OnBlacklistAnswer(uint16_t request, int32_t answer);

    // StateMatchRoom_Pets.cpp: poses, pets and the pet's outing.
    void RefreshPet(int32_t seat, bool show);
    void OnOwnPoseAck(CMsg& msg);       // 3035
    void OnPoseAck(CMsg& msg);          // 3036
    void OnSeatPetAck(CMsg& msg);       // 3032
    void OnSeatPetStatsAck(CMsg& msg);  // 3033
    void OnMyPetStatsAck(CMsg& msg);    // 11019
    void OnMyPetLookAck(CMsg& msg);     // 11025
    void OnMyPetWordAck(CMsg& msg);     // 11029
    void OnPetWordAck(CMsg& msg);       // 3048
    void OnPetBytesAck(CMsg& msg);      // 4099
    void OnPetAdventureAck(CMsg& msg);  // 11013
    void ShowAdventureResult();

    // StateMatchRoom_Walk.cpp: walking, the spectator camera, idle motions, the tags' order.
    void OnWalkAck(CMsg& msg);  // 4034
    void ApplyWalk(int32_t seat);
    void StartWalk(int32_t direction);
    bool StopWalk();  // true when a stop was reported
    void UpdateWalk();
    void UpdateSpectatorCamera();
    void ApplySpectatorCamera();
    void RefreshIdleMotions();
    void SortSeatOverlays();

    const bool                m_stage;
    std::function<int32_t(int32_t)>                       m_draw;
    std::function<std::vector<int32_t>(uint8_t, uint8_t)> m_songPool;
    std::function<uint32_t()> m_clock;
    std::function<uint32_t()> m_serverClock;
    std::function<void(int32_t)>                          m_soundSink;

    CSeatBubbles m_seatBubbles;  // outlives the figures
    std::array<std::unique_ptr<CRoomAvatar>, SEATS>               m_seatAvatars;
    CRoomAvatar*                                                  m_myAvatar = nullptr;
    std::array<SeatTag, SEATS>                                    m_tags;
    std::array<std::array<Ctl2D::CCtlChatBubble*, 2>, PLAY_SEATS> m_bubbles{};  // male, female
    std::array<Ctl2D::CCtlChatBubble*, PLAY_SEATS> m_seatBubble{};  // the one bound to the figure
    std::array<int32_t, SEATS> m_overlayOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::array<int32_t, SEATS>   m_linkedOrder{};  // as last handed to the screen
    bool                         m_orderLinked = false;
    std::unique_ptr<CCamera>   m_camera;
    std::unique_ptr<CLightNode>  m_light;
    std::unique_ptr<CStageScene> m_scene;
    CRoomChatLink                m_chat;
    CSeatPortraits                              m_portraits;
    std::array<std::unique_ptr<CDialogBase>, static_cast<size_t>(MatchDialog::Count)> m_dialogs;

    uint8_t  m_masterSeat       = 0;
    uint8_t  m_entered          = 0;
    uint8_t  m_built            = 0;  // the screen stands (not after an entry that only leaves)
    uint8_t  m_leave            = 0;
    uint8_t  m_notifyBackground = 0;
    uint8_t  m_nextRequested    = 0;
    int32_t  m_nextState        = -1;
    uint8_t  m_ownPetShown      = 0;
    uint8_t  m_countdown        = 0;
    uint32_t m_countdownEnd     = 0;
    int32_t  m_countdownVoice   = 9;
    uint8_t  m_stageNoticeStep  = 0;
    uint32_t m_enterServerTime  = 0;
    int32_t  m_walkDir          = -1;
    // A press waiting to become a walk: none, one that found the figure standing, one that
    // stopped its walk.
    static constexpr uint8_t WALK_PRESS_STANDING = 1;
    static constexpr uint8_t WALK_PRESS_STOPPED  = 2;
    uint8_t  m_walkKeyHeld      = 0;
    uint8_t  m_camMoving        = 0;
    int32_t  m_camDir           = 0;
    uint32_t m_camLastTime      = 0;
    Vec3     m_focus{-44.0f, -35.0f, -31.0f};
    Vec3     m_previousFocus{};
    std::vector<int32_t> m_popPicks, m_masterPicks, m_motionPicks;  // seats picked this frame
    std::string          m_popTarget;  // GBK nickname the player menu acts on
    uint8_t              m_motionButtonsBound = 0;
    uint8_t              m_adventurePending   = 0;
    PetAdventureResult   m_adventure{};
    uint32_t             m_lastPoseTime  = 0;
    int32_t  m_shownTrack    = -1;  // the background track whose title was last shown
    // Answers of boxes and effects reach the room only while it exists.
    std::shared_ptr<CStateMatchRoom* const> m_alive =
        std::make_shared<CStateMatchRoom* const>(this);
};

class CStateMatchRoom_Stage : public CStateMatchRoom {
public:
    CStateMatchRoom_Stage() : CStateMatchRoom(true) {}
};
