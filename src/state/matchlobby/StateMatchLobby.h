#pragma once

// The lobby of the match channels (state 4): the own panel, the channel's users with the
// friend, family and blacklist lists, the chat, the match countdown and the notices, and the
// channel's rooms. The server decides every way out: an accepted create or join leads to the
// match room (7), the stage match room (8) or, in a partner challenge, the ordinary room (6);
// the back button, 1010 and an accepted 12021 lead to the server selection (2).
//
// The one rule: the managers have read each message before the lobby sees it (the room data
// the room answers, the player manager the records, the owned-item list 7001 and 7018), so the
// lobby reads only what it shows, and every reader takes the whole message before it changes
// anything.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PetNotices.h"
#include "state/IState.h"
#include "state/LobbyRoomList.h"
#include "state/RelationReplies.h"

class CMsg;
class CPlayerInfo;
class IChatList;
class IChatEdit;
class IChatButton;
class CDialogBase;
class CPlayerInformationDlg;
class CCohabitHouseInfoDlg;
class COptionDlg;
class CMailDlg;
class CFriendNoticeDlg;
namespace relations {
struct RelationLists;
}  // namespace relations
class CAddFriendDlg;
class CItemDlg;
class CPartnerInfoDlg;
class CRiskResultDlg;
class CRefineDlg;
class CEventInquiresDlg;
namespace Ctl2D {
class CCtlEventSink;
class CCtlReportList;
class ICtlEffect;
}  // namespace Ctl2D

class CStateMatchLobby : public IState {
public:
    static constexpr int32_t     ROOM_ROWS          = 5;
    static constexpr int32_t     ROW_SEATS          = 6;
    static constexpr uint32_t    FADE_MS            = 1000;
    static constexpr uint32_t    MAIL_REFRESH_MS    = 300000;
    static constexpr uint32_t    CONTEST_NOTICE_MS  = 30000;
    static constexpr int32_t     SOUND_ENTER        = 3;
    static constexpr int32_t     SOUND_TICK         = 16;
    static constexpr int32_t     SOUND_RING         = 17;
    static constexpr int32_t     SOUND_LEAVE        = 230;
    static constexpr int32_t     SOUND_OPEN         = 231;
    static constexpr int32_t     COUNTDOWN_FIRST    = 9;
    static constexpr uint32_t    COLOUR_HIGH_LEVEL  = 0xFFFF7600;
    static constexpr uint32_t    COLOUR_FRIEND_AWAY = 0xFF515151;
    static constexpr uint32_t    COLOUR_AWAY        = 0xFF656565;
    static constexpr uint32_t    COLOUR_PRESENT     = 0xFFFFFFFF;
    static constexpr uint32_t    COLOUR_ROW_TEXT    = 0xFF373737;
    static constexpr uint32_t    COLOUR_CONTEST     = 0xFFFFFF00;
    static constexpr uint32_t    COLOUR_MUSIC_TITLE = 0xFF335400;
    static constexpr size_t      WHISPER_NAME_BYTES = 49;
    static constexpr const char* PIC_MALE           = "MatchLobby\\male.an";
    static constexpr const char* PIC_FEMALE         = "MatchLobby\\female.an";
    static constexpr const char* PIC_MAT            = "MatchLobby\\twt.an";
    static constexpr const char* PIC_EMPTY          = "MatchLobby\\empty.an";
    static constexpr const char* PIC_NO_BADGE       = "Item2D_PackUse\\empty.an";
    static constexpr const char* POP_MENU           = "MatchLobby\\SpreadPopMenu.xml";

    CStateMatchLobby();
    ~CStateMatchLobby() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    // The back button and its other callers; kind 1 is a real click, 0 Escape and 1010.
    void OnReturnButtonClick(int32_t kind);
    // The buttons that open a dialog, as their controls call them.
    void OpenMail(const std::string& recipient);
    // Puts a dialog in the mail's place (the old one is deleted first); null closes it.
    void OpenMailDialog(std::unique_ptr<CDialogBase> dialog);
    void OpenItems();
    void OpenOptions();
    void OpenAddFriend();
    void OpenPartnerTeam();
    void OpenOwnInformation();
    void OpenMatchQuery();
    // A user list's row: the selection, then the whisper shortcut or the pop menu.
    void OnUserRowClick(int32_t row);
    void OnUserRowMenu(int32_t row);
    void OnUserTabClick(int32_t tab);  // 0 all, 1 friends, 2 family, 3 blacklist
    void OnPopInfo();
    void OnPopPrivateChat();
    void OnPopAddFriend();
    void OnPopDelFriend();
    void OnPopSendMail();
    void OnPopAddBlacklist();
    void OnPopDelBlacklist();

    bool                        IsPartnerMode() const { return m_partnerMode != 0; }
    bool                        IsLeaving() const { return m_leave != 0; }
    int32_t                     GetNextState() const { return m_nextState; }
    bool                        IsChannelListClosed() const { return m_channelClosed != 0; }
    bool                        IsCountdownRunning() const { return m_countdown != 0; }
    int32_t                     GetCountdownCounter() const { return m_countdownSound; }
    bool                        HasNewMail() const { return m_newMail != 0; }
    int32_t                     GetLevelPrize() const { return m_levelPrize; }
    int32_t                     GetOnlinePrize() const { return m_onlinePrize; }
    bool                        IsAdventurePending() const { return m_adventurePending != 0; }
    const PetAdventureResult&   GetAdventure() const { return m_adventure; }
    const std::string&          GetSelectedUser() const { return m_selectedUser; }
    const CLobbyRoomList&       GetRoomPool() const { return m_rooms; }
    const std::vector<uint8_t>& GetListedRooms() const { return m_listed; }
    const std::vector<CMyItem>& GetOwnedItems() const { return m_ownedItems; }
    CPlayerInformationDlg*      GetInformationDlg() const { return m_infoDlg.get(); }
    CDialogBase*                GetMailDlg() const { return m_mailDlg.get(); }
    CItemDlg*                   GetItemDlg() const { return m_itemDlg.get(); }
    CRiskResultDlg*             GetAdventureDlg() const { return m_adventureDlg.get(); }
    CPartnerInfoDlg*            GetPartnerDlg() const { return m_partnerDlg.get(); }
    CRefineDlg*                 GetAlchemyDlg() const { return m_alchemyDlg.get(); }
    CEventInquiresDlg*          GetMatchQueryDlg() const { return m_queryDlg.get(); }
    COptionDlg*                 GetOptionDlg() const { return m_optionDlg.get(); }
    bool                        IsAnyDialogOpen() const;

    // The sound a countdown frame plays with that much time left: the last nine seconds tick
    // and the zero second rings, each once, as the counter (from 9) comes down; 0 for none.
    static int32_t CountdownTick(uint32_t remainingMs, int32_t& counter);
    // The panel's win rate: dance wins over dance results.
    static std::string DanceWinRateText(const CPlayerInfo& player);

private:
    struct RoomRow {
        std::array<Ctl2D::CCtlEventSink*, ROW_SEATS> seats{};
        std::array<Ctl2D::CCtlEventSink*, 13>        parts{};
    };

    // StateMatchLobby.cpp
    void     BindControls();
    void     BindButton(const char* name, void (CStateMatchLobby::*click)());
    void     SendEntryRequests() const;
    void     RunDialogs();
    void     RunInformationDlg();
    void     CloseDialogs();
    void     StartLeaving(int32_t next);
    void     RequestNext();
    void     OnPartnerChallengeEnd();  // 12021
    void     OnPartnerLeft();          // 12027
    void     OnServerMoved();          // 1010
    void     HandToDialogs(CMsg& msg);
    void     OnOutTransitionEnd(Ctl2D::ICtlEffect* effect);
    void     OnHelpClick();
    void     OnChatTabClick(int32_t tab);  // 0 channel, 1 friends, 2 family
    void     OnWebButtonClick();
    bool     HasUnreadMail() const;
    uint32_t LocalNow() const;

    // StateMatchLobby_Rooms.cpp
    void BindRoomRows();
    bool OnRoomMessage(CMsg& msg);  // false: not a room message
    void ListRoom(uint8_t number);
    void UnlistRoom(uint8_t number);
    void OnCreateRoomAck(CMsg& msg);  // 2005
    void OnIntoRoomAck(CMsg& msg);    // 3003
    void EnterRoom();

    // StateMatchLobby_Social.cpp
    void BindUserLists();
    bool OnSocialMessage(CMsg& msg);       // false: not a social message
    void OnChannelUserListAck(CMsg& msg);  // 2011
    void OnChannelEnterAck(CMsg& msg);     // 2026
    void OnChannelLeaveAck(CMsg& msg);     // 2027
    void OnUserStatusAck(CMsg& msg);       // 2028
    void OnFriendListAck(CMsg& msg);       // 2032
    void OnAddFriendAck(CMsg& msg);        // 2034
    void OnDelFriendAck(CMsg& msg);        // 2036
    void AskFriendListOnceAFrame();        // the friend list a change above wants, in the step
    void OnBlackListAck(CMsg& msg);        // 2060
    void OnAddBlackListAck(CMsg& msg);     // 2062
    void OnDelBlackListAck(CMsg& msg);     // 2064
    void RefreshFamilyList();              // 7550 and after the changes above
    void FillUserRow(Ctl2D::CCtlReportList& list, int32_t row, const CPlayerInfo& player,
                     bool allUsers) const;
    void PutRelationRow(Ctl2D::CCtlReportList& list, const std::string& name, uint32_t away);
    relations::RelationLists Relations();
    void Whisper(const std::string& name);
    void OnChatLineClick(Ctl2D::CCtlEventSink* sender, int32_t row);
    void OnWindowMouseDown(Ctl2D::CCtlEventSink* sender);  // "win1" or "win3" takes the mark
    Ctl2D::CCtlReportList* ShownList() const;
    void                   AskBlacklist(bool add);

    // StateMatchLobby_Panel.cpp
    bool OnPanelMessage(CMsg& msg);     // false: not a panel message
    void OnOwnInfoAck();                // 2001
    void OnGradeAck(CMsg& msg);         // 57010
    void OnCountdownAck(CMsg& msg);     // 2501
    void OnBonusAck(CMsg& msg);         // 2510
    void OnMatchTextsAck(CMsg& msg);    // 4059
    void OnMailListAck(CMsg& msg);      // 6001
    void OnItemListAck(CMsg& msg);      // 7001
    void OnItemPanelAck();              // 7018
    void OnOwnedItemsAck(CMsg& msg);    // 11015
    void OnPetAdventureAck(CMsg& msg);  // 11013
    void ShowAdventure();
    void AskMailPrompt(const std::string& gbk);
    void UpdateCountdown();
    void ShowGameModeIcons();

    CLobbyRoomList       m_rooms;
    std::vector<uint8_t> m_listed;  // numbers of the listed rooms, in listing order, each once
    std::array<RoomRow, ROOM_ROWS> m_rows{};

    uint8_t     m_partnerMode     = 0;
    uint8_t     m_leave           = 0;
    uint8_t     m_countdown       = 0;
    uint32_t    m_deadline        = 0;
    int32_t     m_countdownSound  = COUNTDOWN_FIRST;
    uint8_t     m_outDone         = 0;
    uint8_t     m_firstFrame      = 0;
    int32_t     m_nextState       = -1;
    uint8_t     m_channelClosed   = 0;
    uint8_t     m_newMail         = 0;
    int32_t     m_levelPrize      = -1;
    int32_t     m_onlinePrize     = -1;
    uint32_t    m_lastMailRefresh = 0;
    uint32_t    m_contestNotice   = 0;
    std::string m_selectedUser;
    int32_t     m_selectedRow = -1;
    int32_t     m_shownTrack  = -1;  // the music whose title was last shown and faded

    std::unique_ptr<CPlayerInformationDlg> m_infoDlg;
    std::unique_ptr<CCohabitHouseInfoDlg>  m_houseDlg;
    std::unique_ptr<COptionDlg>            m_optionDlg;
    std::unique_ptr<CDialogBase>           m_mailDlg;
    std::unique_ptr<CFriendNoticeDlg>      m_friendNoticeDlg;
    std::unique_ptr<CAddFriendDlg>         m_addFriendDlg;
    std::unique_ptr<CItemDlg>              m_itemDlg;
    std::unique_ptr<CPartnerInfoDlg>       m_partnerDlg;
    std::unique_ptr<CRiskResultDlg>        m_adventureDlg;
    std::unique_ptr<CRefineDlg>            m_alchemyDlg;
    std::unique_ptr<CEventInquiresDlg>     m_queryDlg;
    uint8_t                                m_adventurePending = 0;
    PetAdventureResult                     m_adventure;
    std::vector<CMyItem>                   m_ownedItems;

    std::unique_ptr<IChatList> m_allChat;
    std::unique_ptr<IChatList> m_friendChat;
    std::unique_ptr<IChatList> m_familyChat;
    std::unique_ptr<IChatEdit>   m_chatEdit;
    std::unique_ptr<IChatButton> m_chatSpeaker;
    bool                       m_chatAttached = false;
    Ctl2D::CCtlReportList*     m_allUsers     = nullptr;
    Ctl2D::CCtlReportList*     m_friends      = nullptr;
    Ctl2D::CCtlReportList*     m_family       = nullptr;
    Ctl2D::CCtlReportList*     m_blacklist    = nullptr;
    bool m_userRowsFullLogged = false;  // a user list at its row limit, logged once
    relations::CFriendListAsking m_friendListAsking;
    // Answers of boxes reach the lobby only while it exists.
    std::shared_ptr<CStateMatchLobby* const> m_alive =
        std::make_shared<CStateMatchLobby* const>(this);
};
