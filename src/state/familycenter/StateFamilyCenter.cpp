// The family centre's life: its picture folders, the screen and its handlers, the first
// requests, the tab and leave transitions, the frame step that runs its dialogs and the music
// banner, and the ways out. Leaving plays the screen's closing transitions; the switch is asked
// for when "tranwin12" ends.

#include "state/familycenter/StateFamilyCenter.h"

#include <string>
#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/PopupRequests.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/MusicTitle.h"
#include "state/PlayerPanel.h"
#include "state/familycenter/StateFamilyCenter_local.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

using familycenter::Check;
using familycenter::Find;
using familycenter::IsFormalMember;
using familycenter::SetEditText;
using familycenter::SetNumber;
using familycenter::SetPicture;
using familycenter::STATE_FAMILY_ROOM;

namespace {

constexpr const char* CENTRE_PICTURES[] = {"FamilyCenter\\", "VevivCallDlg\\"};
constexpr const char* CENTRE_LAYOUT     = "FamilyCenter\\FamilyCenter.xml";
constexpr int32_t     HALL_CODE_RETURN  = 11;
constexpr int32_t     HALL_CODE_HOUSE   = 32;
constexpr int32_t     EMBLEM_PICTURES   = 10;
constexpr float       AVATAR_YAW        = -30;
constexpr int32_t     STATE_FAMILY_SHOP = 25;
constexpr int32_t     AVATAR_MOTION     = 3;

// Each tab's opening and closing transition.
constexpr const char* TAB_OPEN[]    = {"tranwin21", "tranwin31", "tranwin41"};
constexpr const char* TAB_CLOSE[]   = {"tranwin22", "tranwin32", "tranwin42"};
constexpr const char* TRANSITIONS[] = {"tranwin01", "tranwin02", "tranwin11", "tranwin12",
                                       "tranwin21", "tranwin22", "tranwin31", "tranwin32",
                                       "tranwin41", "tranwin42"};

// In the order the frame runs them.
constexpr FamilyCenterDialog LATER_DIALOGS[] = {
    FamilyCenterDialog::Refine, FamilyCenterDialog::Mail, FamilyCenterDialog::NickName,
    FamilyCenterDialog::AwardExchange};
// In the order they hear the state's messages after it.
constexpr FamilyCenterDialog MESSAGE_DIALOGS[] = {
    FamilyCenterDialog::Refine, FamilyCenterDialog::EventInquiry,
    FamilyCenterDialog::PlayerInformation, FamilyCenterDialog::HouseInformation,
    FamilyCenterDialog::AwardExchange};

void Start(const char* name) {
    hall::Restart(hall::FindEffect(name));
}

// The labels' shadows are drawn by the layout's font settings; the state only empties them.
void EmptyLabel(const std::string& name) {
    if (Ctl2D::CCtlLabel* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetText("");
    }
}

void CentreTip(const std::string& name, const char* utf8) {
    if (hall::Find(name) != nullptr) {
        SetUIControlTip(name, Gbk(utf8));
    }
}

}  // namespace

namespace familycenter {

std::string LevelText(int32_t level) {
    if (level == -1) {
        return "???";
    }
    if (level > 195) {
        return "S" + std::to_string(level - 195);
    }
    return std::to_string(level);
}

}  // namespace familycenter

CStateFamilyCenter::CStateFamilyCenter() = default;

CStateFamilyCenter::~CStateFamilyCenter() {
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
}

void CStateFamilyCenter::LoadPics() {
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : CENTRE_PICTURES) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
}

void CStateFamilyCenter::Load2DInterface() {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_afterLogin = 0;
    }
    if (UI() == nullptr) {
        return;
    }
    UI()->CloseMessageBox();
    SetCurrentPack("Datas\\UI.bin");
    UI()->LoadScreen(CENTRE_LAYOUT);
    ResetCurrentPack();
    const CPicFolderScope folder(familycenter::PICTURE_FOLDER);
    BindControls();
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        ShowPanelFigure(dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvatarShow")), *local,
                        AVATAR_YAW, AVATAR_MOTION, "family centre");
    }
}

void CStateFamilyCenter::BindClick(const std::string& name, void (CStateFamilyCenter::*handler)()) {
    if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, handler](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*handler)(); }));
    } else {
        MRV_LOG_WARNING("the family centre's layout has no control \"%s\"", name.c_str());
    }
}

void CStateFamilyCenter::BindControls() {
    const auto bindSender = [this](const std::string& name,
                                   void (CStateFamilyCenter::*handler)(Ctl2D::CCtlEventSink*)) {
        if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    (this->*handler)(sender);
                }));
        }
    };

    for (const char* name : TRANSITIONS) {
        if (auto* const effect = dynamic_cast<Ctl2D::CCtlEffect*>(hall::FindEffect(name))) {
            effect->m_onEnd.Add(NewDelegate(this, &CStateFamilyCenter::OnTransitionEnd));
        }
    }
    EmptyLabel("ShapeFamilyname");
    EmptyLabel("ShapeFamilyPop");
    hall::Show("WinMain", true);
    for (int32_t tab = 0; tab < 3; ++tab) {
        if (Ctl2D::CCtlEventSink* const button = hall::Find(hall::Named("Button%d", tab))) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, tab](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnTabButton(tab); }));
        }
        Check(hall::Named("Button%d", tab), tab == 1);
    }
    CentreTip("ReturnToHall", "返回");
    BindClick("ReturnToHall", &CStateFamilyCenter::OnEscape);
    hall::Show("bg01", false);
    hall::Show("bg02", false);
    CentreTip("familyfamily", "消息盒子");
    CentreTip("familyhouse", "娱乐场所");
    CentreTip("familyrank", "赛事查询");
    CentreTip("familywedding", "信息咨询");
    if (Ctl2D::CCtlEventSink* const family = hall::Find("familyfamily")) {
        family->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { m_social.OpenFormalPopMenu(); }));
        family->Enable(false);
    }
    if (Ctl2D::CCtlEventSink* const house = hall::Find("familyhouse")) {
        house->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { m_social.OpenApplyPopMenu(); }));
    }
    if (Ctl2D::CCtlEventSink* const wedding = hall::Find("familywedding")) {
        wedding->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { m_social.OpenFormalPopMenu(); }));
    }
    BindClick("familyrank", &CStateFamilyCenter::OnEventInquiryButton);
    hall::Show("familyrank", false);

    // The founding form and the membership actions.
    hall::Show("Family0.1", false);
    BindClick("CreatFamily", &CStateFamilyCenter::OnCreateFamilyClick);
    BindClick("checkname", &CStateFamilyCenter::OnCheckNameClick);
    BindClick("submitcreate", &CStateFamilyCenter::OnSubmitCreateClick);
    BindClick("cancelcreate", &CStateFamilyCenter::OnCancelCreateClick);
    BindClick("ApplyJoin", &CStateFamilyCenter::OnApplyJoinClick);
    BindClick("CancelApplyJoin", &CStateFamilyCenter::OnCancelApplyJoinClick);
    BindClick("seemyfamily", &CStateFamilyCenter::OnSeeMyFamilyClick);
    BindClick("EnterFamilyRoom", &CStateFamilyCenter::OnEnterShownRoomClick);
    BindClick("enterfrommyfamily", &CStateFamilyCenter::OnEnterOwnRoomClick);
    BindClick("dibandfamily", &CStateFamilyCenter::OnDismissClick);
    BindClick("exitfamily", &CStateFamilyCenter::OnExitFamilyClick);
    for (int32_t i = 0; i < EMBLEM_PICTURES; ++i) {
        SetPicture(hall::Named("emblem%d", i), "Emblem\\big" + std::to_string(i) + ".an");
        Check(hall::Named("emblemcheck%d", i), false);
        if (Ctl2D::CCtlEventSink* const box = hall::Find(hall::Named("emblemcheck%d", i))) {
            box->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, i](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnEmblemClick(i); }));
        }
    }
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("familycreat_scoll"))) {
        scroll->SetRange(0, 40);
        scroll->SetLineStep(5);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [](Ctl2D::CCtlEventSink*, int32_t position) {
                for (int32_t i = 0; i < EMBLEM_PICTURES; ++i) {
                    SetPicture(hall::Named("emblem%d", i),
                               "Emblem\\big" + std::to_string(position + i) + ".an");
                }
            }));
    }
    EmptyLabel("renqiFamily");
    EmptyLabel("Leader");
    EmptyLabel("highest");

    // Tab 1: the rankings.
    if (Ctl2D::CCtlReportList* const list = Find<Ctl2D::CCtlReportList>("RankList")) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnRankRowChosen(row); }));
        list->m_onRowDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnRankRowDoubleClick(row); }));
    }
    bindSender("renqi", &CStateFamilyCenter::OnRankKindClick);
    bindSender("rongyu", &CStateFamilyCenter::OnRankKindClick);
    Check("renqi", true);
    Check("rongyu", false);
    for (int32_t b = 0; b < FAMILY_PAGE_BUTTONS; ++b) {
        const std::string name = hall::Named("RankNum%d", b);
        if (Ctl2D::CCtlEventSink* const button = hall::Find(name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, b](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnRankPageClick(b); }));
        }
    }
    ResetRankWindow();
    BindClick("PageupToHome", &CStateFamilyCenter::OnRankBackWindow);
    BindClick("Pageup", &CStateFamilyCenter::OnRankPageUp);
    BindClick("Pagedown", &CStateFamilyCenter::OnRankPageDown);
    BindClick("PagedownToEnd", &CStateFamilyCenter::OnRankForwardWindow);
    for (const char* name : {"CancelApplyJoin", "ApplyJoin", "seemyfamily", "MyFamily",
                             "JoinFamily", "CancelJoinFamily", "RankBg2"}) {
        hall::Show(name, false);
    }
    BindClick("Search", &CStateFamilyCenter::OnSearchClick);
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("SearchFamily"))) {
        edit->m_onEnter.Add(NewDelegateFn<Ctl2D::CCtlEventSink*>(
            [this](Ctl2D::CCtlEventSink*) { OnSearchClick(); }));
    }
    ClearFamilyPanel();
    SetPicture("Info7", std::string(familycenter::PICTURE_FOLDER) + "empty.an");

    // Tab 2: the own family.
    hall::Show("Family2.0", true);
    bindSender("familyinfo", &CStateFamilyCenter::OnMyFamilyTabClick);
    bindSender("memberadmin", &CStateFamilyCenter::OnMyFamilyTabClick);
    Check("familyinfo", true);
    hall::Show("dibandfamily", false);
    hall::Show("exitfamily", false);
    BindClick("SaveInfo", &CStateFamilyCenter::OnSaveInfoClick);
    Check("IsOpen", true);
    SetEditText("editfamilyinfo", "");
    SetEditText("editslogan", "");
    hall::Show("Family2.1", false);
    if (Ctl2D::CCtlReportList* const members = Find<Ctl2D::CCtlReportList>("formalmember")) {
        members->m_onRowRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnMemberRightDown(row); }));
    }
    if (Ctl2D::CCtlReportList* const applicants = Find<Ctl2D::CCtlReportList>("applymember")) {
        applicants->m_onRowRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnApplicantRightDown(row); }));
    }
    BindClick("memberpageup", &CStateFamilyCenter::OnMemberPageUp);
    BindClick("memberpagedown", &CStateFamilyCenter::OnMemberPageDown);
    BindClick("applypageup", &CStateFamilyCenter::OnApplicantPageUp);
    BindClick("applypagedown", &CStateFamilyCenter::OnApplicantPageDown);
    for (const char* name :
         {"memberlistcur", "memberlisttotal", "applylistcur", "applylisttotal"}) {
        SetNumber(name, 1);
    }
    if (Ctl2D::CCtlLabel* const title = Find<Ctl2D::CCtlLabel>("MusicName")) {
        title->SetLayoutMode(5);
        title->Show(false);
    }
}

void CStateFamilyCenter::Initialize() {
    if (IState::States() != nullptr && g_pFamilyMgr != nullptr) {
        const int32_t previous = IState::States()->GetPreviousId();
        if (previous == STATE_FAMILY_ROOM) {
            m_tab = g_pFamilyMgr->m_tabAfterRoom;
        } else if (previous == STATE_FAMILY_SHOP) {
            m_tab = g_pFamilyMgr->m_tabAfterShop;
        }
    }
    if (m_tab < 0 || m_tab > 2) {
        m_tab = 1;
    }
    ShowTab();
    if (hall::FindEffect("tranwin01") != nullptr) {
        hall::Show("bg02", m_tab == 2);
        hall::Show("bg01", m_tab != 2);
        Start("tranwin01");
    }
    Start("tranwin11");
    if (m_tab == 1) {
        Start("tranwin31");
    } else if (m_tab == 2) {
        Start("tranwin41");
    }

    hall::SendEmpty(MSG_FAMILY_TOP_REQUEST);
    if (g_pFamilyMgr != nullptr) {
        if (g_pFamilyMgr->m_popularityRanking.empty()) {
            hall::SendEmpty(MSG_FAMILY_POPULARITY_RANKING_REQUEST);
        }
        if (g_pFamilyMgr->m_honourRanking.empty()) {
            hall::SendEmpty(MSG_FAMILY_HONOUR_RANKING_REQUEST);
        }
        g_pFamilyMgr->ResetCurrentFamily();
    }
    if (const CPlayerInfo* const local = LocalPlayerRecord()) {
        const std::string familyName(TextOf(local->familyName));
        if (!familyName.empty()) {
            hall::SendName(MSG_FAMILY_BY_NAME, familyName);
            const int32_t id = local->familyId;
            if (g_pFamilyMgr != nullptr) {
                g_pFamilyMgr->Ask(FamilyList::Members);
            }
            CMsg members(MSG_FAMILY_MEMBERS);
            members.WriteData(&id, sizeof id);
            hall::Send(members);
            if (g_pFamilyMgr != nullptr) {
                g_pFamilyMgr->Ask(FamilyList::Applicants);
            }
            CMsg applicants(MSG_FAMILY_APPLICANTS_REQUEST);
            applicants.WriteData(&id, sizeof id);
            hall::Send(applicants);
        }
        const bool chief = local->familyRole == FAMILY_DUTY_CHIEF;
        hall::Show("dibandfamily", chief);
        hall::Show("exitfamily", !chief);
        if (familyName.empty()) {
            hall::Show("ApplyJoin", true);
        } else if (!IsFormalMember(*local)) {
            hall::Show("CancelApplyJoin", true);
        } else {
            hall::Show("seemyfamily", true);
        }
    }
    FillFamilyListPage();
}

void CStateFamilyCenter::ShowTab() {
    for (int32_t tab = 0; tab < 3; ++tab) {
        Check(hall::Named("Button%d", tab), tab == m_tab);
        hall::Show(hall::Named("Family%d", tab), tab == m_tab);
    }
}

void CStateFamilyCenter::OnTabButton(int32_t tab) {
    const CPlayerInfo* const local   = LocalPlayerRecord();
    const bool               hasName = local != nullptr && !TextOf(local->familyName).empty();
    if ((tab == 0 && hasName) || (tab == 2 && (!hasName || local->hasFamily == 0))) {
        Check(hall::Named("Button%d", tab), false);
        Check(hall::Named("Button%d", m_tab), true);
        hall::Box(1,
                  tab == 0 ? "对不起，您已加入或正在申请加入某家族！" : "对不起，您还没有家族！");
        return;
    }
    Check(hall::Named("Button%d", m_tab), true);
    if (tab == m_tab || m_leaveFlag != 0) {
        return;
    }
    m_previousTab = m_tab;
    m_tab         = tab;
    Check(hall::Named("Button%d", m_previousTab), false);
    Check(hall::Named("Button%d", m_tab), true);
    hall::Reset(hall::FindEffect(TAB_OPEN[m_previousTab]));
    Start(TAB_CLOSE[m_previousTab]);
}

void CStateFamilyCenter::SwitchToTab(int32_t tab, int32_t closing) {
    if (tab < 0 || tab > 2 || closing < 0 || closing > 2 || m_leaveFlag != 0) {
        return;
    }
    m_previousTab = m_tab;
    m_tab         = tab;
    for (int32_t b = 0; b < 3; ++b) {
        Check(hall::Named("Button%d", b), b == m_tab);
    }
    if (closing == m_tab) {
        ShowTab();
        return;
    }
    hall::Reset(hall::FindEffect(TAB_OPEN[closing]));
    Start(TAB_CLOSE[closing]);
}

void CStateFamilyCenter::OnTransitionEnd(Ctl2D::ICtlEffect* effect) {
    if (effect == nullptr) {
        return;
    }
    const std::string& name = effect->GetName();
    if (name == "tranwin12") {
        if (m_leaveFlag != 0) {
            RequestNextState();
        }
        return;
    }
    int32_t closed = -1;
    for (int32_t tab = 0; tab < 3; ++tab) {
        closed = name == TAB_CLOSE[tab] ? tab : closed;
    }
    if (closed < 0 || m_leaveFlag != 0) {
        return;
    }
    ShowTab();
    hall::Show("bg01", m_tab != 2);
    hall::Show("bg02", m_tab == 2);
    hall::Reset(hall::FindEffect(TAB_CLOSE[m_tab]));
    Start(TAB_OPEN[m_tab]);
    if (m_tab == 0) {
        hall::Show("Family0.1", false);
    } else if (m_tab == 1) {
        ResetRankWindow();
        FillFamilyListPage();
        ClearFamilyPanel();
    } else {
        m_memberFirstRow    = 0;
        m_applicantFirstRow = 0;
        Check("familyinfo", true);
        hall::Show("Family2.0", true);
        Check("memberadmin", false);
        hall::Show("Family2.1", false);
        SortAndFillMemberLists();
        Check("IsOpen", g_pFamilyMgr != nullptr && g_pFamilyMgr->m_current.open != 0);
    }
}

// --- leaving -------------------------------------------------------------------------------------

void CStateFamilyCenter::OnEscape() {
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = HALL_CODE_RETURN;
    }
    StartLeave(STATE_COMMUNITY_HALL, true);
}

void CStateFamilyCenter::StartLeave(int32_t next, bool background) {
    if (m_leaveFlag != 0) {
        return;  // one way out at a time
    }
    m_nextState       = next;
    m_leaveFlag       = 1;
    m_backgroundLeave = background ? 1 : 0;
    hall::EnableScreen(false);
    // An opening still on its way would hold the window's alpha against the closing one.
    for (const char* opening : {TAB_OPEN[m_tab], "tranwin01", "tranwin11"}) {
        hall::Reset(hall::FindEffect(opening));
    }
    Start(TAB_CLOSE[m_tab]);
    Start("tranwin02");
    if (hall::FindEffect("tranwin12") == nullptr) {
        RequestNextState();  // a layout without the transition leaves at once
        return;
    }
    Start("tranwin12");
}

void CStateFamilyCenter::RequestNextState() {
    if (m_switchRequested != 0 || IState::States() == nullptr) {
        return;
    }
    if (IState::States()->RequestWayOut(m_nextState, m_backgroundLeave != 0)) {
        m_switchRequested = 1;
        return;
    }
    // A way to a state the table does not hold leaves the player here.
    MRV_LOG_INFO("the family centre's way to state %d is not in the state table; it stays",
                 m_nextState);
    m_leaveFlag = 0;
    hall::EnableScreen(true);
    Start(TAB_OPEN[m_tab]);
    Start("tranwin01");
    Start("tranwin11");
}

void CStateFamilyCenter::LeaveForSocial(const SocialLeave& way) {
    StartLeave(way.next, true);
}

void CStateFamilyCenter::EnterSharedHouse() {
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction     = HALL_CODE_HOUSE;
        IState::States()->m_redirectToHall = 1;
    }
    if (UI() != nullptr) {
        UI()->FadeOut(1000);
    }
    StartLeave(STATE_COHABIT_HOUSE, true);
    hall::Box(0, "");
}

void CStateFamilyCenter::OpenSocialDialog(SocialDialog which) {
    if (which == SocialDialog::AwardExchange) {
        OpenAwardExchange();
    }
}

// --- dialogs -------------------------------------------------------------------------------------

CDialogBase* CStateFamilyCenter::GetDialog(FamilyCenterDialog slot) const {
    return slot < FamilyCenterDialog::Count ? m_dialogs[static_cast<size_t>(slot)].get() : nullptr;
}

void CStateFamilyCenter::OpenDialog(FamilyCenterDialog slot, std::unique_ptr<CDialogBase> dialog) {
    if (slot < FamilyCenterDialog::Count) {
        m_dialogs[static_cast<size_t>(slot)].reset();
        m_dialogs[static_cast<size_t>(slot)] = std::move(dialog);
    }
}

void CStateFamilyCenter::OpenAwardExchange() {
    OpenDialog(FamilyCenterDialog::AwardExchange, std::make_unique<CExchangeAwardDlg>());
}

void CStateFamilyCenter::OnEventInquiryButton() {
    OpenDialog(FamilyCenterDialog::EventInquiry, std::make_unique<CEventInquiresDlg>());
}

void CStateFamilyCenter::RunPlayerInformation() {
    auto& slot = m_dialogs[static_cast<size_t>(FamilyCenterDialog::PlayerInformation)];
    if (slot == nullptr) {
        return;
    }
    slot->Run();
    if (slot == nullptr || !slot->IsClosed()) {
        return;
    }
    PlayerInfoRequest request;
    if (auto* const panel = dynamic_cast<CPlayerInformationDlg*>(slot.get())) {
        request = ReadPlayerInfoRequests(*panel, false);
    }
    slot.reset();
    if (request.action == PlayerInfoAction::Alchemy) {
        OpenDialog(FamilyCenterDialog::Refine, std::make_unique<CRefineDlg>());
    } else if (request.action == PlayerInfoAction::Mail) {
        auto mail = std::make_unique<CMailDlg>();
        mail->SetRecipient(request.name.c_str());
        OpenDialog(FamilyCenterDialog::Mail, std::move(mail));
    } else if (request.action == PlayerInfoAction::HouseInfo) {
        OpenDialog(FamilyCenterDialog::HouseInformation,
                   std::make_unique<CCohabitHouseInfoDlg>(request.name));
    }
}

void CStateFamilyCenter::RunDialogs() {
    const auto run = [this](FamilyCenterDialog which) {
        auto& dialog = m_dialogs[static_cast<size_t>(which)];
        if (dialog != nullptr) {
            dialog->Run();
            if (dialog != nullptr && dialog->IsClosed()) {
                dialog.reset();
            }
        }
    };
    RunPlayerInformation();
    run(FamilyCenterDialog::HouseInformation);
    run(FamilyCenterDialog::EventInquiry);
    for (const FamilyCenterDialog which : LATER_DIALOGS) {
        run(which);
    }
}

void CStateFamilyCenter::PassToDialogs(CMsg& msg) {
    if (msg.GetID() == MSG_MAIL_SENT) {
        if (CDialogBase* const mail = GetDialog(FamilyCenterDialog::Mail)) {
            msg.Clear();
            mail->OnMsg(&msg);
        }
        return;
    }
    for (const FamilyCenterDialog which : MESSAGE_DIALOGS) {
        if (CDialogBase* const dialog = GetDialog(which)) {
            msg.Clear();
            dialog->OnMsg(&msg);
        }
    }
}

void CStateFamilyCenter::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    ServeHubEventInquiry();
    RunDialogs();
    ::UpdateMusicTitle(m_shownTrack, ClockNowMs());
}

// The activity hub's event inquiry (its match button) opens here as the "familyrank" button
// does; the centre serves none of the hub's other requests.
void CStateFamilyCenter::ServeHubEventInquiry() {
    IPopupRequests*    asked = nullptr;
    CDialogBase* const popup = AskingPopup(asked);
    if (popup == nullptr) {
        return;
    }
    for (const IPopupRequests::Request request :
         {IPopupRequests::Match, IPopupRequests::EventInquiry}) {
        if (asked->requests[request] != 0) {
            asked->requests[request] = 0;
            popup->MarkClosed();
            OnEventInquiryButton();
            return;
        }
    }
}

void CStateFamilyCenter::Exit() {
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->Forget(FamilyList::Search);  // only the centre shows it
    }
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : CENTRE_PICTURES) {
            g_pUIPicMgr->UnloadPics(folder);
        }
    }
    // The call pop-up goes with its pictures; slot 1 is the quit prompt's.
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(IStateMgrHost::POPUP_SLOTS - 1, nullptr);
    }
}
