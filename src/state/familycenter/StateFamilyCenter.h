#pragma once

// The family centre (state 23): the family rankings by popularity or honour with their search
// and the information panel of one family, the player's own family with its members and
// applicants, and the founding form. The family data lives in the family manager, which reads
// the family replies before the centre sees them. The centre also answers shared-house
// invitations and opens the shortcut menus through its social request set.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/family/FamilyMgr.h"
#include "net/Msg.h"
#include "state/IState.h"
#include "state/SocialRequestSet.h"

class CDialogBase;
namespace Ctl2D {
class CCtlEventSink;
class ICtlEffect;
}  // namespace Ctl2D

// The dialogs the centre holds, a slot each.
enum class FamilyCenterDialog {
    PlayerInformation,
    HouseInformation,
    Mail,
    NickName,
    AwardExchange,
    EventInquiry,
    Refine,
    Count
};

constexpr int32_t  FAMILY_RANK_ROWS    = 8;
constexpr int32_t  FAMILY_PAGE_BUTTONS = 7;
constexpr int32_t  FAMILY_MEMBER_ROWS  = 10;
constexpr uint32_t FAMILY_PAGE_COLOUR  = 0xFFFFFCA5;
constexpr uint32_t FAMILY_MARK_COLOUR  = 0xFFFF7E00;
constexpr uint32_t FAMILY_GREY_COLOUR  = 0xFFC4C4C4;
constexpr uint32_t FAMILY_SUPER_COLOUR = 0xFFFF7600;
constexpr size_t   FAMILY_SEARCH_BYTES = 12;

// What a member menu offers; the menus show them in this table's words.
enum class FamilyMenuItem : uint8_t {
    PlayerInfo,    // "玩家信息"
    Title,         // "修改头衔"
    AppointVice,   // "任命副族长"
    DemoteVice,    // "罢免副族长"
    AppointAdmin,  // "任命管理员"
    DemoteAdmin,   // "罢免管理员"
    HandOver,      // "转让族长"
    Expel,         // "开除成员"
    Approve,       // "批准加入"
    Reject,        // "拒绝加入"
};
// The items by the local player's duty and the member's; an unknown duty offers nothing.
std::vector<FamilyMenuItem> FamilyMemberMenu(uint8_t localDuty, uint8_t memberDuty);
std::vector<FamilyMenuItem> FamilyApplicantMenu(uint8_t localDuty);
const char*                 FamilyMenuText(FamilyMenuItem item);  // UTF-8

class CStateFamilyCenter : public IState, public ISocialCarrier {
public:
    CStateFamilyCenter();
    ~CStateFamilyCenter() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    // The social request set's carrier.
    SocialCarrierKind GetSocialKind() const override { return SocialCarrierKind::FamilyCenter; }
    void              LeaveForSocial(const SocialLeave& way) override;
    void              OpenSocialDialog(SocialDialog which) override;
    void              EnterSharedHouse() override;

    // --- the ranking list ----------------------------------------------------------------------
    void FillFamilyListPage();
    void OnRankKindClick(Ctl2D::CCtlEventSink* sender);
    void OnRankPageClick(int32_t button);
    void OnRankBackWindow();
    void OnRankPageUp();
    void OnRankPageDown();
    void OnRankForwardWindow();
    void OnRankRowChosen(int32_t row);
    void OnFamilyDetailsAck(CMsg& msg);
    void ShowFamilyPanel(const FamilyInfo& family);
    void OnSearchClick();
    void OnSearchResultAck();
    void OnTopFamilyAck();

    // --- the own family ------------------------------------------------------------------------
    void OnMyFamilyTabClick(Ctl2D::CCtlEventSink* sender);
    void ShowMyFamilyPanel();
    void OnSaveInfoClick();
    void FillFormalMemberPage();
    void FillApplicantPage();
    void SortAndFillMemberLists();
    void OnMemberPageUp();
    void OnMemberPageDown();
    void OnApplicantPageUp();
    void OnApplicantPageDown();

    // --- founding, applying and leaving -------------------------------------------------------
    void    OnCreateFamilyClick();
    void    OnCheckNameClick();
    void    OnEmblemClick(int32_t box);
    int32_t EmblemNumber() const;  // -1 with no box set
    void    OnSubmitCreateClick();
    void    OnCancelCreateClick();
    void    OnApplyJoinClick();
    void    OnCancelApplyJoinClick();
    void    OnDismissClick();
    void    OnExitFamilyClick();
    void    OnEnterOwnRoomClick();
    void    OnEnterShownRoomClick();
    void    OnRankRowDoubleClick(int32_t row);
    void    OnSeeMyFamilyClick();
    // The kind-3 boxes' answers: 1 is OK.
    void OnFoundAnswer(int32_t answer);
    void OnApplyAnswer(int32_t answer);
    void OnWithdrawAnswer(int32_t answer);
    void OnLeaveAnswer(int32_t answer);

    // --- offices and the member menus ----------------------------------------------------------
    void                OnMemberRightDown(int32_t row);
    void                OnApplicantRightDown(int32_t row);
    void                OnMemberMenuItem(int32_t item);
    void                OnApplicantMenuItem(int32_t item);
    void                OnOfficeAnswer(int32_t answer);
    void                OnDecisionAnswer(int32_t answer);
    const FamilyMember& GetPendingMember() const { return m_pendingMember; }
    const std::string&  GetExpelledName() const { return m_expelledName; }

    // --- the dialogs the state owns ------------------------------------------------------------
    void         OpenAwardExchange();
    void         OnEventInquiryButton();
    CDialogBase* GetDialog(FamilyCenterDialog slot) const;
    // The old dialog of the slot goes first, so two never hold one slot's place.
    void OpenDialog(FamilyCenterDialog slot, std::unique_ptr<CDialogBase> dialog);

    void OnTransitionEnd(Ctl2D::ICtlEffect* effect);

    // What tests and the walk read.
    int32_t                        GetTab() const { return m_tab; }
    int32_t                        GetListKind() const { return m_listKind; }
    uint8_t                        GetSearchMode() const { return m_searchMode; }
    int32_t                        GetFirstRow() const { return m_firstRow; }
    int32_t                        GetPageButton() const { return m_pageButton; }
    int32_t                        GetMemberFirstRow() const { return m_memberFirstRow; }
    int32_t                        GetApplicantFirstRow() const { return m_applicantFirstRow; }
    int32_t                        GetNextState() const { return m_nextState; }
    uint8_t                        IsLeaving() const { return m_leaveFlag; }
    const std::vector<FamilyInfo>& GetDetailsCache() const { return m_detailsCache; }
    CSocialRequestSet&             GetSocial() { return m_social; }

private:
    void BindControls();
    void BindClick(const std::string& name, void (CStateFamilyCenter::*handler)());
    void ShowTab();
    // Tab `tab` becomes current; it shows when the closing transition of `closing` ends.
    void                           SwitchToTab(int32_t tab, int32_t closing);
    void OnTabButton(int32_t tab);
    void StartLeave(int32_t next, bool background);
    void RequestNextState();
    void RunDialogs();
    void PassToDialogs(CMsg& msg);
    void RunPlayerInformation();
    void ServeHubEventInquiry();
    void ResetRankWindow();
    void NumberPageButtons(int32_t first, int32_t lastPage);
    void MarkPageButton(bool marked);
    void ClearFamilyPanel();
    const std::vector<FamilyInfo>* ShownList() const;
    int32_t                        ShownCount() const;
    bool                           OnMembershipMessage(CMsg& msg);  // false: not one of its ids
    void                           OnCreateOpenAck(int32_t code);
    void                           OnFoundAck(int32_t code);
    void                           OnApplyAck(int32_t code);
    void                           OnWithdrawAck(int32_t code);
    void                           OnLeaveAck(int32_t code);
    void                           OnEnterRoomAck(int32_t code);
    void                           OnInfoSaveAck(int32_t code);
    void                           EnterRoom(const FamilyInfo& family);
    void        AskInBox(const std::string& gbk, void (CStateFamilyCenter::*answer)(int32_t));
    bool        OnOfficeMessage(CMsg& msg);  // false: not one of its ids
    void        OnAppointAck(CMsg& msg);
    void        OnTitleAck(CMsg& msg);
    void        OnHandOverAck(CMsg& msg);
    void        OnExpelAck(CMsg& msg);
    void        OnDecisionAck(CMsg& msg);
    std::string MenuRowName(bool applicant) const;

    CMsg                    m_msg;
    int32_t                 m_tab               = 1;
    int32_t                 m_previousTab       = 1;
    int32_t                 m_nextState         = 0;
    uint8_t                 m_leaveFlag         = 0;
    uint8_t                 m_backgroundLeave   = 0;
    uint8_t                 m_switchRequested   = 0;
    int32_t                 m_listKind          = 0;
    uint8_t                 m_searchMode        = 0;
    int32_t                 m_firstRow          = 0;
    int32_t                 m_pageButton        = 0;
    int32_t                 m_memberFirstRow    = 0;
    int32_t                 m_applicantFirstRow = 0;
    std::vector<FamilyInfo> m_detailsCache;
    FamilyMember            m_savedApplicant;
    FamilyMember            m_pendingMember;
    std::string             m_expelledName;
    int32_t                 m_shownTrack = -1;
    std::array<std::unique_ptr<CDialogBase>, static_cast<size_t>(FamilyCenterDialog::Count)>
                      m_dialogs;
    CSocialRequestSet m_social{*this};
    // The menus' rows and what they ask, for the boxes' answers.
    int32_t                     m_memberRow    = -1;
    int32_t                     m_applicantRow = -1;
    std::vector<FamilyMenuItem> m_menuItems;  // of the menu open last
    FamilyMenuItem              m_officeAction = FamilyMenuItem::PlayerInfo;
    std::string                 m_officeName;  // the member the open question is about
    uint8_t                     m_approve = 0;
    // Box answers reach the centre only while it stands.
    std::shared_ptr<CStateFamilyCenter* const> m_alive =
        std::make_shared<CStateFamilyCenter* const>(this);
};
