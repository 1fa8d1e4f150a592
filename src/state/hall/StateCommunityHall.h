#pragma once

// The community hall (state 16): the 3D square of stage scene 49 under the hall's 2D screen,
// with areas around it (pages 0..6) and the lobby page (4) with its player lists and chat.
// Moving between areas is an area walk: a code is stored in the state manager, the camera set
// of that code plays, and when the walk arrives the hall acts on the code (RunAreaTransition).
//
// The one rule: every message reaches the hall rewound to the start of its body, and every
// dialog the hall hands it on to gets it rewound again.
//
// Split by topic: StateCommunityHall.cpp (life, frame, transitions), _Bind (controls),
// _Messages (dispatch), _Lists (the player lists), _Areas (walks, menus, cameras), _Rooms (the
// lobby page's room cards, joins, quick join, create and invitations).

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialog/angel/CarnieDlg.h"
#include "dialog/pet/PetSpeechCycle.h"
#include "gamedata/activity/RightsGame.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleRequests.h"
#include "state/IState.h"
#include "state/LobbyRoomList.h"
#include "state/RelationReplies.h"
#include "state/RoomChatLink.h"

class CMsg;
class CDialogBase;
class CStageScene;
class CGameConfig;
class CPlayerInfo;
class CLightNode;
class CChatTextList;
namespace Ctl2D {
class CCtlEventSink;
class CCtlListCtrl;
class CCtlReportList;
class CCtlLabel;
class ICtlEffect;
}  // namespace Ctl2D

// The hall's dialogs, owned by the hall while open. The classes of most of them belong to
// later screens; their slots stay empty until those exist.
enum class HallDialog : int32_t {
    Marriage,
    IntimateFriend,
    Mail,
    RoomPassword,
    PartnerTeam,
    PartnerInfo,
    DailyTask,
    AwardExchange,
    BabyInfo,
    Refine,
    Certificate,
    BangleShow,
    TreasureHouse,
    RightsGame,
    LoveTree,
    BossNotice,
    RoomCreate,
    PlayerInformation,
    CohabitHouseInfo,
    EventInquiry,
    Options,
    PartnerPet,
    Activity,
    QuickEnter,
    FriendNotice,
    AddFriend,
    Item,
    RoomInformation,
    CreateCohabitation,
    CohabitInvite,
    SearchRoommate,
    PetAdventureResult,
    SecondBossNotice,
    Rainbow,
    Carnie,
    AngelGift,
    Wish,
    Angel,
    WishList,
    WishGiftList,
    Pieces,
    Count
};

// Area transition codes the hall names.
constexpr uint32_t HALL_CODE_NONE          = 0;
constexpr uint32_t HALL_CODE_BACK_TO_SEL   = 8;
constexpr uint32_t HALL_CODE_TO_SQUARE     = 10;
constexpr uint32_t HALL_CODE_FROM_CARNIVAL = 15;
constexpr uint32_t HALL_CODE_FROM_SEL      = 46;
constexpr uint32_t HALL_CODE_LEAVE_HALL    = 47;
constexpr uint32_t HALL_CODE_FROM_WEB      = 48;
constexpr uint32_t HALL_CODE_MAX           = 124;

// Hall pages.
constexpr int32_t HALL_PAGE_SQUARE   = -1;
constexpr int32_t HALL_PAGE_CARNIVAL = 1;  // the square's carnival: the scene under its hub
constexpr int32_t HALL_PAGE_LOBBY    = 4;
constexpr int32_t HALL_PAGE_HOUSE    = 6;
constexpr int32_t HALL_PAGE_ARRIVING = 8;
constexpr int32_t HALL_PAGE_INTIMATE = 9;
constexpr int32_t HALL_PAGE_MARRIAGE = 10;

constexpr int32_t HALL_AREAS      = 7;  // 0..6 with a tip window
constexpr int32_t HALL_HALOS      = 8;  // 0..7, 7 the way out
constexpr int32_t HALL_TASK_MARKS = 15;
constexpr int32_t HALL_SCENE_ID   = 49;
constexpr size_t  HALL_ROOM_NODES = 200;

// Name colours of the player lists.
constexpr uint32_t HALL_COLOUR_HIGH_LEVEL = 0xFFFF7600;
constexpr uint32_t HALL_COLOUR_OFFLINE    = 0xFF888888;
constexpr uint32_t HALL_COLOUR_LEFT       = 0xFF656565;
constexpr uint32_t HALL_COLOUR_BACK       = 0xFFFFFFFF;
constexpr uint32_t HALL_COLOUR_TIP        = 0xFF661BE4;

// The replay state for the launcher's replay file: 19 for a beat-battle file, 18 for another,
// 0 (logged) for a name or file that cannot be played. Asked once per run: the first call that
// finds a name marks it asked.
int32_t HallLauncherReplayState(CGameConfig& config);

// The shell-open record of the web shop button: the page it opens, from the settings.
struct HallWebLaunch {
    std::string url;
    bool        minimized = true;
};

class CStateCommunityHall : public IState, public IStarAgencyDoor {
public:
    static constexpr uint32_t FADE_MS      = 1000;
    static constexpr int32_t  SOUND_ENTER  = 3;
    static constexpr int32_t  SOUND_OUT    = 230;
    static constexpr int32_t  SOUND_IN     = 231;
    static constexpr float    HALL_FOV     = 0.7330383f;
    static constexpr uint32_t MAIL_POLL_MS = 300000;
    static constexpr uint32_t PET_POLL_MS  = CPlayerInfoMgr::PET_STATUS_PERIOD_MS;
    static constexpr uint32_t PET_CYCLE_MS = CPetSpeechCycle::CYCLE_MS;
    // The user list's rows from entries: a channel list holds 3,276 users at most.
    static constexpr size_t HALL_USER_ROWS_LIMIT = 4000;

    CStateCommunityHall();
    ~CStateCommunityHall() override;

    void LoadPics() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override { OnBack(); }
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override {}

    // The frame.
    void EnterLobbyPage();
    void ResetHallData();
    void RunAreaTransition();
    void LoadLobbyInterface();

    // Areas, walks and cameras.
    void    SetupAreaCamera();
    void    StartAreaCamera();
    void    CheckAreaArrival();
    void    UpdateAreaHalos();
    void    ResetExitCamera();
    void    CloseLobbyPage();
    void    HideTaskMarkers();
    void    OnBack();
    bool    CloseChatExpressionPicker();
    void    OnReturnToSquare();
    void    SquareMouseMove(int32_t x, int32_t y);
    void    SquareClick(int32_t x, int32_t y);
    int32_t PickArea(int32_t x, int32_t y) const;  // the map object there; -1 none
    void    PickedArea(int32_t area);              // the click's work once an area is picked
    void    GoToFamilyCentre();
    void    GoToRanking();
    void    GoToWeddingArea();
    void    GoToDanceRooms();
    void    GoToShopArea();
    void    GoToHouseArea();
    void    GoToCarnival();
    void    LeaveLobbyForShop();
    void    LeaveLobbyForFamily();
    void    LeaveLobbyForHouse();
    void    LeaveLobbyForRanking();
    void    LeaveLobbyForWedding();
    void    OpenInfoMenu();
    void    OpenPlacesMenu();
    void    OpenLobbyInfoMenu();
    void    OpenLobbyPlacesMenu();
    void    RunInfoMenuItem(int32_t item);
    void    RunLobbyInfoMenuItem(int32_t item);
    void    RunPlacesMenuItem(int32_t item);
    void    RunLobbyPlacesMenuItem(int32_t item);
    void    OnHallEffectEnd(Ctl2D::ICtlEffect* effect);

    // A menu's items, in order; null for an item that does nothing on that page.
    using HallAction = void (CStateCommunityHall::*)();
    using HallMenu   = std::array<HallAction, 5>;

    // The player lists' cells.
    void SetLevelCell(const CPlayerInfo& player, int32_t row, int32_t column,
                      Ctl2D::CCtlReportList& list) const;
    // The same cell for a level read off the wire, for the lobby's dialogs.
    static void SetLevelCell(int32_t level, bool hidden, int32_t row, int32_t column,
                             Ctl2D::CCtlReportList& list);
    void SetIntimacyCell(const CPlayerInfo& player, int32_t row, int32_t column,
                         Ctl2D::CCtlReportList& list) const;
    void SetIntimacyTotalCell(const CPlayerInfo& player, int32_t row, int32_t column,
                              Ctl2D::CCtlReportList& list) const;
    bool IsFamilyBusy() const;
    void RefreshFamilyList();

    // What the hall's dispatch last did with a message: the handler's name, or "" when no
    // handler of the hall took it (it may still have reached dialogs).
    const char*  GetLastRoute() const { return m_lastRoute; }
    int32_t      GetPage() const { return m_page; }
    int32_t      GetNextState() const { return m_nextState; }
    bool         IsLeaveArmed() const { return m_leaveArmed != 0; }
    bool         IsLobbyClosing() const { return m_lobbyClosing != 0; }
    uint32_t     GetTransitionRunning() const { return m_transitionRunning; }
    int32_t      GetHaloState(int32_t area) const { return m_haloState[static_cast<size_t>(area)]; }
    CStageScene* GetScene() const { return m_scene; }
    const HallWebLaunch& GetWebLaunch() const { return m_webLaunch; }
    size_t               GetRoomNodeCount() const { return m_roomNodes; }

    // The lobby page's rooms: six cards over the waiting or all rooms, joins and creation.
    static constexpr int32_t  ROOM_CARDS         = CLobbyRoomList::PAGE_ROWS;
    static constexpr uint32_t COLOUR_MODE_SPECIAL = ROOM_MODE_COLOUR_SPECIAL;
    static constexpr uint32_t COLOUR_MODE_PLAIN   = ROOM_MODE_COLOUR_PLAIN;
    static constexpr uint32_t COLOUR_PLAIN_NAME   = 0xFF821438;
    static constexpr const char* SEAT_NONE   = "StateCommunityHall\\man.an";
    static constexpr const char* SEAT_FEMALE = "StateCommunityHall\\female.an";
    static constexpr const char* SEAT_MALE   = "StateCommunityHall\\male.an";

    const CLobbyRoomList& GetRooms() const { return m_rooms; }
    int32_t GetFirstRoom() const { return m_firstRoom; }
    bool    IsJoinSent() const { return m_joinSent != 0; }
    bool    IsQuickJoining() const { return m_quickJoin != 0; }
    uint8_t GetChosenRoom() const { return m_chosenRoom; }
    uint8_t GetInvitedRoom() const { return m_invitedRoom; }
    const std::string& GetSeatPicture(int32_t card, int32_t seat) const {
        return m_seatPics[static_cast<size_t>(card)][static_cast<size_t>(seat)];
    }
    void RefreshRoomList(int32_t first);  // the six cards from that list position
    void OnShowWaitingRooms();
    void OnShowAllRooms();
    void OnRoomCardCheck(int32_t card);   // a click selects the card
    void OnRoomCardClick();               // a double click joins the selected card's room
    void OnRoomCardInfo(int32_t card);
    void OnRoomModeTab(int32_t tab);      // 0 win1, 1 win3, 2 win4
    void OpenQuickEnter();
    void OnAddFriendButton();
    void OpenRoomCreate();
    void OpenOptionsDialog();  // the information menu's last item
    void OpenExchangeAwardDialog();       // the information menu's second item
    void QuickJoinRoom();                 // the search the quick-enter dialog's OK starts
    void JoinChosenRoom();
    void OnStageInviteAnswer(int32_t answer);

    CDialogBase* GetDialog(HallDialog slot) const;
    // Opens a dialog into its slot; an old one there is deleted first.
    void OpenDialog(HallDialog slot, std::unique_ptr<CDialogBase> dialog);
    // OpenDialog for an unasked dialog's opener: the life of what opened.
    std::weak_ptr<CDialogBase*> OpenUnasked(HallDialog slot, std::unique_ptr<CDialogBase> dialog);


private:
    // Binding.
    void BindAreaControls();
    void BindHallEffects();
    void BindLobbyControls();
    void BindRoomCards();
    void BindRoomControls();
    void BindClick(Ctl2D::CCtlEventSink* button, void (CStateCommunityHall::*click)());

    // The frame's parts.
    void SendStartRequests();
    void SendLobbyRequests();
    void RunDialogs();
    void RunLeaveStep();
    void UpdateAreaTips();
    void RunArrival();
    void RunPetCycle();
    void Leave() { m_leaveArmed = m_leaveFlag = 1; }
    void SetPage(int32_t page);
    void WalkTo(uint32_t code);
    struct AreaWalk;
    void WalkByPage(const AreaWalk& walk);
    void RunLobbyClosingEffects();
    void LeaveLobbyPage(int32_t next, uint32_t code, bool redirect);
    void LeaveLobbyByDoor(int32_t next, int32_t sound);
    void HouseAreaHandling(bool checkFlag);
    void ShowHalos(bool show);
    void ApplyCamera(float ex, float ey, float ez, float tx, float ty, float tz);
    void BuildMenu(const char* menu, const char* hide, const char* itemFormat, int32_t disabledItem,
                   const HallMenu& actions);
    void OnMenuItem(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t data);

    // Dispatch.
    bool RouteAnyPage(CMsg& msg);
    bool RouteLobbyPage(CMsg& msg);
    bool RouteOtherPage(CMsg& msg);
    void PassToDialogs(CMsg& msg, std::initializer_list<HallDialog> slots);
    void OnEventAck(CMsg& msg);
    void OnActiveDegreeClosed();
    void OnRainbowTaskAck(CMsg& msg);
    void OnFamilyItemsAck(CMsg& msg);
    void OnItemListAck(CMsg& msg);

    // Rooms.
    bool RouteRooms(CMsg& msg, bool lobbyPage);
    void OnRoomListAck(CMsg& msg);
    void OnRoomChangeAck(CMsg& msg, const char* route);
    void OnJoinRoomAck(CMsg& msg);
    void OnCreateRoomAck(CMsg& msg);
    void OnStageInvite(CMsg& msg);
    void OnRoomDialogClosed(HallDialog slot, CDialogBase& dialog);
    // The carnival: the hub and the dialogs it leads to hand over by the request code.
    void OpenCarnival();
    void OnCarnivalDialogClosed(HallDialog slot);
    void LeaveCarnival();  // back to the square once the carnival's last dialog has gone
    bool LeaveForStarAgency() override;
    void PollRoomInformation(CDialogBase& dialog);  // its whisper goes to the chat edit
    void SetRoomScroll(int32_t count);
    void DrawRoomCard(int32_t card, const CRoomListItem* room, bool waitingMode);
    void SetRoomCardFrames(int32_t card, int32_t players, int32_t males);
    void SendJoin(uint8_t room, const std::string& password, uint8_t invited);
    void EnterRoom();

    // Lists.
    void OnChannelUserListAck(CMsg& msg);
    void OnChannelEnterAck(CMsg& msg);
    void OnChannelLeaveAck(CMsg& msg);
    void OnUserStatusAck(CMsg& msg);
    void OnFriendListAck(CMsg& msg);
    void OnAddFriendAck(CMsg& msg);
    void OnDeleteFriendAck(CMsg& msg);
    void OnAddBlackListAck(CMsg& msg);
    void OnDeleteBlackListAck(CMsg& msg);
    void OnLevelHiddenAck(CMsg& msg);
    void FillUserRow(const CPlayerInfo& player, int32_t row);
    void SetGenderCell(const CPlayerInfo& player, int32_t row, Ctl2D::CCtlReportList& list,
                       bool roles) const;
    void SetBadgeCell(const CPlayerInfo& player, int32_t row, int32_t column,
                      Ctl2D::CCtlReportList& list) const;
    void SetLocationCell(const CPlayerInfo& player, int32_t row, int32_t column,
                         Ctl2D::CCtlReportList& list) const;
    void SetNameCell(const CPlayerInfo& player, int32_t row, int32_t column,
                     Ctl2D::CCtlReportList& list, bool levelColour) const;
    bool IsLevelHidden(const CPlayerInfo& player) const;
    void SetLevelHidden(const std::string& name, bool hidden);
    // The friend list asked for again (2031) in the frame step.
    void RequestFriendList() { m_friendListAsking.Want(); }
    void RunListUpkeep();  // the frame's sort of the known players and friend list request
    void SortKnownPlayersOnceAFrame();  // at most one sort a frame besides the frame's own
    // Far beyond the players the client knows at once; past it, names no longer known go.
    static constexpr size_t HIDDEN_LEVELS_LIMIT = CPlayerInfoMgr::KNOWN_PLAYER_LIMIT;

    // The state.
    int32_t                     m_nextState    = -1;
    uint8_t                     m_leaveArmed   = 0;
    uint8_t                     m_leaveFlag    = 0;
    uint8_t                     m_lobbyClosing = 0;
    uint8_t                     m_leaveSent    = 0;        // 1009 and the requests went out once
    CStageScene*                m_scene        = nullptr;  // kept by the state manager
    std::unique_ptr<CLightNode> m_light;
    uint8_t                     m_invitedRoom = 255, m_invitedMode = 0;
    uint8_t                     m_chosenRoom = 0;
    CLobbyRoomList              m_rooms{RoomOrder::DiamondThenHundred, RoomRecordForm::WithHouse};
    int32_t                     m_firstRoom     = 0;
    uint8_t                     m_joinSent      = 0;
    uint8_t                     m_quickJoin     = 0;
    uint8_t                     m_quickGameMode = 5;
    uint8_t                     m_quickRoom     = 255;
    std::set<uint8_t>           m_quickRefused;  // rooms that turned this quick join down
    std::array<std::array<std::string, ROOM_CARD_SEATS>, ROOM_CARDS> m_seatPics;
    // Answer listeners of boxes that may outlive the hall hold this weakly.
    std::shared_ptr<CStateCommunityHall* const> m_alive =
        std::make_shared<CStateCommunityHall* const>(this);
    std::array<Ctl2D::ICtlEffect*, HALL_AREAS * 2> m_tipEffects{};
    int32_t                                        m_shownTip = 0, m_shownTipState = 0;
    uint32_t                                       m_setupDone         = 0;
    uint32_t                                       m_transitionRunning = 0, m_transitionStep = 0;
    std::array<Ctl2D::CCtlEventSink*, HALL_AREAS>  m_tipWindows{};
    std::array<Ctl2D::ICtlEffect*, HALL_HALOS>     m_haloShow{}, m_haloHide{};
    std::array<int32_t, HALL_HALOS>                m_haloState{};
    std::array<Ctl2D::CCtlEventSink*, HALL_HALOS>  m_haloWindows{};
    std::array<Ctl2D::CCtlEventSink*, HALL_TASK_MARKS> m_taskMarks{};
    Ctl2D::CCtlEventSink*                              m_viewSurface     = nullptr;
    int32_t                                            m_page            = HALL_PAGE_SQUARE;
    uint8_t                                            m_firstLobbyEntry = 1;
    std::array<uint8_t, 4>                             m_quickChoice{};
    size_t                m_roomNodes = 0;  // the room cards' records, filled by the room list
    Ctl2D::CCtlEventSink* m_avtShow   = nullptr;
    Ctl2D::CCtlEventSink* m_listShow  = nullptr;
    uint8_t               m_suppressEnterRows = 0;
    uint8_t               m_newMail           = 0;
    uint32_t              m_mailPollTime      = 0;
    int32_t               m_onlineReward = -1, m_levelReward = -1;
    uint8_t               m_no2073           = 0;
    uint8_t               m_firstMailPending = 0;
    HallWebLaunch         m_webLaunch;
    uint32_t              m_fadeOnArrival = 0, m_fadeOnSetup = 0;
    uint8_t               m_lastInviteAnswer = 255;
    CPetSpeechCycle       m_petSpeech;
    std::array<std::unique_ptr<CDialogBase>, static_cast<size_t>(HallDialog::Count)> m_dialogs;

    // Named controls and effects of the screen (not owned).
    Ctl2D::CCtlReportList* m_userList   = nullptr;
    Ctl2D::CCtlReportList* m_friendList = nullptr;
    Ctl2D::CCtlReportList* m_familyList = nullptr;
    Ctl2D::CCtlReportList* m_blackList  = nullptr;
    Ctl2D::CCtlLabel*      m_duanwei    = nullptr;
    Ctl2D::ICtlEffect *    m_tranHall0 = nullptr, *m_tranHall1 = nullptr;
    Ctl2D::ICtlEffect *    m_tranShop1 = nullptr, *m_tranShop2 = nullptr;
    Ctl2D::ICtlEffect *    m_tranWedding1 = nullptr, *m_tranWedding2 = nullptr;
    Ctl2D::ICtlEffect *    m_tranHouse1 = nullptr, *m_tranHouse2 = nullptr;
    std::array<Ctl2D::ICtlEffect*, 9>
                       m_lobbyEffects{};  // tranwin11, 12, 21, 22, 31, 32, 41, 42, 52
    Ctl2D::ICtlEffect *m_avtToUI1 = nullptr, *m_avtToUI2 = nullptr;

    // The open menu's items and their names.
    const HallMenu* m_menuActions = nullptr;
    std::string     m_menuItemFormat;

public:
    // The player information panel (StateCommunityHall_PlayerInfo.cpp): the user list's menu
    // opens it, each frame reads its whisper and show-another-player requests, and its close
    // opens what it asked for.
    void OpenPlayerInfo(const std::string& nickname);
    const std::string& GetMenuPlayer() const { return m_menuPlayer; }

private:
    void StepPlayerInfo();
    void OnPlayerInfoClosed(CDialogBase& dialog);
    std::string m_menuPlayer;  // the player the pop menu acts on: the row last right-clicked

public:
    // --- the lobby page's own panel, notices, pets and tasks (_Panel, _Notices, _Pets) ------
    static constexpr uint32_t ANNOUNCE_INTERVAL_MS = 300000;
    static constexpr int32_t  TOP_LEVEL            = 198;
    static constexpr size_t   LOOT_SLOTS           = 5;

    // The experience bar: 0 at the top level and wherever there is no span to fill (level 0,
    // hidden, past the top); else the way through the level in percent, towards zero.
    static int32_t PanelBarPosition(int32_t experience, int32_t level);

    void OnPlayerInfoAck();  // 2001 on the lobby page
    void Announce(const CPlayerInfo& local);
    void ShowOwnFigure();
    void UpdateMusicTitle();
    void ShowFamilyItemsNotice();
    void OnMailButton();
    // The mailbox, addressed to a player when the name is not empty.
    void OpenMail(const std::string& recipient);
    void OnMailClosed();
    // The chooser opens the invitation or the board; the invitation, closed with a chosen
    // name, that player's information panel.
    void OnCohabitDialogClosed(HallDialog slot, CDialogBase& dialog);
    void OnMailDialogRequest(int32_t answer);
    void OnItemsButton();
    void OnDetailButton();
    void OnActivityButton();
    void OnBossButton();
    void OnRainbowButton();
    void OnRightsGameButton();
    void OnTreasureHouseButton();
    void OnPiecesButton();
    void OnWebShopButton();
    void OnShopButton();  // the shop street's mall door
    void OnMyHouseEntry();   // the houses area's door to the own house (state 15)
    void OnMyHouseButton();  // the lobby page's door to it, closing the page
    void OnHelpButton();
    void OnPetButton();
    void OnPartnerButton();
    // The activity hub (StateCommunityHall_Hub.cpp).
    void ServeActivityHub();
    void OnActivityHubButton();
    void OnEventInquiryButton();
    void ServeEventMailRequest();
    void OnTaskMarksAck();
    void AcceptTask(int32_t pick);

    struct LootResult {
        int32_t                          count = -1;  // -1 none
        std::array<int32_t, LOOT_SLOTS> codes{};     // 0 an empty slot
    };
    const LootResult&           GetLoot() const { return m_loot; }
    bool                        IsLootPending() const { return m_lootPending != 0; }
    const std::vector<int32_t>& GetFamilyItems() const { return m_familyItems; }
    int32_t                     GetLevelReward() const { return m_levelReward; }
    int32_t                     GetOnlineReward() const { return m_onlineReward; }
    bool                        HasNewMail() const { return m_newMail != 0; }
    bool                        IsAnnouncePending() const { return m_announcePending != 0; }

private:
    void OnMoneyAck(CMsg& msg);
    void OnPartnerMoneyAck();
    void RunItemListNotices();
    void ShowMailButtons(bool flash);
    void OnRewardAck(CMsg& msg, int32_t& reward);
    void OnSettingTextsAck(CMsg& msg);
    void OnBossValuesAck(CMsg& msg);
    void OnBossValue2Ack(CMsg& msg);
    void OnBossStateAck(CMsg& msg);
    void OnMailListAck(CMsg& msg);
    void OnPartnerOutingAck(CMsg& msg);
    void OnPetStateAck(CMsg& msg);
    void OnPetShowAck(CMsg& msg);
    void OnPetSwitchAck();
    void OnMyItemListAck(CMsg& msg);
    void OnTaskListAck(CMsg& msg);
    bool RoutePanel(CMsg& msg, bool lobbyPage);  // the ids of the three files above
    void BindPanelControls();
public:
    // The entrance line of another player (2026), after his row: no gate, the lower two tiers.
    void AnnounceVisitor(const CPlayerInfo& visitor);
private:
    bool AnyDialogHoldsPrompt() const;
    bool AnyDialogHoldsLoot() const;
    void RunLootCheck();
    std::weak_ptr<CDialogBase*> OpenLoot(const LootResult& loot);  // null: it waits or none

    LootResult               m_loot;
    uint8_t                  m_lootPending     = 0;
    uint8_t                  m_announcePending = 0;
    std::vector<int32_t>     m_familyItems;
    int32_t                  m_musicShown = -1;  // the track the banner last showed
    std::unique_ptr<CChatTextList> m_allChat;
    CRoomChatLink                  m_chat;  // the lobby page's chat row, bound at its first entry

    std::set<std::string>     m_hiddenLevels;  // players whose level cell reads "???"
    size_t                    m_hiddenPruneAt        = HIDDEN_LEVELS_LIMIT;
    bool                      m_hiddenLimitLogged    = false;
    bool                      m_userRowsLimitLogged  = false;
    relations::CFriendListAsking m_friendListAsking;
    uint8_t                   m_knownPlayersUnsorted = 0;
    uint8_t                   m_knownPlayersSorted   = 0;  // sorted since the frame's step
    uint8_t                   m_familyItemFlag = 0;
    const char*               m_lastRoute      = "";

public:
    // Players acting on each other (StateCommunityHall_Relations.cpp, _Promoters.cpp): the
    // player pop menu on a list row, friends and blacklist, couples and rings, the shared house,
    // the nobles game, and the promoter and student requests.
    static constexpr const char* POP_MENU_LAYOUT = "StateCommunityHall\\SpreadPopMenu.xml";
    static constexpr size_t      WHISPER_NAME_BYTES = 49;
    using NoblesOwnRecord = std::array<int32_t, 11>;  // o1..o11, o1 the role

    void OpenPlayerPopMenu(Ctl2D::CCtlEventSink* list, int32_t row);
    void OnUserListDoubleClick(Ctl2D::CCtlEventSink* list, int32_t row);
    void OnChatListClick(Ctl2D::CCtlEventSink* list, int32_t row);  // whispers to the writer
    void OnUserListTab(int32_t tab);  // 0 all users, 1 friends, 2 family, 3 blacklist
    void WhisperTo(const std::string& name);
    const std::string&        GetPromoterInviter() const { return m_promoterInviter; }
    const std::string&        GetStudentApplicant() const { return m_studentApplicant; }
    NoblesOwnRecord           GetNoblesOwn() const { return m_nobles.HallRecord(); }
    const CRightsGame::Target& GetNoblesTarget() const { return m_nobles.GetTarget(); }

    // Pop menu buttons.
    void OnPopBtnInfo();
    void OnPopBabyInfo();
    void OnPopBtnPrivateChat();
    void OnPopBtnAddFriend();
    void OnPopBtnDelFriend();
    void OnPopBtnSendMail();
    void OnPopBtnAddBlacklist();
    void OnPopBtnDelBlacklist();
    void OnPopBtnConfuse();
    void OnPopBtnRescue();
    void OnPopBtnJoin();
    void OnPopBtnInvite();
    void OnIntoHouseButton();
    void OnCreateHouseButton();  // the chooser of how to start a shared house
    // The wedding area's couple dialogs and the certificate a closing dialog asks for.
    void OnWeddingButton();   // "wedding1": the lovers' dialog
    void OnIntimateButton();  // "wedding2": the intimate friends' dialog, for girls
    void StopWeddingFades();
    void OpenCertificateRequest();
    void OpenRefineRequest();  // code 6 of the dialog request: the alchemy dialog

private:
    void BindPlayerLists();
    bool RouteRelations(CMsg& msg);  // the ids answered on every page
    int32_t SelectedTab() const;  // -1 when no tab is selected
    // Friends and blacklist.
    void OnFriendAddedAck(CMsg& msg);
    void OnBlackListAck(CMsg& msg);
    void AddBlackRow(const std::string& name);
    // Nobles game.
    void OnRightsGameInfoAck(CMsg& msg);
    void OnRightsGameTargetAck(CMsg& msg);
    void OnNoblesButton();  // the own panel, opened on its nobles game page
    void OnNoblesResult(CMsg& msg, bool confuse);
    // Couples, rings and the shared house.
    void OnCoupleApply(CMsg& msg);
    void OnCoupleApplyAnswer(int32_t answer);
    void OnCoupleApplyResult(CMsg& msg);
    void OnRingChangeApply(CMsg& msg);
    void OnRingChangeAnswer(int32_t answer);
    void OnRingChangeResult(CMsg& msg);
    void OnCohabitInviteResult(CMsg& msg);
    void OnCohabitInvite(CMsg& msg);
    void OnCohabitInviteAnswer(int32_t answer);
    void OnCohabitConsentAnswer(int32_t answer);
    void OnCohabitHouseReady(CMsg& msg);
    void OnCohabitHouseListAck(CMsg& msg);
    void OnCohabitRoomAck(CMsg& msg);
    void OnPlantListAck(CMsg& msg);
    void OnCohabitJoinAck(CMsg& msg);
    // Promoters and students.
    void OnPromoterRecruitAck(CMsg& msg);
    void OnPromoterInvite(CMsg& msg);
    void OnPromoterInviteAnswer(int32_t answer);
    void OnPromoterRecruitResult(CMsg& msg);
    void OnStudentApplyAck(CMsg& msg);
    void OnStudentApply(CMsg& msg);
    void OnStudentApplyAnswer(int32_t answer);
    void OnStudentApplyResult(CMsg& msg);
    void OnPromoterFlagsAck(CMsg& msg);
    bool PopMenuExists() const;
    void HidePopMenu();
    // Adds an answer listener to the open box that reaches the hall only while it exists.
    void ListenToBox(void (CStateCommunityHall::*answer)(int32_t));

    int32_t            m_menuRow = -1;
    std::string        m_promoterInviter;
    int32_t            m_inviteValue = 0;
    std::string        m_studentApplicant;
    CoupleApply        m_coupleApply;
    RingChangeApply    m_ringChange;
    std::string        m_cohabitInviter;
    uint8_t            m_cohabitByte = 0;
    CRightsGame        m_nobles;  // the own record and the menu's target, read as the game's state
};
