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
#include <string>
#include <vector>

#include "IState.h"
#include "gamedata/PlayerInfoMgr.h"
#include "state/RoomChatLink.h"
#include "state/room/CouplePhoto.h"
#include "system/TextureMgr.h"

class CMsg;
class CDialogBase;
class CRoomAvatar;
class CCamera;
class CLightNode;
class CStageScene;
class CBillboardAnim;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlChatBubble;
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
    HouseTask task;
};
HouseTaskPick PickHouseTask(const std::map<int32_t, std::unique_ptr<HouseTask>>& tasks);

// The state a replay chosen on the television leads to: 19 for a beat-battle replay of tags 5 to
// 13 whose header reads whole, else 18. `name` is the settings record's name, a plain file name
// in the replay folder; any other name counts as a file not opened.
int32_t HouseReplayState(const std::string& name);

class CStateMyCohabitHouse : public IState {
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
    const HouseTask&       GetCurrentTask() const { return m_currentTask; }
    bool                   HasTaskMark() const { return m_taskMark != nullptr; }
    const CStageScene*     GetScene() const { return m_scene.get(); }
    CRoomAvatar*           GetResident(int32_t i) const;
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
        Handler     handler;  // null: routed to work not built yet, logged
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
    void OnHouseButton(const std::string& name);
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
    void                         StepAngelChain();
    void                         StepOverlays();
    void                         AnimateTaskMark();
    void                         CarryOutLeave();
    bool                         AnyOpen(std::initializer_list<HouseDialog> slots) const;
    // --- messages (topic file _Messages) ---
    void Broadcast(CMsg& msg);
    void OnItemPackReply(CMsg& msg);    // 14006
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
    HouseTask                            m_currentTask;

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
