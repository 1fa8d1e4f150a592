#pragma once

// The room-list lobby (state 3): the channel's rooms six to a page, waiting rooms or all, with
// create, join (a password when the room has one) and quick join. A join or create taken by the
// server leads into the room (state 6); the back button returns to the community hall. The
// summary panel, the entrance line, invitations, mail, money, activity and the own item list's
// 3D view are the notices of StateLobby_Notices.cpp.
//
// The one rule: the current-room record has already read every room reply before the lobby
// sees it, so the lobby only decides where to go and what to tell the player.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "dialog/pet/PetSpeechCycle.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/social/CoupleRequests.h"
#include "state/IState.h"
#include "state/LobbyRoomList.h"
#include "state/PlayerTexts.h"
#include "state/RoomChatLink.h"

class CMsg;
namespace relations {
struct RelationLists;
}  // namespace relations
class CPlayerInfo;
class CAvatarInfo;
class CRoomCreateDlg;
class IChatList;
class CRoomPasswordDlg;
class CQuickEnterDlg;
class COptionDlg;
class CRoomInFormationDlg;
class CAddFriendDlg;
class CFriendNoticeDlg;
class CMailDlg;
class CPetInfoDlg;
class CRiskResultDlg;
class CItemDlg;
class CPlayerInformationDlg;
class CActDlg;
namespace Ctl2D {
class ICtlEffect;
class CCtlAvtShow;
class CCtlListCtrl;
class CCtlReportList;
class CCtlEventSink;
class CCtl3StateButton;
class CCtlLabel;
class CCtlScrollBar;
}  // namespace Ctl2D

class CStateLobby : public IState {
public:
    static constexpr int32_t  ROWS         = CLobbyRoomList::PAGE_ROWS;
    static constexpr int32_t  SEATS        = ROOM_CARD_SEATS;
    static constexpr uint32_t FADE_MS      = 1000;
    static constexpr size_t   WHISPER_NAME_BYTES = 50;  // of a name a double click whispers to
    static constexpr int32_t  SOUND_ENTER  = 3;
    static constexpr int32_t  SOUND_OPEN   = 231;
    static constexpr int32_t  SOUND_CLOSE  = 230;
    static constexpr uint32_t COLOUR_MODE_SPECIAL = ROOM_MODE_COLOUR_SPECIAL;
    static constexpr uint32_t COLOUR_MODE_PLAIN   = ROOM_MODE_COLOUR_PLAIN;
    static constexpr uint32_t COLOUR_PLAYING_NAME = 0xFF000000;
    static constexpr const char* PICTURES  = "Lobby\\";
    static constexpr const char* SERVER_SELECTION_PICTURES = "lobbysel\\";
    static constexpr const char* SEAT_EMPTY  = "Lobby\\empty.an";
    static constexpr const char* SEAT_FEMALE = "Lobby\\player_female.an";
    static constexpr const char* SEAT_MALE   = "Lobby\\player_male.an";

    CStateLobby();
    ~CStateLobby() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    // The player's actions, as the controls call them.
    void CreateRoom();
    void JoinRow(int32_t row);  // the row's room: its password first when it has one
    void QuickJoin();           // opens the quick-enter dialog
    void ShowRoomInformation(int32_t row);  // the row's room in the room information dialog
    void AddFriend();           // opens the add-friend dialog
    void ShowPlayersPanel();    // the players' panel in the room list's place
    void ShowRoomList();        // and back
    bool IsPlayersPanelShown() const;
    void OpenItems();           // the own items
    void OpenOwnInformation();  // the player information panel on the own record
    void OpenActivities();      // the activities, or why there are none now
    void ShowWaitingRooms();
    void ShowAllRooms();
    void ScrollTo(int32_t first);
    void Leave(int32_t next, const char* waitText, int32_t sound);
    void ReturnToHall();

    // The search the quick-enter dialog's OK starts; again after a refused quick join.
    void RunQuickJoin();

    const CLobbyRoomList& GetRooms() const { return m_rooms; }
    bool    IsJoinPending() const { return m_joinPending != 0; }
    bool    IsLeaving() const { return m_leave != 0; }
    int32_t GetNextState() const { return m_nextState; }
    int32_t GetFirstShown() const { return m_first; }
    // The picture each seat of a row shows.
    const std::string& GetSeatPicture(int32_t row, int32_t seat) const { return m_seatPics[row][seat]; }
    CRoomCreateDlg*    GetCreateDlg() const { return m_createDlg.get(); }
    CRoomPasswordDlg*  GetPasswordDlg() const { return m_passwordDlg.get(); }
    CQuickEnterDlg*    GetQuickEnterDlg() const { return m_quickDlg.get(); }
    COptionDlg*          GetOptionDlg() const { return m_optionDlg.get(); }
    CRoomInFormationDlg* GetRoomInformationDlg() const { return m_infoDlg.get(); }
    CAddFriendDlg*       GetAddFriendDlg() const { return m_addFriendDlg.get(); }
    CFriendNoticeDlg*    GetFriendNoticeDlg() const { return m_friendNoticeDlg.get(); }
    CMailDlg*            GetMailDlg() const { return m_mailDlg.get(); }
    CPetInfoDlg*         GetPetDlg() const { return m_petDlg.get(); }
    CRiskResultDlg*      GetAdventureDlg() const { return m_adventureDlg.get(); }
    CItemDlg*              GetItemDlg() const { return m_itemDlg.get(); }
    CPlayerInformationDlg* GetPlayerInformationDlg() const { return m_playerDlg.get(); }
    CActDlg*               GetActDlg() const { return m_actDlg.get(); }
    bool                   IsChatAttached() const { return m_chat.IsAttached(); }

    // Seats of a row, as the shared rule sets them (RoomSeats).
    static void SeatPictures(int32_t players, int32_t males, std::array<const char*, SEATS>& out);

    // --- notices -------------------------------------------------------------------------------
    static constexpr uint32_t ANNOUNCE_INTERVAL_MS = 300000;
    static constexpr int32_t  SOUND_NEW_MAIL       = 238;

    // The entrance line of a player of this fame by the lobby's tiers (nickname in GBK);
    // nullopt below or past the famous tiers.
    static std::optional<EntranceLine> MakeEntranceLine(int32_t fame, const std::string& nickname);

    bool    IsActivityActive() const { return m_activityActive != 0; }
    uint8_t GetInviteRoom() const { return m_inviteRoom; }
    int32_t GetLevelPrize() const { return m_levelPrize; }
    int32_t GetOnlineTimePrize() const { return m_onlineTimePrize; }
    bool    HasUnreadMail() const { return m_unreadMail != 0; }
    bool    IsPartnerRecordPending() const { return m_partnerPending != 0; }

    // --- the screen's transitions, user tabs, pet mood and mail poll (StateLobby_Frame.cpp) ---
    static constexpr uint32_t MAIL_POLL_MS        = 300000;
    static constexpr uint32_t TRANSITION_LIMIT_MS = 3000;  // a transition that never ends
    static constexpr int32_t  HALL_ARRIVAL_LOBBY  = 10;
    static constexpr uint8_t  WEB_PAGE_HELP       = 5;
    static constexpr uint8_t  WEB_PAGE_SITE       = 7;
    bool IsLeaveTransitionDone() const { return m_leaveTransitionDone != 0; }

private:
    struct RoomRow {
        Ctl2D::CCtl3StateButton* check = nullptr;
        Ctl2D::CCtlEventSink*    picked = nullptr;  // room_chk%d
        Ctl2D::CCtlEventSink*    pickedLeft = nullptr;
        Ctl2D::CCtlEventSink*    plainLeft = nullptr;  // room%d_l
        Ctl2D::CCtlEventSink*    empty = nullptr;
        Ctl2D::CCtlEventSink*    content = nullptr;
        Ctl2D::CCtlLabel*        name = nullptr;
        Ctl2D::CCtlLabel*        mode = nullptr;
        Ctl2D::CCtlEventSink*    level = nullptr;
        Ctl2D::CCtlLabel*        number = nullptr;
        Ctl2D::CCtlLabel*        playingNumber = nullptr;
        Ctl2D::CCtlEventSink*    waiting = nullptr;
        Ctl2D::CCtlEventSink*    playing = nullptr;
        Ctl2D::CCtlLabel*        users = nullptr;
        Ctl2D::CCtlLabel*        maxUsers = nullptr;
        Ctl2D::CCtlEventSink*    password = nullptr;
        Ctl2D::CCtlEventSink*    keyboard = nullptr;
        Ctl2D::CCtlEventSink*    mat = nullptr;
        std::array<Ctl2D::CCtlEventSink*, 4>     badges{};  // ring, diamond, double, talent
        std::array<Ctl2D::CCtlEventSink*, SEATS> seats{};
    };

    void BindControls();
    void BindRow(int32_t row);
    void SendEntryRequests() const;
    void RefreshPage();
    void DrawRow(int32_t row, const CRoomListItem* room);
    void SetSeatPictures(int32_t row, int32_t players, int32_t males);
    void SetScrollRange();
    void TickRow(int32_t row);
    void JoinRoom(uint8_t number);
    void SendJoin(uint8_t number, const std::string& password);  // marks the join pending
    void SendJoinRequest(uint8_t number, const std::string& password) const;
    void EnterRoom();
    void OnJoinReply(CMsg& msg);
    void OnCreateReply(CMsg& msg);
    void RunDialogs();
    void RunPlayerDialog();
    void ShowPanel(bool players);
    void CloseDialogs();
    void Whisper(const std::string& text);  // "[name] " into the chat edit, which takes the keys
    void OpenPlayerInformation(const std::string& nickname, int32_t gender);
    int32_t RowOf(const Ctl2D::CCtlEventSink* sender) const;

    void BindNotices();
    bool OnNoticeMessage(CMsg& msg);  // false: not a notice
    void OnOwnInfoAck();
    void FillSummaryPanel(CPlayerInfo& local);
    void Announce(const CPlayerInfo& local);
    void OnMoneyAck(CMsg& msg);
    void OnRoomInvite(CMsg& msg);
    void OnInviteAnswer(int32_t answer);
    void OnActivityStateAck(CMsg& msg);
    void OnPrizeValueAck(CMsg& msg, int32_t& value);
    void OnMailListAck(CMsg& msg);
    void OpenMail(const std::string& recipient);  // "" writes to nobody yet
    void OnMailClosed();
    void OnItemListAck(CMsg& msg);
    void ShowOwnAvatar(const CPlayerInfo& local);

    void OnRowClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnRowDoubleClick(Ctl2D::CCtlEventSink* sender, int32_t point);
    void OnCreateClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnQuickJoinClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnReturnClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnExitClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnViewClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnSettingClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnPetClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnScroll(Ctl2D::CCtlEventSink* sender, int32_t value);

    // StateLobby_Frame.cpp
    void BindFrame();
    void StartOpening();
    void StartClosing();
    void OnLeaveTransitionEnd(Ctl2D::ICtlEffect* effect);
    void OnListTabClick(Ctl2D::CCtlEventSink* sender);
    void OnWinSelect(Ctl2D::CCtlEventSink* sender);
    void OnFriendAddedBy();  // 2047
    void OnChatLineClick(const Ctl2D::CCtlListCtrl& list, int32_t row);
    void StepPetMood();
    void PollMailList();
    void ShowFriendNotice();

    CLobbyRoomList                      m_rooms;
    std::array<RoomRow, ROWS>           m_rows{};
    std::array<std::array<std::string, SEATS>, ROWS> m_seatPics;
    Ctl2D::CCtl3StateButton*            m_showWaiting = nullptr;
    Ctl2D::CCtl3StateButton*            m_showAll     = nullptr;
    Ctl2D::CCtlScrollBar*               m_scroll      = nullptr;
    Ctl2D::CCtlEventSink*               m_shop        = nullptr;
    Ctl2D::CCtlEventSink*               m_house       = nullptr;
    Ctl2D::CCtlEventSink*               m_help        = nullptr;
    Ctl2D::CCtlEventSink*               m_site        = nullptr;  // web1

    std::unique_ptr<CRoomCreateDlg>     m_createDlg;
    std::unique_ptr<CRoomPasswordDlg>   m_passwordDlg;
    std::unique_ptr<CQuickEnterDlg>     m_quickDlg;
    std::unique_ptr<COptionDlg>          m_optionDlg;
    std::unique_ptr<CRoomInFormationDlg> m_infoDlg;
    std::unique_ptr<CAddFriendDlg>       m_addFriendDlg;
    std::unique_ptr<CFriendNoticeDlg>    m_friendNoticeDlg;
    std::unique_ptr<CMailDlg>            m_mailDlg;
    std::unique_ptr<CPetInfoDlg>         m_petDlg;
    std::unique_ptr<CRiskResultDlg>      m_adventureDlg;
    std::unique_ptr<CItemDlg>              m_itemDlg;
    std::unique_ptr<CPlayerInformationDlg> m_playerDlg;
    std::unique_ptr<CActDlg>               m_actDlg;
    CRoomChatLink                          m_chat;  // the chat row, bound while the lobby runs

    RoomQuickFilter   m_quickFilter;
    std::set<uint8_t> m_quickRefused;  // rooms that turned this quick join down
    int32_t           m_first       = 0;
    uint8_t           m_selected    = 255;
    uint8_t           m_joinPending = 0;
    uint8_t           m_quickJoin   = 0;
    uint8_t           m_quickRoom   = 255;
    uint8_t           m_openStarted = 0;
    uint8_t           m_leave       = 0;
    int32_t           m_nextState   = -1;

    // Notices
    std::shared_ptr<CStateLobby* const> m_alive = std::make_shared<CStateLobby* const>(this);
    std::unique_ptr<IChatList>          m_allChat;  // over AllChatList
    Ctl2D::CCtlAvtShow*              m_avatarShow      = nullptr;
    uint8_t                          m_firstOwnInfo    = 1;
    uint8_t                          m_activityActive  = 0;
    uint8_t                          m_inviteRoom      = 255;
    uint8_t                          m_inviteByte      = 0;
    int32_t                          m_levelPrize      = -1;
    int32_t                          m_onlineTimePrize = -1;
    uint8_t                          m_unreadMail      = 0;
    uint8_t                          m_firstMailList   = 1;
    uint8_t                          m_partnerPending  = 0;
    uint8_t                          m_firstEntryNotice = 0;  // as the login left it
    uint8_t                          m_leaveTransitionDone = 0;
    uint32_t                         m_closingStart     = 0;
    CPetSpeechCycle                  m_petSpeech;  // the carried pet's bubble
    uint32_t                         m_lastMailRequest  = 0;

    // --- channel players, friends, own items and pets (StateLobby_Users.cpp, _Social.cpp,
    // _Items.cpp, _Pets.cpp) ----------------------------------------------------------------------
public:
    static constexpr uint32_t COLOUR_PRESENT        = 0xffffffff;
    static constexpr uint32_t COLOUR_ABSENT         = 0xff656565;
    static constexpr int32_t  GREETING_FAME_LAST    = 5279;  // the famous tiers greet elsewhere
    static constexpr int32_t  COUPLE_MOTION_MALE    = 22;
    static constexpr int32_t  COUPLE_MOTION_FEMALE  = 23;
    static constexpr int32_t  PET_KIND_FIRST_MOTION = 1000122;  // kinds from here play a motion
    static constexpr int32_t  PET_KIND_NO_MOTION    = 1000120;  // 1000120, 1000121: none
    static constexpr const char* PIC_MALE      = "Lobby\\male.an";
    static constexpr const char* PIC_FEMALE    = "Lobby\\female.an";
    static constexpr const char* PIC_MAT       = "Lobby\\twt.an";
    static constexpr const char* PIC_NO_STATUS = "Item2D_PackUse\\empty.an";

    bool IsUserListArriving() const { return m_userListArriving != 0; }
    bool IsAdventurePending() const { return m_adventurePending != 0; }
    int32_t GetAdventureCount() const { return m_adventure.count; }
    const std::array<int32_t, 5>& GetAdventureItems() const { return m_adventure.items; }
    // The pet preview's scale and whether its last build asked for a motion.
    float GetPetScale() const { return m_petScale; }
    bool  IsPetMotionPlayed() const { return m_petMotion != 0; }

private:
    bool OnPlayerMessage(CMsg& msg);  // false: not one of the lists', items' or pets'
    void BindUserLists();
    // StateLobby_Users.cpp
    void OnChannelUserListAck(CMsg& msg);  // 2011
    void OnChannelEnterAck(CMsg& msg);     // 2026
    void OnChannelLeaveAck(CMsg& msg);     // 2027
    void OnUserStatusAck(CMsg& msg);       // 2028
    void RefreshFamilyList();              // 7550 and after the changes above
    void OnPartnerInfoAck(CMsg& msg);      // 2038
    void FillUserRow(const CPlayerInfo& player, int32_t row);
    void SetStatusCell(const CPlayerInfo& player, int32_t row, Ctl2D::CCtlReportList& list) const;
    void SetAbsentRow(Ctl2D::CCtlReportList& list, int32_t row) const;
    // StateLobby_Social.cpp
    void OnFriendListAck(CMsg& msg);       // 2032
    void OnBlackListAck(CMsg& msg);        // 2060
    void OnAddFriendAck(CMsg& msg);        // 2034
    void OnDelFriendAck(CMsg& msg);        // 2036
    void OnAddBlackListAck(CMsg& msg);     // 2062
    void OnDelBlackListAck(CMsg& msg);     // 2064
    // A full row for a present player, else a grey one; at the top or appended.
    void PutRelationRow(Ctl2D::CCtlReportList& list, const std::string& name, bool onTop);
    relations::RelationLists Relations();
    // StateLobby_Items.cpp
    void OnOwnItemsAck(CMsg& msg);         // 7018
    void OnPrizeNoticeAnswer(int32_t answer);
    void AskPrizeNotice(const std::string& text);
    // StateLobby_Pets.cpp
    void OnPetAdventureAck(CMsg& msg);     // 11013
    void OnPetItemListAck();               // 11015
    void OnPetLevelAck(CMsg& msg);         // 11025
    void BuildPetPreview();
    void PollPetStatus();  // 11018 in the players' shared turn
    void SetUpPetView(Ctl2D::CCtlAvtShow* view, const CAvatarInfo* pet);
    void ShowAdventureResult();
    bool IsAdventureHeldBack() const;  // one of the dialogs that keep the result waiting is open

    Ctl2D::CCtlReportList* m_allUsers   = nullptr;
    Ctl2D::CCtlReportList* m_friends    = nullptr;
    Ctl2D::CCtlReportList* m_family     = nullptr;
    Ctl2D::CCtlReportList* m_blacklist  = nullptr;
    Ctl2D::CCtlAvtShow*    m_petShow    = nullptr;
    uint8_t                m_userListArriving = 0;
    uint8_t                m_adventurePending = 0;
    PetAdventureResult     m_adventure;
    float                  m_petScale  = 0.0f;
    uint8_t                m_petMotion = 0;

    bool m_userRowsFullLogged = false;  // a user list at its row limit, logged once

    // --- couple, ring and intimate-friend questions (StateLobby_Social.cpp) ---------------------
private:
    void OnCoupleRequest(CMsg& msg);             // 6501
    void OnCoupleRequestAnswer(int32_t answer);  // 6504
    void OnCoupleRequestAck(CMsg& msg);          // 6505
    void OnRingChangeRequest(CMsg& msg);         // 6507
    void OnRingChangeAnswer(int32_t answer);     // 6510
    void OnRingChangeAck(CMsg& msg);             // 6511
    void ListenToBox(void (CStateLobby::*answer)(int32_t));

    // The last question of each sort: its answer carries its own fields, kind included, whatever
    // arrived since.
    CoupleApply     m_coupleRequest;
    RingChangeApply m_ringRequest;
};
