#pragma once

// The clubhouse of one family (state 24): its five pieces of furniture in the styles the family
// chose (check-in board, message board, announcement board, clock, cash box), each opening its
// dialog; the badge exchange; the decoration panel in which the chief or vice chief picks the
// styles; the list of players present; the own figure; chat; and the ways to the centre, the
// family shop and the hall. The family visited is the one the family manager names.
//
// The one rule: each dialog lives in one slot, and a new dialog goes in only after the slot's
// old one is freed, so a second click on a piece of furniture never leaves a dialog behind.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/family/FamilyMgr.h"
#include "net/Msg.h"
#include "state/IState.h"
#include "state/RoomChatLink.h"
#include "state/SocialRequestSet.h"

class CDialogBase;
namespace Ctl2D {
class CCtlEventSink;
class ICtlEffect;
}  // namespace Ctl2D

enum class FamilyRoomDialog {
    MessageBoard,
    CheckIn,
    Fortune,
    AfficheAmend,
    BadgeExchange,
    EventInquiry,
    PlayerInformation,
    HouseInformation,
    Mail,
    Refine,
    Count
};

// The right-hand panels.
enum FamilyRoomPanel : int32_t { PANEL_DECORATION = 0, PANEL_VISITORS = 1, PANEL_FIGURE = 2 };

// The furniture types, in the order of the decoration window's type buttons.
enum FamilyFurniture : int32_t {
    FURNITURE_CHECKIN = 0,
    FURNITURE_BOARD,
    FURNITURE_AFFICHE,
    FURNITURE_CLOCK,
    FURNITURE_CASHBOX,
    FURNITURE_TYPES
};

constexpr int32_t FAMILY_VISITOR_ROWS = 10;

// How many styles (controls) each furniture type has on the screen.
int32_t FamilyFurnitureStyles(int32_t type);
// The type and style of an owned item id: the type below the id's hundred for built-in ids
// (200 is check-in style 200); false for ids below 1.
bool DecodeFamilyFurniture(int32_t id, int32_t& type, int32_t& style);

class CStateFamilyRoom : public IState, public ISocialCarrier {
public:
    CStateFamilyRoom();
    ~CStateFamilyRoom() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    SocialCarrierKind GetSocialKind() const override { return SocialCarrierKind::FamilyRoom; }
    void              LeaveForSocial(const SocialLeave& way) override;
    void              OpenSocialDialog(SocialDialog which) override;
    void              EnterSharedHouse() override;

    // --- visitors (topic file _Visitors) -------------------------------------------------------
    void FillMemberList();
    void OnMemberSelect(int32_t row);
    void OnRefreshClick();
    void OnPageUpClick();
    void OnPageDownClick();
    void OnVisitorListClick();
    void OnOwnFigureClick();
    void OnChatLineClick();

    // --- furniture and decoration (topic file _Decoration) --------------------------------------
    void OnDecorationList(CMsg& msg);   // 7588
    void OnDecorationSaved(CMsg& msg);  // 7592
    void ShowDecorationItems();
    void SwitchFurnitureStyle(int32_t type, int32_t style);
    void OnRoomDisposalClick();
    void OnDecorationTypeClick(int32_t type);
    void OnDecorationScroll(int32_t position);
    void OnDecorationItemClick(int32_t slot);
    void OnSaveDisposalClick();
    void OnCloseDisposalClick();

    // --- furniture clicks -----------------------------------------------------------------------
    void OnClockClick();
    void OnBoardClick();
    void OnCheckInClick();
    void OnFortuneClick();
    void OnAfficheAmendClick();
    void OnBadgeExchangeClick();
    void OnFamilyCenterClick();
    void OnMyFamilyClick();
    void OnFamilyShopClick();

    // --- replies --------------------------------------------------------------------------------
    void OnServerText(CMsg& msg);         // 2105
    void OnFamilyInfo(CMsg& msg);         // 7546
    void OnAnnouncement(CMsg& msg);       // 7594
    void OnAnnouncementSaved(CMsg& msg);  // 7534
    void OnPlayersReady();                // 7586, after the family manager

    void OnTransitionDone(Ctl2D::ICtlEffect* effect);

    CDialogBase* GetDialog(FamilyRoomDialog slot) const;
    // The slot's old dialog goes first.
    void OpenDialog(FamilyRoomDialog slot, std::unique_ptr<CDialogBase> dialog);

    // What tests and the walk read.
    int32_t GetPanel() const { return m_panel; }
    int32_t GetFirstVisitorRow() const { return m_firstVisitorRow; }
    int32_t GetNextState() const { return m_nextState; }
    bool    IsLeaving() const { return m_leaving != 0; }
    int32_t GetStyle(int32_t type) const {
        return type >= 0 && type < FURNITURE_TYPES ? m_style[static_cast<size_t>(type)] : -1;
    }
    const std::vector<FamilyShopItem>& GetOwned(int32_t type) const {
        return m_owned[static_cast<size_t>(type)];
    }
    int32_t            GetChosenType() const { return m_chosenType; }
    uint32_t           GetRefreshStamp() const { return m_refreshStamp; }
    CSocialRequestSet& GetSocial() { return m_social; }

private:
    void    BindControls();
    void    BindFurniture();
    void    BindDecoration();
    void    BindVisitors();
    void    FillOwnFigure();
    void    SwitchPanel(int32_t panel);
    void    StartLeave(int32_t next);
    void    RequestNextState();
    void    RunDialogs();
    void    RunPlayerInformation();
    void    PassToDialogs(CMsg& msg);
    void    SendFamilyId(uint16_t id);
    int32_t VisitedId() const;
    bool    IsOwnFamily() const;

    CMsg     m_msg;
    int32_t  m_nextState       = 0;
    uint8_t  m_leaving         = 0;
    uint8_t  m_requestBg       = 0;
    uint8_t  m_switchRequested = 0;
    int32_t  m_panel           = PANEL_FIGURE;
    int32_t  m_previousPanel   = 0;
    int32_t  m_firstVisitorRow = 0;
    uint32_t m_refreshStamp    = 0;

    std::array<std::vector<FamilyShopItem>, FURNITURE_TYPES> m_owned;
    std::array<int32_t, FURNITURE_TYPES>                     m_style{};
    int32_t                                                  m_chosenType = 0;

    std::array<std::unique_ptr<CDialogBase>, static_cast<size_t>(FamilyRoomDialog::Count)>
                      m_dialogs;
    CRoomChatLink     m_chat;
    CSocialRequestSet m_social{*this};
};
