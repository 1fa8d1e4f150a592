#pragma once

// The shared house of a couple (state 26): the host (resident 0) and the partner (resident 1)
// walk in one of the three house scenes (39-41) with labels over their heads, chat bubbles, a
// chat line and a row of house buttons, and the state opens some forty feature dialogs on
// demand, drives them every frame and hands them the messages it receives.
//
// The one rule: every owned dialog lives in one slot of `m_dialogs`. A dialog is created into
// its slot only after the slot's previous dialog was freed, and a finished dialog leaves its
// slot before anything reads its flags or opens what follows it, so no dialog is lost or read
// after it is gone.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog/angel/CarnieDlg.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleRequests.h"
#include "platform/MrvMath.h"
#include "state/HouseGarden.h"
#include "state/IState.h"
#include "state/RoomChatLink.h"
#include "state/room/CouplePhoto.h"
#include "system/TextureMgr.h"

class CMsg;
class CDialogBase;
class CRoomAvatar;
class CAvatarModel;
class CCamera;
class CLightNode;
class CStageScene;
class CBillboardAnim;
struct HousePot;
struct PetAdventureResult;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlChatBubble;
class CCtlEventSink;
class CCtlLabel;
class CCtlStatic;
class CCtlWindow;
}  // namespace Ctl2D

constexpr int32_t STATE_COHABIT_HOUSE_ID = 26;

// The owned dialogs, in the order the exit frees them; the last three go with the destructor
// (the depart dialog, the interaction motion) or with the photo surfaces (the photo booth).
enum class HouseDialog : int32_t {
    MailBox,  // the "mail" button's
    Cabinet,  // the wardrobe
    BabyInfo,
    Event,
    PlayerInfo,
    Mail,  // written to `m_requestedName`
    Item,
    Refine,
    Treasure,
    RightsGame,
    LoveTree,
    Rainbow,
    MusicPlayer,
    Tv,
    PetInfo,
    RiskResult,
    ExchangeAward,
    HouseInfo,
    Decoration,
    Task,
    Lingqu,
    Plant,
    PlantDo,
    GetPlant,
    WormGame,
    MyCheckout,
    Carnie,
    AngelGift,
    Wish,
    Angel,
    WishList,
    WishGiftList,
    Pieces,
    Certificate,
    BangleShow,
    PlantGame,
    Depart,
    InterMotion,
    PhotoSticker,
    Count
};

// The plant pots of a house level (1, 2, 3 give 3, 4, 6); another level has none.
uint8_t HousePotCount(uint8_t houseLevel);
// The scene of a house level byte: 39, 40, 41; -1 (no scene) for another.
int32_t HouseSceneOfLevel(uint8_t houseLevel);
// The number of the loading picture "LoadingS_<n>.png" from one draw of the generator: 1..4.
int32_t HouseLoadingPicture(int32_t draw);
// The task that decides the task mark: the first done task, else the first offered, else the
// first accepted; its state (1, 255, 0), or 2 with no such task.
struct HouseTaskPick {
    uint8_t   state = 2;
    CCohabitTaskRecord task;
};
HouseTaskPick PickHouseTask(const std::map<int32_t, std::unique_ptr<CCohabitTaskRecord>>& tasks);

// The companion figures of a player from the badge entries kept under his name: the items for
// the figures in order (at most `figures`, from the shorter of the entry's two lists) and the
// special item for the small figure (-1 none); `found` is false for a name without an entry.
struct CompanionPlan {
    bool                 found = false;
    std::vector<int32_t> shown;
    int32_t              special = -1;
};
CompanionPlan PlanCompanionFigures(const CPlayerInfoMgr& players, const std::string& name,
                                   size_t figures);

// The state a replay chosen on the television leads to: 19 for a beat-battle replay of tags 5 to
// 13 whose header reads whole, else 18. `name` is the settings record's name, a plain file name
// in the replay folder; any other name counts as a file not opened.
int32_t HouseReplayState(const std::string& name);

// Garden: the price percent of a garden list's price step (0-3 give 100-70; another 100), the
// item a plain harvest of a plant kind gives (none for 13-16, the peach and kinds past the
// table), and the grade of a pot item (0, 101053, 101054; none for another).
int32_t                HouseGardenPricePercent(uint8_t step);
std::optional<int32_t> HouseHarvestItem(uint8_t kind);
std::optional<uint8_t> HousePotGrade(int32_t item);

class CStateMyCohabitHouse : public IState, public IStarAgencyDoor {
public:
    static constexpr int32_t RESIDENTS = 2;

    CStateMyCohabitHouse();
    ~CStateMyCohabitHouse() override;

    void LoadPics() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override {}

    // The house buttons' and pop menus' leave request: the code is kept for the leave reply.
    void RequestLeave(int32_t code);
    bool LeaveForStarAgency() override;

    // The ids the message switch hands to a handler of the house (or routes and logs).
    static std::vector<uint16_t> RoutedIds();

    // For tests: the clock (the instance manager's local time otherwise).
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    // The state the house was entered from (the state manager's previous id at construction).
    void SetPreviousState(int32_t id) { m_previousState = id; }

    CDialogBase* GetDialog(HouseDialog slot) const {
        return m_dialogs[static_cast<size_t>(slot)].get();
    }
    // Frees what the slot held first, then puts the new dialog there (null only frees).
    void OpenDialog(HouseDialog slot, std::unique_ptr<CDialogBase> dialog);

    uint8_t                GetPotCount() const { return m_potCount; }
    uint8_t                GetTaskState() const { return m_taskState; }
    const CCohabitTaskRecord& GetCurrentTask() const { return m_currentTask; }
    bool                   HasTaskMark() const { return m_taskMark != nullptr; }
    const CStageScene*     GetScene() const { return m_scene.get(); }
    CRoomAvatar*           GetResident(int32_t i) const;
    // The window over the resident's head that holds its name, level, title, badges and figures.
    Ctl2D::CCtlStatic* GetTagWindow(int32_t i) const {
        return i >= 0 && i < RESIDENTS ? m_overlayRoots[static_cast<size_t>(i)].get() : nullptr;
    }
    Ctl2D::CCtlChatBubble* GetBubble(int32_t resident, int32_t which) const;
    int32_t                GetNextState() const { return m_nextState; }
    bool                   IsLeaving() const { return m_leaving != 0; }
    bool                   HasUnreadMail() const { return m_hasUnreadMail != 0; }
    int32_t                GetPackReplyCount() const { return m_packReplyCount; }
    bool                   IsPackRequestPending() const { return m_packRequestPending != 0; }
    int32_t                GetLeaveCode() const { return m_leaveCode; }
    void                   SetRiskResult(const std::array<int32_t, 6>& values) {
                          m_riskResult        = values;
                          m_riskResultPending = 1;
    }
    bool IsRiskResultPending() const { return m_riskResultPending != 0; }

private:
    using Handler = void (CStateMyCohabitHouse::*)(CMsg& msg);
    struct Route {
        uint16_t    id;
        Handler     handler;  // null: no handler here, logged
        const char* what;
    };
    static const Route s_routes[];

    uint32_t Now() const;
    // --- screen (topic file _Screen) ---
    void BindControls();
    void ShowHouseLabels();
    void CreateBubbles();
    void BindChat();
    void BuildScene();
    void CreateTaskMark();
    void CreateOverlays();
    void BuildResident(int32_t i);
    void PickTaskState();
    void RemoveTaskMark();
    // --- frame (topic file _Frame) ---
    // Runs the slot's dialog; a finished one leaves its slot and is returned, still alive, for
    // the caller to read before it goes. `quiet` resets the figures' pet and baby expressions.
    std::unique_ptr<CDialogBase> Drive(HouseDialog slot, bool quiet);
    void                         DriveAndFree(HouseDialog slot, bool quiet) { Drive(slot, quiet); }
    void                         ServePopupRequests();
    void                         SendPeriodicRequests();
    void                         StepWardrobe();
    void                         StepTelevision();
    void                         StartReplay();
    void                         StepHouseInfo();
    void                         StepRiskResult();
    void                         StepPlayerInfo();
    void                         StepMail();
    void                         StepCarnival();
    void                         StepOverlays();
    void                         CarryOutLeave();
    bool                         AnyOpen(std::initializer_list<HouseDialog> slots) const;
    // --- messages (topic file _Messages) ---
    void Broadcast(CMsg& msg);
    void OnTaskDone(CMsg& msg);         // 13061
    void OnMailList(CMsg& msg);         // 6001
    void OnLeaveHouseReply(CMsg& msg);  // 13023

    std::function<uint32_t()> m_clock;
    int32_t                   m_previousState = 0;

    // Leaving.
    int32_t m_nextState        = -1;
    uint8_t m_leaving          = 0;
    uint8_t m_notifyBackground = 0;
    int32_t m_leaveCode        = 0;
    int32_t m_shownTrack       = -1;

    // The item-pack show over a resident.
    uint8_t m_packResident       = 0;
    int32_t m_packRequestPending = 1;  // 14007 every frame while set
    int32_t m_packReplyCount     = 0;

    std::array<std::unique_ptr<CDialogBase>, static_cast<size_t>(HouseDialog::Count)> m_dialogs;

    uint8_t                                             m_potCount    = 0;
    int32_t                                             m_selectedPot = -1;
    std::array<std::unique_ptr<CRoomAvatar>, RESIDENTS> m_avatars;
    std::array<std::array<uint8_t, 10>, RESIDENTS>      m_savedHeldFlags{};
    std::unique_ptr<CStageScene>                        m_scene;
    std::unique_ptr<CLightNode>                         m_light;
    std::unique_ptr<CCamera>                            m_camera;

    // The task mark over the house's task board.
    std::unique_ptr<CBillboardAnim>      m_taskMark;
    std::array<std::vector<TexFrame>, 3> m_taskFrames;  // offered, accepted, done
    uint32_t                             m_taskAnimTime  = 0;
    int32_t                              m_taskAnimFrame = 0;
    uint8_t                              m_taskState     = 2;
    CCohabitTaskRecord                   m_currentTask;

    // Head overlays: per resident a root under the UI layer of its index.
    std::array<std::unique_ptr<Ctl2D::CCtlStatic>, RESIDENTS> m_overlayRoots;
    std::array<Ctl2D::CCtlLabel*, RESIDENTS>                  m_nameLabels{};

    // Chat.
    std::unique_ptr<Ctl2D::CCtlStatic>            m_bubbleHolder;
    std::array<Ctl2D::CCtlChatBubble*, RESIDENTS> m_bubbles{};
    std::array<Ctl2D::CCtlChatBubble*, RESIDENTS> m_bubbles2{};
    std::array<Ctl2D::CCtlChatBubble*, RESIDENTS> m_activeBubbles{};
    CRoomChatLink                                 m_chat;

    uint8_t                m_panelMark = 1;
    std::array<int32_t, 6> m_riskResult{};
    uint8_t                m_riskResultPending = 0;
    uint8_t                m_ownPetOut         = 0;
    std::string            m_requestedName;
    uint8_t                m_hasUnreadMail  = 0;
    uint8_t                m_houseReady     = 0;
    uint8_t                m_restorePhoto   = 0;
    uint32_t               m_babyStamp      = 0;
    uint8_t                m_firstFrameDone = 0;
    uint8_t                m_exited         = 0;

    // Garden: pot clicks, the garden's replies and co-cultivation (topic file _Garden)
public:
    // The scene's pick of a pot object (0 on); other indexes are furniture and ask nothing.
    void                          OnPotClicked(int32_t potIndex);
    int32_t                       GetSelectedPot() const { return m_selectedPot; }
    const std::array<uint8_t, 2>& GetCoCultivateBytes() const { return m_coCare.GetInvite(); }

private:
    HousePot* GardenPot(int32_t pot);  // pots 1..the house's; null (logged) for another
    void      RefreshStagePots();
    void      OnGardenInfoAck(CMsg& msg);          // 13042
    void      OnPlantAck(CMsg& msg);               // 13040
    void      OnCareAck(CMsg& msg);                // 13044
    void      OnCoCultivateInviteSent(CMsg& msg);  // 13045
    void      OnCoCultivateInvite(CMsg& msg);      // 13065
    void      OnCoCultivateStart(CMsg& msg);       // 13047
    void      OnCareResult(CMsg& msg);             // 13049
    void      OnHarvestAck(CMsg& msg);             // 13051
    void      OnPlantUpdate(CMsg& msg);            // 13062
    void      OnPlantRemoved(CMsg& msg);           // 13063
    void      OnGardenRewardAck(CMsg& msg);        // 13083
    void      OnPotGradeChanged(CMsg& msg);        // 13086
    void      OnPlantStages(CMsg& msg);            // 13089
    void      OnHarvestConfirm(int32_t button);
    void      OpenCareGame(uint8_t game, int32_t pot, uint8_t together);

    CGardenCoCare m_coCare{[this] { OpenDialog(HouseDialog::PlantDo, nullptr); }};
    // --- Social: friends, blacklist, stage invitations, rings, couple requests, dissolving and
    // the rainbow task (topic file _Social); pets, baby, fairy, poses and emotes (_Pets) ---
public:
    // The pop menu's actions on the chosen player, who is kept in `m_requestedName`.
    void RequestAddFriend(const std::string& nick);            // 2033
    void RequestRemoveFriend(const std::string& nick);         // 2035
    void RequestBlacklist(const std::string& nick, bool add);  // asks first; 2061 or 2063
    void StartWhisper(const std::string& nick);                // "[nick] " in the chat line
    // The answers of the house information's two questions (1 the OK button).
    void OnDissolveConfirm(int32_t answer);        // 13008, through the security password
    void OnCancelDissolveConfirm(int32_t answer);  // 13010
    // The pet of a resident's figure from its record: 1 shows the pet that is out, 0 removes it.
    // Seats past 1 and seats without figure or record are skipped.
    void RefreshResidentPet(int32_t seat, uint8_t show = 1);

    // The word a pet command number makes a pet of that kind perform; null for a number past
    // the twelve words or a kind without words. UTF-8.
    static const char* PetCommandWord(int32_t petKind, int32_t command);
    // The emote a pose or emote message names: 100 stands for emote 0.
    static int32_t EmoteOf(uint8_t value);

    uint8_t            GetInviteRoom() const { return m_inviteRoom; }
    uint8_t            GetInviteExtra() const { return m_inviteExtra; }
    const std::string& GetRequestedName() const { return m_requestedName; }

private:
    void ListenToSocialBox(void (CStateMyCohabitHouse::*answer)(int32_t));
    void OnAddFriendAck(CMsg& msg);        // 2034
    void OnDelFriendAck(CMsg& msg);        // 2036
    void OnAddBlackListAck(CMsg& msg);     // 2062
    void OnBlacklistRemoveAck(CMsg& msg);  // 2064
    void OnBlacklistAddAnswer(int32_t answer);
    void OnBlacklistRemoveAnswer(int32_t answer);
    void OnStageInvite(CMsg& msg);              // 2058
    void OnRingChangeRequest(CMsg& msg);        // 6507
    void OnRingChangeAnswer(int32_t answer);    // 6510
    void OnRingChangeAck(CMsg& msg);            // 6511
    void OnCoupleRequest(CMsg& msg);            // 6501
    void OnCoupleRequestReply(int32_t answer);  // 6504
    void OnCoupleResult(CMsg& msg);             // 6505
    void OnDissolveHouseAck(CMsg& msg);         // 13009
    void OnCancelDissolveAck(CMsg& msg);        // 13011
    void OnRainbowTaskAck(CMsg& msg);           // 63301
    void OnOwnRecord(CMsg& msg);                // 2001
    void OnPetItemList(CMsg& msg);              // 11015
    void OnPetAdventureAck(CMsg& msg);          // 11013
    std::weak_ptr<CDialogBase*> OpenPetLoot(const PetAdventureResult& result);
    void OnOwnPetValues(CMsg& msg);             // 11019
    void OnPetValuesBC(CMsg& msg);              // 13059
    void OnPetStateAck(CMsg& msg);              // 11025
    void OnResidentPetBC(CMsg& msg);            // 13058
    void OnOwnPetCommandAck(CMsg& msg);         // 11029
    void OnPetCommandBC(CMsg& msg);             // 13068
    void OnOwnPoseAck(CMsg& msg);               // 3035
    void OnPoseBC(CMsg& msg);                   // 13072
    void OnOwnEmoteAck(CMsg& msg);              // 3041
    void OnEmoteBC(CMsg& msg);                  // 13069
    void OnOwnBabyValues(CMsg& msg);            // 11507
    void OnBabyValuesBC(CMsg& msg);             // 13087
    void OnResidentBabyBC(CMsg& msg);           // 13088
    void OnFairyBC(CMsg& msg);                  // 56017
    // The local player's seat (0 or 1), or -1 outside the house's residents.
    int32_t OwnSeat() const;
    // Each frame: the own figure's pet follows whether the local player has a pet out.
    void StepOwnPet();

    // Box answers reach the house only while it lives.
    std::shared_ptr<CStateMyCohabitHouse* const> m_socialAlive =
        std::make_shared<CStateMyCohabitHouse* const>(this);
    uint8_t         m_inviteRoom  = 255;  // the stage invitation on show; 255 none
    uint8_t         m_inviteExtra = 0;
    CoupleApply     m_coupleRequest;  // the request the couple question answers
    RingChangeApply m_ringRequest;    // the request the ring question answers
    // --- Residents: figures and head labels, walking, sofa and bed, leaving, the pop menu and
    //     the interaction motions (topic files _Residents, _Interaction) ---
public:
    // The house's constant tables.
    // The record index of a held-item flag numbered 1..29; -1 outside.
    static int32_t HeldFlagIndex(int32_t flag);
    // The ten flags a seated or posed figure puts aside, by number.
    static const std::array<int32_t, 10>& SavedHeldFlags();
    // Where a resident sits on spot 0..7 of scene 39..41, and where it stands up; false for
    // another scene or spot.
    static bool SitPoint(int32_t scene, int32_t spot, Vec3* out);
    static bool StandPoint(int32_t scene, int32_t spot, Vec3* out);
    // The title a byte shows (GBK, empty for none) with its colours; `building` takes the lower
    // bounds one higher, as a figure's first build does.
    struct TitleView {
        std::string text;
        uint32_t    colour = 0, shadow = 0;
    };
    static TitleView TitleOf(const CPlayerInfo& player, bool building);
    // The x of badge icon k (1..count) when `count` places are laid out on the head.
    static float BadgeX(int32_t k, int32_t count);
    // The sofa (or bed) refusal for an item worn in slot 8; null when it may sit (lie).
    static const char* SeatRefusal(int32_t item, bool sofa);
    // The interaction kind of a card and sub-index; nullopt for a card outside the table.
    static std::optional<int32_t> InterKindOf(int32_t card, uint8_t sub);
    static const char*            InterKindName(int32_t kind);  // UTF-8, "" outside 0..19
    // The motion of a participant (role 1 first, 2 second): category, index, restart flag;
    // category -1 plays nothing.
    struct InterMotion {
        int32_t category = -1;
        int32_t index    = 0;
        int32_t restart  = 0;
    };
    static InterMotion InterMotionOf(int32_t kind, bool firstMale, bool secondMale, int32_t role);

    // The head labels and pictures of a resident, for the frame and for tests.
    enum class HeadLabel : int32_t { Name, Level, Title, Family };
    Ctl2D::CCtlLabel*  GetHeadLabel(int32_t seat, HeadLabel which) const;
    Ctl2D::CCtlStatic* GetLevelPicture(int32_t seat) const;
    Ctl2D::CCtlStatic* GetBadgeIcon(int32_t seat, int32_t k) const;  // k 1..6
    Ctl2D::CCtlStatic* GetHeadArrow(int32_t seat) const;
    // The small figure (k -1) and the companion figures (k 0..6) over the head.
    Ctl2D::CCtlAvtShow* GetHeadFigure(int32_t seat, int32_t k) const;
    // The place count the badges were laid out for (the position of the last badge present).
    int32_t GetBadgePlaces(int32_t seat) const;

    void OnKeyDown(int32_t key);
    void OnKeyUp(int32_t key);
    void OnSceneClick(int32_t x, int32_t y);
    void OnHoverPick(int32_t x, int32_t y);  // a pot under the cursor is highlighted
    void OnSceneObject(int32_t index);  // what a picked house object does
    void SitOnSofa();
    void LieOnBed();
    void CollectClickedResident(int32_t seat);
    void UpdatePopMenu();
    void OpenResidentPopMenu(int32_t seat);
    void OnPopMenuAction(const std::string& button, int32_t seat);
    void OnEnterRoomConfirm(int32_t button);
    void OpenInterMotionDlg();
    void OnInterMotionReply(int32_t button);
    // After the local player's look changes: the own figure dressed again, its standing pose
    // and idle motion by what it wears and holds.
    void RebuildOwnAvatar();
    void SetInvitedRoom(uint8_t room, int32_t extra) {
        m_inviteRoom  = room;
        m_inviteExtra = static_cast<uint8_t>(extra);
    }

    // For tests: how a resident's model is made (the dressed model of the record otherwise).
    void SetModelMaker(std::function<CAvatarModel*(const CPlayerInfo&)> maker) {
        m_modelMaker = std::move(maker);
    }
    uint8_t GetOwnSitSpot() const { return m_ownSitSpot; }
    int32_t GetHeldArrow() const { return m_heldArrow; }
    int32_t GetInterMotionKind() const { return m_interKind; }
    bool    IsInteractionRunning() const { return m_interRunning != 0; }

private:
    void         BuildResidents();
    void         BindResidentInput();
    int32_t      PickSceneObject(int32_t x, int32_t y, bool select);
    void         ShowHeadLabels(const CPlayerInfo& player, int32_t i);
    void         ShowTitle(const CPlayerInfo& player, Ctl2D::CCtlLabel* title, bool building);
    void         PlaceTitle(const CPlayerInfo& player, int32_t i);
    void         ShowLevel(const CPlayerInfo& player, int32_t i);
    void         ShowBadges(const CPlayerInfo& player, int32_t i, bool building);
    void         ShowCompanionFigures(int32_t i);
    void         PlayIdleMotion(int32_t seat);
    void         PlaceSeatedResidents();
    void         SeatAvatar(CRoomAvatar& avatar, int32_t seat, uint8_t spot, uint8_t gender);
    void         UpdateOwnMovement();
    void         SendStopWalk();
    void         SendFacing(int32_t direction);
    void         UpdateResidents();
    void         ReleasePairing(int32_t seat);
    void         SaveHeldFlags(int32_t seat);
    void         RestoreHeldFlags(int32_t seat);
    CRoomAvatar* OwnAvatar() const;
    int32_t      SeatOfName(const std::string& name) const;
    // Handlers.
    void OnResidentEntered(CMsg& msg);    // 13007
    void OnResidentBadges(CMsg& msg);     // 13081
    void OnLevelInfoBC(CMsg& msg);        // 2141
    void OnTitleChangeAck(CMsg& msg);     // 4093
    void OnResidentLeft(CMsg& msg);       // 13024
    void OnResidentMove(CMsg& msg);       // 13026
    void OnSeatAck(CMsg& msg);            // 13076
    void OnStandUpAck(CMsg& msg);         // 13078
    void OnSeatBC(CMsg& msg);             // 13079
    void OnStandUpBC(CMsg& msg);          // 13080
    void OnHouseStyleReply(CMsg& msg);    // 13053
    void OnHouseStyleChanged(CMsg& msg);  // 13070
    void OnEnterRoomAck(CMsg& msg);       // 3003
    void OnInterMotionInvite(CMsg& msg);  // 2131
    void OnInterMotionAnswer(CMsg& msg);  // 2129
    void OnInterMotionPlay(CMsg& msg);    // 2132

    struct HeadOverlay {
        Ctl2D::CCtlLabel*                 level    = nullptr;
        Ctl2D::CCtlLabel*                 title    = nullptr;
        Ctl2D::CCtlLabel*                 family   = nullptr;
        Ctl2D::CCtlStatic*                levelPic = nullptr;
        Ctl2D::CCtlStatic*                emblem   = nullptr;
        Ctl2D::CCtlAvtShow*               figure   = nullptr;  // the small figure
        Ctl2D::CCtlStatic*                arrow    = nullptr;
        std::array<Ctl2D::CCtlStatic*, 6> badges{};
        int32_t                           badgePlaces = 0;
    };
    std::function<CAvatarModel*(const CPlayerInfo&)> m_modelMaker;
    std::array<HeadOverlay, RESIDENTS>               m_heads{};
    std::array<std::vector<TexFrame>, 5>             m_levelPicAnim;
    std::vector<int32_t>                             m_clickedResidents;
    uint8_t                                          m_ownSitSpot             = 255;
    uint8_t                                          m_otherSitSpot           = 255;
    int32_t                                          m_heldArrow              = -1;
    uint8_t                                          m_arrowPressed           = 0;
    uint8_t                                          m_placedAfterInteraction = 0;
    uint8_t                                          m_enterArmed             = 1;
    uint8_t                                          m_enterUsed              = 1;
    // The interaction under way and its invitation.
    std::string                    m_interInviter;
    uint8_t                        m_interTag     = 0;
    int32_t                        m_interCard    = 0;
    uint8_t                        m_interSub     = 0;
    int32_t                        m_interKind    = 0;
    uint8_t                        m_interRunning = 0;
    std::array<float, RESIDENTS>   m_savedYaw{};
    std::array<int32_t, RESIDENTS> m_pairPartner{-1, -1};
    std::array<Vec3, RESIDENTS>    m_savedPositions{};
    std::array<uint8_t, RESIDENTS> m_returnMark{};
    std::array<uint8_t, RESIDENTS> m_keepFacing{};
    std::array<uint8_t, RESIDENTS> m_residentPosed{};
    // --- items, worn clothes, counters, the task mark, dialogs, menus and screen helpers
    //     (topic files _Items and _Dialogs) ---
public:
    static constexpr size_t COMPANION_FIGURES = 7;
    // The item show over a resident: shown, and its phase (1 the animation, 2 the labels).
    bool    IsPackShown(int32_t resident) const;
    int32_t GetPackPhase(int32_t resident) const;
    size_t  CountPackFrames() const { return m_packAnimFrames.size(); }
    int32_t GetTaskAnimFrame() const { return m_taskAnimFrame; }
    bool    IsPanelMarkSet() const { return m_panelMark != 0; }
    // The factories: each frees the dialog its slot held before; the wardrobe, items and
    // partner pet refuse while the own figure sits.
    void OpenMailBoxDlg();
    void OpenMusicPlayerDlg();
    void OpenTvDlg();
    void OpenHouseInfoDlg();
    void OpenDecorationDlg();
    void OpenCabinetDlg();
    void OpenItemDlg();
    void OpenPetInfoDlg();
    void OpenEventDlg();
    void OpenActivityHubDlg();
    void OpenBabyInfoDlg();
    void OpenTaskDlg();  // only while none is open
    void OpenExchangeAwardDlg();
    void OpenCarnieDlg();
    void OpenPlayerInfo(const std::string& nick);
    void OpenMailTo(const std::string& nick);
    void OpenCertificateDlg();
    // The two shortcut menus and their entries (entry 4 of the first, 2 of the second do nothing).
    void OpenShortcutMenu();
    void OpenApplyMenu();
    void OnShortcutEntry(int32_t entry);
    void OnApplyEntry(int32_t entry);
    void TogglePanel();
    // The companion figures of a resident from the badge entries kept under the player's name.
    void ShowCompanionFigures(const std::string& name, int32_t resident);

private:
    void              OnHouseButton(const std::string& name);
    void              OnHelpButton(const std::string& name);
    void              OnMenuEntry(Ctl2D::CCtlEventSink* sender);
    bool              IsOwnFigureSeated() const;
    void              AnimateTaskMark();
    void              OnItemPackAck(CMsg& msg);           // 14006
    void              OnTaskListChanged(CMsg& msg);       // 13034
    void              OnWornItemList(CMsg& msg);          // 7001
    void              OnResidentDressChanged(CMsg& msg);  // 13057
    void              OnItemCountList(CMsg& msg);         // 7018
    void              UpdatePackPhases();
    void              ShowPackOverlays(int32_t resident, bool shown);
    Ctl2D::CCtlLabel* PackLabel(int32_t resident);
    int32_t           LocalResident() const;
    void              ShowLevelOfResident(int32_t resident);

    std::array<Ctl2D::CCtlLabel*, RESIDENTS>                                  m_packAnimLabels{};
    std::vector<TexFrame>                                                     m_packAnimFrames;
    std::array<uint32_t, RESIDENTS>                                           m_packPhaseStart{};
    std::array<uint32_t, RESIDENTS>                                           m_packLastTick{};
    std::array<int32_t, RESIDENTS>                                            m_packPhase{};
    std::array<int32_t, RESIDENTS>                                            m_packShown{};
    std::array<std::array<Ctl2D::CCtlAvtShow*, COMPANION_FIGURES>, RESIDENTS> m_companionShows{};
    int32_t m_menuKind = 0;  // 1 shortcut, 2 apply
    // Photo booth: the booth's requests and answers, the couple photo on the house sign.
public:
    void                OnPhotoBoothClicked();  // 13101
    void                OnPhotoInviteReply(int32_t answer);
    const CCouplePhoto& GetCouplePhoto() const { return m_couplePhoto; }

private:
    void OnPhotoBoothAck(CMsg& msg);    // 13102
    void OnPhotoInvite(CMsg& msg);      // 13103
    void OnPhotoBoothOpen(CMsg& msg);   // 13105
    void OnPhotoAnswer(CMsg& msg);      // 13106
    void OpenPhotoBooth(uint8_t mode);  // 1 the inviter, 0 the invited
    void CapturePhotoViews();
    void StepPhotoBooth();
    void StepHousePhoto();

    std::array<Ctl2D::CCtlAvtShow*, RESIDENTS> m_photoViews{};  // the house screen's portraits
    CCouplePhoto                               m_couplePhoto;
    uint8_t                                    m_photoWanted = 0;
    // The invitation box's answer reaches the house only while it lives.
    std::shared_ptr<CStateMyCohabitHouse*> m_photoAlive =
        std::make_shared<CStateMyCohabitHouse*>(this);
};
