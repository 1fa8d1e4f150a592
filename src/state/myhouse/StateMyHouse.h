#pragma once

// The player's own house (state 15): the own figure walks with the arrow keys under a head
// panel, the furniture buttons open the house dialogs, the garden's one plant is sown, cared
// for and harvested, friends' trees are watered or picked from the garden window, and the ways
// out lead to the hall, the family centre, a room or a replay.
//
// The one rule: every owned dialog lives in one slot of `m_dialogs`; a new dialog takes its slot
// only after the slot's old one was freed, and a finished dialog leaves its slot before what it
// asked for is opened. The switch to another state is asked for once, after the fade.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/angel/CarnieDlg.h"
#include "state/IState.h"
#include "state/SocialRequestSet.h"
#include "system/TextureMgr.h"

class CMsg;
class CRoomAvatar;
class CAvatarModel;
class CCamera;
class CLightNode;
class CStageScene;
class CPlayerInfo;
struct PlantRecord;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlEventSink;
class CCtlLabel;
class CCtlStatic;
}  // namespace Ctl2D

constexpr int32_t STATE_MY_HOUSE_ID = 15;

// The owned dialogs; messages are handed on in the order of `MyHousePassOn` (the state's file).
enum class MyHouseDialog : int32_t {
    Mail,
    Cabinet,
    Depart,
    Item,
    Player,
    Tv,
    PetInfo,
    RiskResult,
    Event,
    ExchangeAward,
    Wings,
    Bangle,
    Certificate,
    BangleShow,
    Carnie,
    AngelGift,
    Wish,
    Angel,
    WishList,
    WishGiftList,
    Refine,
    Pieces,
    Treasure,
    RightsGame,
    Rainbow,
    LoveTree,
    Plant,
    PlantDo,
    GetPlant,
    Lingqu,
    WormGame,
    PlantGame,
    MyCheckout,
    Count
};

// --- the house's tables, pure --------------------------------------------------------------------

// The state a replay chosen on the television leads to: 19 for a file of tags 5..13 whose header
// reads whole with the beat-battle byte set, else 18 (no file, a short one, another tag).
int32_t MyHouseReplayState(const std::string& name);
// The title over the head: the text (GBK) and its colours; empty text for none.
struct MyHouseTitle {
    std::string text;
    uint32_t    colour = 0, outline = 0;
};
MyHouseTitle MyHouseTitleOf(const CPlayerInfo& player);
// The level over the head: a level picture 191..195 (0 none) or the text.
struct MyHouseLevel {
    int32_t     picture = 0;
    std::string text;
};
MyHouseLevel MyHouseLevelOf(int32_t level);
// The x of badge k (1..n) when n places are laid out.
float MyHouseBadgeX(int32_t k, int32_t n);
// The status effect the record's worn items (and level) give; 0 none.
int32_t MyHouseStatusEffect(const CPlayerInfo& player);
// The idle motion category by the first special flag set, in the house's priority order.
int32_t MyHouseIdleCategory(const CPlayerInfo& player, int32_t otherwise);
// The item a plain harvest of a plant kind hands to the harvest dialog; nullopt past the table.
std::optional<int32_t> MyHouseHarvestItem(uint8_t kind);
// The last page of a list of n entries shown `rows` at a time.
uint8_t MyHouseLastPage(size_t n, size_t rows);
// A visit log line (GBK): who came and what they did to which flower.
std::string MyHouseLogLine(const std::string& visitor, const std::string& flower, uint8_t stolen);

class CStateMyHouse : public IState, public ISocialCarrier, public IStarAgencyDoor {
public:
    static constexpr size_t LOG_ROWS    = 7;
    static constexpr size_t FRIEND_ROWS = 5;
    static constexpr size_t REWARDS     = 5;

    CStateMyHouse();
    ~CStateMyHouse() override;

    void LoadPics() override;
    void Initialize() override;
    bool LeaveForStarAgency() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    SocialCarrierKind GetSocialKind() const override { return SocialCarrierKind::House; }
    void              LeaveForSocial(const SocialLeave& way) override;
    void              OpenSocialDialog(SocialDialog which) override;
    void              EnterSharedHouse() override;

    // For tests: the clock, and the state the house was entered from.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetPreviousState(int32_t id) { m_previousState = id; }
    // For tests: how the own figure's model is made (the dressed model of the record otherwise).
    void SetModelMaker(std::function<CAvatarModel*(const CPlayerInfo&)> maker) {
        m_modelMaker = std::move(maker);
    }

    CDialogBase* GetDialog(MyHouseDialog slot) const {
        return m_dialogs[static_cast<size_t>(slot)].get();
    }
    // Frees what the slot held first, then puts the new dialog there (null only frees).
    void OpenDialog(MyHouseDialog slot, std::unique_ptr<CDialogBase> dialog);

    // Ways out: the exit button, Escape and the hub's hall request (hall code 12).
    void LeaveForHall(int32_t hallCode);
    void StartReplay();

    // What tests and the walk read.
    int32_t                             GetNextState() const { return m_nextState; }
    bool                                IsLeaving() const { return m_leaving != 0; }
    uint32_t                            GetSwitchRequests() const { return m_switchRequests; }
    CRoomAvatar*                        GetAvatar() const { return m_avatar.get(); }
    const CStageScene*                  GetScene() const { return m_scene.get(); }
    int32_t                             GetHeldKey() const { return m_heldKey; }
    bool                                IsRiskResultPending() const { return m_riskPending != 0; }
    int32_t                             GetRiskCount() const { return m_riskCount; }
    const std::array<int32_t, REWARDS>& GetRiskCodes() const { return m_riskCodes; }
    int32_t                             GetPackPhase() const { return m_packPhase; }
    bool                                IsPackActive() const { return m_packActive != 0; }
    CSocialRequestSet&                  GetSocial() { return m_social; }
    int32_t                             GetSelectedPot() const { return m_selectedPot; }

    // --- avatar and head panel (topic file _Avatar) ---
    enum class Head : int32_t { Name, Level, Title, FamilyName };
    Ctl2D::CCtlLabel*  GetHeadLabel(Head which) const;
    Ctl2D::CCtlStatic* GetLevelIcon() const { return m_levelIcon; }
    Ctl2D::CCtlStatic* GetBadgeIcon(int32_t k) const;  // 1..6
    Ctl2D::CCtlStatic* GetPackPicture() const { return m_packPicture; }
    Ctl2D::CCtlStatic* GetHeadPanel() const { return m_headPanel.get(); }
    void               OnKeyDown(int32_t key);
    void               OnKeyUp(int32_t key);
    void               OnSceneMouse(int32_t x, int32_t y, bool press);

    // --- plant (topic file _Plant) ---
    void OpenPlantPopMenu();
    void SelectPot(int32_t pot);
    void SelectOwnPot() { SelectPot(1); }
    void OnHarvestConfirm(int32_t answer);

    // --- garden window (topic file _Garden) ---
    void OnPlantLogItem();
    void OnLogTab();
    void OnFriendTab();
    void OnLogPageUp();
    void OnLogPageDown();
    void OnFriendPageUp();
    void OnFriendPageDown();
    void OnWaterFriend(Ctl2D::CCtlEventSink* button);
    void OnTakeFruit(Ctl2D::CCtlEventSink* button);

private:
    uint32_t Now() const;
    // --- screen and frame (StateMyHouse.cpp, _Frame) ---
    void                         BindControls();
    void                         BuildScene();
    void                         ToggleInterface();
    void                         StartFadeOut(int32_t next);
    std::unique_ptr<CDialogBase> Drive(MyHouseDialog slot);
    void                         DriveAndFree(MyHouseDialog slot) { Drive(slot); }
    bool                         AnyOpen(std::initializer_list<MyHouseDialog> slots) const;
    void                         CarryOutLeave();
    void                         ServeActivityHub();
    void                         StepWardrobe();
    void                         StepItems();
    void                         StepTelevision();
    void                         StepRiskResult();
    void                         StepCarnival();
    void                         PassOn(CMsg& msg);
    void                         OnEnterRoomReply(CMsg& msg);  // 3003
    // --- avatar (topic file _Avatar) ---
    void CreateHeadPanel();
    void BuildAvatar();
    void RedressAvatar();
    void PlayIdle(int32_t otherwise, bool test, int32_t player, int32_t restart);
    void FillHeadPanel();
    void ShowTitle();
    void FillHeadItems();
    void FillBadges();
    void FillLevel();
    void RefreshCompanions();
    void StepItemPack();
    void ShowHeadParts(bool shown);
    void OnItemList(CMsg& msg);     // 7001
    void OnTitleChange(CMsg& msg);  // 4093
    void OnItemPack(CMsg& msg);     // 14006
    void OnPetState(CMsg& msg);     // 11025
    // --- notices (topic file _Notices) ---
    void OnPartnerJob(CMsg& msg);     // 11013
    void OnRainbowTask(CMsg& msg);    // 63301
    void OnMailList(CMsg& msg);       // 6001
    void OnFunctionItems(CMsg& msg);  // 7018
    // --- plant (topic file _Plant) ---
    void OnGardenInfo(CMsg& msg);    // 13042
    void OnSowAck(CMsg& msg);        // 13040
    void OnCareAck(CMsg& msg);       // 13044
    void OnMiniGameAck(CMsg& msg);   // 13049
    void OnHarvestAck(CMsg& msg);    // 13051
    void OnPlantGrowth(CMsg& msg);   // 13062
    void OnPlantRemoved(CMsg& msg);  // 13063
    void OnRewardAck(CMsg& msg);     // 13083
    void FillStagePot();
    void ShowNewPlant(const PlantRecord& shown);
    // --- garden window (topic file _Garden) ---
    void BindGarden();
    void OnVisitLog(CMsg& msg);    // 13093
    void OnFriendList(CMsg& msg);  // 13095
    void RefreshVisitLog();
    void RefreshFriends();
    void ClearVisitLogRows();
    void ClearFriendRows();
    void UpdatePageButtons(bool log);

    std::function<uint32_t()>                        m_clock;
    std::function<CAvatarModel*(const CPlayerInfo&)> m_modelMaker;
    int32_t                                          m_previousState = 0;

    // Leaving.
    int32_t  m_nextState      = -1;
    uint8_t  m_leaving        = 0;
    uint8_t  m_toBackground   = 0;
    uint32_t m_switchRequests = 0;
    uint8_t  m_exited         = 0;

    std::array<std::unique_ptr<CDialogBase>, static_cast<size_t>(MyHouseDialog::Count)> m_dialogs;

    std::unique_ptr<CStageScene> m_scene;
    std::unique_ptr<CLightNode>  m_light;
    std::unique_ptr<CCamera>     m_camera;
    std::unique_ptr<CRoomAvatar> m_avatar;

    uint8_t m_interfaceHidden = 1;
    int32_t m_heldKey         = -1;
    int32_t m_shownTrack      = -1;

    // Partner job result.
    uint8_t                      m_riskPending = 0;
    int32_t                      m_riskCount   = -1;
    std::array<int32_t, REWARDS> m_riskCodes{};

    // Head panel: the root follows the head; the tree owns its children.
    std::unique_ptr<Ctl2D::CCtlStatic>   m_headPanel;
    Ctl2D::CCtlLabel*                    m_nameLabel   = nullptr;
    Ctl2D::CCtlLabel*                    m_titleLabel  = nullptr;
    Ctl2D::CCtlLabel*                    m_levelLabel  = nullptr;
    Ctl2D::CCtlLabel*                    m_familyLabel = nullptr;
    Ctl2D::CCtlStatic*                   m_levelIcon   = nullptr;
    Ctl2D::CCtlStatic*                   m_emblemIcon  = nullptr;
    Ctl2D::CCtlStatic*                   m_arrow       = nullptr;
    Ctl2D::CCtlStatic*                   m_packPicture = nullptr;
    Ctl2D::CCtlAvtShow*                  m_specialShow = nullptr;
    std::array<Ctl2D::CCtlStatic*, 6>    m_badges{};
    std::array<Ctl2D::CCtlStatic*, 4>    m_statusIcons{};
    std::array<Ctl2D::CCtlAvtShow*, 7>   m_itemShows{};
    std::vector<TexFrame>                m_emblemFrames;
    std::array<std::vector<TexFrame>, 5> m_levelFrames;
    std::vector<TexFrame>                m_statusFrames;
    std::vector<TexFrame>                m_packFrames;
    int32_t                              m_packPhase    = 0;
    uint32_t                             m_packStart    = 0;
    uint32_t                             m_packLastTick = 0;
    uint8_t                              m_packActive   = 0;

    // Plant.
    int32_t m_selectedPot         = 1;
    int32_t m_skipNextPlantDialog = 1;

    CSocialRequestSet m_social{*this};
    // A box's answer reaches the house only while it lives.
    std::shared_ptr<CStateMyHouse* const> m_alive = std::make_shared<CStateMyHouse* const>(this);
};
